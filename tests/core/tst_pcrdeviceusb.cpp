#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "connection/connectionfactory.h"
#include "connection/connectionv4usb.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "simhidbackend.h"
#include "simusbdevice.h"
#include "utils/bellcontroller.h"

// The device object against a simulated generation-4 cycler on the simulated USB
// link: the real connection, CTP engine and connection thread, with time scaled down.
namespace {
constexpr int sc_poll = 2;
constexpr int sc_resend = 100;
constexpr int sc_statePeriod = 20;
constexpr int sc_wait = 20000;

const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-sim0"), 0x1A86, 0xE010,
                             QStringLiteral("SIM-0001"), 0};

// A PCR program whose device steps last the given seconds each.
ProgramPtr program(int stepSeconds, int cycles = 3, const QString& name = "Sim run") {
    QJsonObject part = TestData::pcrPart(true, cycles);
    for (const char* key :
         {"initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"})
        part[key] = stepSeconds;
    const QByteArray steps = QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
    return ProgramPtr(new ProgramV4(name, steps, false, Program::PT_PCR));
}

// A simulated cycler attached to the simulated HID seam, and the connections of the
// devices made while it lives scaled to the test's time.
class Bench {
public:
    Bench()
        : usb(g_entry, config()) {
        // The cycler holds a program of its own, as read back at connection.
        const ProgramPtr stored = program(10, 2, "Stored PCR");
        usb.device().setProgram(*qSharedPointerCast<ProgramV4>(stored)->pcrProtocol());
        backend.attach(&usb);
        ConnectionFactory::setMaker([](PCRConst::ConnectionType type, const ConnectionSource& s) {
            return type == PCRConst::USB_CTP_V4
                       ? new ConnectionV4USB(s.hidEntry, nullptr, sc_poll, sc_resend)
                       : ConnectionFactory::makeDefault(type, s);
        });
    }
    ~Bench() {
        ConnectionFactory::setMaker({});
        backend.detach(&usb);
    }

    static SimDeviceV4::Config config() {
        SimDeviceV4::Config c;
        c.resendTimeout = sc_resend;
        c.statePeriod = sc_statePeriod;
        return c;
    }

    SimDeviceV4& sim() { return usb.device(); }

    SimHidBackend backend;
    SimUsbDevice usb;
};

// Answers the device's read-back as the controller does: the program the device holds
// becomes its active program, the chosen one when it is the program sent.
void answerReadBacks(const PCRDevicePtr& device) {
    QObject::connect(device.data(), &PCRDevice::newProgramReceived, device.data(),
                     [raw = device.data()](const QByteArray& bytes, int generation) {
                         Q_UNUSED(generation)
                         const ProgramPtr chosen = raw->getChosenProgram();
                         if (chosen && chosen->isValid()) {
                             raw->setActiveProgram(chosen);
                             return;
                         }
                         const ProgramPtr readBack(new ProgramV4(bytes));
                         if (readBack->isValid())
                             raw->setActiveProgram(readBack);
                     });
}

PCRDevicePtr onlineDevice() {
    auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
    answerReadBacks(device);
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && device->wasConnected(), sc_wait);
    }();
    return device;
}

PCRConst::DeviceStatus current(const PCRDevicePtr& device) {
    return device->stateController()->currentState();
}
} // namespace

