/*
 * Tests PcrCore, the application controller, together with its models, its storage thread, and
 * devices found by the HID poller or over Bluetooth. Each device gets its connection from
 * FakeConnectionFactory; its last and made members let a test finish a connection's
 * initialisation, push device states or programs, and count the calls the controller made. core()
 * builds the controller lazily and waits for its start-up load, so a test that writes a library or
 * devices file must do so before its first call to core(). init empties the storage folder and
 * makes a new factory. cleanup deletes the controller and the factory, then requires every fake
 * connection to be gone with no outside calls counted. Library writes are checked by reading the
 * stored JSON file back.
 */
#include <memory>
#include <sys/stat.h>

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "bluetooth/bleutils.h"
#include "connection/devicechecker.h"
#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrcore.h"
#include "fakeconnection.h"
#include "fifowatch.h"
#include "logcapture.h"
#include "logfilerecorder.h"
#include "logging/logger.h"
#include "logging/mlog.h"
#include "models/devicesmodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "programtestdata.h"
#include "protocol/protoio.h"
#include "unprivilegeduser.h"
#include "utils/bellcontroller.h"

// The controller with its models, storage thread and devices, each device on a
// scriptable connection in the thread its type calls for.
namespace {
// The bound, in milliseconds, on every QTRY wait and semaphore acquire in this file.
constexpr int sc_wait = 10000;
using State = FakeConnection::State;

// Wraps one part object in a one-element compact JSON array, the steps format that ProgramV4,
// ProgramV1 and addProgram take.
QByteArray stepsOf(const QJsonObject& part) {
    return QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
}

ProgramPtr pcrV4(const QString& name, int cycles = 30) {
    return ProgramPtr(
        new ProgramV4(name, stepsOf(TestData::pcrPart(true, cycles)), false, Program::PT_PCR));
}

// The delimited protobuf bytes a device would send back for this program. The cast requires a
// ProgramV4, as pcrV4 makes.
QByteArray deviceMessage(const ProgramPtr& program) {
    return ProtoIO::serializeDelimited(*qSharedPointerCast<ProgramV4>(program)->pcrProtocol());
}

// A device state at step 1 with the block at 60 degrees. Only status, elapsed time and error vary
// between calls.
State state(PCRConst::DeviceStatus status, int time, int error = 0) {
    State s;
    s.status = status;
    s.step = 1;
    s.timeInSec = time;
    s.blockTemp = 60.0F;
    s.error = error;
    return s;
}

QString libraryPath() {
    return AppLocalStorage::STORAGE_PATH + "/" + AppLocalStorage::PROTOCOLS_FILE_NAME;
}

// Names in file order. An empty list when the file cannot be opened, so a library file that was
// removed or never written reads as an empty library.
QStringList storedNames() {
    QFile file(libraryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll())["data"].toArray())
        names.append(record["name"].toString());
    return names;
}

// The firmware of the first record with that name, or an empty string when the file or the name is
// missing.
QString storedFirmware(const QString& name) {
    QFile file(libraryPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll())["data"].toArray())
        if (record["name"].toString() == name)
            return record["firmware"].toString();
    return {};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names a storage file was set aside under, whatever it is (file, folder, FIFO).
QStringList asideFiles(const QString& name) {
    // QDir::System is needed for a FIFO to be listed and QDir::Dirs for a folder, so any kind of
    // entry that was set aside is found.
    return AppLocalStorage::storageDir().entryList(
        {name + ".bad-*"}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}

// Puts something that is no usable file at a path: junk, a folder or a FIFO
// (watched, so that a reader never hangs on it and is seen).
std::unique_ptr<FifoWatch> placeUnusable(const QString& kind, const QString& path) {
    // Only the FIFO case returns an object, and it must be kept alive for the watch to last.
    // "folder" and "junk" return null, and any other kind, including an empty one, places nothing.
    if (kind == "fifo")
        return std::make_unique<FifoWatch>(path);
    if (kind == "folder")
        QDir().mkpath(path);
    else if (kind == "junk") {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("\x00\xff\xfe{junk", 8));
    }
    return nullptr;
}

// Writes the same JSON shape the library file has, one toStorageJson record per program. It must
// run before core(), because the start-up load reads the file only once.
void writeLibrary(const QList<ProgramPtr>& programs) {
    QJsonArray data;
    for (const ProgramPtr& program : programs)
        data.append(program->toStorageJson());
    QFile file(libraryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"version", "0.0.5"}, {"data", data}}).toJson());
}
} // namespace

// m_core stays null until core() first builds it. m_fakes maps device ids to their fake
// connections and is cleared in cleanup along with the controller.
class TstPcrCore : public QObject {
    Q_OBJECT

    FakeConnectionFactory* m_factory = nullptr;
    PcrCore* m_core = nullptr;
    QHash<int, FakeConnection*> m_fakes;

    // A controller whose start-up load has completed.
    PcrCore& core() {
        if (!m_core) {
            // Built and started here, then awaitLoad, so no test sees a half-loaded library or has
            // its library write held back.
            m_core = new PcrCore(nullptr, 60000);
            m_core->start();
            awaitLoad();
        }
        return *m_core;
    }

    // Waits until the controller's start-up load has completed and the library writes
    // it held are let through, so that a change made next reaches the library file. The
    // storage thread marks the load complete before it posts the release of the writes
    // to this thread: once a call queued to that thread after the mark has run, the
    // release has been posted, and it is delivered here.
    void awaitLoad() {
        AppLocalStorage* const storage = m_core->localStorage();
        QTRY_VERIFY_WITH_TIMEOUT(storage->isLoadComplete(), sc_wait);
        const auto passed = std::make_shared<QSemaphore>();
        // The lambda is queued to the storage object's thread, so it runs after everything queued
        // there before it. Its release is the sign that the mark's posted release has been sent.
        QMetaObject::invokeMethod(storage, [passed] { passed->release(); });
        QVERIFY(passed->tryAcquire(1, sc_wait));
        // Delivers the posted release to this thread now, without waiting for the event loop to
        // turn.
        QCoreApplication::sendPostedEvents();
    }

