#include <memory>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "bleperipheralprocess.h"
#include "bluetooth/bledevice.h"
#include "bluetooth/bledevicescanner.h"
#include "bluetooth/bleutils.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv4ble.h"
#include "core/programv4.h"
#include "guestbluetooth.h"
#include "guestpace.h"
#include "protocol/protoio.h"
#include "simdevicev3.h"
#include "simdevicev4.h"

using PCR::BleUtils;

namespace {
const int sc_wait = GuestPace::scaled(30000);
// A slower guest needs longer for a scan to report what it hears.
const int sc_kickInterval = GuestPace::scaled(1000);
constexpr int sc_kicksPerScan = 2;
constexpr int sc_statePeriod = 500;
constexpr int sc_deviceResend = 1000;

template <typename Config>
Config deviceConfig() {
    Config config;
    config.maxFrameSize = BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = sc_deviceResend;
    config.statePeriod = sc_statePeriod;
    return config;
}

ProtocolV4::PCRProtocol hostProgram() {
    ProtocolV4::PCRProtocol program;
    program.set_protocolname("Uploaded over the air");
    program.set_lidtemp(104.0F);
    program.set_id(std::string(40, 'a'));
    program.set_isflex(1);
    for (int i = 0; i < 12; ++i) {
        ProtocolV4::PCRStep* step = program.add_steps();
        step->set_stepname(QStringLiteral("Step ~%1~").arg(i).toStdString());
        step->set_target(60.0F + float(i));
        step->set_time(quint32(10 + i));
        step->set_type(i % 4 == 0 ? ProtocolV4::HOLD : ProtocolV4::CYCLE);
        step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    }
    return program;
}
} // namespace

// The generation-3 and -4 Bluetooth LE transports through the real stack: a peripheral
// served by bluetoothd on the second virtual controller (a separate process), found by
// the application's scanner and driven by its link over Qt Bluetooth and bluetoothd
// on the first. The cycler behind the peripheral is the simulated firmware, fed with
// what the central wrote and answering with 20-byte notifications. Runs only inside the
// test guest, where the kernel's vhci driver exists.
class TestRealStackBle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionInitialises_data();
    void connectionInitialises();
    void runsAProgram_data();
    void runsAProgram();
    void linkLossReconnects_data();
    void linkLossReconnects();
    void cleanup();

private:
    static void addGenerations();
    // Starts the peripheral of the row's generation with its cycler behind it and waits
    // until the scanner reports it; info gets the report.
    void startAndFind(QBluetoothDeviceInfo* info);
    template <typename Device>
    void wire(Device& device);
    // Connects the row's transport to the peripheral and waits for the end of the
    // initialisation sequence.
    void connectAndInitialise();
    QStringList receivedLog() const;

    std::unique_ptr<GuestBluetooth> m_stack;
    std::unique_ptr<BlePeripheralProcess> m_peripheral;
    std::unique_ptr<BLEDeviceScanner> m_scanner;
    std::unique_ptr<SimDeviceV3> m_deviceV3;
    std::unique_ptr<SimDeviceV4> m_deviceV4;
    std::unique_ptr<Connection> m_connection;
    QList<PCRConst::DeviceStatus> m_states;
    QList<QByteArray> m_programs;
    int m_chartPoints = 0;
    bool m_muted = false; // the device's notifications are lost
    BleLinkTimings m_timings;
    QBluetoothDeviceInfo m_found; // the scanner's report of the peripheral
};

