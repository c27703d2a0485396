/*
 * Runs the device object through connection, uploads, button presses, unplugging and destruction
 * against simulated cyclers. A Cycler subclass wraps one generation's simulated USB device and
 * hides the generation's program, connection and message types behind one interface. Bench
 * attaches that cycler to the simulated HID backend and installs a connection maker, so every
 * device created while the bench lives gets a connection with the shortened timing below. Each
 * test slot reads its generation from the global data, builds a Bench, creates a device and then
 * polls with the QTRY macros for at most sc_wait milliseconds per condition. The device must be
 * declared after the Bench so it is destroyed first, while the maker and the attached cycler still
 * exist.
 */
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "connection/connectionfactory.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4usb.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "simhidbackend.h"
#include "simusbdevice.h"
#include "simusbdevicev3.h"
#include "utils/bellcontroller.h"

// The device object against simulated generation-3 and generation-4 cyclers on the
// simulated USB link: the real connections, CTP engine and connection threads, with
// time scaled down. Every test runs once per generation.
namespace {
// Poll interval handed to each connection made while a Bench lives.
constexpr int sc_poll = 2;
// Resend timeout shared by the simulated cycler and the connection, so both sides retry on the
// same schedule.
constexpr int sc_resend = 100;
// How often the simulated cycler reports its state; runToFinish waits five of these periods (100
// ms) to see that nothing more arrives.
constexpr int sc_statePeriod = 20;
// Upper bound in milliseconds for every QTRY wait; a condition that is met earlier ends the wait
// at once.
constexpr int sc_wait = 20000;

// Builds a one-part PCR program as compact JSON, with all five step timings set to stepSeconds;
// for example pcrSteps(3, 3) gives three cycles whose every step lasts 3 seconds.
QByteArray pcrSteps(int stepSeconds, int cycles) {
    QJsonObject part = TestData::pcrPart(true, cycles);
    for (const char* key :
         {"initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"})
        part[key] = stepSeconds;
    return QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
}

// Serialises a protobuf message, so programs are compared by their wire bytes rather than by
// object.
QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Adds up the step times of a protobuf program, converting each to int, to give its run time in
// the device's units.
template <typename Message>
int totalTime(const Message& program) {
    int total = 0;
    for (const auto& step : program.steps())
        total += int(step.time());
    return total;
}

// A simulated cycler of one generation as the tests use it.
class Cycler {
public:
    virtual ~Cycler() = default;
    virtual SimHidDevice& usb() = 0;
    virtual PCRConst::ConnectionType type() const = 0;
    // A PCR program of the cycler's generation whose device steps last the given seconds.
    virtual ProgramPtr program(int stepSeconds, int cycles = 3,
                               const QString& name = "Sim run") const = 0;
    // Makes the program the one the cycler holds.
    virtual void store(const ProgramPtr& program) = 0;
    // The message of the program the cycler holds, and its run time.
    virtual QByteArray heldProgram() const = 0;
    virtual int heldProgramTime() const = 0;
    // The same for a program of the cycler's generation.
    virtual QByteArray messageOf(const ProgramPtr& program) const = 0;
    // Number of programs the simulated cycler has received; the tests expect exactly one upload
    // per run.
    virtual int programsReceived() const = 0;
    // Number of state-change requests the cycler has received; buttons() counts these to check
    // that each press sends at most one request.
    virtual int stateRequests() const = 0;
    virtual bool stopped() const = 0;
    virtual QString machineName() const = 0;
    virtual bool autoStartOn() const = 0;
    virtual void sendDeviceBusy() = 0;
    // Starts the cycler afresh: it streams nothing until it is introduced to again.
    virtual void powerCycle() = 0;
    // Machine name the device should report after connecting, which differs between the
    // generations.
    virtual QString expectedName() const = 0;
    // Builds a heap-allocated connection for the entry, with the scaled poll and resend times.
    virtual Connection* makeConnection(const HidDeviceEntry& entry) const = 0;
};

class CyclerV4 : public Cycler {
public:
    CyclerV4()
        : m_usb(entry(), config()) {}
    // Fixed HID identity of the generation-4 simulator; connectInitialiseAndReadBack checks this
    // serial number against the device's HID serial.
    static HidDeviceEntry entry() { return {"/dev/hidraw-sim4", 0x1A86, 0xE010, "SIM-0001", 0}; }
    // Gives the simulator the same resend timeout as the connection, and the short state period.
    static SimDeviceV4::Config config() {
        SimDeviceV4::Config c;
        c.resendTimeout = sc_resend;
        c.statePeriod = sc_statePeriod;
        return c;
    }
    SimHidDevice& usb() override { return m_usb; }
    PCRConst::ConnectionType type() const override { return PCRConst::USB_CTP_V4; }
    ProgramPtr program(int stepSeconds, int cycles, const QString& name) const override {
        return ProgramPtr(
            new ProgramV4(name, pcrSteps(stepSeconds, cycles), false, Program::PT_PCR));
    }
    // The program must really be a ProgramV4, because qSharedPointerCast does not check the type;
    // this holds for programs built by program() above.
    void store(const ProgramPtr& program) override {
        m_usb.device().setProgram(*qSharedPointerCast<ProgramV4>(program)->pcrProtocol());
    }
    QByteArray heldProgram() const override { return bytesOf(sim().program()); }
    int heldProgramTime() const override { return totalTime(sim().program()); }
    QByteArray messageOf(const ProgramPtr& program) const override {
        return bytesOf(*qSharedPointerCast<ProgramV4>(program)->pcrProtocol());
    }
    int programsReceived() const override { return sim().programsReceived(); }
    void powerCycle() override { sim().powerCycle(); }
    int stateRequests() const override { return sim().stateRequests(); }
    bool stopped() const override { return sim().status() == ProtocolV4::STOPPED; }
    QString machineName() const override {
        return QString::fromStdString(sim().settings().machinename());
    }
    // The setting is numeric, and any nonzero value counts as on.
    bool autoStartOn() const override { return sim().settings().autostarton() != 0; }
    void sendDeviceBusy() override {
        m_usb.device().sendMessage(ProtocolV4::DEVICE_BUSY, ProtocolV4::Action());
    }
    QString expectedName() const override { return "Sim Cycler"; }
    Connection* makeConnection(const HidDeviceEntry& entry) const override {
        // The generation-4 connection takes its timing as plain arguments and has no parent,
        // unlike the Timing struct of generation 3.
        return new ConnectionV4USB(entry, nullptr, sc_poll, sc_resend);
    }

private:
    // The const_cast lets const accessors reach the simulator through the non-const device()
    // accessor.
    SimDeviceV4& sim() const { return const_cast<SimUsbDevice&>(m_usb).device(); }
    SimUsbDevice m_usb;
};

class CyclerV3 : public Cycler {
public:
    // Mirrors CyclerV4 with the generation-3 simulator, program and protocol types.
    CyclerV3()
        : m_usb(entry(), config()) {}
    static HidDeviceEntry entry() { return {"/dev/hidraw-sim3", 0x03EB, 0x2062, "SIM-0003", 0}; }
    static SimDeviceV3::Config config() {
        SimDeviceV3::Config c;
        c.resendTimeout = sc_resend;
        c.statePeriod = sc_statePeriod;
        return c;
    }
    SimHidDevice& usb() override { return m_usb; }
    PCRConst::ConnectionType type() const override { return PCRConst::USB_CTP_V3; }
    ProgramPtr program(int stepSeconds, int cycles, const QString& name) const override {
        return ProgramPtr(
            new ProgramV3(name, pcrSteps(stepSeconds, cycles), false, Program::PT_PCR));
    }
    void store(const ProgramPtr& program) override {
        // Like CyclerV4::store, this needs a ProgramV3 behind the pointer.
        m_usb.device().setProgram(*qSharedPointerCast<ProgramV3>(program)->pcrProtocol());
    }
    QByteArray heldProgram() const override { return bytesOf(sim().program()); }
    int heldProgramTime() const override { return totalTime(sim().program()); }
    QByteArray messageOf(const ProgramPtr& program) const override {
        return bytesOf(*qSharedPointerCast<ProgramV3>(program)->pcrProtocol());
    }
    int programsReceived() const override { return sim().programsReceived(); }
    void powerCycle() override { sim().powerCycle(); }
    int stateRequests() const override { return sim().stateRequests(); }
    bool stopped() const override { return sim().status() == ProtocolV3::STOPPED; }
    QString machineName() const override {
        return QString::fromStdString(sim().settings().machinename());
    }
    bool autoStartOn() const override { return sim().settings().autostarton() != 0; }
    void sendDeviceBusy() override {
        m_usb.device().sendMessage(ProtocolV3::DEVICE_BUSY, ProtocolV3::Action());
    }
    QString expectedName() const override { return "Sim Cycler 3"; }
    Connection* makeConnection(const HidDeviceEntry& entry) const override {
        // Generation 3 takes its poll and resend times in a Timing struct.
        ConnectionV3USB::Timing timing;
        timing.pollInterval = sc_poll;
        timing.resendTimeout = sc_resend;
        return new ConnectionV3USB(entry, nullptr, timing);
    }

private:
    SimDeviceV3& sim() const { return const_cast<SimUsbDeviceV3&>(m_usb).device(); }
    SimUsbDeviceV3 m_usb;
};

// The cycler of the running generation attached to the simulated HID seam, and the
// connections of the devices made while it lives scaled to the test's time.
class Bench {
public:
    // The cycler is given a stored program before it is attached, so the first read-back after
    // connection already finds one.
    explicit Bench(int generation) {
        if (generation == 3)
            cycler = std::make_unique<CyclerV3>();
        else
            cycler = std::make_unique<CyclerV4>();
        // The cycler holds a program of its own, as read back at connection.
        cycler->store(cycler->program(10, 2, "Stored PCR"));
        // Attaching exposes the simulated USB device to the HID backend, where the device's
        // connection can open it.
        backend.attach(&cycler->usb());
        // The maker captures a plain pointer; it stays valid because the destructor removes the
        // maker before the cycler is destroyed.
        Cycler* raw = cycler.get();
        // The requested connection type is ignored; only the HID entry of the source chooses the
        // connection, and it always comes from this bench's cycler.
        ConnectionFactory::setMaker([raw](PCRConst::ConnectionType, const ConnectionSource& s) {
            return raw->makeConnection(s.hidEntry);
        });
    }
    // Clearing the maker first means no device created later can reach the cycler that is about to
    // be destroyed.
    ~Bench() {
        ConnectionFactory::setMaker({});
        backend.detach(&cycler->usb());
    }

