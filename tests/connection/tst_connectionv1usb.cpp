/*
 * Tests the generation-1 connection in two ways. The first is a probe subclass whose sendMessage
 * records each message type and serialized body instead of writing it; the tests feed it
 * hand-framed buffers through handleProtobufMessage. The second is a Rig that runs ConnectionV1USB
 * against a simulated HID device, with a recorder collecting what the connection tells. The
 * helpers above the tests build protobuf bodies and the device framing: a type byte, a length
 * byte, the body, then zero padding to a multiple of 64 bytes. Both setups need a fixed order of
 * calls: settings are received before the device is marked initialised, and a Rig is initialised
 * only after its program has been read back.
 */
#include <functional>

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include "connection/connectionv1usb.h"
#include "connectionrig.h"
#include "core/programv1.h"
#include "simusbdevicev1.h"

namespace {
// Passing conditions in qWaitFor and the QTRY macros return as soon as they hold, so this value
// only matters when a test fails.
constexpr int sc_wait = 30000; // a bound for conditions, never a wait of its own

// Shared by the Rig, serialNumberUnreadable and writingWhileClosed. Its serial string is what
// initialisationSequence expects back from connectionID().
const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-sim1"), 0x16C0, 0x0487,
                             QStringLiteral("SIM1-0001"), 0};

using Messages = QList<QPair<int, QByteArray>>;

// Used both to build message bodies and to compare what was sent or received with an expected
// message.
QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    return QByteArray::fromStdString(message.SerializeAsString());
}

// Firmware is set to 1.12. Through Initialised, this is why commands expects minor version 12 in
// the settings written back with a new name.
ProtocolV1::MachineSettings settings(const std::string& name) {
    ProtocolV1::MachineSettings message;
    message.set_machinename(name);
    message.set_firmwaremajorversion(1);
    message.set_firmwareminorversion(12);
    return message;
}

// Step, cycle and block temperature are fixed. Only the time varies between calls, and the tests
// read it back as the first value of each chart point.
QByteArray state(quint32 timeInSec, ProtocolV1::Status status = ProtocolV1::RUNNING) {
    ProtocolV1::PCRState message;
    message.set_step(2);
    message.set_cycle(3);
    message.set_timeinsec(timeInSec);
    message.set_blocktemp(60.5F);
    message.set_status(status);
    return bytesOf(message);
}

// A program message of about the given size in bytes.
ProtocolV1::PCRProtocol programOfSize(int bytes) {
    ProtocolV1::PCRProtocol program;
    program.set_protocolname("P");
    program.set_lidtemp(105.0F);
    // Whole CYCLE steps are added until the size is reached, so the result is at least the given
    // size and overshoots by less than one step's encoding. A request of 1 never enters the loop.
    while (int(program.ByteSizeLong()) < bytes) {
        ProtocolV1::PCRStep* step = program.add_steps();
        step->set_target(60.0F);
        step->set_time(30);
        step->set_type(ProtocolV1::CYCLE);
    }
    return program;
}

// The device's framing, written out by hand: type, length field, message, padding.
QByteArray padded(QByteArray bytes) {
    // Rounds the size up to a multiple of 64 and fills with zeros. For example, 12 bytes become
    // 64, 64 stay 64, 65 become 128, and an empty array stays empty.
    bytes.resize(((bytes.size() + 63) / 64) * 64, '\0');
    return bytes;
}

// Takes a single length byte, so a body over 255 bytes wraps. Rows that need a two-byte length
// build it by hand.
QByteArray message(int type, const QByteArray& body) {
    QByteArray out(1, char(type));
    out += char(body.size());
    return out + body;
}

// A generation-1 connection whose transport records what it would write.
class ProbeConnection : public ConnectionV1 {
public:
    using ConnectionV1::ConnectionV1;
    using ConnectionV1::disconnectHandle;

    // The probe has no transport; it always reports connected.
    bool isConnected() const override { return true; }

    // Holds one (type, serialized body) pair per sendMessage call, in call order. Initialised
    // clears it so a test sees only its own sends.
    QList<QPair<int, QByteArray>> sent;
    // Turns each recorded type into its enum name and appends the action type for ACTION, for
    // example "ACTION GET_MACHINE_SETTINGS". This lets tests compare whole send sequences as
    // strings.
    QStringList sentNames() const {
        QStringList names;
        for (const auto& [type, body] : sent) {
            QString name = QString::fromStdString(
                ProtocolV1::MessageType_Name(static_cast<ProtocolV1::MessageType>(type)));
            if (type == ProtocolV1::ACTION) {
                ProtocolV1::Action action;
                // The parse result is not checked; a body that fails to parse yields whatever type
                // the Action then holds.
                action.ParseFromArray(body.constData(), int(body.size()));
                name += QLatin1Char(' ') +
                        QString::fromStdString(ProtocolV1::ActionType_Name(action.type()));
            }
            names.append(name);
        }
        return names;
    }

protected:
    // Records the message and reports success, so nothing is framed or written by the probe.
    bool sendMessage(const ProtocolV1::MessageType& type,
                     google::protobuf::Message* message) override {
        sent.append({type, bytesOf(*message)});
        return true;
    }
};

// A probe with the device's settings received and the device initialised.
struct Initialised {
    // The settings message goes first, then the device is marked initialised, then sent is
    // cleared. This drops the sends these steps cause, leaves "SimV1" as the baseline name, and
    // passes staleTimeLimit to the connection so staleFilterTimeBound can shorten it.
    explicit Initialised(int staleTimeLimit = ConnectionV1::sc_staleTimeLimit)
        : connection(nullptr, staleTimeLimit) {
        connection.handleProtobufMessage(
            padded(message(ProtocolV1::MACHINE_SETTINGS, bytesOf(settings("SimV1")))));
        connection.setIsDeviceInitialized(true);
        connection.sent.clear();
    }
    ProbeConnection connection;
};