void TestRealStackBle::initTestCase() {
    // A shorter watchdog than the application's 5.5 s keeps the silent-link case quick.
    // The link's bounds are at the guest's pace: a slow guest's late notifications are
    // not taken for a silent link, nor its slow set-ups for a lost device.
    m_timings.watchdog = GuestPace::scaled(2000);
    m_timings.connecting = GuestPace::scaled(m_timings.connecting);
    m_timings.reconnectWindow = GuestPace::scaled(m_timings.reconnectWindow);
    m_timings.attempt = GuestPace::scaled(m_timings.attempt);
    // It starts its own bus, controllers and bluetoothd: never on a real machine.
    QFile cmdline(QStringLiteral("/proc/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("rs.script=")) {
        QFAIL("this program runs inside the test guest only");
    }
    m_stack = std::make_unique<GuestBluetooth>();
    QVERIFY2(m_stack->start(), qPrintable(m_stack->errorText()));
}

void TestRealStackBle::cleanup() {
    m_connection.reset();
    m_scanner.reset();
    m_peripheral.reset();
    m_deviceV3.reset();
    m_deviceV4.reset();
    m_stack->forgetPeripheral();
    m_states.clear();
    m_programs.clear();
    m_chartPoints = 0;
    m_found = QBluetoothDeviceInfo();
}

void TestRealStackBle::addGenerations() {
    QTest::addColumn<int>("generation");
    QTest::newRow("generation 3") << 3;
    QTest::newRow("generation 4") << 4;
}

template <typename Device>
void TestRealStackBle::wire(Device& device) {
    BlePeripheralProcess* peripheral = m_peripheral.get();
    connect(peripheral, &BlePeripheralProcess::written, &device, &Device::receiveBytes);
    // The device's own notifications: one frame, zero-padded to 20 bytes.
    connect(&device, &Device::frameOut, peripheral, [this, peripheral](const QByteArray& frame) {
        if (m_muted) {
            return;
        }
        QByteArray value = frame;
        if (value.size() < BleUtils::BLE_DATA_SIZE) {
            value.append(QByteArray(BleUtils::BLE_DATA_SIZE - value.size(), '\0'));
        }
        peripheral->notify(value);
    });
    // A central that switches notifications on starts a new link: the firmware's CTP
    // side starts afresh; switched off, the link is lost to the firmware.
    connect(peripheral, &BlePeripheralProcess::notifyingChanged, &device, [&device](bool on) {
        if (on) {
            device.peer().reset();
        } else {
            device.linkLost();
        }
    });
}

void TestRealStackBle::startAndFind(QBluetoothDeviceInfo* info) {
    QFETCH(int, generation);
    m_peripheral = std::make_unique<BlePeripheralProcess>();
    if (generation == 4) {
        m_deviceV4 = std::make_unique<SimDeviceV4>(deviceConfig<SimDeviceV4::Config>());
        wire(*m_deviceV4);
    } else {
        m_deviceV3 = std::make_unique<SimDeviceV3>(deviceConfig<SimDeviceV3::Config>());
        wire(*m_deviceV3);
    }
    const QBluetoothAddress address = m_stack->peripheralAddress();
    QList<QBluetoothDeviceInfo> reports;
    // The scan goes on after this returns, as it does while the devices page is open;
    // its reports then go nowhere.
    QObject finder;
    int scans = 0;
    const auto scan = [this, &reports, &scans, &finder, address] {
        ++scans;
        m_scanner = std::make_unique<BLEDeviceScanner>(nullptr, false);
        connect(m_scanner.get(), &BLEDeviceScanner::deviceDiscovered, &finder,
                [&reports, address](const QBluetoothDeviceInfo& report) {
                    if (report.address() == address) {
                        reports.append(report);
                    }
                });
        m_scanner->startScan();
    };
    scan();
    QTRY_VERIFY_WITH_TIMEOUT(m_stack->centralDiscovering(), sc_wait);
    QVERIFY2(m_peripheral->start(GuestBluetooth::sc_peripheralAdapter, generation),
             qPrintable(m_peripheral->errorText()));
    // The kernel drops advertising reports that arrive while its discovery starts, and
    // the virtual controller sends one only when advertising is switched on: switched
    // off and on each second until the scanner has seen the peripheral, never after.
    // Qt 6.4 also misses, now and then, a device that bluetoothd announces during the
    // scan and then never reports it in that scan; a new scan lists it from the
    // start, so the scan starts anew every few seconds until the peripheral is seen.
    QTimer kick;
    kick.setInterval(sc_kickInterval);
    int ticks = 0;
    connect(&kick, &QTimer::timeout, m_peripheral.get(), [this, &reports, &kick, &ticks, &scan] {
        if (!reports.isEmpty()) {
            kick.stop();
        } else if (++ticks % sc_kicksPerScan == 0) {
            scan();
        } else {
            m_peripheral->kickAdvertising();
        }
    });
    kick.start();
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), sc_wait);
    qInfo() << "found in scan" << scans;
    *info = reports.constFirst();
}