    HidDeviceEntry entry() const { return cycler->usb().entry(); }

    // A device for the cycler, online, answering its read-backs as the controller does:
    // the program the device holds becomes its active program, the chosen one when it
    // is the program sent.
    PCRDevicePtr onlineDevice() {
        // The maker installed by the constructor gives this device its scaled connection.
        auto device = PCRDevicePtr::create(entry(), cycler->type());
        // Using the device as the context object disconnects the lambda when the device is
        // destroyed, so the raw pointer it captures is never used after that.
        QObject::connect(
            device.data(), &PCRDevice::newProgramReceived, device.data(),
            [raw = device.data(), generation = generation()](const QByteArray& bytes, int) {
                // A valid chosen program wins over the bytes read back, so a run the test started
                // is recognised as its own program.
                const ProgramPtr chosen = raw->getChosenProgram();
                if (chosen && chosen->isValid()) {
                    raw->setActiveProgram(chosen);
                    return;
                }
                // Otherwise the bytes are parsed as a program of the bench's generation, and they
                // become active only if they form a valid program.
                const ProgramPtr readBack(generation == 3
                                              ? static_cast<Program*>(new ProgramV3(bytes))
                                              : new ProgramV4(bytes));
                if (readBack->isValid())
                    raw->setActiveProgram(readBack);
            });
        // QTRY macros return from the enclosing function on failure, which needs a void function;
        // the lambda lets this function return a value, and on failure the failure is recorded and
        // the device is still returned.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && device->wasConnected(), sc_wait);
        }();
        return device;
    }

