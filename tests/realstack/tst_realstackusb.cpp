#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv3usb.h"
#include "connection/connectionv4usb.h"
#include "connection/devicechecker.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "ctpcycler.h"
#include "protocol/protoio.h"
#include "uhidctpdevice.h"

namespace {
constexpr int sc_wait = 30000;

// The name of a program as a connection hands it over: delimited, no type byte.
template <typename Schema>
QString programName(const QByteArray& delimited) {
    typename Schema::Program program;
    if (!CyclerMessages::read(QByteArray(1, '\0') + delimited, &program)) {
        return QStringLiteral("<unreadable>");
    }
    return QString::fromStdString(program.protocolname());
}

// A flex program of twelve steps, as the host uploads it.
template <typename Schema>
typename Schema::Program hostProgram() {
    typename Schema::Program program;
    program.set_protocolname("Uploaded from the host");
    program.set_lidtemp(104.0F);
    program.set_id(std::string(20, '\x22'));
    program.set_isflex(1);
    for (int i = 0; i < 12; ++i) {
        auto* step = program.add_steps();
        step->set_stepname(QStringLiteral("Step ~%1~").arg(i).toStdString());
        step->set_target(60.0F + float(i));
        step->set_time(quint32(10 + i));
        step->set_type(decltype(step->type())(i % 4 == 0 ? 1 : 2)); // HOLD or CYCLE
        step->set_protocoltype(decltype(step->protocoltype())(1));  // PCR
    }
    return program;
}
} // namespace

// The generation-3 and -4 USB transports through the real stack: cyclers made through
// uhid, found by hidapi over hidraw, opened and written by the application's HID
// backend. Runs only inside the test guest, where /dev/uhid exists.
class TestRealStackUsb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pollerFindsTheCycler_data();
    void pollerFindsTheCycler();
    void connectionTransfersItsSettings_data();
    void connectionTransfersItsSettings();
    void runsAProgram_data();
    void runsAProgram();
    void unplugReachesTheConnection_data();
    void unplugReachesTheConnection();
    void cleanup();

private:
    static void addGenerations();
    // Plugs the cycler of the row's generation and waits until the poller lists it;
    // found gets the entry.
    void plugAndFind(HidDeviceEntry* found);
    void startConnection(const HidDeviceEntry& entry);
    template <typename Schema>
    void runProgram(CtpCycler<Schema>& cycler);

    std::unique_ptr<UhidCtpDevice> m_device;
    QThread m_thread;
    Connection* m_connection = nullptr;
};

void TestRealStackUsb::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
}

void TestRealStackUsb::addGenerations() {
    QTest::addColumn<int>("generation");
    QTest::newRow("generation 3") << 3;
    QTest::newRow("generation 4") << 4;
}

void TestRealStackUsb::plugAndFind(HidDeviceEntry* found) {
    QFETCH(int, generation);
    const bool v4 = generation == 4;
    const UhidCtpDevice::Ids ids{quint16(v4 ? 0x1A86 : 0x03EB), quint16(v4 ? 0xE010 : 0x2062),
                                 QStringLiteral("PCR cycler"), QStringLiteral("RS-0001")};
    const PCRConst::ConnectionType type = v4 ? PCRConst::USB_CTP_V4 : PCRConst::USB_CTP_V3;
    m_device =
        std::make_unique<UhidCtpDevice>(ids, v4 ? UhidCtpDevice::usbV4() : UhidCtpDevice::usbV3());
    QVERIFY2(m_device->plug(), qPrintable(m_device->errorText()));
    DeviceChecker checker(100);
    // Lists still queued when this returns die with the receiver, not in a later test.
    QObject receiver;
    connect(&checker, &DeviceChecker::hidDevicesDetected, &receiver,
            [found, type, ids](const QList<HidDeviceEntry>& devices,
                               PCRConst::ConnectionType listType) {
                for (const HidDeviceEntry& entry : devices) {
                    if (listType == type && entry.serialNumber == ids.serialNumber) {
                        *found = entry;
                    }
                }
            });
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!found->path.isEmpty(), sc_wait);
    QCOMPARE(found->vendorId, ids.vendorId);
    QCOMPARE(found->productId, ids.productId);
}

void TestRealStackUsb::startConnection(const HidDeviceEntry& entry) {
    QFETCH(int, generation);
    if (generation == 4) {
        m_connection = new ConnectionV4USB(entry);
    } else {
        m_connection = new ConnectionV3USB(entry);
    }
    m_connection->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_connection, "connectionInit", Qt::QueuedConnection);
}

