#include <functional>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv1usb.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4usb.h"
#include "connection/devicechecker.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "ctpcycler.h"
#include "guestpace.h"
#include "protocol/protoio.h"
#include "uhidctpdevice.h"
#include "v1cycler.h"

namespace {
const int sc_wait = GuestPace::scaled(30000);
using Fault = UhidCtpDevice::Fault;
constexpr int sc_ackMes = 0x70;
constexpr int sc_ack = 0x71;
constexpr int sc_dataN = 0x73;
constexpr int sc_ackMesResp = 0x74;
// A program sent at once arrives within this; well below the 15 s guard of a
// generation-3 program memory said to be busy.
constexpr int sc_promptUpload = 5000; // milliseconds

// The name of a program as a connection hands it over: for generation 1 the plain
// message, for generations 3 and 4 delimited, without type byte.
QString programName(int generation, const QByteArray& bytes) {
    if (generation == 1) {
        ProtocolV1::PCRProtocol program;
        return program.ParseFromArray(bytes.constData(), int(bytes.size()))
                   ? QString::fromStdString(program.protocolname())
                   : QStringLiteral("<unreadable>");
    }
    ProtocolV3::PCRProtocol program; // the name is field 1 in both schemas
    if (!CyclerMessages::read(QByteArray(1, '\0') + bytes, &program)) {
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

// A generation-1 PCR program: seven steps, which makes a message of more than 128
// bytes, three reports long.
ProtocolV1::PCRProtocol hostProgramV1() {
    ProtocolV1::PCRProtocol program;
    program.set_protocolname("Uploaded from the host");
    program.set_lidtemp(104.0F);
    for (int i = 0; i < 7; ++i) {
        auto* step = program.add_steps();
        step->set_stepname(QStringLiteral("Step ~%1~").arg(i).toStdString());
        step->set_target(60.0F + float(i));
        step->set_time(quint32(10 + i));
        step->set_type(i == 4 ? ProtocolV1::CYCLE : ProtocolV1::HOLD);
    }
    return program;
}

// What a connection reported, recorded in the test's thread. The recorder is the context
// of its connections, so that a signal still queued when a row ends (the link closed as
// the connection goes) is dropped with it instead of reaching a recorder that is gone.
struct Recorder : QObject {
    QStringList programs;
    QList<PCRConst::DeviceStatus> states;
    QList<int> notSent; // message types reported as not sent
    int initialised = 0;
};
} // namespace

// The USB transports of every generation through the real stack: cyclers made through
// uhid, found by hidapi over hidraw, opened and written by the application's HID
// backend, over a clean link and over one that loses, repeats or damages a report.
// Runs only inside the test guest, where /dev/uhid exists.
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
    void uploadMeetsTheLink_data();
    void uploadMeetsTheLink();
    void init();
    void cleanup();

private:
    static void addGenerations();
    // Plugs the cycler of the row's generation and waits until the poller lists it;
    // found gets the entry.
    void plugAndFind(HidDeviceEntry* found);
    void startConnection(const HidDeviceEntry& entry);
    // Connects the connection's signals to a recorder in this thread.
    void record(Recorder* recorder, int generation);
    template <typename Schema>
    void awaitInitialisation(const CtpCycler<Schema>& cycler, const Recorder& recorder);
    template <typename Schema>
    void runProgram(CtpCycler<Schema>& cycler);
    template <typename Schema>
    void uploadOnce(CtpCycler<Schema>& cycler);
    void runProgramV1(V1Cycler& cycler);
    // Upload, read-back, run and stop, the part the generations share after their
    // initialisation.
    void uploadRunAndStop(const ProgramPtr& program, const Recorder& recorder,
                          const std::function<int()>& programsReceived);

    std::unique_ptr<UhidCtpDevice> m_device;
    QThread m_thread;
    Connection* m_connection = nullptr;
    QElapsedTimer m_rowTime;
};

void TestRealStackUsb::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
}

void TestRealStackUsb::addGenerations() {
    QTest::addColumn<int>("generation");
    for (const int generation : {1, 3, 4}) {
        QTest::addRow("generation %d", generation) << generation;
    }
}

