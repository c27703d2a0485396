#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv4usb.h"
#include "connection/devicechecker.h"
#include "core/programv4.h"
#include "cyclerv4.h"
#include "protocol/protoio.h"
#include "uhidctpdevice.h"

namespace {
// The name of a program as the connection hands it over: delimited, no type byte.
QString programName(const QByteArray& delimited) {
    ProtocolV4::PCRProtocol program;
    if (!CyclerV4::read(QByteArray(1, '\0') + delimited, &program)) {
        return QStringLiteral("<unreadable>");
    }
    return QString::fromStdString(program.protocolname());
}
} // namespace

// The generation-4 USB transport through the real stack: a cycler made through uhid,
// found by hidapi over hidraw, opened and written by the application's HID backend.
// Runs only inside the test guest, where /dev/uhid exists.
class TestRealStackUsb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pollerFindsTheCycler();
    void connectionTransfersItsSettings_data();
    void connectionTransfersItsSettings();
    void runsAProgram();
    void unplugReachesTheConnection();
    void cleanup();

private:
    // Plugs the cycler and waits until the poller lists it; found gets the entry.
    void plugAndFind(HidDeviceEntry* found);
    void startConnection(const HidDeviceEntry& entry);

    static constexpr int sc_wait = 30000;
    const UhidCtpDevice::Ids m_ids{0x1A86, 0xE010, QStringLiteral("PCR cycler"),
                                   QStringLiteral("RS4-0001")};
    std::unique_ptr<UhidCtpDevice> m_device;
    QThread m_thread;
    ConnectionV4USB* m_connection = nullptr;
};

void TestRealStackUsb::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
}

void TestRealStackUsb::plugAndFind(HidDeviceEntry* found) {
    m_device = std::make_unique<UhidCtpDevice>(m_ids);
    QVERIFY2(m_device->plug(), qPrintable(m_device->errorText()));
    DeviceChecker checker(100);
    connect(&checker, &DeviceChecker::hidDevicesDetected, this,
            [found, this](const QList<HidDeviceEntry>& devices, PCRConst::ConnectionType type) {
                for (const HidDeviceEntry& entry : devices) {
                    if (type == PCRConst::USB_CTP_V4 && entry.serialNumber == m_ids.serialNumber) {
                        *found = entry;
                    }
                }
            });
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!found->path.isEmpty(), sc_wait);
}

void TestRealStackUsb::startConnection(const HidDeviceEntry& entry) {
    m_connection = new ConnectionV4USB(entry);
    m_connection->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_connection, "connectionInit", Qt::QueuedConnection);
}