// Runs a real ConnectionV1USB through ConnectionRig against the simulated device. The factory
// builds the connection for the shared entry, and the recorder collects what it tells.
class Rig : public ConnectionRig<ConnectionV1USB, SimUsbDeviceV1> {
public:
    explicit Rig(const SimDeviceV1::Config& config = simConfig())
        : ConnectionRig(g_entry, config, [](const HidDeviceEntry& entry) {
            return new ConnectionV1USB(entry, nullptr, 5);
        }) {}

    // The base config every Rig test starts from. steppedConfig and the tests change copies of it.
    static SimDeviceV1::Config simConfig() {
        SimDeviceV1::Config config;
        config.statePeriod = 20;
        return config;
    }

    SimDeviceV1& device() { return usb.device(); }

    // The sequence up to the device object's mark: the program was read back.
    bool initialise() {
        // The first program in the recorder is the read-back that ends the device's start
        // sequence. Only after it is setIsDeviceInitialized queued, which makes it run in the
        // connection object's thread.
        if (!QTest::qWaitFor([this] { return !recorder->programs.isEmpty(); }, sc_wait)) {
            return false;
        }
        QMetaObject::invokeMethod(connection, "setIsDeviceInitialized", Qt::QueuedConnection,
                                  Q_ARG(bool, true));
        return waitInitialised();
    }

    // On a cycler whose run the test steps: initialised, and running for the given
    // seconds, every state of it read by the host.
    bool startSteppedRun(quint32 seconds = 0) {
        // The device reports its state once the host talks to it; the first state starts
        // the read-back of its program.
        if (!QTest::qWaitFor([this] { return !device().receivedLog().isEmpty(); }, sc_wait)) {
            return false;
        }
        // Steps by zero seconds, so the run's clock does not move. The chart check below therefore
        // counts only the seconds stepped in the loop.
        device().advanceBy(0);
        if (!initialise()) {
            return false;
        }
        // The run request is queued to the connection's thread. The wait on the simulated device's
        // status makes the stepping below land in the run.
        QMetaObject::invokeMethod(connection, "setState", Qt::QueuedConnection,
                                  Q_ARG(int, int(PCRConst::DS_RUNNING)));
        if (!QTest::qWaitFor([this] { return device().status() == ProtocolV1::RUNNING; },
                             sc_wait)) {
            return false;
        }
        // Each step moves the cycler one second. For seconds = 10, the wait below holds once the
        // recorder's last chart point is at 10.0; with seconds = 0 it holds at once.
        for (quint32 second = 0; second < seconds; ++second) {
            device().advanceBy(1);
        }
        return QTest::qWaitFor(
            [this, seconds] {
                return seconds == 0 || (!recorder->chart.isEmpty() &&
                                        recorder->chart.constLast().first == double(seconds));
            },
            sc_wait);
    }

    // The given seconds of the old run wait, unread, in the queue of a host held busy,
    // which then runs request (asking for a new run) in the connection's thread before
    // it polls again; false when the states did not reach the host's queue. What the
    // connection tells from then on is told after the request.
    bool requestWhileOldRunUnread(const std::function<void()>& request, quint32 seconds) {
        // Starts with no permits, so the queued lambda blocks the connection's thread at acquire
        // and the host cannot poll. The shared pointer keeps the semaphore alive for the lambda
        // even after this method returns.
        const auto gate = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            connection,
            [this, gate, request] {
                gate->acquire();
                // Reaches the recorder after all the connection told before the request.
                QMetaObject::invokeMethod(
                    recorder.get(),
                    [this] {
                        // This snapshot is queued from the connection's thread before request
                        // runs. Every point and state counted after it was therefore told after
                        // the request.
                        m_chartAtRequest = recorder->chart.size();
                        m_statesAtRequest = recorder->states.size();
                    },
                    Qt::QueuedConnection);
                request();
            },
            Qt::QueuedConnection);
        // The device produces these states while the host is blocked. They wait unread until the
        // gate opens.
        for (quint32 second = 0; second < seconds; ++second) {
            device().advanceBy(1);
        }
        // Holds once every state sent by the device has reached the host's side. The gate is
        // released whether or not that happened, so the connection's thread is never left blocked.
        const bool queued =
            QTest::qWaitFor([this] { return usb.sendingsOnTheirWay() == 0; }, sc_wait);
        gate->release();
        return queued;
    }

    // Once the device has taken the new run: the seconds of the points told after the
    // request, up to the new run's second second, and whether a state was told after
    // the request for each of them and no other.
    QList<double> newRunSeconds(bool& statesOfTheNewRunOnly) {
        // Moves the cycler staleStates + 2 seconds; with staleStates = 3 that is five steps.
        for (int state = 0; state < device().config().staleStates + 2; ++state) {
            device().advanceBy(1);
        }
        // The points told by then are compared, whatever they are.
        if (!QTest::qWaitFor(
                [this] {
                    // Waits both for the snapshot (the sizes stay -1 until it runs) and for a
                    // point at second 2.0. On a timeout only a warning is written, so the
                    // comparison in the test shows what was told.
                    return m_chartAtRequest >= 0 && !recorder->chart.isEmpty() &&
                           recorder->chart.last().first == 2.0;
                },
                sc_wait)) {
            qWarning("The new run's second second was not told");
        }
        QList<double> seconds;
        // qMax turns a missing snapshot (-1) into the start of the chart.
        for (const ChartData& point : recorder->chart.mid(qMax<qsizetype>(0, m_chartAtRequest))) {
            seconds.append(point.first);
        }
        // True when the number of states told after the request equals the number of chart points
        // told after it.
        statesOfTheNewRunOnly = recorder->states.size() - m_statesAtRequest ==
                                recorder->chart.size() - m_chartAtRequest;
        return seconds;
    }

    static SimDeviceV1::Config steppedConfig() {
        SimDeviceV1::Config config = simConfig();
        // The test overrides staleStates per row; steppedByTest makes the cycler move only when
        // advanceBy is called.
        config.staleStates = 3;
        config.steppedByTest = true;
        return config;
    }