void TestRealStackUsb::plugAndFind(HidDeviceEntry* found) {
    QFETCH(int, generation);
    struct Kind {
        quint16 vendorId;
        quint16 productId;
        PCRConst::ConnectionType type;
        UhidCtpDevice::Layout layout;
    };
    const Kind kind =
        generation == 1   ? Kind{0x16C0, 0x0487, PCRConst::USB_CTP_V1, UhidCtpDevice::usbV1()}
        : generation == 3 ? Kind{0x03EB, 0x2062, PCRConst::USB_CTP_V3, UhidCtpDevice::usbV3()}
                          : Kind{0x1A86, 0xE010, PCRConst::USB_CTP_V4, UhidCtpDevice::usbV4()};
    const UhidCtpDevice::Ids ids{kind.vendorId, kind.productId, QStringLiteral("PCR cycler"),
                                 QStringLiteral("RS-0001")};
    m_device = std::make_unique<UhidCtpDevice>(ids, kind.layout);
    QVERIFY2(m_device->plug(), qPrintable(m_device->errorText()));
    DeviceChecker checker(100);
    // Lists still queued when this returns die with the receiver, not in a later test.
    QObject receiver;
    const PCRConst::ConnectionType type = kind.type;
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
    } else if (generation == 1) {
        m_connection = new ConnectionV1USB(entry, nullptr, 100);
    } else {
        m_connection = new ConnectionV3USB(entry);
    }
    m_connection->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_connection, "connectionInit", Qt::QueuedConnection);
}

void TestRealStackUsb::record(Recorder* recorder, int generation) {
    // The connection's signals come from its thread; they are recorded in this one.
    connect(
        m_connection, &Connection::programReceived, recorder,
        [recorder, generation](const QByteArray& program) {
            recorder->programs.append(programName(generation, program));
        },
        Qt::QueuedConnection);
    connect(
        m_connection, &Connection::currentStateChanged, recorder,
        [recorder](PCRConst::DeviceStatus state) { recorder->states.append(state); },
        Qt::QueuedConnection);
    connect(
        m_connection, &Connection::deviceInitFinished, recorder,
        [recorder] { ++recorder->initialised; }, Qt::QueuedConnection);
    connect(
        m_connection, &Connection::messageNotSent, recorder,
        [recorder](int type) { recorder->notSent.append(type); }, Qt::QueuedConnection);
}

void TestRealStackUsb::init() {
    m_rowTime.start();
}

void TestRealStackUsb::cleanup() {
    // The guest's wall time is what keeps the suite short; each row states its share.
    qInfo() << "row time" << m_rowTime.elapsed() << "ms";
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
    // Generation 1 has no CTP transfer to disturb.
    QTest::addColumn<int>("generation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("target");
    for (const int generation : {3, 4}) {
        const QByteArray name = "generation " + QByteArray::number(generation);
        QTest::newRow(name + ", clean link") << generation << Fault::None << 0;
        // The host announces the payload anew after its resend timeout.
        QTest::newRow(name + ", host's announcement lost")
            << generation << Fault::LoseHostReport << sc_ackMes;
        // The host sends its data frame again after its resend timeout.
        QTest::newRow(name + ", host's data frame lost")
            << generation << Fault::LoseHostReport << sc_dataN;
    }
}

void TestRealStackUsb::connectionTransfersItsSettings() {
    QFETCH(int, generation);
    QFETCH(Fault, fault);
    QFETCH(int, target);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    m_device->setFault(fault, target);
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QVERIFY(payloads.first().first().toByteArray().contains("Quorvin_V3"));
    QVERIFY(m_device->isOpenedByHost());
    QCOMPARE(m_device->faultInjected(), fault != Fault::None);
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
    QTest::addColumn<int>("generation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("corruptByte");
    for (const int generation : {1, 3, 4}) {
        QTest::addRow("generation %d, clean link", generation)
            << generation << Fault::None << 0 << 0;
    }
    // Generation 1 has no checks and no resends; its states come again on their own.
    // A damaged type byte makes the host skip the message by its length.
    const int state = ProtocolV1::CURRENT_STATE;
    QTest::newRow("generation 1, state lost") << 1 << Fault::Drop << state << 0;
    QTest::newRow("generation 1, state repeated") << 1 << Fault::Duplicate << state << 0;
    QTest::newRow("generation 1, state type damaged") << 1 << Fault::Corrupt << state << 0;
    QTest::newRow("generation 1, state length damaged") << 1 << Fault::Corrupt << state << 1;
    // Every frame the CTP device sends, lost (resent by the device or the host),
    // repeated (ignored) or damaged (asked for again with a Nack). An AckMesResp's id is
    // damaged, so that it answers no chunk; the host sends the last chunk again.
    const QList<QPair<QByteArray, int>> frames{{"announcement", sc_ackMes},
                                               {"data frame", sc_dataN},
                                               {"Ack", sc_ack},
                                               {"AckMesResp", sc_ackMesResp}};
    const QList<QPair<QByteArray, Fault>> faults{
        {"lost", Fault::Drop}, {"repeated", Fault::Duplicate}, {"damaged", Fault::Corrupt}};
    for (const int generation : {3, 4}) {
        for (const auto& [frameName, frameType] : frames) {
            for (const auto& [faultName, fault] : faults) {
                QTest::addRow("generation %d, %s %s", generation, frameName.constData(),
                              faultName.constData())
                    << generation << fault << frameType << (frameType == sc_ackMesResp ? 1 : 3);
            }
        }
    }
}

void TestRealStackUsb::runsAProgram() {
    QFETCH(int, generation);
    QFETCH(Fault, fault);
    QFETCH(int, target);
    QFETCH(int, corruptByte);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    m_device->setFault(fault, target, corruptByte);
    if (generation == 1) {
        V1Cycler cycler(m_device.get());
        startConnection(entry);
        runProgramV1(cycler);
    } else if (generation == 4) {
        CtpCycler<CyclerSchemaV4> cycler(m_device.get());
        startConnection(entry);
        runProgram(cycler);
    } else {
        CtpCycler<CyclerSchemaV3> cycler(m_device.get());
        startConnection(entry);
        runProgram(cycler);
    }
    QCOMPARE(m_device->faultInjected(), fault != Fault::None);
}

// A host program in the form the connection of the schema's generation takes.
template <typename Schema>
ProgramPtr handedOver(const typename Schema::Program& program) {
    if constexpr (Schema::statesOnRequest) {
        return ProgramPtr(new ProgramV4(ProtoIO::serializeDelimited(program)));
    } else {
        return ProgramPtr(new ProgramV3(ProtoIO::serializeDelimited(program)));
    }
}

template <typename Schema>
void TestRealStackUsb::awaitInitialisation(const CtpCycler<Schema>& cycler,
                                           const Recorder& recorder) {
    // Initialisation: the host's settings, the cycler's settings and stored program read
    // back, the states.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.initialised == 1 && m_connection->isDeviceInitialized(),
                             sc_wait);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.programs,
                              QStringList{QStringLiteral("Stored on the cycler")}, sc_wait);
    QTRY_VERIFY_WITH_TIMEOUT(cycler.sendsStates() && !recorder.states.isEmpty(), sc_wait);
    QCOMPARE(recorder.states.last(), PCRConst::DS_STOPPED);
    QCOMPARE(m_connection->machineName(), QStringLiteral("Guest cycler"));
}

