#include <type_traits>

#include <QBluetoothAddress>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include "bluetooth/bleutils.h"
#include "connection/connectionfactory.h"
#include "connection/connectionv1usb.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4ble.h"
#include "connection/connectionv4usb.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "simblebackend.h"
#include "simblecycler.h"
#include "simbleperipheral.h"
#include "simhidbackend.h"
#include "simusbdevice.h"
#include "simusbdevicev1.h"
#include "simusbdevicev3.h"
#include "utils/bellcontroller.h"

// The device object against simulated cyclers of generations 1, 3 and 4 over the
// simulated USB link and of generations 3 and 4 over the simulated Bluetooth LE link:
// the real connections, links, CTP engine and connection threads, with time scaled
// down. Every test runs once per generation and transport.
namespace {
constexpr int sc_poll = 2;
constexpr int sc_resend = 100;
constexpr int sc_statePeriod = 20;
constexpr int sc_wait = 20000;

QByteArray pcrSteps(int stepSeconds, int cycles) {
    QJsonObject part = TestData::pcrPart(true, cycles);
    for (const char* key :
         {"initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"})
        part[key] = stepSeconds;
    return QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
}

QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

template <typename Message>
int totalTime(const Message& program) {
    int total = 0;
    for (const auto& step : program.steps())
        total += int(step.time());
    return total;
}

// A simulated cycler of one generation and transport, as the tests use it.
class Cycler {
public:
    virtual ~Cycler() = default;
    virtual PCRConst::ConnectionType type() const = 0;
    virtual int generation() const = 0;
    // A device for the cycler, connecting.
    virtual PCRDevicePtr makeDevice() = 0;
    virtual Connection* makeConnection(const ConnectionSource& source) const = 0;
    // The link to the cycler is lost, and comes back with the device reconnected as
    // the controller (and, for Bluetooth LE, the user) would reconnect it.
    virtual void unplug() = 0;
    virtual void replug(PCRDevice& device) = 0;
    virtual bool linkOpen() const = 0;
    // A PCR program of the cycler's generation whose device steps last the given seconds.
    virtual ProgramPtr program(int stepSeconds, int cycles = 3,
                               const QString& name = "Sim run") const = 0;
    // Makes the program the one the cycler holds.
    virtual void store(const ProgramPtr& program) = 0;
    // The message of the program the cycler holds, and its run time.
    virtual QByteArray heldProgram() const = 0;
    virtual int heldProgramTime() const = 0;
    // The message of a program of the cycler's generation.
    virtual QByteArray messageOf(const ProgramPtr& program) const = 0;
    virtual int programsReceived() const = 0;
    virtual int stateRequests() const = 0;
    virtual bool stopped() const = 0;
    virtual QString machineName() const = 0;
    virtual bool hasAutoStart() const { return true; }
    virtual bool autoStartOn() const = 0;
    virtual bool hasDeviceBusy() const { return true; }
    virtual void sendDeviceBusy() = 0;
    // The cycler starts afresh and hears nothing more from the host; false where the
    // transport cannot be silenced.
    virtual bool silence() { return false; }
};

// What differs between the generations, for the cyclers below.
struct Generation1 {
    using Sim = SimDeviceV1;
    using Usb = SimUsbDeviceV1;
    using Program = ProgramV1;
    static constexpr int number = 1;
    static constexpr auto usbType = PCRConst::USB_CTP_V1;
    static HidDeviceEntry entry() { return {"/dev/hidraw-sim1", 0x16C0, 0x0487, "SIM-0001", 0}; }
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV1(name, steps, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry) {
        return new ConnectionV1USB(entry, nullptr, sc_poll);
    }
    static bool autoStartOn(const Sim&) { return false; }
    static void sendDeviceBusy(Sim&) {}
};

struct Generation3 {
    using Sim = SimDeviceV3;
    using Usb = SimUsbDeviceV3;
    using Program = ProgramV3;
    using Ble = ConnectionV3BLE;
    static constexpr int number = 3;
    static constexpr auto usbType = PCRConst::USB_CTP_V3;
    static constexpr auto bleType = PCRConst::BLE_CTP_V3;
    static HidDeviceEntry entry() { return {"/dev/hidraw-sim3", 0x03EB, 0x2062, "SIM-0003", 0}; }
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV3(name, steps, false, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry) {
        ConnectionV3USB::Timing timing;
        timing.pollInterval = sc_poll;
        timing.resendTimeout = sc_resend;
        return new ConnectionV3USB(entry, nullptr, timing);
    }
    static bool autoStartOn(const Sim& sim) {
        return const_cast<Sim&>(sim).settings().autostarton() != 0;
    }
    static void sendDeviceBusy(Sim& sim) {
        sim.sendMessage(ProtocolV3::DEVICE_BUSY, ProtocolV3::Action());
    }
};

struct Generation4 {
    using Sim = SimDeviceV4;
    using Usb = SimUsbDevice;
    using Program = ProgramV4;
    using Ble = ConnectionV4BLE;
    static constexpr int number = 4;
    static constexpr auto usbType = PCRConst::USB_CTP_V4;
    static constexpr auto bleType = PCRConst::BLE_CTP_V4;
    static HidDeviceEntry entry() { return {"/dev/hidraw-sim4", 0x1A86, 0xE010, "SIM-0004", 0}; }
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV4(name, steps, false, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry) {
        return new ConnectionV4USB(entry, nullptr, sc_poll, sc_resend);
    }
    static bool autoStartOn(const Sim& sim) {
        return const_cast<Sim&>(sim).settings().autostarton() != 0;
    }
    static void sendDeviceBusy(Sim& sim) {
        sim.sendMessage(ProtocolV4::DEVICE_BUSY, ProtocolV4::Action());
    }
};

template <typename Sim>
typename Sim::Config simConfig() {
    typename Sim::Config config;
    config.statePeriod = sc_statePeriod;
    if constexpr (!std::is_same_v<Sim, SimDeviceV1>)
        config.resendTimeout = sc_resend;
    return config;
}

// The generation's side of a cycler, whatever its transport.
template <typename G>
class GenerationCycler : public Cycler {
public:
    int generation() const override { return G::number; }
    ProgramPtr program(int stepSeconds, int cycles, const QString& name) const override {
        return G::make(name, pcrSteps(stepSeconds, cycles));
    }
    void store(const ProgramPtr& program) override {
        sim().setProgram(*qSharedPointerCast<typename G::Program>(program)->pcrProtocol());
    }
    QByteArray heldProgram() const override { return bytesOf(sim().program()); }
    int heldProgramTime() const override { return totalTime(sim().program()); }
    QByteArray messageOf(const ProgramPtr& program) const override {
        return bytesOf(*qSharedPointerCast<typename G::Program>(program)->pcrProtocol());
    }
    int programsReceived() const override { return sim().programsReceived(); }
    int stateRequests() const override { return sim().stateRequests(); }
    bool stopped() const override { return int(sim().status()) == int(PCRConst::DS_STOPPED); }
    QString machineName() const override {
        return QString::fromStdString(sim().settings().machinename());
    }
    bool hasAutoStart() const override { return G::number != 1; }
    bool autoStartOn() const override { return G::autoStartOn(sim()); }
    bool hasDeviceBusy() const override { return G::number != 1; }
    void sendDeviceBusy() override { G::sendDeviceBusy(sim()); }

protected:
    virtual typename G::Sim& sim() const = 0;
};

template <typename G>
class UsbCycler : public GenerationCycler<G> {
public:
    UsbCycler()
        : m_usb(G::entry(), simConfig<typename G::Sim>()) {
        m_backend.attach(&m_usb);
    }
    ~UsbCycler() override { m_backend.detach(&m_usb); }
    PCRConst::ConnectionType type() const override { return G::usbType; }
    PCRDevicePtr makeDevice() override { return PCRDevicePtr::create(G::entry(), type()); }
    Connection* makeConnection(const ConnectionSource& source) const override {
        return G::usbConnection(source.hidEntry);
    }
    void unplug() override { m_usb.unplug(); }
    bool silence() override {
        this->sim().powerCycle();
        m_usb.setIgnoringHost(true);
        return true;
    }
    void replug(PCRDevice& device) override {
        m_usb.replug();
        device.reconnect(G::entry());
    }
    bool linkOpen() const override { return m_backend.openHandles() > 0; }

protected:
    typename G::Sim& sim() const override { return const_cast<typename G::Usb&>(m_usb).device(); }

private:
    SimHidBackend m_backend;
    typename G::Usb m_usb;
};

// Supervision of the radio link scaled to the test's time; the watchdog long enough
// that a device streaming its state never trips it.
BleLinkTimings bleTimings() {
    BleLinkTimings timings;
    timings.watchdog = 3000;
    timings.connecting = 1000;
    timings.reconnectPause = 20;
    timings.reconnectWindow = 200;
    return timings;
}

template <typename G>
class BleCycler : public GenerationCycler<G> {
public:
    BleCycler()
        : m_peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:4%1").arg(G::number)),
                       QStringLiteral("Sim Cycler"), G::number)
        , m_sim(config())
        , m_link(m_peripheral, m_sim) {
        m_backend.attach(&m_peripheral);
    }
    ~BleCycler() override { m_backend.detach(&m_peripheral); }
    PCRConst::ConnectionType type() const override { return G::bleType; }
    PCRDevicePtr makeDevice() override {
        auto device = PCRDevicePtr::create(m_peripheral.info(), type());
        device->connectDevice();
        return device;
    }
    Connection* makeConnection(const ConnectionSource& source) const override {
        return new typename G::Ble(source.bleDeviceInfo, source.owner, bleTimings(), sc_resend);
    }
    void unplug() override {
        m_peripheral.setConnect(SimBlePeripheral::Connect::Fail);
        m_peripheral.dropLink();
    }
    void replug(PCRDevice& device) override {
        m_peripheral.setConnect(SimBlePeripheral::Connect::Succeed);
        // Found again by discovery; a generation-4 device is connected by the user.
        device.setBleDevice(m_peripheral.info());
        if (!device.isConnecting())
            device.connectDevice();
    }
    bool linkOpen() const override { return m_peripheral.isConnected(); }
    bool silence() override {
        this->sim().powerCycle();
        SimFaults lost;
        lost.loss = 1.0;
        m_link.setFaults(lost);
        return true;
    }

protected:
    typename G::Sim& sim() const override { return const_cast<typename G::Sim&>(m_sim); }

private:
    // The device's CTP frames fill one 20-byte notification.
    static typename G::Sim::Config config() {
        typename G::Sim::Config c = simConfig<typename G::Sim>();
        c.maxFrameSize = PCR::BleUtils::BLE_DATA_SIZE;
        return c;
    }

private:
    SimBleBackend m_backend;
    SimBlePeripheral m_peripheral;
    typename G::Sim m_sim;
    SimBleCycler m_link;
};