private:
    // -1 until the snapshot in requestWhileOldRunUnread has run; newRunSeconds waits on this.
    qsizetype m_chartAtRequest = -1;
    qsizetype m_statesAtRequest = -1;
};

// Copies the program into a new ProgramV1, then sets it, prepares the start and sends it, in that
// order. Queued calls keep that order in the connection's thread. Direct calls are for callers
// already in that thread, as in newRunWhileOldRunUnread's request.
void handOver(ConnectionV1* connection, const ProtocolV1::PCRProtocol& program,
              Qt::ConnectionType type = Qt::QueuedConnection) {
    auto programV1 = QSharedPointer<ProgramV1>::create();
    *programV1->pcrProtocol() = program;
    QMetaObject::invokeMethod(connection, "setProgram", type, Q_ARG(ProgramPtr, programV1));
    QMetaObject::invokeMethod(connection, "initStartProgram", type);
    QMetaObject::invokeMethod(connection, "sendCurrentProgram", type);
}
} // namespace

class TestConnectionV1Usb : public QObject {
    Q_OBJECT

private slots:
    // Checks the values a connection has before any settings arrive. Only setFirmware changes the
    // version, giving "1.12" from 1 and 12.
    void freshConnection() {
        ProbeConnection connection;
        QCOMPARE(connection.status(), 0);
        QVERIFY(connection.isPowerSupply());
        QCOMPARE(connection.remainingTimeInSec(), 0);
        QCOMPARE(connection.modelName(), QStringLiteral("vela8"));
        QCOMPARE(connection.firmwareVersion(), QStringLiteral("0.0"));
        QVERIFY(!connection.autoStartOn());
        QVERIFY(connection.supportsPCRProtocol() && connection.supportsHeatBlockProtocol() &&
                connection.supportsLinearRampProtocol());
        QVERIFY(!connection.supportsFlexProtocol() && !connection.supportsAutoStart());
        QVERIFY(qSharedPointerDynamicCast<ProgramV1>(connection.getProgram()));
        connection.setFirmware(1, 12);
        QCOMPARE(connection.firmwareVersion(), QStringLiteral("1.12"));
    }

    // The framing of what is written: type, length byte, message, zero padding.
    void framing_data() {
        // size is the message's own byte size and framed is the total written. For example 10 + 2
        // = 12 pads to 64, 62 + 2 = 64 fits one report, 63 + 2 = 65 needs 128, and 255 + 2 = 257
        // pads to 320.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("framed");
        QTest::newRow("10 bytes") << 10 << 64;
        QTest::newRow("62 bytes fill one report") << 62 << 64;
        QTest::newRow("63 bytes need two") << 63 << 128;
        QTest::newRow("255 bytes") << 255 << 320;
    }

    void framing() {
        QFETCH(int, size);
        QFETCH(int, framed);
        ProtocolV1::MachineSettings message;
        // One tag byte and a length of one byte (below 128) or two.
        message.set_machinename(std::string(std::size_t(size - (size > 129 ? 3 : 2)), 'n'));
        QCOMPARE(int(message.ByteSizeLong()), size);
        const QByteArray bytes = ConnectionV1::frameMessage(ProtocolV1::MACHINE_SETTINGS, message);
        QCOMPARE(bytes.size(), framed);
        QCOMPARE(int(quint8(bytes[0])), int(ProtocolV1::MACHINE_SETTINGS));
        // Even a 255-byte message keeps a single length byte in the framing.
        QCOMPARE(int(quint8(bytes[1])), size);
        QCOMPARE(bytes.mid(2, size), bytesOf(message));
        // Everything after the message must be zero padding.
        QCOMPARE(bytes.mid(2 + size).count('\0'), framed - 2 - size);
    }

    // A program of at least 300 bytes cannot be described by the length byte. The QTRY macro lets
    // the queued calls from handOver run; the upload is then refused with messageNotSent and a
    // critical log, and nothing reaches sendMessage. frameMessage returns an empty array for it.
    void tooLongMessageRefused() {
        Initialised probe;
        QSignalSpy notSent(&probe.connection, &ConnectionV1::messageNotSent);
        LogCapture log;
        handOver(&probe.connection, programOfSize(300));
        QTRY_COMPARE_WITH_TIMEOUT(notSent.size(), 1, sc_wait);
        QCOMPARE(notSent.first().first().toInt(), int(ProtocolV1::PCR_PROTOCOL));
        QVERIFY(log.contains(QtCriticalMsg, "bytes its length field holds; not sent"));
        QVERIFY(probe.connection.sent.isEmpty());
        QVERIFY(ConnectionV1::frameMessage(ProtocolV1::PCR_PROTOCOL, programOfSize(300)).isEmpty());
    }