template <typename Schema>
void TestRealStackUsb::runProgram(CtpCycler<Schema>& cycler) {
    Recorder recorder;
    record(&recorder, Schema::statesOnRequest ? 4 : 3);
    awaitInitialisation(cycler, recorder);
    if (QTest::currentTestFailed()) {
        return;
    }
    const typename Schema::Program program = hostProgram<Schema>();
    uploadRunAndStop(handedOver<Schema>(program), recorder,
                     [&cycler] { return cycler.programsReceived(); });
    QCOMPARE(cycler.program().SerializeAsString(), program.SerializeAsString());
    QCOMPARE(cycler.status(), int(CyclerMessages::Stopped));
    QCOMPARE(m_device->badFrames(), 0);
}

void TestRealStackUsb::runProgramV1(V1Cycler& cycler) {
    Recorder recorder;
    record(&recorder, 1);

    // Initialisation: the machine settings asked for, then the stored program, asked
    // for at the first state. The device object marks the connection initialised once
    // the controller has the program.
    QTRY_COMPARE_WITH_TIMEOUT(m_connection->machineName(), QStringLiteral("Guest cycler"), sc_wait);
    QCOMPARE(m_connection->firmwareVersion(), QStringLiteral("1.12"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.programs,
                              QStringList{QStringLiteral("Stored on the cycler")}, sc_wait);
    QMetaObject::invokeMethod(m_connection, "setIsDeviceInitialized", Qt::QueuedConnection,
                              Q_ARG(bool, true));
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.states.isEmpty(), sc_wait);
    QCOMPARE(recorder.states.last(), PCRConst::DS_STOPPED);

    const ProtocolV1::PCRProtocol program = hostProgramV1();
    const QByteArray bytes = QByteArray::fromStdString(program.SerializeAsString());
    QVERIFY(bytes.size() > 128); // read back with a two-byte length
    uploadRunAndStop(ProgramPtr(new ProgramV1(bytes)), recorder,
                     [&cycler] { return cycler.programsReceived(); });
    QCOMPARE(cycler.program().SerializeAsString(), program.SerializeAsString());
    QCOMPARE(cycler.softwareSettingsReceived(), 1);
    QCOMPARE(cycler.status(), int(ProtocolV1::STOPPED));
    QCOMPARE(cycler.badMessages(), 0);
}