class TstPcrDeviceUsb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void connectInitialiseAndReadBack() {
        Bench bench;
        LogCapture logs;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
        QSignalSpy programs(device.data(), &PCRDevice::newProgramReceived);
        QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        QVERIFY(device->isOnline());
        QCOMPARE(device->machineName(), "Sim Cycler");
        QCOMPARE(device->serialNumber(), "SIM-0001");
        QCOMPARE(device->model(), "Q-4 Sim");
        QCOMPARE(device->firmwareVersion(), "4.12");
        QVERIFY(device->isProgramTypeSupported(Program::PT_FLEX));
        QVERIFY(device->isAutoStartSupported());
        QVERIFY(logs.contains("DEVICE INIT FINISHED: "));
        QTRY_COMPARE_WITH_TIMEOUT(programs.count(), 1, sc_wait);
        const ProgramV4 readBack(programs.at(0).at(0).toByteArray());
        QVERIFY(readBack.isValid());
        QCOMPARE(readBack.programName(), "Stored PCR");
    }

    // A run followed to its end: the program reaches the device, the states come back,
    // the charts grow within their bounds and the bell rings exactly once.
    void runToFinish() {
        Bench bench;
        auto device = onlineDevice();
        BellController* bell = BellController::instance();
        const int rings = bell->ringCount();
        const ProgramPtr run = program(3);
        device->setAndRunProgram(run);
        QCOMPARE(current(device), PCRConst::DS_LOADING);
        QTRY_COMPARE_WITH_TIMEOUT(bench.sim().programsReceived(), 1, sc_wait);
        const auto* sent = qSharedPointerCast<ProgramV4>(device->getProgram())->pcrProtocol();
        QCOMPARE(bench.sim().program().SerializeAsString(), sent->SerializeAsString());
        int total = 0;
        for (const auto& step : sent->steps())
            total += int(step.time());
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->finishTime(), total);
        // The device goes on reporting its finished run; the bell stays silent.
        const int time = device->getTempChartData()->count();
        QTest::qWait(5 * sc_statePeriod);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->getTempChartData()->count(), time);
        QVERIFY(time > 5 && time <= total + 1);
        QVERIFY(device->getDnaChartData()->count() <= run->cycleTotalNumber() + 1);
        QCOMPARE(device->protocolRemainingTime(), 0);
        QCOMPARE(device->tempChartTotalTime(), total);
        QVERIFY(!device->startDate().isNull());
    }

    void buttons() {
        Bench bench;
        auto device = onlineDevice();
        const ProgramPtr run = program(120);
        device->setAndRunProgram(run);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        const int requests = bench.sim().stateRequests();

        device->pauseClicked();
        device->pauseClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_PAUSED, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->pauseCounter() >= 2, sc_wait);
        QCOMPARE(bench.sim().stateRequests(), requests + 1);
        const int points = device->getTempChartData()->count();

        device->playClicked(); // resume
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QVERIFY(device->getTempChartData()->count() >= points);

        device->cancelClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_STOPPED, sc_wait);
        QCOMPARE(bench.sim().status(), ProtocolV4::STOPPED);

        device->playClicked(); // from the start again
        QCOMPARE(device->getTempChartData()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);

        const int used = run->usedCount();
        device->restartClicked();
        QCOMPARE(run->usedCount(), used + 1);
        QCOMPARE(device->stateController()->requestedState(), PCRConst::DS_RESET);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QCOMPARE(bench.sim().stateRequests(), requests + 5);
        QCOMPARE(bench.sim().programsReceived(), 1);
    }

    // Unplugged in the middle of a run and plugged in again: the device reconnects,
    // recognises its own run by the program it reads back, and rings once at the end.
    void unplugAndReplugDuringRun() {
        Bench bench;
        auto device = onlineDevice();
        const int rings = BellController::instance()->ringCount();
        device->setAndRunProgram(program(8));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->getTempChartData()->count() >= 2, sc_wait);

        bench.usb.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), sc_wait);
        QVERIFY(!device->isConnecting());
        QCOMPARE(device->currentStatusType(), PCRConst::DS_OFFLINE);
        QTRY_COMPARE_WITH_TIMEOUT(bench.backend.openHandles(), 0, sc_wait);
        const int points = device->getTempChartData()->count();
        const int id = device->deviceId();

        bench.usb.replug();
        LogCapture logs;
        device->reconnect(g_entry);
        QVERIFY(logs.contains("DEVICE RECONNECT: "));
        QCOMPARE(device->deviceId(), id);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("[2] IS SAME PROTOCOL:  true"), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QVERIFY(device->getTempChartData()->count() > points);
        QCOMPARE(BellController::instance()->ringCount(), rings + 1);
        QCOMPARE(bench.backend.openHandles(), 1);
    }

    void renameAndAutoStart() {
        Bench bench;
        auto device = onlineDevice();
        device->setMachineName("Lab 7");
        device->setAutoStartOn(true);
        QTRY_COMPARE_WITH_TIMEOUT(bench.sim().settings().autostarton(), 1U, sc_wait);
        QCOMPARE(QString::fromStdString(bench.sim().settings().machinename()), "Lab 7");
        QCOMPARE(device->machineName(), "Lab 7");
    }

    void deviceBusy() {
        Bench bench;
        auto device = onlineDevice();
        QSignalSpy busy(device.data(), &PCRDevice::deviceBusyChanged);
        bench.sim().sendMessage(ProtocolV4::DEVICE_BUSY, ProtocolV4::Action());
        QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 1, sc_wait);
        QVERIFY(device->getDeviceBusy());
        QVERIFY(!device->isConnecting());
    }

    // Destroyed in any state, the device ends its connection and thread and leaves no
    // handle open.
    void destroyInAnyState_data() {
        QTest::addColumn<QString>("stage");
        QTest::newRow("connecting") << "connecting";
        QTest::newRow("uploading") << "uploading";
        QTest::newRow("running") << "running";
        QTest::newRow("unplugged") << "unplugged";
    }

    void destroyInAnyState() {
        QFETCH(QString, stage);
        Bench bench;
        PCRDevicePtr device;
        if (stage == "connecting") {
            device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
            QTRY_COMPARE_WITH_TIMEOUT(bench.backend.openHandles(), 1, sc_wait);
        } else {
            device = onlineDevice();
            device->setAndRunProgram(program(60));
        }
        if (stage == "running" || stage == "unplugged")
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        if (stage == "unplugged") {
            bench.usb.unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), sc_wait);
        }
        QPointer<QThread> thread = device->connectionThread();
        QVERIFY(thread);
        device.reset();
        QVERIFY(!thread);
        QCOMPARE(bench.backend.openHandles(), 0);
    }
};

QTEST_MAIN(TstPcrDeviceUsb)
#include "tst_pcrdeviceusb.moc"
