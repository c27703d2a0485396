#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QBluetoothAddress>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>
#include <QThread>

#include "connection/initialisationretry.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "logcapture.h"
#include "manualtimers.h"
#include "simcyclers.h"
#include "utils/bellcontroller.h"

// The device object against simulated cyclers of generations 1, 3 and 4 over the
// simulated USB link and of generations 3 and 4 over the simulated Bluetooth LE link:
// the real connections, links, CTP engine and connection threads, with time scaled
// down. Every test runs once per generation and transport.
namespace {
using namespace SimCyclers;

// Answers the device's read-backs as the controller does: the program the device holds
// becomes its active program, the chosen one when it is the program sent; a
// generation-1 device counts as initialised once its answer is handled.
void answerReadBacks(const PCRDevicePtr& device, int generation) {
    QObject::connect(device.data(), &PCRDevice::newProgramReceived, device.data(),
                     [raw = device.data(), generation](const QByteArray& bytes, int) {
                         const ProgramPtr chosen = raw->getChosenProgram();
                         ProgramPtr active = chosen;
                         if (!chosen || !chosen->isValid()) {
                             if (generation == 1)
                                 active.reset(new ProgramV1(bytes));
                             else if (generation == 3)
                                 active.reset(new ProgramV3(bytes));
                             else
                                 active.reset(new ProgramV4(bytes));
                         }
                         if (generation == 1)
                             raw->markDeviceInitialized();
                         if (active->isValid())
                             raw->setActiveProgram(active);
                     });
}

// The cycler of the running kind, with the connections of the devices made while it
// lives scaled to the test's time.
class Bench {
public:
    explicit Bench(const QString& kind)
        : cycler(makeCycler(kind)) {
        // The cycler holds a program of its own, as read back at connection.
        cycler->store(cycler->program(10, 2, "Stored PCR"));
        Cycler* raw = cycler.get();
        ConnectionFactory::setMaker([raw](PCRConst::ConnectionType, const ConnectionSource& s) {
            return raw->makeConnection(s);
        });
    }
    ~Bench() { ConnectionFactory::setMaker({}); }

    PCRDevicePtr device() {
        PCRDevicePtr made = cycler->makeDevice();
        answerReadBacks(made, cycler->generation());
        return made;
    }

    PCRDevicePtr onlineDevice() {
        PCRDevicePtr made = device();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(made->isOnline() && made->wasConnected(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!made->getEepromBusy(), sc_wait);
        }();
        return made;
    }

    std::unique_ptr<Cycler> cycler;
};

// Holds the thread of a connection that runs in a thread of its own (its polls and all
// that is asked of it) from its making until released, so that what the device asks
// meanwhile meets the link as the test has left it. A connection in the main thread is
// not held.
class ThreadHold {
public:
    explicit ThreadHold(QObject* connection) {
        if (connection->thread() == QThread::currentThread())
            return;
        auto held = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            connection,
            [held, gate = m_gate] {
                held->release();
                gate->tryAcquire(1, sc_wait);
            },
            Qt::QueuedConnection);
        m_holding = held->tryAcquire(1, sc_wait);
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