std::unique_ptr<Cycler> makeCycler(const QString& kind) {
    if (kind == "usb 1")
        return std::make_unique<UsbCycler<Generation1>>();
    if (kind == "usb 3")
        return std::make_unique<UsbCycler<Generation3>>();
    if (kind == "usb 4")
        return std::make_unique<UsbCycler<Generation4>>();
    if (kind == "ble 3")
        return std::make_unique<BleCycler<Generation3>>();
    return std::make_unique<BleCycler<Generation4>>();
}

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

PCRConst::DeviceStatus current(const PCRDevicePtr& device) {
    return device->stateController()->currentState();
}
} // namespace

class TstPcrDeviceSim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"usb 1", "usb 3", "usb 4", "ble 3", "ble 4"})
            QTest::newRow(kind) << QString(kind);
    }

    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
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
        QTest::qWait(5 * sc_statePeriod);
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
        QTRY_COMPARE_WITH_TIMEOUT(current(device), PCRConst::DS_RUNNING, sc_wait);
        QCOMPARE(bench.cycler->stateRequests(), requests + 5);
        QCOMPARE(bench.cycler->programsReceived(), 1);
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
        QCOMPARE(device->currentStatusType(), PCRConst::DS_OFFLINE);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.cycler->linkOpen(), sc_wait);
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

    void deviceBusy() {
        QFETCH_GLOBAL(QString, kind);
        Bench bench(kind);
        if (!bench.cycler->hasDeviceBusy())
            QSKIP("Generation 1 has no busy message");
        auto device = bench.onlineDevice();
        QSignalSpy busy(device.data(), &PCRDevice::deviceBusyChanged);
        bench.cycler->sendDeviceBusy();
        QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 1, sc_wait);
        QVERIFY(device->getDeviceBusy());
        QVERIFY(!device->isConnecting());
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