    // Derived from the cycler's connection type: USB_CTP_V3 gives 3, anything else gives 4.
    int generation() const { return cycler->type() == PCRConst::USB_CTP_V3 ? 3 : 4; }

    // Declared before the cycler, so it is destroyed after it; the cycler is detached from it in
    // the destructor body, which runs before either member is destroyed.
    SimHidBackend backend;
    std::unique_ptr<Cycler> cycler;
};

// The state the device's state controller holds now, as opposed to the state it has requested.
PCRConst::DeviceStatus current(const PCRDevicePtr& device) {
    return device->stateController()->currentState();
}
} // namespace

class TstPcrDeviceUsb : public QObject {
    Q_OBJECT

private slots:
    // Global data rows make every test slot run once per row; each slot reads its row with
    // QFETCH_GLOBAL.
    void initTestCase_data() {
        QTest::addColumn<int>("generation");
        QTest::newRow("generation 3") << 3;
        QTest::newRow("generation 4") << 4;
    }

    void initTestCase() {
        // The storage directory must exist before any device is created.
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void connectInitialiseAndReadBack() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        // Created before the device so the initialisation log line is captured.
        LogCapture logs;
        auto device = PCRDevicePtr::create(bench.entry(), bench.cycler->type());
        // A generation-3 device counts as busy until its program memory is ready.
        QCOMPARE(device->getEepromBusy(), generation == 3);
        // The spy exists before the wait, so the read-back emitted during connection is counted.
        QSignalSpy programs(device.data(), &PCRDevice::newProgramReceived);
        QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        QVERIFY(device->isOnline());
        QCOMPARE(device->machineName(), bench.cycler->expectedName());
        QVERIFY(!device->serialNumber().isEmpty());
        QCOMPARE(device->hidSerialNumber(), bench.entry().serialNumber);
        QVERIFY(device->isProgramTypeSupported(Program::PT_PCR));
        QVERIFY(logs.contains("DEVICE INIT FINISHED: "));
        QTRY_COMPARE_WITH_TIMEOUT(programs.count(), 1, sc_wait);
        // The signal's second argument carries the generation of the program read back.
        QCOMPARE(programs.at(0).at(1).toInt(), generation);
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
    }