    bool holding() const { return m_holding; }
    void release() {
        if (std::exchange(m_holding, false))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_holding = false;
};

constexpr const char* sc_kinds[] = {"usb 1", "usb 3", "usb 4", "ble 3", "ble 4"};

bool chosen(const char* kind) {
    const QString only = qEnvironmentVariable("QUORVIN_SIM_KIND");
    return only.isEmpty() || only == QLatin1String(kind);
}

PCRConst::DeviceStatus current(const PCRDevicePtr& device) {
    return device->stateController()->currentState();
}
} // namespace

class TstPcrDeviceSim : public QObject {
    Q_OBJECT

private slots:
    // Every kind, or the one named by QUORVIN_SIM_KIND: CTest runs each kind as an entry
    // of its own, so that the kinds run side by side.
    void initTestCase_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : sc_kinds) {
            if (chosen(kind))
                QTest::newRow(kind) << QString(kind);
        }
    }

    void initTestCase() {
        QVERIFY2(std::any_of(std::begin(sc_kinds), std::end(sc_kinds), chosen),
                 "QUORVIN_SIM_KIND names no simulated cycler");
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        // The bell is made, and its sound loaded, before any cycler runs: the sound
        // system is looked for as the sound loads, which can hold the main thread, where
        // the simulated cyclers and links run, for seconds in the sanitizer build.
        const auto* sound = BellController::instance()->findChild<QSoundEffect*>();
        QVERIFY(sound);
        QTRY_VERIFY_WITH_TIMEOUT(sound->status() != QSoundEffect::Loading, sc_wait);
    }

    void connectInitialiseAndReadBack() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        LogCapture logs;
        const PCRDevicePtr device = bench.device();
        // A generation-3 device counts as busy until its program memory is ready.
        QCOMPARE(device->getEepromBusy(), bench.cycler->generation() == 3);
        QSignalSpy programs(device.data(), &PCRDevice::newProgramReceived);
        QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        QVERIFY(device->isOnline());
        QCOMPARE(device->connectionThread() != nullptr,
                 ConnectionFactory::runsInOwnThread(bench.cycler->type()));
        QCOMPARE(device->machineName(), bench.cycler->machineName());
        QVERIFY(device->isProgramTypeSupported(Program::PT_PCR));
        QVERIFY(logs.contains("DEVICE INIT FINISHED: "));
        QTRY_VERIFY_WITH_TIMEOUT(programs.count() >= 1, sc_wait);
        QCOMPARE(programs.at(0).at(1).toInt(), bench.cycler->generation());
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QCOMPARE(device->getProgram()->programName(), "Stored PCR");
    }

    // A run followed to its end: the program reaches the device, the states come back,
    // the charts grow within their bounds and the bell rings exactly once.
    void runToFinish() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        // Each second of the run reaches the device, however slow the link, so that the
        // chart has a point for each.
        bench.cycler->paceRunByHost();
        auto device = bench.onlineDevice();
        BellController* bell = BellController::instance();
        const int rings = bell->ringCount();
        const ProgramPtr run = bench.cycler->program(3);
        device->setAndRunProgram(run);
        QCOMPARE(current(device), PCRConst::DS_LOADING);
        // Taken at once: a read-back of the chosen program later makes a new clone.
        const QByteArray sent = bench.cycler->messageOf(device->getProgram());
        QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->programsReceived(), 1, sc_wait);
        QCOMPARE(bench.cycler->heldProgram(), sent);
        const int total = bench.cycler->heldProgramTime();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->finishTime(), total);
        // The device goes on reporting its finished run; the bell stays silent.
        const int points = device->getTempChartData()->count();
        QSignalSpy reports(device.data(), &PCRDevice::dataUpdated);
        QTRY_VERIFY_WITH_TIMEOUT(reports.count() >= 5, sc_wait);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->getTempChartData()->count(), points);
        QVERIFY(points > 5 && points <= total + 1);
        QVERIFY(device->getDnaChartData()->count() <= run->cycleTotalNumber() + 1);
        QCOMPARE(device->protocolRemainingTime(), 0);
        QCOMPARE(device->tempChartTotalTime(), total);
        QVERIFY(!device->startDate().isNull());
    }

    void buttons() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        const ProgramPtr run = bench.cycler->program(120);
        device->setAndRunProgram(run);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        const int requests = bench.cycler->stateRequests();

        device->pauseClicked();
        device->pauseClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_PAUSED, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->pauseCounter() >= 2, sc_wait);
        QCOMPARE(bench.cycler->stateRequests(), requests + 1);
        const int points = device->getTempChartData()->count();

        device->playClicked(); // resume
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QVERIFY(device->getTempChartData()->count() >= points);

        device->cancelClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_STOPPED, sc_wait);
        QVERIFY(bench.cycler->stopped());

        device->playClicked(); // from the start again
        QCOMPARE(device->getTempChartData()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);

        const int used = run->usedCount();
        device->restartClicked();
        QCOMPARE(run->usedCount(), used + 1);
        QCOMPARE(device->stateController()->requestedState(), PCRConst::DS_RESET);
        // States of the run before, read before the restart was written, may still show
        // it running: the restart is awaited at the cycler itself.
        QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->stateRequests(), requests + 5, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QCOMPARE(bench.cycler->stateRequests(), requests + 5);
        QCOMPARE(bench.cycler->programsReceived(), 1);
    }

    // A new run asked of a generation-1 cycler (a program upload or a restart) while the
    // device's connection, late, has not read the old run's last states, of three seconds
    // or less or of more: none of them enters the new run's chart, state or start date.
    // The test steps the cycler's run, so that the connection is as far behind as the case
    // says whatever the load.
    void newRunWhileOldRunUnread_data() {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<int>("oldRunAt");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("staleStates");
        QTest::newRow("upload, old run past 3 s") << false << 10 << 6 << 3;
        // The cycler starts the new run at once: a state it sends after the write is the
        // new run's.
        QTest::newRow("upload, old run within 3 s") << false << 0 << 3 << 0;
        QTest::newRow("restart, old run past 3 s") << true << 10 << 6 << 3;
        QTest::newRow("restart, old run across 3 s") << true << 2 << 4 << 3;
    }

    void newRunWhileOldRunUnread() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(bool, restart);
        QFETCH(int, oldRunAt);
        QFETCH(int, unread);
        QFETCH(int, staleStates);
        if (kind != QLatin1String("usb 1"))
            QSKIP("Only a generation-1 cycler reports its old run after a new one is asked");
        Bench bench(kind);
        auto* const cycler = dynamic_cast<UsbCycler<Generation1>*>(bench.cycler.get());
        QVERIFY(cycler);
        SimDeviceV1& sim = cycler->sim();
        sim.config().steppedByTest = true;
        const PCRDevicePtr device = bench.device();
        // The cycler reports its state once the host talks to it; the first state starts
        // the read-back of its program, which initialises the device.
        QTRY_VERIFY_WITH_TIMEOUT(!sim.receivedLog().isEmpty(), sc_wait);
        sim.advanceBy(0);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && device->wasConnected(), sc_wait);

        device->setAndRunProgram(bench.cycler->program(120));
        QTRY_COMPARE_WITH_TIMEOUT(sim.programsReceived(), 1, sc_wait);
        for (int second = 0; second < oldRunAt; ++second)
            sim.advanceBy(1);
        QTRY_COMPARE_WITH_TIMEOUT(device->protocolTimeCount(), oldRunAt, sc_wait);
        if (restart)
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        sim.config().staleStates = staleStates;
        const int stateRequests = sim.stateRequests();
        QDateTime asked;
        {
            ThreadHold hold(device->connection());
            QVERIFY(hold.holding());
            for (int second = 0; second < unread; ++second)
                sim.advanceBy(1);
            QTRY_COMPARE_WITH_TIMEOUT(cycler->sendingsOnTheirWay(), 0, sc_wait);
            asked = QDateTime::currentDateTimeUtc();
            if (restart)
                device->restartClicked();
            else
                device->setAndRunProgram(bench.cycler->program(120, 3, "New run"));
            QCOMPARE(device->getTempChartData()->count(), 0);
        }
        if (restart)
            QTRY_COMPARE_WITH_TIMEOUT(sim.stateRequests(), stateRequests + 1, sc_wait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(sim.programsReceived(), 2, sc_wait);
        // Whatever the connection told before it wrote the request has reached the device.
        QMetaObject::invokeMethod(
            device->connection(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(current(device), PCRConst::DS_LOADING);
        QCOMPARE(device->getTempChartData()->count(), 0);

        constexpr int sc_newRunSeconds = 3;
        for (int state = 0; state < staleStates + sc_newRunSeconds; ++state)
            sim.advanceBy(1);
        QTRY_VERIFY_WITH_TIMEOUT(
            device->getTempChartData()->count() > 0 &&
                device->getTempChartData()->xAt(device->getTempChartData()->count() - 1) ==
                    sc_newRunSeconds,
            sc_wait);
        QCOMPARE(current(device), PCRConst::DS_RUNNING);
        const TempChartDataContainer* chart = device->getTempChartData();
        QVERIFY2(chart->xAt(0) >= 1 && chart->xAt(0) <= 2,
                 qPrintable(QString::number(chart->xAt(0))));
        for (int i = 1; i < chart->count(); ++i)
            QCOMPARE(chart->xAt(i), chart->xAt(i - 1) + 1);
        QCOMPARE(device->protocolTimeCount(), sc_newRunSeconds);
        QVERIFY2(device->startDate() >= asked.addSecs(-2),
                 qPrintable(device->startDate().toString(Qt::ISODateWithMs) + " asked at " +
                            asked.toString(Qt::ISODateWithMs)));
    }

    // The link lost in the middle of a run and back again: the device reconnects,
    // recognises its own run by the program it reads back, and rings once at the end.
    void unplugAndReplugDuringRun() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        const int rings = BellController::instance()->ringCount();
        device->setAndRunProgram(bench.cycler->program(8));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->getTempChartData()->count() >= 2, sc_wait);

        bench.cycler->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        // The connection marks the device uninitialised before it closes the link, in
        // its own thread: the device, told in the main thread, is shown offline after.
        QTRY_VERIFY_WITH_TIMEOUT(!bench.cycler->linkOpen(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_OFFLINE, sc_wait);
        const int points = device->getTempChartData()->count();
        const int id = device->deviceId();

        LogCapture logs;
        bench.cycler->replug(*device);
        QCOMPARE(device->deviceId(), id);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("IS SAME PROTOCOL:  true"), sc_wait);
        QVERIFY(!logs.contains("IS SAME PROTOCOL:  false"));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QVERIFY(device->getTempChartData()->count() > points);
        QCOMPARE(BellController::instance()->ringCount(), rings + 1);
        QVERIFY(bench.cycler->linkOpen());
    }

    void renameAndAutoStart() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        device->setMachineName("Lab 7");
        device->setAutoStartOn(true);
        QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->machineName(), "Lab 7", sc_wait);
        QCOMPARE(device->machineName(), "Lab 7");
        if (bench.cycler->hasAutoStart())
            QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->autoStartOn(), sc_wait);
    }

    // A program that never reaches the cycler is reported as not sent.
    void programNotDelivered() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (bench.cycler->generation() == 1)
            QSKIP("Generation 1 confirms no transfer");
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        if (!bench.cycler->silence())
            QSKIP("This transport cannot be silenced");
        device->setAndRunProgram(bench.cycler->program(3));
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QCOMPARE(bench.cycler->programsReceived(), 0);
    }

    void programLostWithLink_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("link closed") << false;
        QTest::newRow("connection replaced") << true;
    }

    // The cable is pulled as a program is sent, and the device may start a new
    // connection before the old one has failed to write it: the program is reported as
    // not sent, once.
    void programLostWithLink() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(bool, replaced);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        // The connection learns of the unplug only when it writes the program.
        ThreadHold hold(device->connection());
        QCOMPARE(hold.holding(), ConnectionFactory::runsInOwnThread(bench.cycler->type()));
        bench.cycler->unplug();
        device->setAndRunProgram(bench.cycler->program(3));
        hold.release();
        if (replaced)
            device->reconnect();
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QCoreApplication::processEvents();
        QCOMPARE(notSent.count(), 1);
        QCOMPARE(bench.cycler->programsReceived(), 0);
    }

    // The link closes while the program is on its way: it is reported as not sent.
    void linkClosedMidUpload() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (bench.cycler->generation() == 1)
            QSKIP("Generation 1 confirms no transfer");
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        QVERIFY(bench.cycler->silence());
        const int written = bench.cycler->writesFromHost();
        device->setAndRunProgram(bench.cycler->program(3));
        // Announced into the silence, then the link goes.
        QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->writesFromHost() > written, sc_wait);
        bench.cycler->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QCOMPARE(bench.cycler->programsReceived(), 0);
    }

    // A cycler stuck announcing a payload of its own keeps the link receiving: the
    // program, unable to start, is reported as not sent.
    void cyclerKeepsAnnouncing() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        // The case holds while no stall of the main thread outlasts the host's reception
        // bound (two resend periods): past it, the host rightly gives the reception up
        // and sends the program. Host times four times the rig's put that bound far
        // beyond the stalls of a loaded sanitizer build.
        bench.cycler->slowHostTimes(4);
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        const int announced = bench.cycler->announcedAgain();
        if (!bench.cycler->keepAnnouncing())
            QSKIP("Generation 1 has no announcements");
        QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->announcedAgain() > announced, sc_wait);
        device->setAndRunProgram(bench.cycler->program(3));
        // Given up after six resend periods, as a transfer never confirmed.
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, 6 * bench.cycler->hostResend() + sc_wait);
        QCOMPARE(bench.cycler->programsReceived(), 0);
        QVERIFY(device->isOnline());
    }

    // A run command that does not reach the cycler is told once, naming the command,
    // whatever kept it away; the device's own reports are believed again.
    void commandNotDelivered_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("busy answer empties the queue") << "busy";
        QTest::newRow("cycler keeps announcing") << "announcing";
        QTest::newRow("link closes") << "link closes";
        QTest::newRow("reset not taken") << "reset not taken";
    }

    void commandNotDelivered() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(QString, cause);
        // A cycler that keeps announcing keeps the host receiving only while no stall of
        // the main thread outlasts the host's bound on a reception without frames; past
        // it, the host rightly gives the reception up and delivers the command. That
        // bound is held, so that the reception goes on whatever the stalls.
        Bench bench(kind);
        if (cause == "announcing" && bench.cycler->generation() == 1)
            QSKIP("Generation 1 has no announcements");
        std::optional<ManualTimers> receptionBound;
        if (cause == "announcing")
            receptionBound.emplace(QStringList{QStringLiteral("ctp.reception")});
        auto device = bench.onlineDevice();
        device->setAndRunProgram(bench.cycler->program(120));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QSignalSpy notSent(device.data(), &PCRDevice::commandNotSent);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        PCRDevice::Command command = PCRDevice::Command::Stop;
        if (cause == "busy") {
            if (!bench.cycler->refuseSettings())
                QSKIP("Generation 1 has no busy answer");
            // The stop waits behind a rename that the cycler refuses.
            device->setMachineName("Refused");
            device->cancelClicked();
        } else if (cause == "announcing") {
            const int announced = bench.cycler->announcedAgain();
            QVERIFY(bench.cycler->keepAnnouncing());
            QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->announcedAgain() > announced, sc_wait);
            command = PCRDevice::Command::Pause;
            device->pauseClicked();
        } else if (cause == "link closes") {
            command = PCRDevice::Command::Restart;
            if (bench.cycler->generation() == 1) {
                // Nothing waits on a generation-1 link: the write meets the closed link.
                bench.cycler->unplug();
                device->restartClicked();
            } else {
                QVERIFY(bench.cycler->silence());
                const int written = bench.cycler->writesFromHost();
                device->restartClicked();
                QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->writesFromHost() > written, sc_wait);
                bench.cycler->unplug();
            }
        } else {
            if (!bench.cycler->keepOldRunAfterReset())
                QSKIP("A device of generation 3 or 4 reports the reset run at once");
            // Past the first seconds, the old run's states are told from a new run's.
            QTRY_VERIFY_WITH_TIMEOUT(device->getTempChartData()->count() >= 5, sc_wait);
            command = PCRDevice::Command::Restart;
            device->restartClicked();
        }
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QCOMPARE(notSent.at(0).at(0).value<PCRDevice::Command>(), command);
        if (cause == "busy") {
            // The rename is tried a bounded number of times; then the cycler's own name
            // is shown again and the user told once.
            QTRY_COMPARE_WITH_TIMEOUT(notChanged.count(), 1, sc_wait);
            QCOMPARE(bench.cycler->refusedPayloads(), 3);
            QCOMPARE(device->machineName(), bench.cycler->machineName());
            QVERIFY(!bench.cycler->stopped());
            // The same command can be given again, and now reaches the cycler.
            device->cancelClicked();
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_STOPPED, sc_wait);
            QVERIFY(bench.cycler->stopped());
            QCOMPARE(bench.cycler->refusedPayloads(), 3);
        }
        if (cause == "reset not taken") {
            // The states that follow are the cycler's own run.
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        }
        QCOMPARE(notSent.count(), 1);
        QCOMPARE(notChanged.count(), cause == "busy" ? 1 : 0);
    }

    void commandLostWithReplacedConnection_data() {
        QTest::addColumn<PCRDevice::Command>("command");
        QTest::newRow("play") << PCRDevice::Command::Play;
        QTest::newRow("pause") << PCRDevice::Command::Pause;
        QTest::newRow("stop") << PCRDevice::Command::Stop;
        QTest::newRow("restart") << PCRDevice::Command::Restart;
    }

    // The cable is pulled as a command is given, and the device starts a new connection
    // (as the poller's list taken just before the unplug has it do) before the old
    // connection has failed to write the command: the command is told once all the same,
    // and can be given again.
    void commandLostWithReplacedConnection() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(PCRDevice::Command, command);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        device->setAndRunProgram(bench.cycler->program(120));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        if (command == PCRDevice::Command::Play) {
            // Play resumes a paused run.
            device->pauseClicked();
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_PAUSED, sc_wait);
        }
        QSignalSpy notSent(device.data(), &PCRDevice::commandNotSent);
        const QPointer<Connection> old = device->connection();

        bench.cycler->unplug();
        switch (command) {
        case PCRDevice::Command::Play:
            device->playClicked();
            break;
        case PCRDevice::Command::Pause:
            device->pauseClicked();
            break;
        case PCRDevice::Command::Stop:
            device->cancelClicked();
            break;
        case PCRDevice::Command::Restart:
            device->restartClicked();
            break;
        }
        // The command is on its way to the old connection, which the device now replaces.
        device->reconnect();
        QVERIFY(device->connection() && device->connection() != old.data());

        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QCOMPARE(notSent.at(0).at(0).value<PCRDevice::Command>(), command);
        // Nothing more is awaited from the device for it.
        QVERIFY(!device->stateController()->isStateChanging());
        // The new connection's attempt ends without telling it again.
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QCoreApplication::processEvents();
        QCOMPARE(notSent.count(), 1);
        QVERIFY(!device->isOnline());
    }

    // Requests the application makes of its own accord (settings and program reads, the
    // state stream) that do not reach the cycler stay in the log: the user is told nothing.
    void internalRequestNotDeliveredUntold() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (bench.cycler->generation() == 1)
            QSKIP("Generation 1 confirms no transfer");
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::commandNotSent);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        QSignalSpy programNotSent(device.data(), &PCRDevice::protocolNotSent);
        LogCapture logs;
        QVERIFY(bench.cycler->silence());
        Connection* const connection = device->connection();
        QVERIFY(QMetaObject::invokeMethod(connection, "getMachineSettings", Qt::QueuedConnection));
        device->getProgramFromDevice();
        if (bench.cycler->generation() == 4)
            QVERIFY(
                QMetaObject::invokeMethod(connection, "sendEnablePCRStates", Qt::QueuedConnection));
        const int requests = bench.cycler->generation() == 4 ? 3 : 2;
        QTRY_VERIFY_WITH_TIMEOUT(logs.count("not sent:") >= requests, sc_wait);
        QCoreApplication::processEvents();
        QCOMPARE(notSent.count(), 0);
        QCOMPARE(notChanged.count(), 0);
        QCOMPARE(programNotSent.count(), 0);
    }

    // A Bluetooth LE cycler whose link carries but which never answers: after the
    // connecting time the device is shown not connected, and the user is told once.
    void silentBleCyclerNotConnected() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (!bench.cycler->overBle())
            QSKIP("A USB device is initialised again at each initialisation period");
        QVERIFY(bench.cycler->silence());
        const PCRDevicePtr device = bench.device();
        QSignalSpy failed(device.data(), &PCRDevice::connectingFailed);
        QSignalSpy unavailable(device.data(), &PCRDevice::deviceUnavailable);
        QVERIFY(device->isConnecting());
        QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->linkOpen(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QCOMPARE(device->currentStatusType(), PCRConst::DS_OFFLINE);
        QCOMPARE(failed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.cycler->linkOpen(), sc_wait);
        // Told once: nothing more comes for several connecting times.
        QTest::qWait(3 * bleTimings().connecting);
        QCOMPARE(failed.count() + unavailable.count(), 1);
        QVERIFY(!device->isConnecting());
        QVERIFY(!device->isOnline());
    }

    void stateStreamNeverTakenTold_data() {
        QTest::addColumn<bool>("takenNeverSent");
        QTest::newRow("refused busy") << false;
        QTest::newRow("taken, never streamed") << true;
    }

    // A generation-4 cycler that refuses the request for its state stream, the last of
    // its initialisation, every time, or a generation-3 or 4 cycler that takes it every
    // time (the software settings, for generation 3) and never streams: the person is
    // told once, over USB as over Bluetooth LE, and the device is not shown online.
    void stateStreamNeverTakenTold() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(bool, takenNeverSent);
        Bench bench(kind);
        if (!(takenNeverSent ? bench.cycler->ignoreStateStream()
                             : bench.cycler->refuseStateStream()))
            QSKIP("This generation has no such failure of its state stream");
        const PCRDevicePtr device = bench.device();
        QSignalSpy failed(device.data(), &PCRDevice::connectingFailed);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, sc_wait);
        // Asked as often as a step, then nothing more: told once for several connecting
        // times.
        const auto asked = [&bench, takenNeverSent] {
            return takenNeverSent ? bench.cycler->stateStreamRequests()
                                  : bench.cycler->refusedPayloads();
        };
        QCOMPARE(asked(), InitialisationRetry::sc_attempts);
        QTest::qWait(3 * bleTimings().connecting);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(asked(), InitialisationRetry::sc_attempts);
        if (!takenNeverSent)
            QCOMPARE(bench.cycler->stateRequests(), 0);
    }

    void deviceBusy_data() {
        QTest::addColumn<bool>("refusedRename");
        QTest::newRow("busy message") << false;
        QTest::newRow("rename refused during a run") << true;
    }

    // A cycler that refused a transfer is shown busy until it takes one again.
    void deviceBusy() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(bool, refusedRename);
        Bench bench(kind);
        if (!bench.cycler->hasDeviceBusy())
            QSKIP("Generation 1 has no busy message");
        auto device = bench.onlineDevice();
        device->setAndRunProgram(bench.cycler->program(120));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        QSignalSpy busy(device.data(), &PCRDevice::deviceBusyChanged);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        if (refusedRename) {
            QVERIFY(bench.cycler->refuseSettings());
            device->setMachineName("Refused");
        } else {
            bench.cycler->sendDeviceBusy();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!busy.isEmpty(), sc_wait);
        QCOMPARE(busy.first().at(0).toBool(), true);
        QVERIFY(!device->isConnecting());
        if (refusedRename) {
            // Refused each time it is written, the rename is dropped in the end.
            QTRY_COMPARE_WITH_TIMEOUT(notChanged.count(), 1, sc_wait);
        } else {
            // The cycler's states alone do not clear the mark.
            const int points = device->getTempChartData()->count();
            QTRY_VERIFY_WITH_TIMEOUT(device->getTempChartData()->count() >= points + 3, sc_wait);
            QVERIFY(device->getDeviceBusy());
        }

        // The cycler takes the next transfer: it is no longer shown busy.
        device->pauseClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_PAUSED, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getDeviceBusy(), sc_wait);
        QCOMPARE(busy.last().at(0).toBool(), false);
    }

    // A cycler shown busy whose link closes is shown offline, no longer busy: the mark
    // ends with the link.
    void busyMarkEndsWithLink() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (!bench.cycler->hasDeviceBusy())
            QSKIP("Generation 1 has no busy message");
        LogCapture logs;
        auto device = bench.onlineDevice();
        // The device is online before its request for the state stream (for generation 3,
        // the software settings) is confirmed, and a confirmation heard after the busy
        // message ends the mark. The cycler confirms a request as it takes it, ahead of all
        // it sends after: the busy message goes once the device has heard a state, after
        // which it asks no more, and the cycler has taken every request it made.
        const QString asked = bench.cycler->generation() == 4
                                  ? QStringLiteral("Send START_SEND_CURRENT_STATE")
                                  : QStringLiteral("Send SoftwareSettings");
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("PCR state received"), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->stateStreamRequests() >= logs.count(asked), sc_wait);
        bench.cycler->sendDeviceBusy();
        QTRY_VERIFY_WITH_TIMEOUT(device->getDeviceBusy(), sc_wait);
        bench.cycler->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!bench.cycler->linkOpen(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getDeviceBusy(), sc_wait);
        QCOMPARE(device->currentStatusType(), PCRConst::DS_OFFLINE);
    }

    void settingsChangeNeverTaken_data() {
        QTest::addColumn<bool>("rename");
        QTest::newRow("rename") << true;
        QTest::newRow("auto start") << false;
    }

    // A cycler busy for a while just after a program was sent takes neither a rename nor
    // an auto-start change, nor the read of its own settings: the change is given up, told
    // once, and the device is shown with the settings the cycler keeps, also once the
    // cycler takes transfers again.
    void settingsChangeNeverTaken() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(bool, rename);
        Bench bench(kind);
        if (!rename && !bench.cycler->hasAutoStart())
            QSKIP("Generation 1 has no auto start");
        auto device = bench.onlineDevice();
        // Long enough to outlast every refused transfer on a slow machine.
        device->setAndRunProgram(bench.cycler->program(1200));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        const QString own = bench.cycler->machineName();
        const bool autoStart = bench.cycler->autoStartOn();
        QCOMPARE(device->machineName(), own);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        LogCapture logs;
        bench.cycler->refuseEverything(true);
        if (rename)
            device->setMachineName("Refused");
        else
            device->setAutoStartOn(!autoStart);
        QTRY_COMPARE_WITH_TIMEOUT(notChanged.count(), 1, sc_wait);
        QCOMPARE(device->machineName(), own);
        QCOMPARE(device->reportedName(), own);
        QCOMPARE(device->autoStartOn(), autoStart);

        // The cycler takes transfers again: a stop reaches it, and the device is still
        // shown as the cycler is. A busy answer drops all the device has on its way to
        // the cycler, so the cycler takes transfers again only once the device has heard
        // every busy answer it sent (the cycler's own settings, read again as the change
        // is given up, may meet it still refusing): a stop given before that answer is
        // heard would go with it.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count("Cannot connect to device - device is busy."),
                                  bench.cycler->refusedPayloads(), sc_wait);
        bench.cycler->refuseEverything(false);
        device->cancelClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_STOPPED, sc_wait);
        QVERIFY(bench.cycler->stopped());
        QCOMPARE(bench.cycler->machineName(), own);
        QCOMPARE(bench.cycler->autoStartOn(), autoStart);
        QCOMPARE(device->machineName(), own);
        QCOMPARE(device->reportedName(), own);
        QCOMPARE(device->autoStartOn(), autoStart);
        QCOMPARE(notChanged.count(), 1);
    }

    // A rename the cycler has not taken when the device replaces its connection (a
    // reconnection asked as the change is still being written) ends with the old link:
    // told once, and the device is shown as the cycler is once the new link is up.
    void settingsChangeLostWithReplacedConnection() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        auto device = bench.onlineDevice();
        const QString own = bench.cycler->machineName();
        QCOMPARE(device->machineName(), own);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        bench.cycler->refuseEverything(true);
        const int refused = bench.cycler->refusedPayloads();
        device->setMachineName("Gone T");
        if (bench.cycler->hasDeviceBusy())
            QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->refusedPayloads() > refused, sc_wait);
        device->reconnect();
        {
            // Every write of the replaced link, whose thread closed it before reconnect()
            // returned, is handled by the cycler while it still refuses, so that a rename
            // it resent is not taken once the refusals end; the new link is held
            // meanwhile, so that none of its requests is refused. A connection in the main
            // thread (Bluetooth LE) is not held: the cycler starts its transfers afresh as
            // that link drops, and takes nothing the replaced link left unfinished.
            ThreadHold hold(device->connection());
            if (hold.holding())
                QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->writesOnTheirWay(), 0, sc_wait);
            // A generation-1 cycler keeps reporting its own name; the others take the new
            // link's requests again.
            if (bench.cycler->hasDeviceBusy())
                bench.cycler->refuseEverything(false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(notChanged.count(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(device->machineName(), own, sc_wait);
        QCOMPARE(bench.cycler->machineName(), own);
        QCOMPARE(notChanged.count(), 1);
    }

    // Destroyed in any state, the device ends its connection and thread and leaves no
    // link open.
    void destroyInAnyState_data() {
        QTest::addColumn<QString>("stage");
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("uploading") << "uploading";
        QTest::newRow("running") << "running";
        QTest::newRow("unplugged") << "unplugged";
    }

    void destroyInAnyState() {
        QFETCH_GLOBAL(QString, kind);
        QFETCH(QString, stage);
        Bench bench(kind);
        PCRDevicePtr device;
        if (stage == "connecting") {
            device = bench.device();
            QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->linkOpen(), sc_wait);
        } else {
            device = bench.onlineDevice();
            device->setAndRunProgram(bench.cycler->program(60));
        }
        if (stage == "running" || stage == "unplugged")
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        if (stage == "unplugged") {
            bench.cycler->unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        }
        QPointer<QThread> thread = device->connectionThread();
        QPointer<Connection> connection = device->connection();
        QVERIFY(connection);
        device.reset();
        QVERIFY(!thread);
        QTRY_VERIFY_WITH_TIMEOUT(!connection, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.cycler->linkOpen(), sc_wait);
    }
};

QTEST_MAIN(TstPcrDeviceSim)
#include "tst_pcrdevicesim.moc"