void TestRealStackUsb::uploadRunAndStop(const ProgramPtr& program, const Recorder& recorder,
                                        const std::function<int()>& programsReceived) {
    // Upload, then read it back.
    QVERIFY(program->isValid());
    QMetaObject::invokeMethod(m_connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, program));
    QMetaObject::invokeMethod(m_connection, "initStartProgram", Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_connection, "sendCurrentProgram", Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(programsReceived(), 1, sc_wait);
    const qsizetype readBefore = recorder.programs.size();
    QMetaObject::invokeMethod(m_connection, "getProgramFromDevice", Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.programs.size(), readBefore + 1, sc_wait);
    QCOMPARE(recorder.programs.last(), QStringLiteral("Uploaded from the host"));

    // Run, then stop.
    QMetaObject::invokeMethod(m_connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, CyclerMessages::Running));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.last() == PCRConst::DS_RUNNING, sc_wait);
    QMetaObject::invokeMethod(m_connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, CyclerMessages::Stopped));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.states.last() == PCRConst::DS_STOPPED, sc_wait);
}

void TestRealStackUsb::unplugReachesTheConnection_data() {
    addGenerations();
}

void TestRealStackUsb::unplugReachesTheConnection() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    startConnection(entry);
    // The host has opened the device and written to it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->reports().isEmpty(), sc_wait);
    QSignalSpy handle(m_connection, &Connection::isHandleConnectedChanged);
    m_device->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!handle.isEmpty() && !handle.last().first().toBool(), sc_wait);
    QVERIFY(!m_connection->isConnected());
}

void TestRealStackUsb::uploadMeetsTheLink_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("memoryQuiet");
    QTest::addColumn<bool>("unplugMidUpload");
    // A cycler that never says its program memory is ready still gets a program at
    // once, not when the memory's guard runs out.
    QTest::newRow("generation 3, memory never reported ready") << 3 << true << false;
    // The cable pulled while a program's data frame is on its way: the program is
    // reported as not sent.
    QTest::newRow("generation 3, unplugged during an upload") << 3 << false << true;
    QTest::newRow("generation 4, unplugged during an upload") << 4 << false << true;
}

void TestRealStackUsb::uploadMeetsTheLink() {
    QFETCH(int, generation);
    QFETCH(bool, memoryQuiet);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    const auto run = [&](auto& cycler) {
        if (memoryQuiet) {
            cycler.keepQuietAboutMemory();
        }
        startConnection(entry);
        uploadOnce(cycler);
    };
    if (generation == 4) {
        CtpCycler<CyclerSchemaV4> cycler(m_device.get());
        run(cycler);
    } else {
        CtpCycler<CyclerSchemaV3> cycler(m_device.get());
        run(cycler);
    }
}

template <typename Schema>
void TestRealStackUsb::uploadOnce(CtpCycler<Schema>& cycler) {
    QFETCH(bool, memoryQuiet);
    QFETCH(bool, unplugMidUpload);
    Recorder recorder;
    record(&recorder, Schema::statesOnRequest ? 4 : 3);
    awaitInitialisation(cycler, recorder);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (unplugMidUpload) {
        // The first data frame of the program is the last report the device takes.
        m_device->setFault(Fault::UnplugOnHostReport, sc_dataN);
    }
    const auto* v3 = qobject_cast<const ConnectionV3*>(m_connection);
    const bool busyAtRequest = v3 && v3->isEepromBusy();
    QSignalSpy handle(m_connection, &Connection::isHandleConnectedChanged);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QMetaObject::invokeMethod(m_connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, handedOver<Schema>(hostProgram<Schema>())));
    QMetaObject::invokeMethod(m_connection, "initStartProgram", Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_connection, "sendCurrentProgram", Qt::QueuedConnection);

    if (memoryQuiet) {
        // Requested while the memory still counts as busy, so a held program would
        // wait for the rest of the guard.
        QVERIFY(busyAtRequest);
        QTRY_COMPARE_WITH_TIMEOUT(cycler.programsReceived(), 1, sc_promptUpload);
        qInfo() << "program stored" << sinceRequest.elapsed() << "ms after the request";
        QVERIFY(recorder.notSent.isEmpty());
    }
    if (unplugMidUpload) {
        QTRY_VERIFY_WITH_TIMEOUT(m_device->faultInjected(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!handle.isEmpty() && !handle.last().first().toBool(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.notSent.contains(CyclerMessages::Program), sc_wait);
        QCOMPARE(cycler.programsReceived(), 0);
    }
}

QTEST_GUILESS_MAIN(TestRealStackUsb)
#include "tst_realstackusb.moc"