QStringList TestRealStackBle::receivedLog() const {
    return m_deviceV4 ? m_deviceV4->receivedLog() : m_deviceV3->receivedLog();
}

void TestRealStackBle::connectAndInitialise() {
    QFETCH(int, generation);
    QBluetoothDeviceInfo& info = m_found;
    startAndFind(&info);
    QVERIFY(info.isValid());
    if (generation == 4) {
        m_connection = std::make_unique<ConnectionV4BLE>(info, nullptr, m_timings);
    } else {
        m_connection = std::make_unique<ConnectionV3BLE>(info, nullptr, m_timings);
    }
    Connection* connection = m_connection.get();
    connect(connection, &Connection::currentStateChanged, this,
            [this](PCRConst::DeviceStatus state) { m_states.append(state); });
    connect(connection, &Connection::programReceived, this,
            [this](const QByteArray& program) { m_programs.append(program); });
    connect(connection, &Connection::chartDataReceived, this, [this] { ++m_chartPoints; });
    connection->connectionInit();
    QTRY_VERIFY_WITH_TIMEOUT(connection->isDeviceInitialized(), sc_wait);
    QTRY_VERIFY_WITH_TIMEOUT(!m_states.isEmpty(), sc_wait);
}

void TestRealStackBle::connectionInitialises_data() {
    addGenerations();
}

void TestRealStackBle::connectionInitialises() {
    QFETCH(int, generation);
    connectAndInitialise();
    QVERIFY(m_connection && m_connection->isDeviceInitialized());
    // The scanner's report: the generation's service, and, as BlueZ gives no device
    // identifier, an id made from the address, which is the connection's id.
    QVERIFY(BleUtils::isDeviceQuorvin(m_found));
    QVERIFY(m_found.serviceUuids().contains(generation == 4 ? BleUtils::QUORVIN_UUID_V4
                                                            : BleUtils::QUORVIN_UUID_V3));
    const QString digits = m_stack->peripheralAddress().toString().remove(':').toLower();
    QCOMPARE(m_connection->connectionID(),
             QStringLiteral("{00000000-0000-0000-0000-%1}").arg(digits));
    QVERIFY(m_peripheral->isNotifying());
    const QStringList log = receivedLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.constFirst(), QStringLiteral("SOFTWARE_SETTINGS"));
    if (generation == 4) {
        QVERIFY(log.contains(QStringLiteral("ACTION GET_CTP_VER")));
        QCOMPARE(m_deviceV4->badPayloads(), 0);
        QCOMPARE(m_deviceV4->softwareSettings().softwarename(), std::string("Quorvin_V3"));
    } else {
        QCOMPARE(m_deviceV3->badPayloads(), 0);
        QCOMPARE(m_deviceV3->softwareSettings().softwarename(), std::string("Quorvin_V3"));
    }
    QVERIFY(log.contains(QStringLiteral("ACTION GET_MACHINE_SETTINGS")));
    // Every write of the application is one 20-byte frame that begins with the start byte.
    QVERIFY(!m_peripheral->writes().isEmpty());
    for (const QByteArray& value : m_peripheral->writes()) {
        QCOMPARE(value.size(), BleUtils::BLE_DATA_SIZE);
        QCOMPARE(value.at(0), BleUtils::SOF);
    }
    // Generation 3 asks for the stored program after its states have started.
    QTRY_COMPARE_WITH_TIMEOUT(m_programs.size(), 1, sc_wait);
    qInfo() << "device log:" << log;
}

