/*
 * Tests PCRDevice against FakeConnection objects that ConnectionFactory hands out in place of real
 * connections. Each test installs a FakeFactory and builds a device. It then drives the newest
 * fake through initialisation, state reports, handle drops or timeouts, and checks the device's
 * states, charts, counters and signals, along with the calls the fake recorded. The push and
 * startRun helpers flush posted events so that a report's effects can be checked on the next line.
 * cleanup() runs after every test and requires that each fake has been destroyed and that no fake
 * was called from outside its own thread.
 */
#include <QBluetoothAddress>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionfactory.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "fakeconnection.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "utils/bellcontroller.h"

namespace {
// Bound in milliseconds for every QTRY_*_WITH_TIMEOUT wait, so a step that never happens fails
// after ten seconds instead of hanging.
constexpr int sc_wait = 10000;
using State = FakeConnection::State;
using Types = QList<Program::ProgramType>;

// Shared USB identity for most tests; usbIdentity shows that a device compares equal to it and
// stops matching once only the serial number is cleared.
const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-fake"), 0x1A86, 0xE010,
                             QStringLiteral("FAKE-1"), 0};

// Serialises program parts compactly into the byte form the Program constructors take.
QByteArray json(const QJsonArray& parts) {
    return QJsonDocument(parts).toJson(QJsonDocument::Compact);
}

// One-part generation-4 PCR program; the default of 30 cycles is what bounds dnaChart at 31
// entries.
ProgramPtr pcrV4(int cycles = 30, bool finalCooling = false) {
    return ProgramPtr(new ProgramV4("PCR", json({TestData::pcrPart(true, cycles)}), finalCooling,
                                    Program::PT_PCR));
}

// Builds a report from the fields most tests vary; remaining and error keep the State defaults
// unless a test sets them afterwards, as chartLength and statusShown do.
State state(PCRConst::DeviceStatus status, int step = 1, int cycle = 0, int time = 0,
            float block = 60.0F) {
    State s;
    s.status = status;
    s.step = step;
    s.cycle = cycle;
    s.timeInSec = time;
    s.blockTemp = block;
    return s;
}

// Puts a fake in place of every connection a device makes, in the thread the
// connection type calls for.
class FakeFactory {
public:
    // The maker lambda captures this, so the factory must outlive every device construction within
    // the test; last is repointed on each call.
    FakeFactory() {
        ConnectionFactory::setMaker([this](PCRConst::ConnectionType type, const ConnectionSource&) {
            last = new FakeConnection(type);
            ++made;
            return last;
        });
    }
    // Clearing the maker keeps later constructions from calling a lambda that holds a pointer to
    // this destroyed factory.
    ~FakeFactory() { ConnectionFactory::setMaker({}); }
    // Not owned here; the pointer can dangle after a reconnect or after the device is destroyed,
    // so tests re-read it or copy it before such steps.
    FakeConnection* last = nullptr;
    // Connections made so far: a new one may take the address of one deleted before.
    int made = 0;
};
} // namespace

// Test functions run in declaration order; every one builds its own FakeFactory and devices, so
// nothing but AppLocalStorage carries over between them.
class TstPcrDevice : public QObject {
    Q_OBJECT

    // A USB generation-4 device whose fake connection has finished its initialisation.
    PCRDevicePtr onlineDevice(FakeFactory& factory,
                              PCRConst::ConnectionType type = PCRConst::USB_CTP_V4) {
        // Construction asks the factory for a connection, so factory.last is the fake of this
        // device right after this line.
        auto device = PCRDevicePtr::create(g_entry, type);
        // Lets the fake complete its handshake, which moves the device to connected through queued
        // signals.
        factory.last->finishInit();
        // QTRY macros end the enclosing function with a plain return on failure, which a function
        // returning a device cannot do; the void lambda holds them and the failure is still
        // recorded by QTest.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        }();
        return device;
    }

    // Sends a state through the fake. The fake's signals are queued to the device before
    // pushState returns, so delivering the posted events hands the whole state over.
    void push(PCRDevice& device, FakeConnection* fake, const State& s) {
        // Only the fake is driven; the device parameter keeps call sites reading as device plus
        // report.
        Q_UNUSED(device)
        fake->pushState(s);
        // Without this flush, a check right after push would still see the previous report.
        QCoreApplication::sendPostedEvents();
    }