void TestRealStackUsb::cleanup() {
    if (m_connection) {
        ConnectionV4USB* doomed = m_connection;
        m_connection = nullptr;
        QMetaObject::invokeMethod(
            doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    m_device.reset();
}

void TestRealStackUsb::pollerFindsTheCycler() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(entry.path.startsWith(QStringLiteral("/dev/hidraw")));
    QCOMPARE(entry.vendorId, m_ids.vendorId);
    QCOMPARE(entry.productId, m_ids.productId);
    // A uhid device has no interface number; the poller must not need one.
    qInfo() << "hidapi entry:" << entry.path << "interface" << entry.interfaceNumber;
}

void TestRealStackUsb::connectionTransfersItsSettings_data() {
    QTest::addColumn<UhidCtpDevice::Fault>("fault");
    QTest::newRow("clean link") << UhidCtpDevice::Fault::None;
    // The host announces the payload anew after its resend timeout.
    QTest::newRow("first answer lost") << UhidCtpDevice::Fault::DropFirstAnswer;
    // The host asks for the answer again with a Nack.
    QTest::newRow("first answer corrupted") << UhidCtpDevice::Fault::CorruptFirstAnswer;
}

void TestRealStackUsb::connectionTransfersItsSettings() {
    QFETCH(UhidCtpDevice::Fault, fault);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    m_device->setFault(fault);
    QVERIFY(!entry.path.isEmpty());
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QVERIFY(payloads.first().first().toByteArray().contains("Quorvin_V3"));
    QVERIFY(m_device->isOpenedByHost());
    QCOMPARE(m_device->badFrames(), 0);
    // Every frame went out as one report: the report number 0, 0x1F, the frame, padding.
    for (const QByteArray& report : m_device->reports()) {
        QCOMPARE(report.size(), ConnectionV4USB::sc_reportSize);
    }
    QVERIFY(m_connection->isConnected());
}

void TestRealStackUsb::runsAProgram() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    CyclerV4 cycler(m_device.get());
    startConnection(entry);
    QStringList programs;
    QList<PCRConst::DeviceStatus> states;
    int initialised = 0;
    // The connection's signals come from its thread; they are recorded in this one.
    connect(
        m_connection, &Connection::programReceived, this,
        [&programs](const QByteArray& program) { programs.append(programName(program)); },
        Qt::QueuedConnection);
    connect(
        m_connection, &Connection::currentStateChanged, this,
        [&states](PCRConst::DeviceStatus state) { states.append(state); }, Qt::QueuedConnection);
    connect(
        m_connection, &Connection::deviceInitFinished, this, [&initialised] { ++initialised; },
        Qt::QueuedConnection);

    // Initialisation: settings, CTP version, machine settings, the stored program read
    // back, then the states.
    QTRY_VERIFY_WITH_TIMEOUT(initialised == 1 && m_connection->isDeviceInitialized(), sc_wait);
    QCOMPARE(programs, QStringList{QStringLiteral("Stored on the cycler")});
    QTRY_VERIFY_WITH_TIMEOUT(cycler.sendsStates() && !states.isEmpty(), sc_wait);
    QCOMPARE(states.last(), PCRConst::DS_STOPPED);
    QCOMPARE(m_connection->machineName(), QStringLiteral("Guest cycler"));

    // Upload, then read it back.
    ProtocolV4::PCRProtocol program;
    program.set_protocolname("Uploaded from the host");
    program.set_lidtemp(104.0F);
    program.set_id(std::string(20, '\x22'));
    program.set_isflex(1);
    for (int i = 0; i < 12; ++i) {
        ProtocolV4::PCRStep* step = program.add_steps();
        step->set_stepname(QStringLiteral("Step ~%1~").arg(i).toStdString());
        step->set_target(60.0F + float(i));
        step->set_time(quint32(10 + i));
        step->set_type(i % 4 == 0 ? ProtocolV4::HOLD : ProtocolV4::CYCLE);
        step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    }
    const ProgramPtr handedOver(new ProgramV4(ProtoIO::serializeDelimited(program)));
    QMetaObject::invokeMethod(m_connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, handedOver));
    QMetaObject::invokeMethod(m_connection, "initStartProgram", Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_connection, "sendCurrentProgram", Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), 1, sc_wait);
    QCOMPARE(cycler.program().SerializeAsString(), program.SerializeAsString());
    QMetaObject::invokeMethod(m_connection, "getProgramFromDevice", Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(programs.size(), 2, sc_wait);
    QCOMPARE(programs.last(), QStringLiteral("Uploaded from the host"));

    // Run, then stop.
    QMetaObject::invokeMethod(m_connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, ProtocolV4::RUNNING));
    QTRY_VERIFY_WITH_TIMEOUT(states.last() == PCRConst::DS_RUNNING, sc_wait);
    QMetaObject::invokeMethod(m_connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, ProtocolV4::STOPPED));
    QTRY_VERIFY_WITH_TIMEOUT(states.last() == PCRConst::DS_STOPPED, sc_wait);
    QCOMPARE(cycler.status(), ProtocolV4::STOPPED);
    QCOMPARE(m_device->badFrames(), 0);
}

void TestRealStackUsb::unplugReachesTheConnection() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QSignalSpy handle(m_connection, &Connection::isHandleConnectedChanged);
    m_device->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!handle.isEmpty() && !handle.last().first().toBool(), sc_wait);
    QVERIFY(!m_connection->isConnected());
}

QTEST_GUILESS_MAIN(TestRealStackUsb)
#include "tst_realstackusb.moc"