void TestRealStackBle::runsAProgram_data() {
    QTest::addColumn<int>("generation");
    QTest::newRow("generation 4") << 4;
}

void TestRealStackBle::runsAProgram() {
    connectAndInitialise();
    QVERIFY(m_connection && m_connection->isDeviceInitialized());
    const ProtocolV4::PCRProtocol program = hostProgram();
    const ProgramPtr handedOver(new ProgramV4(ProtoIO::serializeDelimited(program)));
    QVERIFY(handedOver->isValid());
    m_connection->setProgram(handedOver);
    m_connection->initStartProgram();
    m_connection->sendCurrentProgram();
    QTRY_COMPARE_WITH_TIMEOUT(m_deviceV4->programsReceived(), 1, sc_wait);
    QCOMPARE(m_deviceV4->program().SerializeAsString(), program.SerializeAsString());
    QTRY_VERIFY_WITH_TIMEOUT(m_states.contains(PCRConst::DS_RUNNING), sc_wait);
    const int points = m_chartPoints;
    QTRY_VERIFY_WITH_TIMEOUT(m_chartPoints > points + 2, sc_wait);
    m_connection->getProgramFromDevice();
    QTRY_COMPARE_WITH_TIMEOUT(m_programs.size(), 2, sc_wait);
    ProtocolV4::PCRProtocol readBack;
    QVERIFY(ProtoIO::parseDelimited(readBack, m_programs.last()));
    QCOMPARE(readBack.SerializeAsString(), program.SerializeAsString());
    QCOMPARE(m_deviceV4->badPayloads(), 0);
}

void TestRealStackBle::linkLossReconnects_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("stopsStreaming");
    // The peripheral ends the link: BlueZ reports a plain disconnection.
    QTest::newRow("generation 4, link dropped") << 4 << true << false;
    // The radio goes quiet while the link stays up: the watchdog notices.
    QTest::newRow("generation 4, link silent") << 4 << false << false;
    // A cycler that stops its state stream when its link drops streams again once the
    // reconnected host asks for it.
    QTest::newRow("generation 4, link dropped, stream stopped with it") << 4 << true << true;
}

void TestRealStackBle::linkLossReconnects() {
    QFETCH(bool, dropped);
    QFETCH(bool, stopsStreaming);
    connectAndInitialise();
    QVERIFY(m_connection && m_connection->isDeviceInitialized());
    m_deviceV4->config().stopsStreamingOnLinkLoss = stopsStreaming;
    QSignalSpy handle(m_connection.get(), &Connection::isHandleConnectedChanged);
    const int logged = int(receivedLog().size());
    if (dropped) {
        QVERIFY(m_peripheral->dropLinks());
    } else {
        m_muted = true;
        QTest::qWait(m_timings.watchdog + 500);
        m_muted = false;
    }
    QTRY_VERIFY_WITH_TIMEOUT(receivedLog().size() >= logged + 2, sc_wait);
    qInfo() << "handle changes:" << handle << "device log:" << receivedLog().mid(logged);
    QCOMPARE(receivedLog().mid(logged, 2), (QStringList{QStringLiteral("SOFTWARE_SETTINGS"),
                                                        QStringLiteral("ACTION GET_CTP_VER")}));
    if (stopsStreaming) {
        QTRY_VERIFY_WITH_TIMEOUT(
            receivedLog().mid(logged).contains(QStringLiteral("ACTION START_SEND_CURRENT_STATE")),
            sc_wait);
    }
    const int points = m_chartPoints;
    QTRY_VERIFY_WITH_TIMEOUT(m_chartPoints > points + 2, sc_wait);
    QVERIFY(m_connection->isDeviceInitialized());
}

QTEST_GUILESS_MAIN(TestRealStackBle)
#include "tst_realstackble.moc"