    // Starts a program on the device and brings it to a running state.
    void startRun(PCRDevice& device, FakeConnection* fake, const ProgramPtr& program) {
        // On an online device this leaves the controller in DS_LOADING with DS_RESET requested, as
        // commandsReachConnectionInOrder checks.
        device.setAndRunProgram(program);
        // The connection takes the program before the device reports the new run.
        QCoreApplication::sendPostedEvents();
        // Two reports are needed before the controller is in DS_RUNNING; the next check confirms
        // it.
        push(device, fake, state(PCRConst::DS_RUNNING, 1, 0, 0));
        push(device, fake, state(PCRConst::DS_RUNNING, 1, 0, 1));
        QCOMPARE(device.stateController()->currentState(), PCRConst::DS_RUNNING);
        // The point of the state that is accepted arrives before it and is dropped.
        QCOMPARE(device.getTempChartData()->count(), 0);
        // After startRun the temperature chart holds exactly one point, taken at time 2; later
        // tests count from that one.
        push(device, fake, state(PCRConst::DS_RUNNING, 1, 0, 2));
        QCOMPARE(device.getTempChartData()->count(), 1);
    }

private slots:
    // A USB connection attempt that ends at its bound is told as a failed connection.
    void usbAttemptTimedOutTold_data() {
        // Connection types travel as int and are cast back to PCRConst::ConnectionType in the test
        // body.
        QTest::addColumn<int>("type");
        QTest::newRow("generation 3") << int(PCRConst::USB_CTP_V3);
        QTest::newRow("generation 4") << int(PCRConst::USB_CTP_V4);
    }