    // A USB device reported by the poller whose connection finishes its
    // initialisation with the given name.
    PCRDevicePtr discover(const QString& serial,
                          PCRConst::ConnectionType type = PCRConst::USB_CTP_V4,
                          bool initialise = true) {
        // The new device is appended, so it is found at index rows once the count has grown by
        // one.
        const int rows = core().devicesModel()->count();
        const HidDeviceEntry entry{"/dev/hidraw-" + serial, 0x1A86, 0xE010, serial, 0};
        emit core().deviceChecker()->hidDevicesDetected({entry}, type);
        // QTRY macros end the enclosing function with a plain return on failure, which a function
        // returning PCRDevicePtr cannot do. Wrapping them in a void lambda lets them be used here.
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(core().devicesModel()->count(), rows + 1, sc_wait);
        }();
        const PCRDevicePtr device = core().devicesModel()->deviceAt(rows);
        // The factory's last connection is the one just made for this device. Storing it by id
        // keeps it reachable after later discoveries replace last.
        m_fakes.insert(device->deviceId(), m_factory->last);
        if (initialise) {
            const int online = core().onlineDeviceModel()->count();
            // The name "Dev " + serial is the one that later dialog texts must contain, for
            // example "Dev 200 is running".
            m_factory->last->finishInit("Dev " + serial);
            [&] {
                QTRY_COMPARE_WITH_TIMEOUT(core().onlineDeviceModel()->count(), online + 1, sc_wait);
            }();
        }
        return device;
    }

    // Null when the device's connection is not a FakeConnection.
    FakeConnection* fake(const PCRDevicePtr& device) const {
        return qobject_cast<FakeConnection*>(device->connection());
    }

    void push(const PCRDevicePtr& device, const State& s) {
        fake(device)->pushState(s);
        // Delivers the state posted to this thread straight away, so the next check sees it
        // without a wait.
        QCoreApplication::sendPostedEvents();
    }

    // Brings a device into a running state with the library program.
    void startRunning(const PCRDevicePtr& device, int programId) {
        // A forced run addressed to this device, followed by three running states at times 0 to 2,
        // until the device reports a protocol in progress.
        QCOMPARE(core().runProgram(programId, true, device->deviceId()), int(PcrCore::RPR_SUCCESS));
        for (int t = 0; t < 3; ++t)
            push(device, state(PCRConst::DS_RUNNING, t));
        QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolInProgress(), sc_wait);
    }

    // Returns what addProtocol returns, which the tests pass as the program id to runProgram and
    // compare with programId().
    int addLibraryProgram(const QString& name, int cycles = 30) {
        return core().protocolsModel()->addProtocol(pcrV4(name, cycles), true);
    }

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        // The meta type must be registered so that hidDevicesDetected, which carries a
        // QList<HidDeviceEntry>, can be delivered through a queued connection.
        qRegisterMetaType<QList<HidDeviceEntry>>();
    }

    void init() {
        // Each test starts with no library or devices file, so storedNames reads empty until the
        // controller writes.
        QDir(AppLocalStorage::STORAGE_PATH).removeRecursively();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        m_factory = new FakeConnectionFactory;
    }

    void cleanup() {
        // The controller goes before the factory. The live count is then polled because
        // connections can end on other threads after the delete returns.
        delete std::exchange(m_core, nullptr);
        delete std::exchange(m_factory, nullptr);
        m_fakes.clear();
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
        QCOMPARE(FakeConnection::outsideCallsTotal(), 0);
    }

    void construction_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("views");
        QTest::newRow("automatic") << -1 << true;
        QTest::newRow("French") << 1 << false;
        QTest::newRow("Spanish") << 4 << true;
    }

    // The settings are written before core() builds the controller, which reads them then. langId
    // is reset to -1 at the end so that later tests start with the automatic language.
    void construction() {
        QFETCH(int, language);
        QFETCH(bool, views);
        AppSettings::setValue(AppSettings::langId, language);
        AppSettings::setValue(AppSettings::ShowDnaChart, !views);
        PcrCore& c = core();
        QCOMPARE(c.showDnaChart(), views);
        QCOMPARE(c.showAnimationGifs(), views);
        QCOMPARE(c.activeFirmware(), int(PcrCore::AF_none));
        QCOMPARE(c.property("isChromebook").toBool(), false);
        QCOMPARE(c.property("isDesktop").toBool(), true);
        QCOMPARE(c.property("isLanguageFrench").toBool(), language == 1);
        QVERIFY(c.storageThread()->isRunning());
        QCOMPARE(c.storageThread()->priority(), QThread::LowestPriority);
        QCOMPARE(c.localStorage()->thread(), c.storageThread());
        QCOMPARE(c.bellController(), BellController::instance());
        AppSettings::setValue(AppSettings::langId, -1);
    }

    // A language chosen while the application runs is stored for the next start; the
    // views keep the font sizes of the language whose catalogue is installed.
    void languageInForce() {
        AppSettings::setValue(AppSettings::langId, 0);
        PcrCore& c = core();
        QSignalSpy changed(&c, &PcrCore::languageChanged);
        // Storing language 3 does not switch the flags at once. Only useStoredLanguage switches
        // them, with a single languageChanged signal.
        QVERIFY(AppSettings::setValue(AppSettings::langId, 3));
        QCOMPARE(c.property("isLanguageRussian").toBool(), false);
        QCOMPARE(c.property("isLanguageEnglish").toBool(), true);
        c.useStoredLanguage();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(c.property("isLanguageRussian").toBool(), true);
        QCOMPARE(c.property("isLanguageEnglish").toBool(), false);
        AppSettings::setValue(AppSettings::langId, -1);
    }

    // A library of three programs and a devices file with one Bluetooth record named "Lab A" are
    // written before the controller exists. The record only feeds the device cache: the devices
    // model stays empty until a device is discovered.
    void loadsLibraryAndDeviceRecords() {
        writeLibrary({pcrV4("One"), pcrV4("Two", 20), pcrV4("Three", 10)});
        const QBluetoothDeviceInfo info(QBluetoothAddress("00:11:22:33:44:55"), "Q4", 0);
        QJsonObject record = PCRDevice(info, PCRConst::BLE_CTP_V4).toJsonObject();
        record.insert("machineName", "Lab A");
        QFile devices(AppLocalStorage::STORAGE_PATH + "/" + AppLocalStorage::DEVICES_FILE_NAME);
        QVERIFY(devices.open(QIODevice::WriteOnly));
        devices.write(QJsonDocument(QJsonObject{{"version", "0.0.3"}, {"data", QJsonArray{record}}})
                          .toJson());
        devices.close();

        QCOMPARE(core().protocolsModel()->count(), 3);
        QCOMPARE(core().devicesModel()->count(), 0);
        const QString bleId = PCR::BleUtils::getDeviceId(info);
        QCOMPARE(core().devicesModel()->cachedDeviceData(bleId).machineName, "Lab A");

        // A discovered device with that id shows the stored identity.
        QBluetoothDeviceInfo found = info;
        found.setServiceUuids({PCR::BleUtils::QUORVIN_UUID_V4});
        // Invokes deviceDiscovered by name on the Bluetooth provider with the generation 4 service
        // UUID. The row that appears takes its machine name from the cached record.
        emit core().bleDevicesProvider()->metaObject()->invokeMethod(
            core().bleDevicesProvider(), "deviceDiscovered", Q_ARG(QBluetoothDeviceInfo, found));
        QCOMPARE(core().devicesModel()->count(), 1);
        QCOMPARE(core().devicesModel()->deviceAt(0)->machineName(), "Lab A");
    }

    // When both UUIDs are present the device is expected to be created as generation 3. With
    // neither, no row is made and a warning is logged, marked by type -1.
    void bluetoothTypes_data() {
        QTest::addColumn<QList<QBluetoothUuid>>("services");
        QTest::addColumn<int>("type");
        QTest::newRow("generation 3")
            << QList<QBluetoothUuid>{PCR::BleUtils::QUORVIN_UUID_V3} << int(PCRConst::BLE_CTP_V3);
        QTest::newRow("generation 4")
            << QList<QBluetoothUuid>{PCR::BleUtils::QUORVIN_UUID_V4} << int(PCRConst::BLE_CTP_V4);
        QTest::newRow("both") << QList<QBluetoothUuid>{PCR::BleUtils::QUORVIN_UUID_V4,
                                                       PCR::BleUtils::QUORVIN_UUID_V3}
                              << int(PCRConst::BLE_CTP_V3);
        QTest::newRow("neither") << QList<QBluetoothUuid>{} << -1;
    }

    void bluetoothTypes() {
        QFETCH(QList<QBluetoothUuid>, services);
        QFETCH(int, type);
        QBluetoothDeviceInfo info(QBluetoothAddress("00:11:22:33:44:66"), "Q", 0);
        info.setServiceUuids(services);
        // ignoreMessage is registered before the call so that the expected warning does not fail
        // the test.
        if (type < 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not supported BLE connection:"));
        core().createConnectionBluetooth(info);
        QCOMPARE(core().devicesModel()->count(), type < 0 ? 0 : 1);
        if (type >= 0)
            QCOMPARE(int(core().devicesModel()->deviceAt(0)->connectionType()), type);
        // Found again: still one row.
        if (type >= 0) {
            core().createConnectionBluetooth(info);
            QCOMPARE(core().devicesModel()->count(), 1);
        }
    }

    void activeFirmware_data() {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("firmware");
        QTest::newRow("generation 1") << QList<int>{PCRConst::USB_CTP_V1} << 1;
        QTest::newRow("generations 3 and 1")
            << QList<int>{PCRConst::USB_CTP_V3, PCRConst::USB_CTP_V1} << 3;
        QTest::newRow("generation 4 only") << QList<int>{PCRConst::USB_CTP_V4} << 0;
        QTest::newRow("generations 4 and 3")
            << QList<int>{PCRConst::USB_CTP_V4, PCRConst::USB_CTP_V3} << 2;
    }

    void activeFirmware() {
        QFETCH(QList<int>, types);
        QFETCH(int, firmware);
        // The spy exists before any device is found, so it sees every activeFirmwareChanged
        // signal. For rows expecting firmware 0, no signal may be emitted at all.
        QSignalSpy changed(&core(), &PcrCore::activeFirmwareChanged);
        int serial = 1;
        for (const int type : types)
            discover(QString::number(serial++), PCRConst::ConnectionType(type));
        QCOMPARE(core().activeFirmware(), firmware);
        QCOMPARE(changed.isEmpty(), firmware == 0);
    }

    void usbWithoutSerialIsIgnored() {
        // A HID entry with an empty serial is dropped. The short wait and processEvents give any
        // queued creation time to happen before the count is checked.
        emit core().deviceChecker()->hidDevicesDetected(
            {HidDeviceEntry{"/dev/hidraw-x", 0x1A86, 0xE010, QString(), 0}}, PCRConst::USB_CTP_V4);
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QCOMPARE(core().devicesModel()->count(), 0);
    }

    void discoverReadBackRunFinishBell() {
        const PCRDevicePtr device = discover("100");
        QCOMPARE(core().onlineDeviceModel()->count(), 1);

        // The device's own program enters the library, which is written.
        const ProgramPtr onDevice = pcrV4("Sim A", 2);
        // The device reports its own program. The controller adds it to the library, writes the
        // file and gives the device that library program's id.
        fake(device)->pushProgram(deviceMessage(onDevice), 4);
        QTRY_COMPARE_WITH_TIMEOUT(core().protocolsModel()->count(), 1, sc_wait);
        QCOMPARE(storedNames(), QStringList{"Sim A"});
        const int id = core().protocolsModel()->getProgramObjectByRow(0)->programId();
        QTRY_COMPARE_WITH_TIMEOUT(device->getProgram()->programId(), id, sc_wait);
        QCOMPARE(core().nowRunningModel()->rowCount(), 1);

        QSignalSpy screen(&core(), &PcrCore::showRunningScreen);
        // With no device id and a single online device, the run goes to that device. In
        // runRequests the same call fails once there are two.
        QCOMPARE(core().runProgram(id, false), int(PcrCore::RPR_SUCCESS));
        QCOMPARE(screen.size(), 1);
        // The first check for a device's tab returns true and the second false, so the tab is
        // activated once per run.
        QVERIFY(core().checkTabActivation(device->deviceId()));
        QVERIFY(!core().checkTabActivation(device->deviceId()));
        QCOMPARE(device->stateController()->currentState(), PCRConst::DS_LOADING);
        QTRY_VERIFY_WITH_TIMEOUT(fake(device)->count("sendCurrentProgram") == 1, sc_wait);
        QCOMPARE(fake(device)->heldProgram()->programName(), "Sim A");

        // Running states at times 0 to 3 put the device into the running count and fill its
        // temperature chart.
        for (int t = 0; t < 4; ++t)
            push(device, state(PCRConst::DS_RUNNING, t));
        QTRY_COMPARE_WITH_TIMEOUT(core().nowRunningModel()->countRunning(), 1, sc_wait);
        QVERIFY(device->getTempChartData()->count() > 0);
        const int rings = BellController::instance()->ringCount();
        // The first finished state rings the bell once. A second finished state at time 6 must not
        // ring it again.
        push(device, state(PCRConst::DS_FINISHED, 5));
        QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolFinished(), sc_wait);
        QCOMPARE(BellController::instance()->ringCount(), rings + 1);
        push(device, state(PCRConst::DS_FINISHED, 6));
        QCOMPARE(BellController::instance()->ringCount(), rings + 1);
        QCOMPARE(core().nowRunningModel()->countRunning(), 0);
    }

    void runRequests() {
        const int id = addLibraryProgram("P");
        QSignalSpy info(&core(), &PcrCore::showInfoDialog);
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        QSignalSpy question(&core(), &PcrCore::showRunningProtocolDialog);
        // Without online devices, with an unknown device id, or with an unknown program id, the
        // call fails before any device is touched. The unknown program gives PROTOCOL_IS_NULL even
        // with no devices, so the program is checked first.
        QCOMPARE(core().runProgram(id, false), int(PcrCore::RPR_NO_DEVICE_SELECTED));
        QCOMPARE(core().runProgram(id, false, 12345), int(PcrCore::RPR_NO_DEVICE_SELECTED));
        QCOMPARE(core().runProgram(id + 1000, false), int(PcrCore::RPR_PROTOCOL_IS_NULL));

        const PCRDevicePtr a = discover("100");
        const PCRDevicePtr b = discover("200");
        // With two online devices and no id, the controller does not choose between them.
        QCOMPARE(core().runProgram(id, false), int(PcrCore::RPR_NO_DEVICE_SELECTED));
        const PCRDevicePtr offline = discover("300", PCRConst::USB_CTP_V4, false);
        // An id of a device that is not online falls back to the first online device,
        // but never for a forced run.
        QCOMPARE(core().runProgram(id, true, offline->deviceId()),
                 int(PcrCore::RPR_NO_DEVICE_SELECTED));
        // None of these refusals opens a dialog: the result code is the only report.
        QVERIFY(info.isEmpty() && warning.isEmpty() && question.isEmpty());

        startRunning(b, id);
        // The same program on a busy device asks about restarting. The question's arguments are
        // title, text, program id, device id and false.
        QCOMPARE(core().runProgram(id, false, b->deviceId()),
                 int(PcrCore::RPR_OTHER_PROTOCOL_IS_RUNNING));
        QCOMPARE(question.last(), (QList<QVariant>{"Dev 200 is running",
                                                   "Do you want to restart the current protocol "
                                                   "\"P\"?",
                                                   id, b->deviceId(), false}));
        const int other = addLibraryProgram("Q", 20);
        QCOMPARE(core().runProgram(other, false, b->deviceId()),
                 int(PcrCore::RPR_OTHER_PROTOCOL_IS_RUNNING));
        QCOMPARE(
            question.last().at(1).toString(),
            "Do you want to stop the current protocol \"P\" and start the new protocol \"Q\"?");
        // Forcing the run replaces the running program without a question.
        QCOMPARE(core().runProgram(other, true, b->deviceId()), int(PcrCore::RPR_SUCCESS));
        QCOMPARE(b->getChosenProgram()->programId(), other);

        // A flex program on a device without flex support.
        fake(a)->setSupports(false, true);
        QJsonObject flexPart = TestData::flexPcrPart();
        const int flex = core().addProgram("Flex", stepsOf(flexPart), Program::PT_FLEX, true);
        QCOMPARE(core().runProgram(flex, false, a->deviceId()),
                 int(PcrCore::RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE));
        QCOMPARE(warning.last(),
                 (QList<QVariant>{"Protocol not supported", "Dev 100 does not support this type of "
                                                            "protocol."}));
        QVERIFY(info.isEmpty());
    }

    void multiUpload_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("secondForced");
        QTest::addColumn<bool>("thirdRuns");
        QTest::newRow("Yes") << "Yes" << true << true;
        QTest::newRow("Yes to All") << "Yes to All" << true << true;
        QTest::newRow("No") << "No" << false << true;
    }

    // Three devices are selected: a is idle, and b and c run another program. The answer to each
    // question is given the way the main window gives it: a forced run to the device, then
    // uploadSelection to carry on.
    void multiUpload() {
        QFETCH(QString, answer);
        QFETCH(bool, secondForced);
        QFETCH(bool, thirdRuns);
        const int id = addLibraryProgram("Up");
        const int running = addLibraryProgram("Running", 20);
        const PCRDevicePtr a = discover("100");
        const PCRDevicePtr b = discover("200");
        const PCRDevicePtr c = discover("300");
        startRunning(b, running);
        startRunning(c, running);
        for (int row = 0; row < 3; ++row)
            QVERIFY(core().onlineDeviceModel()->setData(core().onlineDeviceModel()->index(row, 0),
                                                        true, OnlineDevicesModel::IsSelectedRole));
        QSignalSpy question(&core(), &PcrCore::showRunningProtocolDialog);
        // a gets the program at once. The upload stops at b with one question whose last argument
        // is true, and one device mark is left while the question is open.
        core().startMultiUpload(id);
        QCOMPARE(a->getChosenProgram()->programId(), id);
        QCOMPARE(question.size(), 1);
        QCOMPARE(question.first().at(3).toInt(), b->deviceId());
        QCOMPARE(question.first().at(4).toBool(), true);
        QCOMPARE(core().onlineDeviceModel()->selectedCount(), 1);

        // The main window's answers.
        if (answer == "Yes to All")
            core().setMultiUploadForAll();
        if (answer != "No")
            core().runProgram(id, true, b->deviceId());
        // With "No" no run is made for b, and b keeps the program it was running.
        core().uploadSelection();
        QCOMPARE(b->getChosenProgram()->programId(), secondForced ? id : running);
        if (answer == "Yes to All") {
            QCOMPARE(c->getChosenProgram()->programId(), id);
            QCOMPARE(question.size(), 1);
        } else {
            // The third runs another program too: a question again, then a Yes.
            QCOMPARE(question.size(), 2);
            QCOMPARE(question.last().at(3).toInt(), c->deviceId());
            core().runProgram(id, true, c->deviceId());
            core().uploadSelection();
            QCOMPARE(c->getChosenProgram()->programId(), thirdRuns ? id : running);
        }
        // The upload leaves no device marked. A mark made afterwards and uploadSelection start
        // nothing, as the spy shows.
        QCOMPARE(core().onlineDeviceModel()->selectedCount(), 0);
        // The upload has ended: an answer now uploads nothing.
        QSignalSpy screen(&core(), &PcrCore::showRunningScreen);
        core().onlineDeviceModel()->setData(core().onlineDeviceModel()->index(0, 0), true,
                                            OnlineDevicesModel::IsSelectedRole);
        core().uploadSelection();
        QCOMPARE(screen.size(), 0);
    }

    // An upload to many devices within a second keeps each device's lines in the log.
    void uploadToManyDevicesLogsEach() {
        // Fifteen devices in one upload. The log must hold one "Finally run program on device:"
        // line for each of them, none lost.
        constexpr int devices = 15;
        const int id = addLibraryProgram("Up");
        for (int i = 0; i < devices; ++i)
            discover(QString::number(100 + i));
        for (int row = 0; row < devices; ++row)
            QVERIFY(core().onlineDeviceModel()->setData(core().onlineDeviceModel()->index(row, 0),
                                                        true, OnlineDevicesModel::IsSelectedRole));
        LogFileRecorder log;
        QVERIFY(log.isRecording());
        core().startMultiUpload(id);
        const QString text = log.text();
        QCOMPARE(text.count(QStringLiteral("Finally run program on device:")), devices);
    }

    // "Yes to All" outside an upload to several devices never forces a later upload.
    void forAllOutsideUploadIsIgnored() {
        const int id = addLibraryProgram("Up");
        const int running = addLibraryProgram("Running", 20);
        const PCRDevicePtr a = discover("100");
        const PCRDevicePtr b = discover("200");
        startRunning(a, running);
        // The flag is set before the upload starts. The upload still asks about a, and
        // uploadSelection without a forced run leaves a on its program.
        core().setMultiUploadForAll();
        for (int row = 0; row < 2; ++row)
            QVERIFY(core().onlineDeviceModel()->setData(core().onlineDeviceModel()->index(row, 0),
                                                        true, OnlineDevicesModel::IsSelectedRole));
        QSignalSpy question(&core(), &PcrCore::showRunningProtocolDialog);
        core().startMultiUpload(id);
        QCOMPARE(question.size(), 1);
        core().uploadSelection();
        QCOMPARE(a->getChosenProgram()->programId(), running);
        QCOMPARE(b->getChosenProgram()->programId(), id);
    }

    // Of two marked devices one went away before "Upload": the other gets the program,
    // the user is told about the one that went away, and no mark stays.
    void markedDeviceGoneBeforeUpload() {
        const int id = addLibraryProgram("Up");
        const PCRDevicePtr a = discover("100");
        const PCRDevicePtr b = discover("200");
        for (int row = 0; row < 2; ++row)
            QVERIFY(core().onlineDeviceModel()->setData(core().onlineDeviceModel()->index(row, 0),
                                                        true, OnlineDevicesModel::IsSelectedRole));
        // Dropping b's handle takes it offline while it is still marked. The upload then clears
        // b's mark and lists it in one warning.
        fake(b)->dropHandle();
        QTRY_VERIFY_WITH_TIMEOUT(!b->isOnline(), sc_wait);
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        core().startMultiUpload(id);
        QCOMPARE(a->getChosenProgram()->programId(), id);
        QVERIFY(!b->property(PCR::IS_SELECTED_PROPERTY.constData()).toBool());
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first().at(1).toString(),
                 "The protocol was not sent to these devices:\nDev 200 is no longer connected.");
    }

    // Without a selected device, neither startMultiUpload nor uploadSelection shows the running
    // screen.
    void emptySelectionUploadsNothing() {
        const int id = addLibraryProgram("Up");
        discover("100");
        QSignalSpy screen(&core(), &PcrCore::showRunningScreen);
        core().startMultiUpload(id);
        QCOMPARE(screen.size(), 0);
        QSignalSpy question(&core(), &PcrCore::showRunningProtocolDialog);
        core().uploadSelection();
        QCOMPARE(screen.size(), 0);
    }

    void readBackRetriedFiveTimes() {
        const PCRDevicePtr device = discover("100");
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        // Six garbage programs in a row. Reads from the device go up 1, 2, 3, 4, 5 and then stay
        // at 5: the sixth failure requests no read and shows the one warning instead.
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QTest::ignoreMessage(QtCriticalMsg, "INVALID PROGRAM!");
            fake(device)->pushProgram("garbage", 4);
            QCoreApplication::sendPostedEvents();
            QTRY_COMPARE_WITH_TIMEOUT(fake(device)->count("getProgramFromDevice"), qMin(attempt, 5),
                                      sc_wait);
        }
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first(),
                 (QList<QVariant>{"Protocol parsing issue",
                                  "It is not possible to read a protocol from the Dev 100 device "
                                  "- please run a new protocol."}));
        // A fresh count after the warning.
        QTest::ignoreMessage(QtCriticalMsg, "INVALID PROGRAM!");
        // After the warning the count starts again, so one more garbage program makes a sixth
        // read.
        fake(device)->pushProgram("garbage", 4);
        QTRY_COMPARE_WITH_TIMEOUT(fake(device)->count("getProgramFromDevice"), 6, sc_wait);
        QCOMPARE(core().protocolsModel()->count(), 0);
    }

    void readBackMatching() {
        const int id = addLibraryProgram("Foo");
        const PCRDevicePtr device = discover("100");
        // The library file is removed so that any write would re-create it. Its absence then shows
        // the match wrote nothing.
        QFile::remove(libraryPath());
        // The same program under its name: matched, nothing written.
        fake(device)->pushProgram(deviceMessage(pcrV4("Foo")), 4);
        QTRY_COMPARE_WITH_TIMEOUT(
            device->getChosenProgram() ? device->getChosenProgram()->programId() : -1, id, sc_wait);
        QVERIFY(!QFile::exists(libraryPath()));
        // A numbered name of the same base: matched in the second pass.
        const PCRDevicePtr second = discover("200");
        // "Foo (2)" is matched to "Foo" by its base name, so the library still holds one program.
        fake(second)->pushProgram(deviceMessage(pcrV4("Foo (2)")), 4);
        QTRY_COMPARE_WITH_TIMEOUT(
            second->getChosenProgram() ? second->getChosenProgram()->programId() : -1, id, sc_wait);
        QCOMPARE(core().protocolsModel()->count(), 1);
        // Another program: added and written.
        fake(second)->pushProgram(deviceMessage(pcrV4("Bar", 12)), 4);
        QTRY_COMPARE_WITH_TIMEOUT(core().protocolsModel()->count(), 2, sc_wait);
        QCOMPARE(storedNames(), (QStringList{"Foo", "Bar"}));
    }

    void libraryCommands() {
        QSignalSpy added(&core(), &PcrCore::newProgramAdded);
        const QByteArray pcr = stepsOf(TestData::pcrPart(true, 30));
        // A plain PCR program is stored with firmware "1.0" and a flex program with "3.0".
        const int v1 = core().addProgram("Plain", pcr, Program::PT_PCR);
        QCOMPARE(storedFirmware("Plain"), "1.0");
        const int flex =
            core().addProgram("Flexy", stepsOf(TestData::flexPcrPart()), Program::PT_FLEX);
        QCOMPARE(storedFirmware("Flexy"), "3.0");
        QCOMPARE(added.size(), 2);
        // Adding the same name and steps again returns the existing id and emits newProgramAdded
        // with it, without adding a row.
        QCOMPARE(core().addProgram("Plain", pcr, Program::PT_PCR), v1);
        QCOMPARE(added.last().first().toInt(), v1);
        QCOMPARE(core().protocolsModel()->count(), 2);

        // Every change reaches the file at once.
        const int copy = core().copyProgram(v1);
        QVERIFY(copy != -1);
        QCOMPARE(storedNames().size(), 3);
        core().editProgram(copy, "Renamed", pcr);
        QVERIFY(storedNames().contains("Renamed"));
        // After the file is removed, editing an unknown id writes nothing. Setting the favourite
        // flag writes the file again.
        QFile::remove(libraryPath());
        core().editProgram(12345, "Nothing", pcr);
        QVERIFY(!QFile::exists(libraryPath()));
        core().protocolsModel()->setData(core().protocolsModel()->index(0, 0), true,
                                         ProtocolsModel::IsFavoriteRole);
        QVERIFY(QFile::exists(libraryPath()));
        core().deleteProgram(flex);
        QCOMPARE(storedNames(), (QStringList{"Plain", "Renamed"}));
        // The flex part from TestData counts as 4 steps.
        QCOMPARE(core().countFlexPcrSteps(stepsOf(TestData::flexPcrPart())), 4);
    }

    void exportAndImport() {
        // A base path with no suffix, outside the storage folder, passed as a URL string, from
        // which the export makes both files.
        const QString target = AppLocalStorage::STORAGE_PATH + "/../shared";
        const int id = core().addProgram("Shared", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        QVERIFY(core().existingExportFiles(target).isEmpty());
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        core().exportProtocols(QUrl::fromLocalFile(target).toString());
        // Both files of the pair exist now, so a second export asks first.
        QCOMPARE(core().existingExportFiles(target).size(), 2);
        core().deleteProgram(id);
        QVERIFY(storedNames().isEmpty());
        // The program is deleted first, so the import can only restore it from the exported pair.
        // It is also written back to the library file.
        core().importProtocols(target + ".plfx");
        QCOMPARE(core().protocolsModel()->count(), 1);
        QCOMPARE(storedNames(), QStringList{"Shared"});
        // A missing source gives exactly one warning, titled "Import failed".
        core().importProtocols(target + "-missing.plfx");
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first().first().toString(), "Import failed");
    }

    // The user is asked before run data replace the file they are written to, also
    // when the chosen name lacks the ".csv" that the file is given.
    void existingRunDataFileIsTheOneWritten() {
        const QString csv = QDir::home().filePath("run.csv");
        QVERIFY(QFile(csv).open(QIODevice::WriteOnly));
        // The bare name and the name with ".csv" both point at the same existing file.
        for (const QString& name : {QStringLiteral("run"), QStringLiteral("run.csv")})
            QCOMPARE(core().existingRunDataFiles(
                         QUrl::fromLocalFile(QDir::home().filePath(name)).toString()),
                     QStringList{csv});
        // "run.txt" would be written as "run.txt.csv", which does not exist, so nothing is asked.
        QVERIFY(core().existingRunDataFiles(QDir::home().filePath("run.txt")).isEmpty());
        QFile::remove(csv);
    }

    // Run data are written to a ".csv" file whatever the name chosen ends in,
    // and the user is asked about replacing exactly that file.
    void runDataNames_data() {
        // ".csv" is kept in any case and appended to any other ending. For example "run.txt"
        // becomes "run.txt.csv", and trailing dots are dropped first, so "run.." becomes
        // "run.csv". A name containing other dots only gets ".csv" added.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "run"
                                      << "run.csv";
        QTest::newRow("csv") << "run.csv"
                             << "run.csv";
        QTest::newRow("csv in capitals") << "run.CSV"
                                         << "run.CSV";
        QTest::newRow("date with dots") << "PCR 15.12.2026"
                                        << "PCR 15.12.2026.csv";
        QTest::newRow("other extension") << "run.txt"
                                         << "run.txt.csv";
        QTest::newRow("ending in a dot") << "run."
                                         << "run.csv";
        QTest::newRow("ending in dots") << "run.."
                                        << "run.csv";
    }

    void runDataNames() {
        QFETCH(QString, name);
        QFETCH(QString, written);
        // A fresh folder per row, so the only file listed afterwards is the one this export wrote.
        QTemporaryDir folder;
        const QString chosen = QUrl::fromLocalFile(QDir(folder.path()).filePath(name)).toString();
        const PCRDevicePtr device = discover("100");
        QVERIFY(core().existingRunDataFiles(chosen).isEmpty());
        QVERIFY(core().exportRunData(chosen, device->deviceId()));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(core().existingRunDataFiles(chosen),
                 QStringList{QDir(folder.path()).filePath(written)});
    }

    // The files the application keeps are never replaced by run data: the user
    // is asked nothing about replacing them and is told what the file is.
    void runDataRefusesTheApplicationsFiles_data() {
        QTest::addColumn<QString>("name"); // in the data folder; empty: the current log
        QTest::addColumn<QString>("reason");
        QTest::newRow("library file") << "protocols0"
                                      << "the file belongs to the library";
        QTest::newRow("library backup") << "protocols0.bak"
                                        << "the file belongs to the library";
        QTest::newRow("settings file") << "settings.ini"
                                       << "the file holds the application's settings";
        QTest::newRow("device file") << "devices0"
                                     << "the file holds the list of known devices";
        QTest::newRow("library kept aside") << "protocols0.bad-20261215-083000"
                                            << "the application kept the file aside";
        QTest::newRow("settings kept aside") << "settings.ini.bad-20261215-083000-2"
                                             << "the application kept the file aside";
        QTest::newRow("current log") << QString() << "the file is the application's log";
    }

    void runDataRefusesTheApplicationsFiles() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // The log set up as the application sets it up, while this test lasts.
        const QTemporaryDir logFolder;
        // Installs the default handler for the test and, on leaving, turns off file logging and
        // puts back the previous handler, so the log set up here does not outlive the test.
        const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        const auto restore = qScopeGuard([previous] {
            logger()->disableLogToFile();
            qInstallMessageHandler(previous);
        });
        Logger::configureLogger("Quorvin", logFolder.path());
        const PCRDevicePtr device = discover("100");
        // An empty name stands for the log file itself. Any other name is written into the storage
        // folder with known content.
        const QString path = name.isEmpty() ? Logger::currentLogFile()
                                            : AppLocalStorage::storageDir().filePath(name);
        if (!name.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("kept\n") == 5);
        }
        const QByteArray before = readAll(path);
        QVERIFY(name.isEmpty() || before == "kept\n");

        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        const QString chosen = QUrl::fromLocalFile(path).toString();
        // A file the application keeps is not offered for replacement, and the export to it fails
        // with one warning whose text ends in the reason for the row.
        QCOMPARE(core().existingRunDataFiles(chosen), QStringList());
        QVERIFY(!core().exportRunData(chosen, device->deviceId()));
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first().at(0).toString(), "Export run data failed.");
        const QString text = warning.first().at(1).toString();
        QVERIFY2(text.endsWith(reason), qPrintable(text));
        // The log may have grown during the test, so only its start is compared. The ".csv" that a
        // plain name would get must not exist either.
        QVERIFY(readAll(path).startsWith(before));
        QVERIFY(!QFileInfo::exists(path + ".csv"));
    }

    // Export targets that must never be written: the library file stays whole,
    // nothing is replaced, and the user is told.
    void exportTargetsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind"); // what stands at the target beforehand
        const QString data = AppLocalStorage::STORAGE_PATH + "/";
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("library file") << data + "protocols0" << QString();
        // "file" rows copy the library to the target only when nothing stands there yet, so an
        // existing settings file keeps its own content.
        QTest::newRow("library backup") << data + "protocols0.bak"
                                        << "file";
        QTest::newRow("settings file") << data + "settings.ini"
                                       << "file";
        QTest::newRow("device file") << data + "devices0"
                                     << "file";
        QTest::newRow("link to the library") << QDir::home().filePath("link.plfx") << "link";
        QTest::newRow("folder") << QDir::home().filePath("folder.plfx") << "folder";
        QTest::newRow("fifo") << QDir::home().filePath("pipe.plfx") << "fifo";
        QTest::newRow("folder that cannot be written")
            << QDir::home().filePath("blocked/out.plfx") << "blocked";
    }

    void exportTargetsRefused() {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        core().addProgram("Plain", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        core().addProgram("Flexy", stepsOf(TestData::flexPcrPart()), Program::PT_FLEX);
        const QByteArray library = readAll(libraryPath());
        QVERIFY(!library.isEmpty());
        std::unique_ptr<FifoWatch> fifo;
        if (kind == "file" && !QFileInfo::exists(target))
            QVERIFY(QFile::copy(libraryPath(), target));
        else if (kind == "link")
            QVERIFY(QFile::link(libraryPath(), target));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(target));
        else if (kind == "fifo")
            QVERIFY((fifo = std::make_unique<FifoWatch>(target))->made());
        else if (kind == "blocked")
            QVERIFY(QFile(QFileInfo(target).path()).open(QIODevice::WriteOnly));
        // A FIFO is never read here: only the code under test is watched.
        const auto content = [&] {
            return fifo ? QByteArray() : readAll(target);
        };
        const QByteArray before = content();

        const PCRDevicePtr device = discover("100");
        // The empty row passes the empty string as it is, not as a URL made from it.
        const QString url = target.isEmpty() ? target : QUrl::fromLocalFile(target).toString();
        // Nothing is asked about replacing a target that will be refused.
        QVERIFY(core().existingExportFiles(url).isEmpty());
        QVERIFY(core().existingRunDataFiles(url).isEmpty());
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        // Each of the three exports must show one warning, in call order, with the titles below.
        core().exportV3Protocols(url);
        core().exportProtocols(url);
        QVERIFY(!core().exportRunData(url, device->deviceId()));
        QStringList titles;
        for (const QList<QVariant>& shown : std::as_const(warning))
            titles.append(shown.first().toString());
        QCOMPARE(titles,
                 (QStringList{"Export failed", "Export failed", "Export run data failed."}));
        // The library file and whatever stood at the target keep their bytes. A FIFO must not
        // become a regular file and must never have been opened by a reader.
        QCOMPARE(readAll(libraryPath()), library);
        QCOMPARE(content(), before);
        if (kind == "fifo") {
            QVERIFY(!QFileInfo(target).isFile());
            QCOMPARE(fifo->readers(), 0);
        }
        if (kind == "folder")
            QVERIFY(QFileInfo(target).isDir());
    }

    // A link on the way to an export, a folder's as well as the file's own, is
    // followed only when the user made it, where others may write: one that
    // another user planted there is refused, naming the link, without a question
    // and without touching what it points to, also in that user's own shared
    // folder. The question names the file that would be replaced.
    void exportsFollowOnlyTheUsersOwnLinksInASharedFolder_data() {
        // Modes 01777 (world-writable with the sticky bit) and 0777. Links in the shared folder
        // point into a private home folder made for each row.
        QTest::addColumn<QString>("chosen"); // in the shared folder
        QTest::addColumn<QString>("link");   // in the shared folder, to the user's home
        QTest::addColumn<QString>("own");    // in the home folder, reached through the link
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<int>("sharedMode");
        QTest::addColumn<bool>("sharedForeign"); // the shared folder is another user's
        const QString file = "important.txt";
        QTest::newRow("run data, another user's link")
            << "run"
            << "run.csv" << file << true << false << 01777 << false;
        QTest::newRow("run data, another user's dangling link")
            << "run"
            << "run.csv" << file << true << true << 01777 << false;
        QTest::newRow("library, another user's link")
            << "lib.plfx"
            << "lib.plf" << file << true << false << 01777 << false;
        QTest::newRow("library, another user's dangling link")
            << "lib"
            << "lib.plfx" << file << true << true << 01777 << false;
        QTest::newRow("run data, own link")
            << "run"
            << "run.csv" << file << false << false << 01777 << false;
        QTest::newRow("run data, another user's link to a folder on the way")
            << "results/notes"
            << "results"
            << "notes.csv" << true << false << 01777 << false;
        QTest::newRow("library, another user's link to a folder on the way")
            << "results/lib.plfx"
            << "results"
            << "lib.plfx" << true << false << 0777 << false;
        QTest::newRow("run data, another user's link in that user's shared folder")
            << "run"
            << "run.csv" << file << true << false << 01777 << true;
        QTest::newRow("library, another user's link on the way in that user's folder")
            << "results/lib.plfx"
            << "results"
            << "lib.plfx" << true << false << 0777 << true;
        QTest::newRow("run data, own link to a folder on the way")
            << "results/notes"
            << "results"
            << "notes.csv" << false << false << 01777 << false;
    }

    void exportsFollowOnlyTheUsersOwnLinksInASharedFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, link);
        QFETCH(QString, own);
        QFETCH(bool, foreign);
        QFETCH(bool, dangling);
        QFETCH(int, sharedMode);
        QFETCH(bool, sharedForeign);
        // Rows with another user's link or folder need an account to hand ownership to; without
        // one they are skipped.
        if ((foreign || sharedForeign) && !UnprivilegedUser::switches())
            QSKIP("Needs a link made by another user than the one running the test");
        const QTemporaryDir home(QDir::home().filePath("user-XXXXXX"));
        const QDir shared(home.filePath("shared"));
        QVERIFY(QDir().mkpath(shared.path()));
        // The shared folder's mode is set explicitly so that it does not depend on the umask.
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), mode_t(sharedMode)), 0);
        if (sharedForeign)
            QVERIFY(UnprivilegedUser::give(shared.path()));
        const QString ownPath = home.filePath(own);
        if (!dangling) {
            QFile file(ownPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("mine\n"), 5);
        }
        // A link to the file itself, or to the home folder when the export goes
        // on through it.
        const bool folder = chosen.contains('/');
        const QString linkPath = shared.filePath(link);
        QVERIFY(QFile::link(folder ? home.path() : ownPath, linkPath));
        if (foreign)
            QVERIFY(UnprivilegedUser::give(linkPath));
        core().addProgram("Plain", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        const PCRDevicePtr device = discover("100");
        // Whether the row is about run data is read from the names, because run-data names take
        // their ".csv" from the export.
        const bool runData = own.endsWith(".csv") || link.endsWith(".csv");
        const QString url = QUrl::fromLocalFile(shared.filePath(chosen)).toString();

        const QStringList asked =
            runData ? core().existingRunDataFiles(url) : core().existingExportFiles(url);
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        if (runData)
            QCOMPARE(core().exportRunData(url, device->deviceId()), !foreign);
        else
            core().exportProtocols(url);
        // An own link is followed: the question names the file reached through it, no warning is
        // shown, and the data start with the CSV header line.
        if (!foreign) {
            QCOMPARE(asked, QStringList{ownPath});
            QCOMPARE(warning.size(), 0);
            QVERIFY(readAll(ownPath).startsWith("\"time\",\"temp\"\n"));
            return;
        }
        // A foreign link is refused: no question, one warning naming the link, the target left as
        // it was, the link still in place, and no new file in the home folder.
        QCOMPARE(asked, QStringList());
        QCOMPARE(warning.size(), 1);
        const QString text = warning.first().at(1).toString();
        QVERIFY2(text.contains(linkPath), qPrintable(text));
        QCOMPARE(QFileInfo::exists(ownPath), !dangling);
        if (!dangling)
            QCOMPARE(readAll(ownPath), "mine\n");
        QVERIFY(QFileInfo(linkPath).isSymLink());
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
                 dangling ? QStringList() : QStringList{own});
    }

    // Import sources that are no readable file: refused at once, never waited on.
    void importSourcesRefused_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("folder plfx") << QDir::home().filePath("in-folder.plfx") << "folder";
        QTest::newRow("folder plf") << QDir::home().filePath("in-folder.plf") << "folder";
        QTest::newRow("fifo plfx") << QDir::home().filePath("in-pipe.plfx") << "fifo";
        QTest::newRow("fifo plf") << QDir::home().filePath("in-pipe.plf") << "fifo";
        QTest::newRow("library file") << libraryPath() << QString();
    }

    void importSourcesRefused() {
        QFETCH(QString, source);
        QFETCH(QString, kind);
        core().addProgram("Plain", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        // The empty kind places nothing, so the "empty" and "library file" rows use the path as it
        // already is.
        const std::unique_ptr<FifoWatch> fifo = placeUnusable(kind, source);
        QVERIFY(!fifo || fifo->made());
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        core().importProtocols(source);
        QCOMPARE(warning.size(), 1);
        QCOMPARE(warning.first().first().toString(), "Import failed");
        // The refused import leaves the one program added before it, and a FIFO is never opened.
        QCOMPARE(core().protocolsModel()->count(), 1);
        if (fifo)
            QCOMPARE(fifo->readers(), 0);
    }

    // A storage file that cannot be used at start is set aside at once, whatever
    // stands there, and the user is told where it was kept; the library is written
    // again afterwards.
    void unusableStorageFileAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // Every kind is tried for both the library file and the devices file, six rows in all.
        for (const char* kind : {"junk", "folder", "fifo"}) {
            QTest::addRow("library %s", kind)
                << AppLocalStorage::PROTOCOLS_FILE_NAME << QString(kind) << "Library not loaded";
            QTest::addRow("devices %s", kind)
                << AppLocalStorage::DEVICES_FILE_NAME << QString(kind) << "Devices not loaded";
        }
    }

    void unusableStorageFileAtStart() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        const std::unique_ptr<FifoWatch> fifo =
            placeUnusable(kind, AppLocalStorage::storageDir().filePath(name));
        QVERIFY(!fifo || fifo->made());
        // The controller is built by hand so that the spy is connected before start() runs the
        // load.
        m_core = new PcrCore(nullptr, 60000);
        QSignalSpy warning(m_core, &PcrCore::showWarningDialog);
        m_core->start();
        awaitLoad();
        QTRY_COMPARE_WITH_TIMEOUT(warning.size(), 1, sc_wait);
        if (fifo)
            QCOMPARE(fifo->readers(), 0);
        // Exactly one entry is set aside, and the warning names its full path. A folder stays a
        // folder after it is moved.
        const QStringList aside = asideFiles(name);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(warning.first().first().toString(), title);
        QVERIFY2(warning.first().at(1).toString().contains(
                     AppLocalStorage::storageDir().filePath(aside.first())),
                 qPrintable(warning.first().at(1).toString()));
        QCOMPARE(QFileInfo(AppLocalStorage::storageDir().filePath(aside.first())).isDir(),
                 kind == "folder");
        // The library is written again after a bad file was set aside, now holding only the new
        // program.
        core().addProgram("After", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        QCOMPARE(storedNames(), QStringList{"After"});
    }

    // A storage thread held by a read that never returns does not hold the
    // shut-down: the controller goes after a bounded wait and says what it left.
    void shutDownLeavesAStalledStorageThread() {
        core();
        QSemaphore started;
        QSemaphore release;
        std::atomic<bool> finished{false};
        // Blocks the storage thread with a queued lambda until release is given.
        QMetaObject::invokeMethod(core().localStorage(), [&] {
            started.release();
            // Bounded only so that a shut-down that waits for it still ends.
            release.tryAcquire(1, 60000);
            finished = true;
        });
        QVERIFY(started.tryAcquire(1, sc_wait));
        const QPointer<QThread> thread = core().localStorage()->thread();
        LogCapture logs;
        // The delete returns while the lambda is still blocked. stalledWhenGone records that the
        // controller did not wait for it.
        delete std::exchange(m_core, nullptr);
        const bool stalledWhenGone = !finished;
        // Once freed, the thread ends and deletes itself, which the QPointer watches, and the
        // shut-down logged a critical "abandoned" message.
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(finished, sc_wait);
        QVERIFY(stalledWhenGone);
        // Once the read returns, the thread ends and goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), sc_wait);
        QVERIFY(logs.contains(QtCriticalMsg, "abandoned"));
    }

    // A storage thread abandoned at shut-down goes on with nothing of the process's
    // own: no connection of its storage object outlives the controller's models, and
    // the data folder's path, which exit destroys, is not read again: the load it goes
    // on with reads the library of the folder it was made with.
    void abandonedStorageThreadHoldsNothingOfTheProcess() {
        writeLibrary({pcrV4("Kept")});
        QTemporaryDir elsewhere;
        {
            // A junk library in another folder. If the abandoned thread read the path again after
            // it was switched, this file would be treated as unusable and set aside, and the
            // folder would gain an entry.
            QFile junk(elsewhere.filePath(AppLocalStorage::PROTOCOLS_FILE_NAME));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("junk");
        }
        m_core = new PcrCore(nullptr, 60000);
        AppLocalStorage* const storage = m_core->localStorage();
        QSemaphore started;
        QSemaphore release;
        QMetaObject::invokeMethod(storage, [&] {
            started.release();
            release.tryAcquire(1, 60000);
        });
        // The load waits behind the stalled read.
        m_core->start();
        QVERIFY(started.tryAcquire(1, sc_wait));
        const QPointer<QThread> thread = storage->thread();
        // Asked while the storage object still lives, held by its stalled thread.
        bool connectedToModels = false;
        // When the models are destroyed, disconnect(storage, all) returns whether any connection
        // from the storage object still existed. It must return false.
        connect(m_core->protocolsModel(), &QObject::destroyed, [storage, &connectedToModels] {
            connectedToModels = QObject::disconnect(storage, nullptr, nullptr, nullptr);
        });
        delete std::exchange(m_core, nullptr);
        // What exit does to the process's path once the controller has gone.
        const QString dataPath = AppLocalStorage::STORAGE_PATH;
        // The path is switched only after the controller is gone, and put back once the thread has
        // ended.
        AppLocalStorage::STORAGE_PATH = elsewhere.path();
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), sc_wait);
        AppLocalStorage::STORAGE_PATH = dataPath;
        QVERIFY(!connectedToModels);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files),
                 QStringList{AppLocalStorage::PROTOCOLS_FILE_NAME});
    }

    void deletingARunningProgramIsRefused() {
        const int id = addLibraryProgram("Busy");
        const PCRDevicePtr a = discover("100");
        const PCRDevicePtr b = discover("200");
        // a is given the program as its active one but never runs it; only b is running it.
        a->setActiveProgram(core().protocolsModel()->getProgramObjectById(id));
        startRunning(b, id);
        QSignalSpy info(&core(), &PcrCore::showInfoDialog);
        // Deleting the running program is refused with one info dialog, and the program stays in
        // the library.
        core().deleteProgram(id);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first(), (QList<QVariant>{"Protocol cannot be deleted",
                                                "Protocol is now running. Please stop protocol "
                                                "before deleting."}));
        QVERIFY(core().protocolsModel()->getProgramObjectById(id));

        // Closing the tab of the running device is refused too; the idle one closes.
        QVERIFY(!core().canRemoveNowRunning(b->deviceId()));
        QCOMPARE(info.last().at(0).toString(), "Protocol cannot be removed");
        QVERIFY(core().canRemoveNowRunning(a->deviceId()));
        // An unknown id can be removed, because there is nothing to stop.
        QVERIFY(core().canRemoveNowRunning(12345));
        core().removeNowRunning(a->deviceId());
        QTRY_COMPARE_WITH_TIMEOUT(core().nowRunningModel()->rowCount(), 1, sc_wait);
        // A no-power error on the running device keeps its tab, and the info text then starts with
        // the power message.
        push(b, state(PCRConst::DS_RUNNING, 9, PCRConst::DE_NO_POWER));
        QVERIFY(!core().canRemoveNowRunning(b->deviceId()));
        QVERIFY(info.last().at(1).toString().startsWith("Device is not powered."));
    }

    void warningsAndHelpers() {
        QSignalSpy warning(&core(), &PcrCore::showWarningDialog);
        // An unknown device id fails with its own message before any file is looked at.
        QVERIFY(!core().exportRunData(AppLocalStorage::STORAGE_PATH + "/run.csv", 12345));
        QCOMPARE(warning.last(),
                 (QList<QVariant>{"Export run data failed.", "Invalid device id."}));
        const PCRDevicePtr device = discover("100");
        emit device->protocolNotSent();
        QCOMPARE(warning.last().first().toString(), "Protocol not sent");
        emit device->settingsNotChanged();
        QCOMPARE(warning.last().first().toString(), "Settings not changed");
        QVERIFY(warning.last().at(1).toString().contains(device->machineName()));
        // A run command that did not reach a device is told naming both.
        const QList<QPair<PCRDevice::Command, QString>> commands{
            {PCRDevice::Command::Play, "play"},
            {PCRDevice::Command::Pause, "pause"},
            {PCRDevice::Command::Stop, "stop"},
            {PCRDevice::Command::Restart, "restart"}};
        // Each command that is not sent adds exactly one warning, starting with the device's name
        // and naming the command.
        for (const auto& [command, name] : commands) {
            const auto shown = warning.count();
            emit device->commandNotSent(command);
            QCOMPARE(warning.count(), shown + 1);
            QCOMPARE(warning.last().first().toString(), "Command not sent");
            const QString text = warning.last().at(1).toString();
            QVERIFY2(text.startsWith(device->machineName() + ": ") &&
                         text.contains(QStringLiteral("The %1 command").arg(name)),
                     qPrintable(text));
        }
        emit device->connectingFailed();
        QCOMPARE(warning.last().first().toString(), "Device unavailable");
        // A "run.csv" in the storage folder is not one of the application's files, so the export
        // to it succeeds, while a folder that does not exist fails.
        QVERIFY(
            core().exportRunData(AppLocalStorage::STORAGE_PATH + "/run.csv", device->deviceId()));
        // The file just written would be replaced by the next export to its name.
        const QString csv = AppLocalStorage::STORAGE_PATH + "/run.csv";
        QCOMPARE(core().existingRunDataFiles(QUrl::fromLocalFile(csv).toString()),
                 QStringList{csv});
        QVERIFY(core().existingRunDataFiles(csv + ".missing").isEmpty());
        QVERIFY(!core().exportRunData(AppLocalStorage::STORAGE_PATH + "/no-folder/run.csv",
                                      device->deviceId()));
        QCOMPARE(warning.last().first().toString(), "Export run data failed.");

        // A temporary file name is 32 lowercase hex digits.
        const QString name = core().tempFileName();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(name).hasMatch());
        QSignalSpy dna(&core(), &PcrCore::showDnaChartChanged);
        const bool before = core().showDnaChart();
        core().toggleDnaVisibilityButton();
        QCOMPARE(dna.last().first().toBool(), !before);
        QCOMPARE(AppSettings::value(AppSettings::ShowDnaChart).toBool(), !before);
        // After tab 7 is set as the last active one, a check for 8 is false and a check for 7 is
        // true.
        core().setLastActiveTab(7);
        QVERIFY(!core().checkTabActivation(8));
        QVERIFY(core().checkTabActivation(7));
    }

    void unplugAndReplug() {
        const PCRDevicePtr device = discover("100");
        const int id = device->deviceId();
        // Dropping the handle takes the device offline. It must also have left both initialisation
        // states before it is listed again.
        fake(device)->dropHandle();
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), sc_wait);
        // Listed again, a device is reconnected once its connection has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            !device->isConnectionInitialized() && !device->isDeviceInitialization(), sc_wait);
        FakeConnection* before = m_factory->last;
        const HidDeviceEntry entry{"/dev/hidraw-100b", 0x1A86, 0xE010, "100", 0};
        // Listing the same serial again makes a new connection but reuses the device's row and id.
        emit core().deviceChecker()->hidDevicesDetected({entry}, PCRConst::USB_CTP_V4);
        QTRY_VERIFY_WITH_TIMEOUT(m_factory->last != before, sc_wait);
        QCOMPARE(core().devicesModel()->count(), 1);
        m_factory->last->finishInit("Dev 100");
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        QCOMPARE(core().devicesModel()->deviceAt(0)->deviceId(), id);
        // Listed again while initialised: left alone.
        FakeConnection* current = m_factory->last;
        emit core().deviceChecker()->hidDevicesDetected({entry}, PCRConst::USB_CTP_V4);
        QTest::qWait(20);
        QCoreApplication::processEvents();
        QCOMPARE(m_factory->last, current);
    }

    void emulation() {
        // Invoked by name twice: the first call adds two emulated generation 3 devices and the
        // second adds none.
        QMetaObject::invokeMethod(&core(), "onEmulateDevices");
        QCOMPARE(core().devicesModel()->count(), 2);
        QMetaObject::invokeMethod(&core(), "onEmulateDevices");
        QCOMPARE(core().devicesModel()->count(), 2);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(core().devicesModel()->deviceAt(row)->connectionType(), PCRConst::EMUL_CTP_V3);
    }

    void shutDownWhileStreamingAndLoading() {
        // A library still loading, devices streaming, uploads queued. The library file
        // is read and parsed in one piece, which no shut-down interrupts: it is of a
        // size that the storage thread ends within its stop bound even in the
        // sanitizer build on a loaded machine (the thread abandoned after the bound has
        // tests of its own).
        QList<ProgramPtr> programs;
        // 500 programs with cycle counts from 1 to 90.
        for (int i = 0; i < 500; ++i)
            programs.append(pcrV4(QStringLiteral("Lib %1").arg(i), 1 + i % 90));
        writeLibrary(programs);
        // The stored bytes before the start, against which the file is compared after shut-down.
        const QByteArray stored = [] {
            QFile file(libraryPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        auto* c = new PcrCore(nullptr, 60000);
        c->start();
        const HidDeviceEntry e1{"/dev/hidraw-1", 0x1A86, 0xE010, "1", 0};
        const HidDeviceEntry e2{"/dev/hidraw-2", 0x1A86, 0xE010, "2", 0};
        emit c->deviceChecker()->hidDevicesDetected({e1, e2}, PCRConst::USB_CTP_V4);
        QTRY_COMPARE_WITH_TIMEOUT(c->devicesModel()->count(), 2, sc_wait);
        for (const QPointer<FakeConnection>& f : std::as_const(m_factory->made))
            f->finishInit();
        QTRY_COMPARE_WITH_TIMEOUT(c->onlineDeviceModel()->count(), 2, sc_wait);
        // States queued to the devices and not yet delivered when the controller goes.
        for (int t = 0; t < 20; ++t)
            for (const QPointer<FakeConnection>& f : std::as_const(m_factory->made))
                f->pushState(state(PCRConst::DS_RUNNING, t));
        // An upload and a library addition are started while the load may still be running.
        c->devicesModel()->deviceAt(0)->setAndRunProgram(pcrV4("Upload"));
        c->addProgram("Mid-load", stepsOf(TestData::pcrPart()), Program::PT_PCR);
        delete c;
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
        // Whatever was loaded, the stored library was not cut short.
        QFile file(libraryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        // The file is either the untouched original or a complete library holding the 500 programs
        // plus "Mid-load", never a cut-off write.
        QVERIFY(after == stored ||
                QJsonDocument::fromJson(after)["data"].toArray().size() == programs.size() + 1);
    }
};

QTEST_MAIN(TstPcrCore)
#include "tst_pcrcore.moc"