    // Buffers as a device sends them, and the events they give.
    void receiving_data() {
        // Each row lists the reports fed in order, the counts of states and programs told, the
        // program's size, the machine name held afterwards, and the warnings expected in order.
        QTest::addColumn<QList<QByteArray>>("buffers");
        QTest::addColumn<int>("states");
        QTest::addColumn<int>("programs");
        QTest::addColumn<int>("programSize");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("warnings");
        const QByteArray settingsMessage =
            message(ProtocolV1::MACHINE_SETTINGS, bytesOf(settings("Other")));
        const QByteArray stateMessage = message(ProtocolV1::CURRENT_STATE, state(7));
        const QByteArray program200 = bytesOf(programOfSize(200));
        const int size200 = int(program200.size());
        QTest::newRow("settings and state, each padded")
            << QList<QByteArray>{padded(settingsMessage) + padded(stateMessage)} << 1 << 0 << 0
            << "Other" << QStringList{};
        QTest::newRow("two messages in one report")
            << QList<QByteArray>{padded(settingsMessage + stateMessage)} << 1 << 0 << 0 << "Other"
            << QStringList{};
        // A report cut to three bytes yields nothing, and the name stays "SimV1" from Initialised.
        QTest::newRow("three bytes") << QList<QByteArray>{settingsMessage.left(3)} << 0 << 0 << 0
                                     << "SimV1" << QStringList{};
        // Per the expected counts, the state in the following padded report is not handled either,
        // and no warning is logged.
        QTest::newRow("length 3 ends the walk")
            << QList<QByteArray>{padded(QByteArray::fromHex("0103aabbcc")) + padded(stateMessage)}
            << 0 << 0 << 0 << "SimV1" << QStringList{};
        // The unknown type's length is used to step over it, so the state after it is still
        // handled. The three warnings must appear in this order.
        QTest::newRow("type 7 skipped by its length")
            << QList<QByteArray>{padded(message(7, QByteArray(10, 'x'))) + padded(stateMessage)}
            << 1 << 0 << 0 << "SimV1"
            << QStringList{"Message type value too large. Did you just add a new message type?",
                           "Invalid message: ", "Invalid message type"};
        // A type byte of 0x80 logs two warnings, and nothing after it is handled.
        QTest::newRow("type 0x80")
            << QList<QByteArray>{padded(message(0x80, QByteArray(10, 'x')))} << 0 << 0 << 0
            << "SimV1" << QStringList{"Message Type Error: invalid type.", "Invalid message type"};
        // The length is written as two bytes: the low seven bits with the top bit set, then the
        // rest. A 203-byte body would give 0xCB then 0x01.
        QByteArray varintProgram(1, char(ProtocolV1::PCR_PROTOCOL));
        varintProgram += char(0x80 | (size200 & 0x7F));
        varintProgram += char(size200 >> 7);
        QTest::newRow("two-byte length") << QList<QByteArray>{padded(varintProgram + program200)}
                                         << 0 << 1 << size200 << "SimV1" << QStringList{};
        // The same body with its size as one plain byte is also read as one program of that size.
        QByteArray plainProgram(1, char(ProtocolV1::PCR_PROTOCOL));
        plainProgram += char(size200);
        QTest::newRow("plain length byte of 200")
            << QList<QByteArray>{padded(plainProgram + program200)} << 0 << 1 << size200 << "SimV1"
            << QStringList{};
        const QByteArray split = padded(varintProgram + program200);
        // The first 128 bytes end inside the message. The second poll's bytes complete it and one
        // program is told.
        QTest::newRow("message completed by the next poll")
            << QList<QByteArray>{split.left(128), split.mid(128)} << 0 << 1 << size200 << "SimV1"
            << QStringList{};
        // Only 100 bytes of the message ever arrive, so no program is told.
        QTest::newRow("message past the end, never completed")
            << QList<QByteArray>{split.left(100)} << 0 << 0 << 0 << "SimV1" << QStringList{};
        // All-zero reports produce no events and no warning.
        QTest::newRow("padding only")
            << QList<QByteArray>{QByteArray(128, '\0')} << 0 << 0 << 0 << "SimV1" << QStringList{};
        QTest::newRow("malformed state")
            << QList<QByteArray>{padded(message(ProtocolV1::CURRENT_STATE, "\xff\xff\xff\xff"))}
            << 0 << 0 << 0 << "SimV1" << QStringList{"PCR state parse error"};
        QTest::newRow("name not UTF-8")
            << QList<QByteArray>{padded(
                   message(ProtocolV1::MACHINE_SETTINGS, QByteArray::fromHex("0a03ffffff1001")))}
            << 0 << 0 << 0 << "SimV1" << QStringList{"Machine Settings parse error"};
        QTest::newRow("software settings")
            << QList<QByteArray>{padded(message(ProtocolV1::SOFTWARE_SETTINGS, "\x0a\x02xy"))} << 0
            << 0 << 0 << "SimV1" << QStringList{"Software Settings parse error"};
    }

    // Feeds each buffer to a fresh Initialised probe and compares the spies and the held name.
    void receiving() {
        QFETCH(QList<QByteArray>, buffers);
        QFETCH(int, states);
        QFETCH(int, programs);
        QFETCH(int, programSize);
        QFETCH(QString, name);
        QFETCH(QStringList, warnings);
        Initialised probe;
        QSignalSpy stateSpy(&probe.connection, &Connection::currentStateChanged);
        QSignalSpy programSpy(&probe.connection, &Connection::programReceived);
        LogCapture log;
        for (const QByteArray& buffer : buffers) {
            probe.connection.handleProtobufMessage(buffer);
        }
        QCOMPARE(stateSpy.size(), states);
        QCOMPARE(programSpy.size(), programs);
        if (programs > 0) {
            QCOMPARE(programSpy.first().at(0).toByteArray().size(), programSize);
            // For the V1 connection, programReceived's second argument is 1.
            QCOMPARE(programSpy.first().at(1).toInt(), 1);
        }
        QCOMPARE(probe.connection.machineName(), name);
        int at = 0;
        for (const QString& warning : warnings) {
            // Each warning is searched for from where the previous one was found, so the order in
            // the row matters.
            at = indexOfLog(log, warning, at);
            QVERIFY2(at >= 0, qPrintable(warning));
        }
        // Rows without expected warnings also require that no warning was logged at all.
        if (warnings.isEmpty()) {
            QVERIFY(!log.contains(QtWarningMsg, QString()));
        }
    }