    // The timeout is emitted straight from the fake before any initialisation; QTRY waits because
    // for generation 4 the fake lives in the connection thread and the relay to the device is
    // queued.
    void usbAttemptTimedOutTold() {
        QFETCH(int, type);
        FakeFactory factory;
        const auto device = PCRDevicePtr::create(g_entry, PCRConst::ConnectionType(type));
        QSignalSpy failed(device.data(), &PCRDevice::connectingFailed);
        emit factory.last->attemptTimedOut();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, sc_wait);
    }

    // Runs once before every test; the storage directory must exist before any device is built.
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    // Runs after each test and each data row: a device or connection still alive here fails the
    // test, and outsideCallsTotal sums calls made to any fake from a foreign thread.
    void cleanup() {
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
        QCOMPARE(FakeConnection::outsideCallsTotal(), 0);
    }

    // Ids grow by one per construction, whichever constructor is used; both the JSON and
    // connection-type constructors take an id.
    void idsInOrderOfConstruction() {
        const PCRDevice a(QJsonObject{});
        const PCRDevice b(PCRConst::UNDEFINED);
        const PCRDevice c(QJsonObject{});
        QCOMPARE(b.deviceId(), a.deviceId() + 1);
        QCOMPARE(c.deviceId(), a.deviceId() + 2);
    }

    // A Bluetooth LE device is built without a connection; one is made only by connectDevice, and
    // it is not moved to a separate thread.
    void bluetoothDeviceWaitsForConnect() {
        FakeFactory factory;
        const QBluetoothDeviceInfo info(QBluetoothAddress("00:11:22:33:44:55"), "Q4 lab", 0);
        PCRDevice device(info, PCRConst::BLE_CTP_V4);
        QVERIFY(!device.connection());
        QVERIFY(!device.isConnected());
        QCOMPARE(device.lidTemp(), 0.0F);
        QCOMPARE(device.connectionTypeName(), "BLE");
        QCOMPARE(device.bleName(), "Q4 lab");
        QCOMPARE(device.bleId(), "{00000000-0000-0000-0000-001122334455}");
        // Matching uses the device info; a default-constructed info must not match.
        QVERIFY(device.compare(info));
        QVERIFY(!device.compare(QBluetoothDeviceInfo()));
        device.connectDevice();
        QVERIFY(device.connection());
        // Bluetooth LE connections stay in the main thread.
        QVERIFY(!device.connectionThread());
        QCOMPARE(device.connection()->thread(), QThread::currentThread());
    }

    // A known Bluetooth LE device seen again: only a generation-3 device that finished
    // an initialisation and was not disconnected since is connected again at once.
    void bluetoothDeviceSeenAgain_data() {
        // Rows: connection type, whether the fake finished initialisation, whether the device was
        // disconnected, and whether seeing the device again makes a new connection.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("initialised");
        QTest::addColumn<bool>("disconnected");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("v3 initialised") << int(PCRConst::BLE_CTP_V3) << true << false << true;
        QTest::newRow("v3 never initialised")
            << int(PCRConst::BLE_CTP_V3) << false << false << false;
        QTest::newRow("v3 disconnected") << int(PCRConst::BLE_CTP_V3) << true << true << false;
        QTest::newRow("v4 initialised") << int(PCRConst::BLE_CTP_V4) << true << false << false;
    }

    // Drives the private slot onDeviceAvailableChanged by name, then hands the same info back with
    // setBleDevice and checks for a new connection.
    void bluetoothDeviceSeenAgain() {
        QFETCH(int, type);
        QFETCH(bool, initialised);
        QFETCH(bool, disconnected);
        QFETCH(bool, reconnects);
        FakeFactory factory;
        const QBluetoothDeviceInfo info(QBluetoothAddress("00:11:22:33:44:56"), "Q3", 0);
        PCRDevice device(info, PCRConst::ConnectionType(type));
        device.connectDevice();
        FakeConnection* first = factory.last;
        // A new connection is detected by the count, not by pointer, because a new fake may reuse
        // a deleted one's address.
        const int madeBefore = factory.made;
        if (initialised) {
            first->finishInit();
            QCoreApplication::sendPostedEvents();
            QVERIFY(device.wasConnected());
        }
        if (disconnected)
            device.disconnectDevice(false);
        QSignalSpy unavailable(&device, &PCRDevice::deviceUnavailable);
        QMetaObject::invokeMethod(&device, "onDeviceAvailableChanged", Q_ARG(bool, false));
        // Worked rows: initialised true gives 0 signals; "v3 never initialised" has both flags
        // false, so exactly 1 deviceUnavailable is emitted.
        QCOMPARE(unavailable.count(), initialised || disconnected ? 0 : 1);
        // Losing availability clears the Bluetooth LE device but keeps its name for later
        // matching.
        QVERIFY(!device.isBleDevice());
        QCOMPARE(device.bleName(), "Q3");
        device.setBleDevice(info);
        QVERIFY(device.isBleDevice());
        // Only the "v3 initialised" row expects factory.made to grow.
        QCOMPARE(factory.made > madeBefore, reconnects);
    }

    // An emulated generation-3 device reports its EEPROM busy from construction, and it runs
    // without a connection thread.
    void generationThreeBusyUntilToldOtherwise() {
        FakeFactory factory;
        PCRDevice device(PCRConst::EMUL_CTP_V3);
        QVERIFY(device.getEepromBusy());
        QCOMPARE(device.connectionTypeName(), "EMUL");
        QVERIFY(!device.connectionThread());
        QSignalSpy busy(&device, &PCRDevice::eepromBusyChanged);
        // After the init and the handle drop are delivered, busy turns false with exactly one
        // change signal.
        factory.last->finishInit();
        factory.last->dropHandle();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(busy.count(), 1);
        QVERIFY(!device.getEepromBusy());
    }

    // Generation 1 reports no remaining time: it is estimated once per run and never
    // falls below zero.
    void generationOneRemainingTime() {
        // Generation 1 needs a duration estimator; a two-cycle program keeps the estimate small.
        FakeFactory factory;
        auto device = onlineDevice(factory, PCRConst::USB_CTP_V1);
        QVERIFY(device->hasDurationEstimator());
        const ProgramPtr program(
            new ProgramV1("V1", json({TestData::pcrPart(true, 2)}), Program::PT_PCR));
        QVERIFY(program->isValid());
        startRun(*device, factory.last, program);
        const int early = device->protocolRemainingTime();
        QVERIFY(early > 0);
        // A report at 100000 s lies far beyond the program, yet the remaining time is clamped to 0
        // rather than going negative.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 2, 1, 100000));
        QCOMPARE(device->protocolRemainingTime(), 0);
    }

    // An undefined type logs a warning and builds no connection, yet the device still reports
    // connecting, has no program and shows DS_OFFLINE.
    void undefinedTypeHasNoConnection() {
        LogCapture logs;
        const PCRDevice device(PCRConst::UNDEFINED);
        QVERIFY(logs.contains(QtWarningMsg,
                              "Error: You are using undefined/uninitialized/unknown connection."));
        QVERIFY(!device.connection());
        QVERIFY(device.isConnecting());
        QVERIFY(!device.getProgram());
        QCOMPARE(device.currentStatusType(), PCRConst::DS_OFFLINE);
    }

    // Construction goes through the factory even though nothing is checked on the fake.
    void usbIdentity() {
        FakeFactory factory;
        PCRDevice device(g_entry, PCRConst::USB_CTP_V4);
        QVERIFY(device.compare(g_entry));
        // Only the serial number differs, and that alone must break the match.
        HidDeviceEntry blank = g_entry;
        blank.serialNumber.clear();
        QVERIFY(!device.compare(blank));
        QCOMPARE(device.connectionTypeName(), "USB");
        // A generation-4 USB device with this entry counts as an ESP32 device.
        QVERIFY(device.isESP32Device());
        QCOMPARE(device.property("isSelected"), QVariant(false));
    }

    // A generation-4 USB device runs its connection in its own running thread, and connectionInit
    // is called there once.
    void connectAndInitialise() {
        FakeFactory factory;
        LogCapture logs;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
        QVERIFY(device->isConnecting());
        QVERIFY(device->isDeviceInitialization());
        QVERIFY(device->connectionThread());
        QVERIFY(device->connectionThread()->isRunning());
        QCOMPARE(device->connection()->thread(), device->connectionThread());
        QTRY_COMPARE_WITH_TIMEOUT(factory.last->count("connectionInit"), 1, sc_wait);
        // The name given at init becomes the machine name; the model "Fake model" is supplied by
        // the fake.
        factory.last->finishInit("Bench 3");
        QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        QVERIFY(!device->isConnecting());
        QVERIFY(!device->isDeviceInitialization());
        QVERIFY(device->isOnline());
        QCOMPARE(device->machineName(), "Bench 3");
        QCOMPARE(device->model(), "Fake model");
        // The log line is the only outward sign that the initialisation path finished.
        QVERIFY(logs.contains("DEVICE INIT FINISHED: "));
    }

    // A drop before init, an init, then a second drop: the device must end neither connecting nor
    // online.
    void handleDropClearsConnecting() {
        FakeFactory factory;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
        QVERIFY(device->isConnecting());
        factory.last->dropHandle();
        factory.last->finishInit();
        factory.last->dropHandle();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isConnecting() && !device->isOnline(), sc_wait);
        // Unplugged: a disconnect from the Devices page has nothing to close.
        QSignalSpy updated(device.data(), &PCRDevice::dataUpdated);
        // With the handle gone, a disconnect neither enters the disconnecting state nor emits
        // dataUpdated.
        device->disconnectDevice(false);
        QVERIFY(!device->isDisconnecting());
        QCOMPARE(updated.count(), 0);
    }

    // Covers settings made before and after connection, and the byte limit on machine names.
    void renameAndAutoStart() {
        FakeFactory factory;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
        // Not connected yet: stored, nothing sent.
        device->setAutoStartOn(true);
        // Before connection the value is only stored locally.
        QVERIFY(device->autoStartOn());
        factory.last->finishInit("Old");
        QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        // The device's own setting counts once it is known.
        QVERIFY(!device->autoStartOn());

        QSignalSpy updated(device.data(), &PCRDevice::dataUpdated);
        // Setting the name the device already has emits no dataUpdated.
        device->setMachineName("Old");
        QCOMPARE(updated.count(), 0);
        // In UTF-8 Ł, ó, ź and each Cyrillic letter take two bytes, so the kept prefix "Łódź ПЦР
        // cycler " is 7 + 1 + 6 + 1 + 6 + 1 = 22 bytes.
        const QString longName = QString::fromUtf8("Łódź ПЦР cycler number 7");
        device->setMachineName(longName);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(PCRConst::byteLength(device->machineName()), 22);
        QVERIFY(longName.startsWith(device->machineName()));
        device->setAutoStartOn(true);
        // Both settings reach the fake in its own thread; auto-start is sent as 1 exactly once and
        // never as 0.
        QTRY_COMPARE_WITH_TIMEOUT(factory.last->heldMachineName(), device->machineName(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(factory.last->count("setAutoStartOn 1"), 1, sc_wait);
        QCOMPARE(factory.last->count("setAutoStartOn 0"), 0);
        QCOMPARE(factory.last->callsOutsideOwnThread(), 0);
    }

    // The clone's firmware follows the device generation, whatever the program's: generation 1
    // gives "1.0", emulated generation 3 gives "3.0", generation 4 gives "4.0".
    void cloneForGeneration_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("programFirmware");
        QTest::addColumn<QString>("cloneFirmware");
        QTest::newRow("3.0 on generation 1") << int(PCRConst::USB_CTP_V1) << "3.0"
                                             << "1.0";
        QTest::newRow("1.0 on generation 1") << int(PCRConst::USB_CTP_V1) << "1.0"
                                             << "1.0";
        QTest::newRow("4.0 on emulated") << int(PCRConst::EMUL_CTP_V3) << "4.0"
                                         << "3.0";
        QTest::newRow("1.0 on generation 4") << int(PCRConst::USB_CTP_V4) << "1.0"
                                             << "4.0";
        QTest::newRow("4.0 on generation 4") << int(PCRConst::USB_CTP_V4) << "4.0"
                                             << "4.0";
    }

    // setProgram keeps the given program as chosen but runs a distinct clone with the same id and
    // 25 cycles, and the clone, not the original, reaches the fake.
    void cloneForGeneration() {
        QFETCH(int, type);
        QFETCH(QString, programFirmware);
        QFETCH(QString, cloneFirmware);
        FakeFactory factory;
        PCRDevice device(g_entry, PCRConst::ConnectionType(type));
        const QByteArray steps = json({TestData::pcrPart(true, 25)});
        ProgramPtr program;
        if (programFirmware == "1.0")
            program.reset(new ProgramV1("P", steps, Program::PT_PCR));
        else if (programFirmware == "3.0")
            program.reset(new ProgramV3("P", steps, false, Program::PT_PCR));
        else
            program.reset(new ProgramV4("P", steps, false, Program::PT_PCR));
        QVERIFY(program->isValid());
        device.setProgram(program);
        QCOMPARE(device.getChosenProgram(), program);
        QVERIFY(device.getProgram() != program);
        QCOMPARE(device.getProgram()->minimumFirmwareVer(), cloneFirmware);
        QCOMPARE(device.getProgram()->programId(), program->programId());
        QCOMPARE(device.getCyclesData().totalCycle(), 25);
        QTRY_COMPARE_WITH_TIMEOUT(factory.last->heldProgram(), device.getProgram(), sc_wait);
    }

    // On a device that is not connected, setAndRunProgram only chooses the program: the state
    // stays unknown and the chart keeps its point.
    void runOnDisconnectedDeviceOnlyChooses() {
        FakeFactory factory;
        PCRDevice device(g_entry, PCRConst::USB_CTP_V4);
        device.getTempChartData()->append({1, 30});
        device.setAndRunProgram(pcrV4());
        QCOMPARE(device.stateController()->currentState(), PCRConst::DS_UNKNOWN);
        QCOMPARE(device.getTempChartData()->count(), 1);
        // Only setProgram is sent; the start and the program transfer are held back.
        QTRY_COMPARE_WITH_TIMEOUT(factory.last->count("setProgram"), 1, sc_wait);
        QCOMPARE(factory.last->count("initStartProgram"), 0);
        QCOMPARE(factory.last->count("sendCurrentProgram"), 0);
    }

    // Every command reaches the connection in its own thread, in the order given.
    void commandsReachConnectionInOrder() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        FakeConnection* fake = factory.last;
        const ProgramPtr program = pcrV4();
        // Loading with reset requested is the state the commands below start from.
        device->setAndRunProgram(program);
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_LOADING);
        QCOMPARE(device->stateController()->requestedState(), PCRConst::DS_RESET);
        device->pauseClicked();
        device->pauseClicked();
        device->playClicked();
        device->cancelClicked();
        device->restartClicked();
        device->getProgramFromDevice();
        device->markDeviceInitialized();
        // The first three calls come from setAndRunProgram and the last two from the final two
        // calls above; commands between them must keep their order.
        const QStringList expected{"setProgram",           "initStartProgram",
                                   "sendCurrentProgram",   "setState 0",
                                   "setState 3",           "setState 2",
                                   "initStartProgram",     "setState 4",
                                   "getProgramFromDevice", "setIsDeviceInitialized 1"};
        // The search for "setProgram" starts at index 1, so the first recorded call is skipped
        // before the slice is compared.
        QTRY_COMPARE_WITH_TIMEOUT(fake->calls().mid(fake->calls().indexOf("setProgram", 1)),
                                  expected, sc_wait);
        QCOMPARE(fake->callsOutsideOwnThread(), 0);
        // The program counts each use; this sequence uses it twice.
        QCOMPARE(program->usedCount(), 2);
    }

    // For each click from a given current state, the rows give the requested and current states
    // right after it and whether the charts are emptied.
    void commandStates_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("chartsCleared");
        // Playing from pause requests start-up and keeps the charts; playing from finished or
        // stopped requests a reset and clears them.
        QTest::newRow("play paused")
            << "play" << int(PCRConst::DS_PAUSED) << int(PCRConst::DS_START_UP)
            << int(PCRConst::DS_LOADING) << false;
        QTest::newRow("play finished")
            << "play" << int(PCRConst::DS_FINISHED) << int(PCRConst::DS_RESET)
            << int(PCRConst::DS_LOADING) << true;
        QTest::newRow("play stopped")
            << "play" << int(PCRConst::DS_STOPPED) << int(PCRConst::DS_RESET)
            << int(PCRConst::DS_LOADING) << true;
        QTest::newRow("restart") << "restart" << int(PCRConst::DS_RUNNING)
                                 << int(PCRConst::DS_RESET) << int(PCRConst::DS_LOADING) << true;
        // Pause and cancel only set the request; the current state stays until the device reports.
        QTest::newRow("pause") << "pause" << int(PCRConst::DS_RUNNING) << int(PCRConst::DS_PAUSED)
                               << int(PCRConst::DS_RUNNING) << false;
        QTest::newRow("cancel") << "cancel" << int(PCRConst::DS_PAUSED) << int(PCRConst::DS_STOPPED)
                                << int(PCRConst::DS_PAUSED) << false;
    }

    void commandStates() {
        QFETCH(QString, command);
        QFETCH(int, before);
        QFETCH(int, requested);
        QFETCH(int, current);
        QFETCH(bool, chartsCleared);
        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, pcrV4());
        // For rows not starting in DS_RUNNING, one more report moves the device to the row's
        // state; its time is 3 instead of 2 when that state's enum value is zero.
        if (before != PCRConst::DS_RUNNING)
            push(*device, factory.last,
                 state(PCRConst::DeviceStatus(before), 2, 1, 2 + int(before == 0)));
        QCOMPARE(int(device->stateController()->currentState()), before);
        const int points = device->getTempChartData()->count();
        QVERIFY(points > 0);
        // Builds the slot name, such as "playClicked", and calls it by name.
        QMetaObject::invokeMethod(device.data(), qPrintable(command + "Clicked"));
        QCOMPARE(int(device->stateController()->requestedState()), requested);
        QCOMPARE(int(device->stateController()->currentState()), current);
        QCOMPARE(device->getTempChartData()->count(), chartsCleared ? 0 : points);
    }

    // The bell rings on the first finished report of a run seen running, and not on the repeat one
    // second later.
    void finishRingsOnceForRunSeen() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        BellController* bell = BellController::instance();
        const int rings = bell->ringCount();
        startRun(*device, factory.last, pcrV4(2));
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 5, 2, 300));
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_FINISHED);
        QCOMPARE(bell->ringCount(), rings + 1);
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 5, 2, 301));
        QCOMPARE(bell->ringCount(), rings + 1);
        // Finish, protocol and chart lengths all take the 300 s of the finishing report, with
        // nothing left to run.
        QCOMPARE(device->finishTime(), 300);
        QCOMPARE(device->protocolTime(), 300);
        QCOMPARE(device->protocolRemainingTime(), 0);
        QCOMPARE(device->tempChartTotalTime(), 300);
        // Switched off, the bell stays silent for the next run.
        bell->setActiveForAll(false);
        device->playClicked();
        push(*device, factory.last, state(PCRConst::DS_START_UP, 1, 0, 0));
        // While starting, a first finished report only moves the request on.
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 5, 2, 300));
        QCOMPARE(device->finishTime(), -1);
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 5, 2, 300));
        QCOMPARE(device->finishTime(), 300);
        // Switching the bell back on leaves the count unchanged: no ring was made or held while it
        // was off.
        bell->setActiveForAll(true);
        QCOMPARE(bell->ringCount(), rings + 1);
    }

    // A finished report for a program chosen but never seen running sets finishTime and does not
    // ring.
    void finishFoundAlreadyDoesNotRing() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        const int rings = BellController::instance()->ringCount();
        device->setProgram(pcrV4());
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 5, 30, 4000));
        QCOMPARE(device->finishTime(), 4000);
        QCOMPARE(BellController::instance()->ringCount(), rings);
    }

    // Starts with the one point left by startRun; a paused report adds a point and counts one
    // pause.
    void temperaturePoints() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, pcrV4());
        push(*device, factory.last, state(PCRConst::DS_PAUSED, 2, 1, 5));
        QCOMPARE(device->getTempChartData()->count(), 2);
        QCOMPARE(device->pauseCounter(), 1);
        // A NaN block temperature adds no point and shows as 0; infinity adds no point either.
        push(*device, factory.last, state(PCRConst::DS_PAUSED, 2, 1, 6, qQNaN()));
        QCOMPARE(device->getTempChartData()->count(), 2);
        QCOMPARE(device->blockTemp(), 0.0F);
        push(*device, factory.last, state(PCRConst::DS_PAUSED, 2, 1, 7, qInf()));
        QCOMPARE(device->getTempChartData()->count(), 2);
        // The point of the stopping state still arrives while paused; later ones are dropped.
        push(*device, factory.last, state(PCRConst::DS_STOPPED, 2, 1, 8));
        QCOMPARE(device->getTempChartData()->count(), 3);
        push(*device, factory.last, state(PCRConst::DS_STOPPED, 2, 1, 9));
        QCOMPARE(device->getTempChartData()->count(), 3);
        // By the second stopped report the stop counter reads 2.
        QCOMPARE(device->stopCounter(), 2);
    }

    // While loading, a stopped report is taken only for its cycles: no start date, chart point or
    // stop is recorded.
    void loadingStateTakesOnlyCycles() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        device->setAndRunProgram(pcrV4());
        QSignalSpy updated(device.data(), &PCRDevice::dataUpdated);
        factory.last->pushState(state(PCRConst::DS_STOPPED, 3, 4, 50));
        // The first dataUpdated shows that the report arrived; processEvents then runs the rest of
        // the queued work before the checks.
        QTRY_VERIFY_WITH_TIMEOUT(updated.count() > 0, sc_wait);
        QCoreApplication::processEvents();
        QVERIFY(device->isLoading());
        QVERIFY(device->startDate().isNull());
        QCOMPARE(device->getTempChartData()->count(), 0);
        QCOMPARE(device->stopCounter(), 0);
    }

    // With 30 cycles, a report at cycle 3 yields entries for cycles 0 to 3 (4 in all), and the
    // samples double each cycle, so cycle 3 holds 1 << 3 = 8.
    void dnaChart() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, pcrV4(30));
        DnaChartDataContainer* dna = device->getDnaChartData();
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 3, 3, 200));
        QCOMPARE(dna->count(), 4);
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(dna->cycleAt(i), double(i));
            QCOMPARE(dna->samplesAt(i), double(1 << i));
        }
        // A later step in the same cycle adds no entry.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 4, 3, 210));
        QCOMPARE(dna->count(), 4);
        // However far a device counts, the chart ends at the program's cycles.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 3, 1000000, 220));
        // 31 entries are cycles 0 to 30.
        QCOMPARE(dna->count(), 31);
        // A negative cycle must not grow the chart beyond that bound.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 3, -1, 230));
        QVERIFY(dna->count() <= 31);
        // Back in the initial step: the chart starts again.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 1, 0, 240));
        QCOMPARE(dna->count(), 0);
        // Steps beyond the program are taken as its last step.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 1000, 0, 250));
        QCOMPARE(device->stepNumber(), device->getProgram()->stepsSize());
    }

    // Expected lengths move in 300 s blocks: 61 s gives 300, 301 s gives 600, and 100 s with 250 s
    // remaining, 350 s in all, gives 600.
    void chartLength_data() {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<qint64>("length");
        QTest::newRow("61 s") << 61 << 0 << qint64(300);
        QTest::newRow("301 s") << 301 << 0 << qint64(600);
        QTest::newRow("with remaining") << 100 << 250 << qint64(600);
    }

    void chartLength() {
        QFETCH(int, time);
        QFETCH(int, remaining);
        QFETCH(qint64, length);
        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, pcrV4());
        State s = state(PCRConst::DS_RUNNING, 2, 1, time);
        s.remaining = remaining;
        push(*device, factory.last, s);
        QCOMPARE(device->tempChartTotalTime(), length);
    }

    // Rows: error code reported and the status shown; an error other than no power shows
    // DS_UNKNOWN, and no power shows DS_NO_POWER.
    void statusShown_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::newRow("no error") << 0 << int(PCRConst::DS_RUNNING);
        QTest::newRow("error with power")
            << int(PCRConst::DE_SLOW_LID_HEATER) << int(PCRConst::DS_UNKNOWN);
        QTest::newRow("no power") << int(PCRConst::DE_NO_POWER) << int(PCRConst::DS_NO_POWER);
    }

    void statusShown() {
        QFETCH(int, error);
        QFETCH(int, status);
        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, pcrV4());
        State s = state(PCRConst::DS_RUNNING, 2, 1, 5);
        s.error = error;
        push(*device, factory.last, s);
        QCOMPARE(int(device->currentStatusType()), status);
        // Only a power loss is counted as a stop.
        QCOMPARE(device->stopCounter(), error == PCRConst::DE_NO_POWER ? 1 : 0);
        // Losing the handle shows DS_OFFLINE whatever the error was.
        factory.last->dropHandle();
        QTRY_COMPARE_WITH_TIMEOUT(device->currentStatusType(), PCRConst::DS_OFFLINE, sc_wait);
    }

    // A flex program of 40 device steps whose last step is the final cooling: every part
    // start is recorded once, however many states each step gets.
    void flexPartsOfFortySteps() {
        // Ten parts: six flex PCR parts, two touchdowns, a heat block and a linear ramp; the true
        // flag adds the final cooling, making 40 device steps.
        QJsonArray parts;
        Types expected;
        for (int i = 0; i < 6; ++i) {
            parts.append(TestData::flexPcrPart(2));
            expected.append(Program::PT_PCR);
        }
        for (int i = 0; i < 2; ++i) {
            parts.append(TestData::touchdownPart());
            expected.append(Program::PT_TOUCHDOWN);
        }
        parts.append(TestData::heatBlockPart());
        expected.append(Program::PT_HEAT_BLOCK);
        parts.append(TestData::linearRampPart());
        expected.append(Program::PT_LINEAR_RAMP);
        const ProgramPtr program(new ProgramV4("Flex 40", json(parts), true, Program::PT_FLEX));
        QVERIFY(program->isValid());
        QCOMPARE(program->stepsSize(), 40);

        FakeFactory factory;
        auto device = onlineDevice(factory);
        startRun(*device, factory.last, program);
        int time = 2;
        for (int step = 1; step <= 40; ++step) {
            // Every step is reported twice, so a part whose start is recorded twice would show up
            // in flexPartTypes.
            for (int repeat = 0; repeat < 2; ++repeat)
                push(*device, factory.last, state(PCRConst::DS_RUNNING, step, 1, time++));
            if (step < 40)
                QVERIFY(device->flexStepType() != Program::PT_INVALID);
        }
        QCOMPARE(device->flexPartTypes(), expected);
        // After the last step the flex counter has reached the tenth part, while the final cooling
        // step has no flex type.
        QCOMPARE(device->flexStepNumber(), 10);
        QCOMPARE(device->flexStepType(), Program::PT_INVALID);
        QCOMPARE(device->currentStepType(40), PCRConst::SN_FINAL_COOLING);
        QVERIFY(device->hadPCRStyleStep());
        QVERIFY(!device->isPCRStyleStep());
        // Finished: the flex cycle counts every part's cycles.
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 40, 1, time++));
        push(*device, factory.last, state(PCRConst::DS_FINISHED, 40, 1, time++));
        QCOMPARE(device->flexPartTypes(), expected);
        // The finished cycle is the program's cycle sum up to part 10.
        QCOMPARE(device->getCyclesData().currentCycle(), program->cycleSumToStep(10));
    }

    // With no start date yet, setActiveProgram defers the comparison; calling it twice must still
    // compare only once.
    void readBackOfChosenProgramWaitsForStartDate() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        const ProgramPtr program = pcrV4();
        device->setProgram(program);
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        LogCapture logs;
        device->setActiveProgram(program);
        device->setActiveProgram(program);
        QVERIFY(logs.contains("No start date known! Cannot compare protocols. Comparing delayed"));
        // These reports supply the start date, and the deferred comparison then runs exactly once
        // and finds the same protocol.
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 2, 1, 30));
        push(*device, factory.last, state(PCRConst::DS_RUNNING, 2, 1, 31));
        QCOMPARE(logs.count("[2] IS SAME PROTOCOL:  true"), 1);
        QCOMPARE(device->getChosenProgram(), program);
        // The run data stay: the point taken after the comparison is kept.
        QCOMPARE(device->getTempChartData()->count(), 1);
        QCOMPARE(notSent.count(), 0);
    }

    // During loading, a different program from the device raises protocolNotSent once, puts the
    // request back to loading and becomes the chosen program.
    void foreignProgramWhileLoading() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        device->setAndRunProgram(pcrV4());
        QSignalSpy notSent(device.data(), &PCRDevice::protocolNotSent);
        const ProgramPtr other = pcrV4(12);
        device->setActiveProgram(other);
        QCOMPARE(notSent.count(), 1);
        QCOMPARE(device->stateController()->requestedState(), PCRConst::DS_LOADING);
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_UNKNOWN);
        QCOMPARE(device->getChosenProgram(), other);
    }

    // A rejected settings change on the connection is passed on as settingsNotChanged.
    void settingsNotTakenRelayed() {
        FakeFactory factory;
        auto device = onlineDevice(factory);
        QSignalSpy notChanged(device.data(), &PCRDevice::settingsNotChanged);
        emit factory.last->settingsChangeNotTaken();
        QTRY_COMPARE_WITH_TIMEOUT(notChanged.count(), 1, sc_wait);
    }

    // Signals that a replaced connection had already queued never reach the device.
    void staleSignalsIgnored() {
        // The old fake queues an init, a state and a program before the device replaces it.
        FakeFactory factory;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::USB_CTP_V4);
        FakeConnection* old = factory.last;
        old->finishInit("Old");
        old->pushState(state(PCRConst::DS_RUNNING, 2, 1, 5));
        old->pushProgram("bytes", 4);
        QSignalSpy programs(device.data(), &PCRDevice::newProgramReceived);
        const int madeBefore = factory.made;
        // reconnect makes exactly one new connection through the factory.
        device->reconnect(g_entry);
        QCOMPARE(factory.made, madeBefore + 1);
        QCoreApplication::processEvents();
        // Gives any queued signals of the old fake time to arrive; none of them may change the
        // device.
        QTest::qWait(50);
        QVERIFY(!device->wasConnected());
        QVERIFY(device->isDeviceInitialization());
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_UNKNOWN);
        QCOMPARE(programs.count(), 0);
        // The replaced fake was destroyed after disconnectHandle was called on it once.
        QCOMPARE(FakeConnection::lastDestroyedCalls().count("disconnectHandle"), 1);
    }

    void destroyInAnyState_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stage");
        // Two types times four stages give eight rows; row names use the numeric type value.
        for (int type : {int(PCRConst::USB_CTP_V4), int(PCRConst::EMUL_CTP_V3)}) {
            for (const char* stage : {"connecting", "initialised", "running", "unplugged"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(type).arg(stage)))
                    << type << QString(stage);
        }
    }

    // Destroys the device at a chosen stage and checks that the teardown emits nothing and leaves
    // no thread or fake behind.
    void destroyInAnyState() {
        QFETCH(int, type);
        QFETCH(QString, stage);
        FakeFactory factory;
        auto device = PCRDevicePtr::create(g_entry, PCRConst::ConnectionType(type));
        FakeConnection* fake = factory.last;
        if (stage != "connecting") {
            fake->finishInit();
            QTRY_VERIFY_WITH_TIMEOUT(device->wasConnected(), sc_wait);
        }
        if (stage == "running") {
            startRun(*device, fake, pcrV4());
            // Pushed without a flush, so a report is still queued when the device is destroyed.
            fake->pushState(state(PCRConst::DS_RUNNING, 2, 1, 3));
        }
        if (stage == "unplugged")
            fake->dropHandle();
        QPointer<QThread> thread = device->connectionThread();
        QSignalSpy updated(device.data(), &PCRDevice::dataUpdated);
        // The device must be the last owner here, so reset destroys it.
        device.reset();
        QCOMPARE(updated.count(), 0);
        // The connection thread is gone as soon as the device is; the emulated type never had one.
        QVERIFY(!thread);
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
        QCOMPARE(FakeConnection::lastDestroyedCalls().count("disconnectHandle"), 1);
    }
};

// Creates the application object and runs every test function; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TstPcrDevice)
#include "tst_pcrdevice.moc"