    // A run followed to its end: the program reaches the device, the states come back,
    // the charts grow within their bounds and the bell rings exactly once.
    void runToFinish() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        // The program is sent only after the program memory is ready.
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        BellController* bell = BellController::instance();
        // The bell is a shared singleton, so rings are counted from this baseline.
        const int rings = bell->ringCount();
        const ProgramPtr run = bench.cycler->program(3);
        device->setAndRunProgram(run);
        // The state moves to loading synchronously, before any reply from the cycler.
        QCOMPARE(current(device), PCRConst::DS_LOADING);
        // Taken at once: a read-back of the chosen program later makes a new clone.
        const QByteArray sent = bench.cycler->messageOf(device->getProgram());
        QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->programsReceived(), 1, sc_wait);
        QCOMPARE(bench.cycler->heldProgram(), sent);
        // Taken from the program the cycler holds, since finishTime and the chart length are
        // measured against it.
        const int total = bench.cycler->heldProgramTime();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->finishTime(), total);
        // The device goes on reporting its finished run; the bell stays silent.
        const int points = device->getTempChartData()->count();
        // Five state periods, 100 ms, is enough for several further state reports to arrive.
        QTest::qWait(5 * sc_statePeriod);
        QCOMPARE(bell->ringCount(), rings + 1);
        QCOMPARE(device->getTempChartData()->count(), points);
        // At most one temperature point per second of run time, plus one.
        QVERIFY(points > 5 && points <= total + 1);
        // At most one DNA point per cycle, plus one.
        QVERIFY(device->getDnaChartData()->count() <= run->cycleTotalNumber() + 1);
        QCOMPARE(device->protocolRemainingTime(), 0);
        QCOMPARE(device->tempChartTotalTime(), total);
        QVERIFY(!device->startDate().isNull());
    }

    void buttons() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        // Steps of 120 seconds keep the run from ending while the buttons are pressed.
        const ProgramPtr run = bench.cycler->program(120);
        device->setAndRunProgram(run);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        const int requests = bench.cycler->stateRequests();

        // Two presses must produce a single request, as the check three lines below shows.
        device->pauseClicked();
        device->pauseClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_PAUSED, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(device->pauseCounter() >= 2, sc_wait);
        QCOMPARE(bench.cycler->stateRequests(), requests + 1);
        const int points = device->getTempChartData()->count();

        device->playClicked(); // resume
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        // Resuming keeps the chart points gathered before the pause.
        QVERIFY(device->getTempChartData()->count() >= points);

        device->cancelClicked();
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_STOPPED, sc_wait);
        QVERIFY(bench.cycler->stopped());

        device->playClicked(); // from the start again
        // Starting again from stopped clears the chart synchronously.
        QCOMPARE(device->getTempChartData()->count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);

        const int used = run->usedCount();
        device->restartClicked();
        // A restart counts as one more use of the program at once, and the requested state is set
        // before the cycler answers.
        QCOMPARE(run->usedCount(), used + 1);
        QCOMPARE(device->stateController()->requestedState(), PCRConst::DS_RESET);
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        // Five requests in all: the pause, the resume, the cancel, the new start and the restart.
        QCOMPARE(bench.cycler->stateRequests(), requests + 5);
        // None of the restarts uploads the program again.
        QCOMPARE(bench.cycler->programsReceived(), 1);
    }

    // Unplugged in the middle of a run and plugged in again: the device reconnects,
    // recognises its own run by the program it reads back, and rings once at the end.
    void unplugAndReplugDuringRun() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
        const int rings = BellController::instance()->ringCount();
        device->setAndRunProgram(bench.cycler->program(8));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        // Waiting for two points makes the later check that the chart grew after reconnecting
        // meaningful.
        QTRY_VERIFY_WITH_TIMEOUT(device->getTempChartData()->count() >= 2, sc_wait);

        bench.cycler->usb().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), sc_wait);
        QVERIFY(!device->isConnecting());
        QCOMPARE(device->currentStatusType(), PCRConst::DS_OFFLINE);
        // Unplugging must close the backend handle as well as mark the device offline.
        QTRY_COMPARE_WITH_TIMEOUT(bench.backend.openHandles(), 0, sc_wait);
        const int points = device->getTempChartData()->count();
        // The id is kept so that reconnecting can be shown to reuse the same device.
        const int id = device->deviceId();

        bench.cycler->usb().replug();
        // Created just before reconnecting, so only the logs of the reconnect are searched.
        LogCapture logs;
        device->reconnect(bench.entry());
        QVERIFY(logs.contains("DEVICE RECONNECT: "));
        QCOMPARE(device->deviceId(), id);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        // The device must find that the program it reads back matches its own run.
        QTRY_VERIFY_WITH_TIMEOUT(logs.contains("IS SAME PROTOCOL:  true"), sc_wait);
        QVERIFY(!logs.contains("IS SAME PROTOCOL:  false"));
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_FINISHED, sc_wait);
        QVERIFY(device->getTempChartData()->count() > points);
        QCOMPARE(BellController::instance()->ringCount(), rings + 1);
        // Reconnecting opens exactly one new handle.
        QCOMPARE(bench.backend.openHandles(), 1);
    }

    void renameAndAutoStart() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        device->setMachineName("Lab 7");
        device->setAutoStartOn(true);
        // The cycler applies the settings asynchronously, so both are polled.
        QTRY_VERIFY_WITH_TIMEOUT(bench.cycler->autoStartOn(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(bench.cycler->machineName(), "Lab 7", sc_wait);
        QCOMPARE(device->machineName(), "Lab 7");
    }

    void deviceBusy() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        QSignalSpy busy(device.data(), &PCRDevice::deviceBusyChanged);
        // An unsolicited busy message from the cycler, not an answer to any request.
        bench.cycler->sendDeviceBusy();
        QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 1, sc_wait);
        QVERIFY(device->getDeviceBusy());
        // Being busy must not send the device back into connecting.
        QVERIFY(!device->isConnecting());
    }

    // A program that never reaches the cycler is reported as not sent.
    void programNotDelivered() {
        QFETCH_GLOBAL(int, generation);
        Bench bench(generation);
        auto device = bench.onlineDevice();
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        // After the power cycle and with the host ignored, nothing the device sends reaches the
        // cycler.
        bench.cycler->powerCycle(); // silent from now on
        bench.cycler->usb().setIgnoringHost(true);
        device->setAndRunProgram(bench.cycler->program(3));
        QTRY_COMPARE_WITH_TIMEOUT(notSent.count(), 1, sc_wait);
        QCOMPARE(bench.cycler->programsReceived(), 0);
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
        QFETCH_GLOBAL(int, generation);
        QFETCH(QString, stage);
        Bench bench(generation);
        PCRDevicePtr device;
        // The connecting stage waits only until the handle is open, then destroys the device
        // before it comes online.
        if (stage == "connecting") {
            device = PCRDevicePtr::create(bench.entry(), bench.cycler->type());
            QTRY_COMPARE_WITH_TIMEOUT(bench.backend.openHandles(), 1, sc_wait);
        } else {
            device = bench.onlineDevice();
            QTRY_VERIFY_WITH_TIMEOUT(!device->getEepromBusy(), sc_wait);
            // Steps of 60 seconds keep the run going; the uploading stage destroys the device
            // right after this call, while the upload is under way.
            device->setAndRunProgram(bench.cycler->program(60));
        }
        if (stage == "running" || stage == "unplugged")
            QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        if (stage == "unplugged") {
            bench.cycler->usb().unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!device->isConnected(), sc_wait);
        }
        // A QPointer becomes null when the thread object is deleted, so it shows whether
        // destruction removed the thread.
        QPointer<QThread> thread = device->connectionThread();
        QVERIFY(thread);
        // The test holds the only strong reference, so resetting it destroys the device here.
        device.reset();
        // The thread object is gone as soon as reset returns.
        QVERIFY(!thread);
        QCOMPARE(bench.backend.openHandles(), 0);
    }
};

// Generates main for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_MAIN(TstPcrDeviceUsb)
#include "tst_pcrdeviceusb.moc"
