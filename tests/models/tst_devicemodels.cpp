/*
 * Tests the device list model and the proxy, running and online models built over it, driving
 * devices through fake connections whose initialisation, state pushes and handle loss each test
 * controls. Each test gets a fresh protocol library and device model from init, and cleanup
 * deletes them and waits until every fake connection is gone, so none carries into the next test.
 * QAbstractItemModelTester instances attached through tested() check model consistency on every
 * change. One test instead routes connections to a simulated generation-4 cycler and counts
 * busy-while-connecting signals per connection attempt.
 */
#include <QAbstractItemModelTester>
#include <QBluetoothAddress>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/programv4.h"
#include "fakeconnection.h"
#include "logcapture.h"
#include "models/devicesmodel.h"
#include "models/devicesproxymodel.h"
#include "models/nowrunningmodel.h"
#include "models/onlinedevicesmodel.h"
#include "models/protocolsmodel.h"
#include "simcyclers.h"

namespace {
// Upper bound in milliseconds for the QTRY waits here; those macros poll and return as soon as the
// condition holds.
constexpr int sc_wait = 10000;
using State = FakeConnection::State;

// Path and serial both come from the given serial, so each test device gets its own path.
HidDeviceEntry entry(const QString& serial) {
    return {QStringLiteral("/dev/hidraw-") + serial, 0x1A86, 0xE010, serial, 0};
}

// A one-part heated-lid heat-block program, enough for the running model to track.
ProgramPtr program(const QString& name) {
    const QJsonObject part{
        {"objectType", "Heat Block"}, {"heatedLid", true}, {"startTemp", 37.0}, {"time", 600}};
    return ProgramPtr(new ProgramV4(name, QJsonDocument(QJsonArray{part}).toJson(), false,
                                    Program::PT_HEAT_BLOCK));
}

// Block at 50.0 and lid at -3.5, a negative reading that rolesAndNames expects the lid role to
// show as 0.0.
State state(PCRConst::DeviceStatus status, int time, int error = 0) {
    State s;
    s.status = status;
    s.step = 1;
    s.timeInSec = time;
    s.blockTemp = 50.0F;
    s.lidTemp = -3.5F;
    s.error = error;
    return s;
}

// Parented to the model, so the tester checks every later change, is destroyed with the model, and
// reports failures through QtTest.
void tested(QAbstractItemModel* model) {
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 model);
}
} // namespace

class TstDeviceModels : public QObject {
    Q_OBJECT

    FakeConnectionFactory* m_factory = nullptr;
    ProtocolsModel* m_library = nullptr;
    // Built over m_library in init and deleted before it in cleanup.
    DevicesModel* m_devices = nullptr;