void TestRealStackUsb::cleanup() {
    if (m_connection) {
        Connection* doomed = m_connection;
        m_connection = nullptr;
        QMetaObject::invokeMethod(
            doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    m_device.reset();
}

void TestRealStackUsb::pollerFindsTheCycler_data() {
    addGenerations();
}

void TestRealStackUsb::pollerFindsTheCycler() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(entry.path.startsWith(QStringLiteral("/dev/hidraw")));
    // A uhid device has no interface number; the poller must not need one.
    qInfo() << "hidapi entry:" << entry.path << "interface" << entry.interfaceNumber;
}

void TestRealStackUsb::connectionTransfersItsSettings_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<UhidCtpDevice::Fault>("fault");
    for (const int generation : {3, 4}) {
        const QByteArray name = "generation " + QByteArray::number(generation);
        QTest::newRow(name + ", clean link") << generation << UhidCtpDevice::Fault::None;
        // The host announces the payload anew after its resend timeout.
        QTest::newRow(name + ", first answer lost")
            << generation << UhidCtpDevice::Fault::DropFirstAnswer;
        // The host asks for the answer again with a Nack.
        QTest::newRow(name + ", first answer corrupted")
            << generation << UhidCtpDevice::Fault::CorruptFirstAnswer;
    }
}

void TestRealStackUsb::connectionTransfersItsSettings() {
    QFETCH(int, generation);
    QFETCH(UhidCtpDevice::Fault, fault);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    m_device->setFault(fault);
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QVERIFY(payloads.first().first().toByteArray().contains("Quorvin_V3"));
    QVERIFY(m_device->isOpenedByHost());
    QCOMPARE(m_device->badFrames(), 0);
    // Every frame went out as one report of the generation's size, report number first.
    const int reportSize =
        generation == 4 ? ConnectionV4USB::sc_reportSize : ConnectionV3USB::sc_reportSize;
    for (const QByteArray& report : m_device->reports()) {
        QCOMPARE(report.size(), reportSize);
    }
    QVERIFY(m_connection->isConnected());
}

void TestRealStackUsb::runsAProgram_data() {
    addGenerations();
}

void TestRealStackUsb::runsAProgram() {
    QFETCH(int, generation);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    if (generation == 4) {
        CtpCycler<CyclerSchemaV4> cycler(m_device.get());
        startConnection(entry);
        runProgram(cycler);
    } else {
        CtpCycler<CyclerSchemaV3> cycler(m_device.get());
        startConnection(entry);
        runProgram(cycler);
    }
}

template <typename Schema>
void TestRealStackUsb::runProgram(CtpCycler<Schema>& cycler) {
    QStringList programs;
    QList<PCRConst::DeviceStatus> states;
    int initialised = 0;
    // The connection's signals come from its thread; they are recorded in this one.
    connect(
        m_connection, &Connection::programReceived, this,
        [&programs](const QByteArray& program) { programs.append(programName<Schema>(program)); },
        Qt::QueuedConnection);
    connect(
        m_connection, &Connection::currentStateChanged, this,
        [&states](PCRConst::DeviceStatus state) { states.append(state); }, Qt::QueuedConnection);
    connect(
        m_connection, &Connection::deviceInitFinished, this, [&initialised] { ++initialised; },
        Qt::QueuedConnection);

    // Initialisation: the host's settings, the cycler's settings and stored program read
    // back, the states.
    QTRY_VERIFY_WITH_TIMEOUT(initialised == 1 && m_connection->isDeviceInitialized(), sc_wait);
    QTRY_COMPARE_WITH_TIMEOUT(programs, QStringList{QStringLiteral("Stored on the cycler")},
                              sc_wait);
    QTRY_VERIFY_WITH_TIMEOUT(cycler.sendsStates() && !states.isEmpty(), sc_wait);
    QCOMPARE(states.last(), PCRConst::DS_STOPPED);
    QCOMPARE(m_connection->machineName(), QStringLiteral("Guest cycler"));

    // Upload, then read it back.
    const typename Schema::Program program = hostProgram<Schema>();
    ProgramPtr handedOver;
    if constexpr (Schema::statesOnRequest) {
        handedOver.reset(new ProgramV4(ProtoIO::serializeDelimited(program)));
    } else {
        handedOver.reset(new ProgramV3(ProtoIO::serializeDelimited(program)));
    }
    QVERIFY(handedOver->isValid());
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
                              Q_ARG(int, CyclerMessages::Running));
    QTRY_VERIFY_WITH_TIMEOUT(states.last() == PCRConst::DS_RUNNING, sc_wait);
    QMetaObject::invokeMethod(m_connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, CyclerMessages::Stopped));
    QTRY_VERIFY_WITH_TIMEOUT(states.last() == PCRConst::DS_STOPPED, sc_wait);
    QCOMPARE(cycler.status(), int(CyclerMessages::Stopped));
    QCOMPARE(m_device->badFrames(), 0);
}

void TestRealStackUsb::unplugReachesTheConnection_data() {
    addGenerations();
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