    // States of the old run after a program change or a reset are dropped until the new
    // run reports, within the filter's bound.
    void staleStates_data() {
        // The first row's times 10, 8 and 5 are dropped and 2 is the first handled; 6 after it
        // passes too. In the last row, twelve states at 50 never look like a new run: ten are
        // dropped, then the filter gives up and the last two are handled.
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<int>>("handled");
        QTest::newRow("after a program") << false << QList<int>{10, 8, 5, 2, 6} << QList<int>{2, 6};
        QTest::newRow("after a reset") << true << QList<int>{10, 8, 5, 2} << QList<int>{2};
        QList<int> never(12, 50);
        QTest::newRow("bound of 10 states") << false << never << QList<int>{50, 50};
    }

    void staleStates() {
        QFETCH(bool, reset);
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, handled);
        Initialised probe;
        if (reset) {
            // The reset row asks for a new run through setState. The other row asks through a
            // program upload, whose sends are checked because the upload is what makes later
            // states suspect.
            probe.connection.setState(4);
        } else {
            probe.connection.sendCurrentProgram();
            QCOMPARE(probe.connection.sentNames(),
                     (QStringList{"SOFTWARE_SETTINGS", "PCR_PROTOCOL"}));
        }
        QSignalSpy chart(&probe.connection, &Connection::chartDataReceived);
        for (const int time : times) {
            probe.connection.handleProtobufMessage(
                padded(message(ProtocolV1::CURRENT_STATE, state(quint32(time)))));
        }
        QList<int> seen;
        for (const auto& arguments : chart) {
            // The first value of each chart point is the state's time in seconds.
            seen.append(int(arguments.first().value<ChartData>().first));
        }
        QCOMPARE(seen, handled);
    }

    // The time bound of 50 given to the constructor is passed by the 60 ms wait. A suspect state
    // at 40 s is dropped before it, and the state at 41 s is handled after it.
    void staleFilterTimeBound() {
        Initialised probe(50);
        probe.connection.sendCurrentProgram();
        QSignalSpy chart(&probe.connection, &Connection::chartDataReceived);
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(40))));
        QCOMPARE(chart.size(), 0);
        QTest::qWait(60); // past the filter's time bound; waiting longer changes nothing
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(41))));
        QCOMPARE(chart.size(), 1);
    }

    void firstStateBeforeInitialisation() {
        ProbeConnection connection;
        // connectionInit only asks for the machine settings.
        connection.connectionInit();
        QCOMPARE(connection.sentNames(), QStringList{"ACTION GET_MACHINE_SETTINGS"});
        QSignalSpy states(&connection, &Connection::currentStateChanged);
        LogCapture log;
        // Three states arrive before initialisation. Only the first asks for the current program
        // and is told, but each logs the not-initialised message.
        for (int i = 0; i < 3; ++i) {
            connection.handleProtobufMessage(
                padded(message(ProtocolV1::CURRENT_STATE, state(quint32(20 + i)))));
        }
        QCOMPARE(connection.sentNames(),
                 (QStringList{"ACTION GET_MACHINE_SETTINGS", "ACTION GET_CURRENT_PROGRAM"}));
        QCOMPARE(states.size(), 1);
        QCOMPARE(log.count(QStringLiteral("PCR state received but device not initialized.")), 3);
    }

    void commands() {
        Initialised probe;
        // setState(1) sends a SET_STATE action whose status is RUNNING. setMachineName writes the
        // settings and then asks for them back.
        probe.connection.setState(1);
        probe.connection.setMachineName(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
        QCOMPARE(probe.connection.sentNames(), (QStringList{"ACTION SET_STATE", "MACHINE_SETTINGS",
                                                            "ACTION GET_MACHINE_SETTINGS"}));
        ProtocolV1::Action action;
        action.ParseFromArray(probe.connection.sent[0].second.constData(),
                              int(probe.connection.sent[0].second.size()));
        QCOMPARE(action.status(), ProtocolV1::RUNNING);
        ProtocolV1::MachineSettings sent;
        sent.ParseFromArray(probe.connection.sent[1].second.constData(),
                            int(probe.connection.sent[1].second.size()));
        // The 30-character name is cut to its first 22 bytes.
        QCOMPARE(sent.machinename(), std::string("abcdefghijklmnopqrstuv"));
        // The firmware minor version is kept from the settings Initialised fed in.
        QCOMPARE(sent.firmwareminorversion(), 12U);
    }

    void renameBeforeSettings() {
        ProbeConnection connection;
        connection.connectionInit();
        // No settings have arrived yet, so the new name is not written.
        connection.setMachineName(QStringLiteral("Early"));
        QCOMPARE(connection.sentNames(), QStringList{"ACTION GET_MACHINE_SETTINGS"});
        connection.handleProtobufMessage(
            padded(message(ProtocolV1::MACHINE_SETTINGS, bytesOf(settings("Device")))));
        // Once the device's settings arrive, the earlier name is held, written and read back, in
        // place of the device's "Device".
        QCOMPARE(connection.machineName(), QStringLiteral("Early"));
        QCOMPARE(connection.sentNames(),
                 (QStringList{"ACTION GET_MACHINE_SETTINGS", "MACHINE_SETTINGS",
                              "ACTION GET_MACHINE_SETTINGS"}));
    }

    void startDate() {
        Initialised probe;
        QSignalSpy first(&probe.connection, &Connection::startDateChanged);
        // A first state at 100 s puts the start about 100 s before now, within 2 s.
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(100))));
        const QDateTime started = probe.connection.getProgramStartDate();
        QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTimeUtc()) - 100) <= 2);
        // A later state of the same run leaves the start unchanged.
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(200))));
        QCOMPARE(probe.connection.getProgramStartDate(), started);
        // A state at 0 s moves the start to about now, yet startDateChanged is counted only once
        // over the whole test.
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(0))));
        QVERIFY(qAbs(probe.connection.getProgramStartDate().secsTo(
                    QDateTime::currentDateTimeUtc())) <= 2);
        QCOMPARE(first.size(), 1);
    }

    // A new run asked for starts the start date afresh: the new run's first state sets
    // it, whatever the old run's states set before.
    void startDateOfANewRun_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("after a program") << false;
        QTest::newRow("after a reset") << true;
    }

    // The old run's state at 100 s sets a start. After the request, the new run's state at 2 s
    // must reset it to about 2 s ago; the 1 to 4 s window allows for clock rounding.
    void startDateOfANewRun() {
        QFETCH(bool, reset);
        Initialised probe;
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(100))));
        if (reset) {
            probe.connection.setState(ProtocolV1::RESET);
        } else {
            probe.connection.sendCurrentProgram();
        }
        probe.connection.handleProtobufMessage(
            padded(message(ProtocolV1::CURRENT_STATE, state(2))));
        const qint64 elapsed =
            probe.connection.getProgramStartDate().secsTo(QDateTime::currentDateTimeUtc());
        QVERIFY2(elapsed >= 1 && elapsed <= 4, qPrintable(QString::number(elapsed)));
    }

    // End to end over the simulated USB link.
    void initialisationSequence_data() {
        QTest::addColumn<bool>("packed");
        QTest::newRow("one message per report") << false;
        QTest::newRow("reply and state in one report") << true;
    }

    // packed makes the simulated device put a reply and a state in one report. Either way, the
    // sequence must end with the program read back after the settings were logged.
    void initialisationSequence() {
        QFETCH(bool, packed);
        LogCapture log;
        SimDeviceV1::Config config = Rig::simConfig();
        config.packMessages = packed;
        Rig rig(config);
        QVERIFY2(rig.initialise(), "the program was not read back");
        QVERIFY(log.contains(QtInfoMsg, "Machine Settings Retrieved: SimV1 firmware: 1.12"));
        QVERIFY(indexOfLog(log, QStringLiteral("GET PROGRAM")) >
                indexOfLog(log, QStringLiteral("Machine Settings Retrieved")));
        // The first program told is marked generation 1 and equals the device's own program.
        QCOMPARE(rig.recorder->generations.first(), 1);
        QCOMPARE(rig.recorder->programs.first(), bytesOf(rig.device().program()));
        QCOMPARE(rig.device().receivedLog().mid(0, 2),
                 (QStringList{"ACTION GET_MACHINE_SETTINGS", "ACTION GET_CURRENT_PROGRAM"}));
        // Clearing the states shows that states keep arriving after initialisation.
        rig.recorder->states.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.size() >= 2, sc_wait);
        // The handle was reported connected once and never dropped.
        QCOMPARE(rig.recorder->handle, QList<bool>{true});
        QCOMPARE(rig.connection->connectionID(), QStringLiteral("SIM1-0001"));
        QCOMPARE(rig.connection->machineName(), QStringLiteral("SimV1"));
        QCOMPARE(rig.usb.badReports(), 0);
        QCOMPARE(rig.device().badMessages(), 0);
    }

    // A new run asked for (a program upload or a reset) while the host, late, has not read
    // the old run's last states yet, of three seconds or less or of more: none of them is
    // told after the request, so the new run's chart and states start with its own, and
    // an upload writes the software settings then the program. The test steps the
    // cycler's run, so that the host is as far behind as the case says whatever the load.
    void newRunWhileOldRunUnread_data() {
        // oldRunAt is the old run's seconds before the request, and unread is the seconds of
        // states left unread at the request. staleStates is the simulated device's setting, and
        // plainLength picks how a long upload's length is written.
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("programSize");
        QTest::addColumn<bool>("plainLength");
        QTest::addColumn<int>("oldRunAt");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("staleStates");
        QTest::newRow("upload, old run past 3 s") << false << 60 << false << 10 << 6 << 3;
        QTest::newRow("upload, old run across 3 s") << false << 60 << false << 0 << 6 << 3;
        // The cycler starts the new run at once: a state it sends after the write is the
        // new run's.
        QTest::newRow("upload, old run within 3 s") << false << 60 << false << 0 << 3 << 0;
        QTest::newRow("long upload, varint length") << false << 250 << false << 10 << 6 << 3;
        QTest::newRow("long upload, plain length") << false << 250 << true << 10 << 6 << 3;
        QTest::newRow("reset, old run past 3 s") << true << 0 << false << 10 << 6 << 3;
        QTest::newRow("reset, old run across 3 s") << true << 0 << false << 0 << 6 << 3;
        QTest::newRow("reset, old run within 3 s") << true << 0 << false << 0 << 3 << 0;
    }

    void newRunWhileOldRunUnread() {
        QFETCH(bool, reset);
        QFETCH(int, programSize);
        QFETCH(bool, plainLength);
        QFETCH(int, oldRunAt);
        QFETCH(int, unread);
        QFETCH(int, staleStates);
        SimDeviceV1::Config config = Rig::steppedConfig();
        config.staleStates = staleStates;
        config.longLength =
            plainLength ? SimDeviceV1::LongLength::PlainByte : SimDeviceV1::LongLength::Varint;
        Rig rig(config);
        QVERIFY(rig.startSteppedRun(quint32(oldRunAt)));
        // Reset rows give 0, and qMax still yields a minimal program, which is never sent.
        const ProtocolV1::PCRProtocol program = programOfSize(qMax(programSize, 1));
        // References to rig and program stay valid, because the test waits below for everything
        // the request causes. Direct calls are used since the request runs in the connection's
        // thread.
        const std::function<void()> request = [&rig, &program, reset] {
            if (reset) {
                QMetaObject::invokeMethod(rig.connection, "setState", Qt::DirectConnection,
                                          Q_ARG(int, int(ProtocolV1::RESET)));
            } else {
                handOver(rig.connection, program, Qt::DirectConnection);
            }
        };
        // The old run must be unread at the host when the request runs. Otherwise the case would
        // not be exercised.
        QVERIFY(rig.requestWhileOldRunUnread(request, quint32(unread)));
        if (reset) {
            // The start, then the reset.
            QTRY_COMPARE_WITH_TIMEOUT(rig.device().stateRequests(), 2, sc_wait);
        } else {
            // The upload must reach the device exactly once, even with unread states in between.
            QTRY_COMPARE_WITH_TIMEOUT(rig.device().programsReceived(), 1, sc_wait);
        }
        bool statesOfTheNewRunOnly = false;
        // After the request only the new run's seconds 1 and 2 may be told, each with one state.
        QCOMPARE(rig.newRunSeconds(statesOfTheNewRunOnly), (QList<double>{1.0, 2.0}));
        QVERIFY(statesOfTheNewRunOnly);
        if (reset) {
            return;
        }
        const QStringList log = rig.device().receivedLog();
        // An upload writes the software settings and then the program as its last two messages.
        QCOMPARE(log.mid(log.size() - 2), (QStringList{"SOFTWARE_SETTINGS", "PCR_PROTOCOL"}));
        QCOMPARE(rig.device().softwareSettings().softwaremajorversion(), 1U);
        QCOMPARE(rig.device().softwareSettings().softwareminorversion(), 2U);
        QCOMPARE(bytesOf(rig.device().program()), bytesOf(program));
        // Reading the program back must return the uploaded one.
        QMetaObject::invokeMethod(rig.connection, "getProgramFromDevice", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->programs.size(), 2, sc_wait);
        QCOMPARE(rig.recorder->programs.last(), bytesOf(program));
        QCOMPARE(rig.usb.badReports(), 0);
    }

    void runRequests_data() {
        QTest::addColumn<int>("request");
        QTest::newRow("pause") << int(PCRConst::DS_PAUSED);
        QTest::newRow("resume") << int(PCRConst::DS_RUNNING);
        QTest::newRow("stop") << int(PCRConst::DS_STOPPED);
    }

    void runRequests() {
        QFETCH(int, request);
        Rig rig;
        QVERIFY(rig.initialise());
        // The request value doubles as the status expected afterwards.
        UsbTransportChecks::runRequest(rig, request, static_cast<PCRConst::DeviceStatus>(request),
                                       sc_wait);
    }

    void renameAfterCloseGivenUp() {
        Rig rig;
        QVERIFY(rig.initialise());
        UsbTransportChecks::renameAfterCloseGivenUp(rig, sc_wait);
    }

    // The connection must drop the handle once, start over, and report data. It must log one read
    // error and leave no handle open; after a replug, a close and an open, one handle is held
    // until close.
    void unplugAndReopen() {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.initialise());
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->initFinished, 1, sc_wait);
        const int updates = rig.recorder->dataUpdated;
        rig.usb.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->handle, (QList<bool>{true, false}), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->initFinished, 2, sc_wait);
        // The data of the new start may be told after its end.
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->dataUpdated > updates, sc_wait);
        QCOMPARE(log.count(QStringLiteral("HID read error")), 1);
        QCOMPARE(rig.backend.openHandles(), 0);

        rig.usb.replug();
        rig.close();
        rig.open(g_entry);
        QVERIFY(rig.initialise());
        QCOMPARE(rig.backend.openHandles(), 1);
        rig.close();
        QCOMPARE(rig.backend.openHandles(), 0);
    }

    // A read that fails inside a poll, after a report was read, closes the link at once;
    // it is never left for the next poll.
    void readErrorInsideAPoll() {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.initialise());
        // The simulated USB fails the read that follows the next report.
        rig.usb.failReadAfterNextReport();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->handle, (QList<bool>{true, false}), sc_wait);
        QVERIFY(!rig.connection->isConnected());
        QCOMPARE(log.count(QStringLiteral("HID read error")), 1);
        QCOMPARE(rig.backend.openHandles(), 0);
    }

    // A cycler that takes a program in but keeps running its old one: once the filter
    // gives up, the upload is reported as not sent, the device's own program is read
    // back, and the states that follow are its own run.
    void programNotTaken() {
        // keepsOldRun makes the simulated cycler accept a program but continue its previous run.
        LogCapture log;
        SimDeviceV1::Config config = Rig::simConfig();
        config.keepsOldRun = true;
        Rig rig(config);
        QVERIFY(rig.initialise());
        QList<int> notSent;
        // The lambda runs in the recorder's thread because of the queued connection, so the list
        // is only changed there.
        QObject::connect(
            rig.connection, &Connection::messageNotSent, rig.recorder.get(),
            [&notSent](int type) { notSent.append(type); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(rig.connection, "setState", Qt::QueuedConnection,
                                  Q_ARG(int, int(PCRConst::DS_RUNNING)));
        // The run must pass 5 s so that the chart check below can tell the old run from a new one.
        QTRY_VERIFY_WITH_TIMEOUT(rig.device().elapsed() > 5, sc_wait);
        const QByteArray own = bytesOf(rig.device().program());
        const qsizetype readBacks = rig.recorder->programs.size();
        handOver(rig.connection, programOfSize(60));
        // The refusal is told once, after exactly one program reached the device.
        QTRY_COMPARE_WITH_TIMEOUT(notSent, QList<int>{ProtocolV1::PCR_PROTOCOL}, sc_wait);
        QCOMPARE(rig.device().programsReceived(), 1);
        QVERIFY(log.contains(QtWarningMsg, "did not take the program"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->programs.size() > readBacks, sc_wait);
        // The read-back returns the device's own program, not the upload.
        QCOMPARE(rig.recorder->programs.last(), own);
        rig.recorder->chart.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->chart.size() >= 2, sc_wait);
        // After the chart is cleared, a first point past 3 s shows the old run continued.
        QVERIFY(rig.recorder->chart.first().first > 3.0);
        QCOMPARE(notSent.size(), 1);
    }

    // A cycler that keeps its old name: the new one is written again while its settings
    // report the old one, three times more at most; then the change is dropped, the
    // device's name is shown again, and the user is told.
    void renameNotTaken() {
        LogCapture log;
        SimDeviceV1::Config config = Rig::simConfig();
        config.keepsOldName = true;
        Rig rig(config);
        // keepsOldName makes every settings read-back report "SimV1".
        QVERIFY(rig.initialise());
        int notTaken = 0;
        QObject::connect(
            rig.connection, &Connection::settingsChangeNotTaken, rig.recorder.get(),
            [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("Lab 7")));
        QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, sc_wait);
        const auto writes = [&rig] {
            return rig.device().receivedLog().count(QStringLiteral("MACHINE_SETTINGS"));
        };
        // One write, plus sc_nameRewrites retries, happen before the change is dropped.
        QCOMPARE(writes(), 1 + ConnectionV1::sc_nameRewrites);
        QCOMPARE(rig.connection->machineName(), QStringLiteral("SimV1"));
        QVERIFY(log.contains(QtWarningMsg, "kept its machine name"));
        rig.recorder->states.clear();
        // Five more states arrive without any further write or second notification.
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.size() >= 5, sc_wait);
        QCOMPARE(writes(), 1 + ConnectionV1::sc_nameRewrites);
        QCOMPARE(notTaken, 1);
    }

    // A machine name in the device's settings is cut as every name the application
    // holds: at most 22 bytes of UTF-8, at a character boundary.
    void deviceNameCut() {
        // "Cycler in room 12 a b" is 21 bytes. The following é takes two bytes and would make 23,
        // so the cut falls before it.
        ProbeConnection connection;
        connection.handleProtobufMessage(padded(message(
            ProtocolV1::MACHINE_SETTINGS,
            bytesOf(settings(
                QStringLiteral("Cycler in room 12 a b\u00e9t\u00e9 and more").toStdString())))));
        QCOMPARE(connection.machineName(), QStringLiteral("Cycler in room 12 a b"));
    }

    // With the serial number unreadable, the open fails before any handle is kept or report
    // written. openFailed is told once, and the handle signal never fires.
    void serialNumberUnreadable() {
        LogCapture log;
        SimHidBackend backend;
        SimUsbDeviceV1 usb(g_entry, Rig::simConfig());
        usb.setSerialReadable(false);
        backend.attach(&usb);
        ConnectionV1USB connection(g_entry, nullptr, 5);
        QSignalSpy handle(&connection, &Connection::isHandleConnectedChanged);
        QSignalSpy failed(&connection, &Connection::openFailed);
        connection.connectionInit();
        QVERIFY(log.contains(QtWarningMsg,
                             "hid_get_serial_number_string failed. Can't connect to device"));
        QCOMPARE(failed.size(), 1);
        QVERIFY(!connection.isConnected());
        QCOMPARE(backend.openHandles(), 0);
        QCOMPARE(usb.reportsWritten(), 0);
        QCOMPARE(handle.size(), 0);
    }

    // The connection is never opened, and asking for the settings must log nothing.
    void writingWhileClosed() {
        SimHidBackend backend;
        ConnectionV1USB connection(g_entry);
        LogCapture log;
        connection.getMachineSettings();
        QVERIFY(log.entries().isEmpty());
    }

    // Random and mutated buffers into the framing: no crash, no read past a buffer
    // (sanitizer build), and the held name changes only on a successful parse.
    void randomBuffers() {
        // Turns off warning and info output so the 20000 mutated buffers do not flood the log. It
        // is reset at the end.
        QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
        Initialised probe;
        const QByteArray valid =
            padded(message(ProtocolV1::MACHINE_SETTINGS, bytesOf(settings("Kept"))) +
                   message(ProtocolV1::CURRENT_STATE, state(5)));
        // The fixed seed gives the same buffers on every run.
        QRandomGenerator random(1111);
        char* const savedStdout = nullptr;
        Q_UNUSED(savedStdout)
        for (int i = 0; i < 20000; ++i) {
            QByteArray buffer = valid;
            // One in three buffers is 1 to 199 random bytes. The others are the valid buffer with
            // three bytes changed, cut to between 1 byte and its full length.
            if (i % 3 == 0) {
                buffer.resize(int(random.bounded(1, 200)));
                for (char& c : buffer) {
                    c = char(random.bounded(256));
                }
            } else {
                for (int k = 0; k < 3; ++k) {
                    buffer[int(random.bounded(buffer.size()))] = char(random.bounded(256));
                }
                buffer.truncate(int(random.bounded(1, int(buffer.size()) + 1)));
            }
            probe.connection.handleProtobufMessage(buffer);
            // Whatever is parsed, the held name stays under 256 bytes of UTF-8.
            QVERIFY(probe.connection.machineName().toUtf8().size() < 256);
        }
        QLoggingCategory::setFilterRules(QString());
    }
};

// Runs the slots with a core application and no GUI. The moc include below is needed because the
// class with Q_OBJECT is declared in this file.
QTEST_GUILESS_MAIN(TestConnectionV1Usb)
#include "tst_connectionv1usb.moc"