    // A generation-4 USB device whose connection has finished its initialisation.
    PCRDevicePtr online(const QString& serial) {
        auto device = PCRDevicePtr::create(entry(serial), PCRConst::USB_CTP_V4);
        fake(device)->finishInit(QStringLiteral("Dev ") + serial);
        // The QTRY macros return from the enclosing function on failure, which needs a void
        // function; the lambda gives them one inside this pointer-returning helper.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), sc_wait);
        }();
        return device;
    }

    // Null when the device's connection is not a FakeConnection.
    static FakeConnection* fake(const PCRDevicePtr& device) {
        return qobject_cast<FakeConnection*>(device->connection());
    }

    // A program held and run by the device.
    static void run(const PCRDevicePtr& device, const ProgramPtr& program) {
        // Three running states with times 0, 1 and 2 follow the start; sendPostedEvents after each
        // delivers it before the next is pushed, and the final wait lets the device report the
        // protocol as in progress.
        device->setAndRunProgram(program);
        for (int t = 0; t < 3; ++t) {
            fake(device)->pushState(state(PCRConst::DS_RUNNING, t));
            QCoreApplication::sendPostedEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(device->isProtocolInProgress(), sc_wait);
    }

private slots:
    void initTestCase() {
        // Local storage and its directory are set up once for the whole run, before any test
        // builds a model.
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void init() {
        m_factory = new FakeConnectionFactory;
        m_library = new ProtocolsModel;
        m_devices = new DevicesModel(m_library);
        tested(m_devices);
    }

    // Deletes in the reverse order of init, then waits until no fake connection is alive.
    void cleanup() {
        delete m_devices;
        delete m_library;
        delete m_factory;
        QTRY_COMPARE_WITH_TIMEOUT(FakeConnection::liveCount(), 0, sc_wait);
    }

    void rolesAndNames() {
        const QHash<int, QByteArray> names = m_devices->roleNames();
        // Roles 257 to 303 (Qt::UserRole + 1 onward) make 47 names; 256 and 304, just outside that
        // range, are checked below to give no data.
        QCOMPARE(names.size(), 47);
        QCOMPARE(names.value(257), "deviceName");
        QCOMPARE(names.value(276), "sampleTemperature");
        QCOMPARE(names.value(289), "protocolIsPCRStyleStep");
        QCOMPARE(names.value(297), "tempChartDataTotalTime");
        QCOMPARE(names.value(303), "animationPath");

        const PCRDevicePtr device = online("100");
        m_devices->addDevice(device);
        // The sample role is waited on because the model picks up the pushed state later, not
        // within pushState; it shows the block reading 50.0, and the lid role shows 0.0 for the
        // -3.5 reading.
        fake(device)->pushState(state(PCRConst::DS_STOPPED, 0));
        const QModelIndex row = m_devices->index(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(row.data(DevicesModel::SampleTemperatureRole).toFloat(), 50.0F,
                                  sc_wait);
        QCOMPARE(row.data(DevicesModel::LidTemperatureRole).toFloat(), 0.0F);
        QCOMPARE(row.data(DevicesModel::DeviceIdRole).toInt(), device->deviceId());
        QCOMPARE(row.data(DevicesModel::ConnectionTypeNameRole).toString(), "USB");
        QCOMPARE(row.data(DevicesModel::DeviceObjectRole).value<QObject*>(), device.data());
        QVERIFY(row.data(DevicesModel::TempChartDataTotalTimeRole).toLongLong() >= 0);
        QVERIFY(!row.data(256).isValid());
        QVERIFY(!row.data(304).isValid());
        QVERIFY(!m_devices->index(1, 0).isValid());
        // The sibling at row 5 is an invalid index, and data on it returns nothing.
        QVERIFY(!m_devices->data(m_devices->index(0, 0).siblingAtRow(5), 257).isValid());
    }

    // Rows follow the step enum's values 0 to 8: steps 1 and 2 share the denaturation animation,
    // steps 4 and 6 share extension, and steps without an animation give an empty string.
    void animationPaths_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("path");
        const QString denaturation = "qrc:/resources/animations/denaturation.gif";
        const QString extension = "qrc:/resources/animations/extension.gif";
        QTest::newRow("other") << 0 << QString();
        QTest::newRow("initial") << 1 << denaturation;
        QTest::newRow("denaturation") << 2 << denaturation;
        QTest::newRow("annealing") << 3 << "qrc:/resources/animations/annealing.gif";
        QTest::newRow("extension") << 4 << extension;
        QTest::newRow("cycle") << 5 << QString();
        QTest::newRow("final extension") << 6 << extension;
        QTest::newRow("final cooling") << 7 << QString();
        QTest::newRow("finished") << 8 << QString();
    }

    void animationPaths() {
        QFETCH(int, step);
        QFETCH(QString, path);
        QCOMPARE(DevicesModel::animationPath(PCRConst::StepNames(step)), path);
    }

    void addingTwiceAndDeleting() {
        const PCRDevicePtr device = online("100");
        QSignalSpy count(m_devices, &DevicesModel::countChanged);
        // Adding the same pointer twice keeps one row and emits countChanged once.
        m_devices->addDevice(device);
        m_devices->addDevice(device);
        QCOMPARE(m_devices->count(), 1);
        QCOMPARE(count.size(), 1);

        // An unknown id logs a warning and keeps the row; deleting the known id then removes it
        // and emits the second countChanged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not find device with ID"));
        m_devices->deleteDevice(device->deviceId() + 1000);
        QCOMPARE(m_devices->count(), 1);
        m_devices->deleteDevice(device->deviceId());
        QCOMPARE(m_devices->count(), 0);
        QCOMPARE(count.size(), 2);
    }

    void renameAndAutoStart() {
        const PCRDevicePtr device = online("100");
        m_devices->addDevice(device);
        const QModelIndex row = m_devices->index(0, 0);
        QSignalSpy changed(m_devices, &QAbstractItemModel::dataChanged);

        QVERIFY(m_devices->setData(row, "Bench A", DevicesModel::DeviceNameRole));
        // Cleared after the first rename so only signals from repeating the same name are counted:
        // an unchanged name is accepted but emits no dataChanged naming just the name role.
        changed.clear();
        QVERIFY(m_devices->setData(row, "Bench A", DevicesModel::DeviceNameRole));
        const auto namedRole = [&] {
            return std::count_if(changed.cbegin(), changed.cend(), [](const QList<QVariant>& args) {
                return args.at(2).value<QList<int>>() == QList<int>{DevicesModel::DeviceNameRole};
            });
        };
        QCOMPARE(namedRole(), 0);
        QVERIFY(m_devices->setData(row, "Bench B", DevicesModel::DeviceNameRole));
        QCOMPARE(namedRole(), 1);
        QCOMPARE(row.data(DevicesModel::DeviceNameRole).toString(), "Bench B");
        // A whitespace-only name is refused.
        QVERIFY(!m_devices->setData(row, "  ", DevicesModel::DeviceNameRole));
        QVERIFY(m_devices->setData(row, true, DevicesModel::AutoStartOnRole));
        QVERIFY(device->autoStartOn());
        // Writing the busy role is accepted on an online device.
        QVERIFY(m_devices->setData(row, true, DevicesModel::DeviceBusyRole));

        // A device whose connection is not initialised is left alone.
        auto offline = PCRDevicePtr::create(entry("200"), PCRConst::USB_CTP_V4);
        m_devices->addDevice(offline);
        QVERIFY(!m_devices->setData(m_devices->index(1, 0), true, DevicesModel::AutoStartOnRole));
        QVERIFY(!offline->autoStartOn());
    }

    void cachedIdentity() {
        const QString address = QStringLiteral("00:11:22:33:44:55");
        const QBluetoothDeviceInfo info(QBluetoothAddress(address), "Q4", 0);
        // The id a live BLE device with this info gets, used to look up the cache.
        const QString bleId = PCRDevice(info, PCRConst::BLE_CTP_V4).bleId();
        // Each record is the storage JSON of a device with the same Bluetooth info, so both share
        // one id and differ only in machine name.
        auto record = [&](const QString& name) {
            QJsonObject json = PCRDevice(info, PCRConst::BLE_CTP_V4).toJsonObject();
            json.insert("machineName", name);
            json.insert("modelName", "Q-Model");
            return PCRDevicePtr::create(json);
        };
        // Hidden devices add no rows, and the later record for the same id replaces the earlier,
        // so the cache reports Lab B.
        m_devices->addHiddenDevice(record("Lab A"));
        m_devices->addHiddenDevice(record("Lab B"));
        QCOMPARE(m_devices->count(), 0);
        QCOMPARE(m_devices->cachedDeviceData(bleId).machineName, "Lab B");

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Using cached device data"));
        // A live device whose id matches the cache takes its machine and model names from it and
        // logs an info message.
        m_devices->addDevice(PCRDevicePtr::create(info, PCRConst::BLE_CTP_V4));
        QCOMPARE(m_devices->index(0, 0).data(DevicesModel::DeviceNameRole).toString(), "Lab B");
        QCOMPARE(m_devices->index(0, 0).data(DevicesModel::ModelNameRole).toString(), "Q-Model");
    }

    void proxyOrder() {
        // Parented to the device model, so cleanup removes the proxy along with it.
        auto proxy = new DevicesProxyModel(m_devices, m_devices);
        tested(proxy);
        const QBluetoothDeviceInfo ble1(QBluetoothAddress("00:11:22:33:44:01"), "B1", 0);
        const QBluetoothDeviceInfo ble2(QBluetoothAddress("00:11:22:33:44:02"), "B2", 0);
        const auto bleA = PCRDevicePtr::create(ble1, PCRConst::BLE_CTP_V4);
        const auto bleB = PCRDevicePtr::create(ble2, PCRConst::BLE_CTP_V4);
        // As text, 900 would sort above 1200; the expected order puts 1200 first, so the proxy
        // compares serials as numbers.
        bleA->setSerialNumber("900");
        bleB->setSerialNumber("1200");
        m_devices->addDevice(bleA);
        m_devices->addDevice(bleB);
        const auto usb = PCRDevicePtr::create(entry("300"), PCRConst::USB_CTP_V4);
        m_devices->addDevice(usb);
        const auto order = [&] {
            QList<int> ids;
            for (int row = 0; row < proxy->rowCount(); ++row)
                ids.append(proxy->index(row, 0).data(DevicesModel::DeviceIdRole).toInt());
            return ids;
        };
        // Offline BLE by serial number, higher first; the USB device is not connected
        // yet but counts as USB.
        QCOMPARE(order(), (QList<int>{usb->deviceId(), bleB->deviceId(), bleA->deviceId()}));
        // A device that becomes initialised moves up by itself.
        fake(usb)->finishInit();
        QTRY_VERIFY_WITH_TIMEOUT(usb->isOnline(), sc_wait);
        // Source row 2 is the USB device, the third added; once online its priority is 7.
        QCOMPARE(DevicesProxyModel::deviceInfo(m_devices->index(2, 0)).priority, 7);
        QCOMPARE(order().first(), usb->deviceId());
    }

    void nowRunning() {
        // Parented to m_devices, so cleanup deletes it with the device model.
        auto now = new NowRunningModel(m_devices, m_devices);
        tested(now);
        const PCRDevicePtr a = online("100");
        const PCRDevicePtr b = online("200");
        m_devices->addDevice(a);
        m_devices->addDevice(b);
        QCOMPARE(now->rowCount(), 0);
        const ProgramPtr p = program("P");
        QSignalSpy count(now, &NowRunningModel::countChanged);
        QSignalSpy running(now, &NowRunningModel::countRunningChanged);
        // a only holds p while b runs it; both devices make rows, but only b counts as running.
        a->setProgram(p);
        run(b, p);
        QTRY_COMPARE_WITH_TIMEOUT(now->count(), 2, sc_wait);
        QCOMPARE(now->rowCount(), 2);
        QVERIFY(count.size() >= 1);
        QVERIFY(running.size() >= 1);
        QCOMPARE(now->countRunning(), 1);
        // Any device that processes the program counts, not only the first holder.
        QVERIFY(now->isRunningProtocol(p->programId()));
        QCOMPARE(now->countRunningProtocols(p->programId()), 1);
        // countProtocols counts both holders of p, countRunningProtocols only b.
        QCOMPARE(now->countProtocols(p->programId()), 2);
        QVERIFY(!now->isRunningProtocol(p->programId() + 1000));

        // Dropping a's program removes its row and leaves b's.
        a->setNullProgram();
        QTRY_COMPARE_WITH_TIMEOUT(now->rowCount(), 1, sc_wait);
    }

    void onlineSelection() {
        auto onlineModel = new OnlineDevicesModel(m_devices, m_devices);
        tested(onlineModel);
        QSignalSpy selected(onlineModel, &OnlineDevicesModel::selectedCountChanged);
        QSignalSpy changed(onlineModel, &QAbstractItemModel::dataChanged);
        // Clearing an empty selection still emits selectedCountChanged once, but changes no row.
        onlineModel->clearSelection();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(changed.size(), 0);

        const PCRDevicePtr a = online("100");
        const PCRDevicePtr b = online("200");
        m_devices->addDevice(a);
        m_devices->addDevice(b);
        QCOMPARE(onlineModel->count(), 2);
        // Role 2 is the selection flag and role 1 the device id; role -1 gives no data.
        QCOMPARE(onlineModel->roleNames().value(2), "isSelected");
        // A device is made unmarked.
        QCOMPARE(onlineModel->index(0, 0).data(2), QVariant(false));
        QVERIFY(!onlineModel->index(0, 0).data(-1).isValid());
        QCOMPARE(onlineModel->index(1, 0).data(1).toInt(), b->deviceId());
        // Selecting row 1 selects b alone; the model-name check matches b's model exactly and not
        // a longer name.
        QVERIFY(onlineModel->setData(onlineModel->index(1, 0), true, 2));
        QCOMPARE(onlineModel->selectedCount(), 1);
        QCOMPARE(onlineModel->getSelectedDeviceList(), PCRDeviceList{b});
        QVERIFY(onlineModel->selectionHasModelName(b->model()));
        QVERIFY(!onlineModel->selectionHasModelName(b->model() + "-other"));
        // A write with role 3 is accepted but leaves the selection count at 1, and the latest
        // dataChanged still lists only role 2.
        QVERIFY(onlineModel->setData(onlineModel->index(0, 0), true, 3));
        QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{2});
        QCOMPARE(onlineModel->selectedCount(), 1);

        QVERIFY(!onlineModel->getDevice(-1));
        QCOMPARE(onlineModel->getDevice(b->deviceId()), b);
        QCOMPARE(onlineModel->getFirstDevice(), a);

        // A selected device that goes offline stays marked but leaves the selection.
        selected.clear();
        // Losing the handle takes b offline; the drop in row count is waited on because it follows
        // later, not within dropHandle.
        fake(b)->dropHandle();
        QTRY_COMPARE_WITH_TIMEOUT(onlineModel->count(), 1, sc_wait);
        QVERIFY(b->property("isSelected").toBool());
        QVERIFY(onlineModel->getSelectedDeviceList().isEmpty());
        QVERIFY(!onlineModel->getDevice(b->deviceId()));
        QVERIFY(selected.size() >= 1);
    }

    // A generation-4 USB cycler that refuses every transfer: its device is told busy while
    // connecting once for each attempt the cycler refuses, however often the attempt asks
    // again and though the next attempt starts while the mark of the last still stands;
    // online, a busy mark is not told so.
    void busyWhileConnectingOncePerAttempt() {
        SimCyclers::UsbCycler<SimCyclers::Generation4> cycler;
        // From here on every connection is made by the simulated cycler, whatever the connection
        // type.
        ConnectionFactory::setMaker([&cycler](PCRConst::ConnectionType, const ConnectionSource& s) {
            return cycler.makeConnection(s);
        });
        // With every transfer refused, each connection attempt keeps asking until it gives up and
        // logs the counted message.
        cycler.refuseEverything(true);
        LogCapture logs;
        const auto givenUp = [&logs] {
            return logs.count(QStringLiteral("did not answer its initialisation"));
        };
        const PCRDevicePtr device = cycler.makeDevice();
        m_devices->addDevice(device);
        // The device goes before its cycler.
        const auto remove = qScopeGuard([&] { m_devices->deleteDevice(device->deviceId()); });
        QSignalSpy told(m_devices, &DevicesModel::deviceBusyWhileConnecting);

        // The first attempt yields one signal carrying the device id, and the device is marked
        // busy.
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, SimCyclers::sc_wait);
        QCOMPARE(told.first().at(0).toInt(), device->deviceId());
        QVERIFY(device->getDeviceBusy());
        // Its attempt asks again and is refused each time, then gives up.
        QTRY_COMPARE_WITH_TIMEOUT(givenUp(), 1, SimCyclers::sc_wait);
        QCOMPARE(told.count(), 1);

        // A second attempt raises the count to 2 though the busy mark from the first was never
        // cleared.
        device->reconnect();
        QTRY_COMPARE_WITH_TIMEOUT(givenUp(), 2, SimCyclers::sc_wait);
        QCOMPARE(told.count(), 2);
        QCOMPARE(told.last().at(0).toInt(), device->deviceId());

        // With refusals off, the third attempt succeeds and clears the mark; a busy report from
        // the cycler while online sets it again but adds no signal.
        cycler.refuseEverything(false);
        device->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && !device->getDeviceBusy(),
                                 SimCyclers::sc_wait);
        cycler.sendDeviceBusy();
        QTRY_VERIFY_WITH_TIMEOUT(device->getDeviceBusy(), SimCyclers::sc_wait);
        QCOMPARE(told.count(), 2);
    }

    void deletedDeviceSignalIsIgnored() {
        const PCRDevicePtr device = online("100");
        m_devices->addDevice(device);
        m_devices->deleteDevice(device->deviceId());
        QSignalSpy changed(m_devices, &QAbstractItemModel::dataChanged);
        // The test still holds the device, so it can emit after deletion; the model no longer
        // reacts to it.
        emit device->dataUpdated();
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_MAIN(TstDeviceModels)
#include "tst_devicemodels.moc"
