#include <functional>
#include <memory>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv4usb.h"
#include "connectionrig.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "flexprograms.h"
#include "logcapture.h"
#include "manualtimers.h"
#include "protocol/ctpmanager.h"
#include "protocol/protoio.h"
#include "simhidbackend.h"
#include "simusbdevice.h"

using FlexPrograms::programV4;
using FlexPrograms::serialized;

namespace {
constexpr int sc_poll = 2;
// Long enough that a clean link is not resent to when the machine is loaded, short
// enough for the payloads that wait for the resend timer. Where the exact order or
// number of messages matters, the tests fire the timers themselves.
constexpr int sc_resend = 1000;
constexpr int sc_lossyResend = 200;
constexpr int sc_statePeriod = 20;
constexpr int sc_wait = 30000; // a bound for conditions, never a wait of its own

const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-sim0"), 0x1A86, 0xE010,
                             QStringLiteral("SIM-0001"), 0};

SimDeviceV4::Config simConfig(int resendTimeout) {
    SimDeviceV4::Config config;
    config.resendTimeout = resendTimeout;
    config.statePeriod = sc_statePeriod;
    config.secondsPerState = 1;
    return config;
}

// Records, in the test's thread, what a connection announces from its own thread,
// with the generation-4 connection's busy device and messages not sent.
class Recorder : public ConnectionRecorder {
public:
    explicit Recorder(Connection* connection)
        : ConnectionRecorder(connection) {
        const auto queued = Qt::QueuedConnection;
        if (auto* v4 = qobject_cast<ConnectionV4*>(connection)) {
            connect(
                v4, &ConnectionV4::deviceBusyChanged, this,
                [this](bool value) { busy.append(value); }, queued);
            connect(
                v4, &ConnectionV4::messageNotSent, this, [this](int type) { notSent.append(type); },
                queued);
            connect(
                v4, &ConnectionV4::stateStreamNotTaken, this, [this] { ++streamNotTaken; }, queued);
        }
    }

    QList<bool> busy;
    QList<int> notSent;
    int streamNotTaken = 0;
};

// A simulated generation-4 cycler on the simulated USB link, and a connection to it in
// a thread of its own, as the device object runs it.
class Rig {
public:
    // prepare runs on the simulated device before the connection starts.
    explicit Rig(const HidDeviceEntry& entry = g_entry, int resendTimeout = sc_resend,
                 const std::function<void(SimUsbDevice&)>& prepare = {},
                 int attemptTimeout = UsbAttemptBound::sc_timeout)
        : usb(g_entry, simConfig(resendTimeout))
        , resend(resendTimeout)
        , attempt(attemptTimeout) {
        backend.attach(&usb);
        if (prepare) {
            prepare(usb);
        }
        open(entry);
    }

    ~Rig() {
        close();
        thread.quit();
        thread.wait();
    }

    void open(const HidDeviceEntry& entry) {
        connection = new ConnectionV4USB(entry, nullptr, sc_poll, resend, attempt);
        recorder = std::make_unique<Recorder>(connection);
        connection->moveToThread(&thread);
        if (!thread.isRunning()) {
            thread.start();
        }
        QMetaObject::invokeMethod(connection, "connectionInit", Qt::QueuedConnection);
    }

    void close() {
        if (!connection) {
            return;
        }
        ConnectionV4USB* doomed = connection;
        connection = nullptr;
        if (!thread.isRunning()) {
            delete doomed;
            return;
        }
        QMetaObject::invokeMethod(
            doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
    }

    bool waitInitialised() {
        return QTest::qWaitFor([this] { return connection->isDeviceInitialized(); }, sc_wait);
    }

    // Invokes a slot of the connection by name, queued into its thread.
    template <typename... Args>
    void invoke(const char* slot, Args... args) {
        QVERIFY(QMetaObject::invokeMethod(connection, slot, Qt::QueuedConnection, args...));
    }

    // Returns once everything queued to the connection before has run.
    void sync() {
        QMetaObject::invokeMethod(
            connection, [] {}, Qt::BlockingQueuedConnection);
    }

    // Stops the device's state stream and waits until both sides are idle, so that the
    // next payload leaves at once.
    void stopStateStream() {
        QTRY_VERIFY_WITH_TIMEOUT(usb.device().isStreaming(), sc_wait);
        invoke("sendDisablePCRStates");
        QTRY_VERIFY_WITH_TIMEOUT(!usb.device().isStreaming(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(usb.device().peer().isIdle() && nothingToSend(), sc_wait);
    }

    // The payloads in flight or waiting in the connection's engine.
    int pendingPayloads() {
        int count = 0;
        QMetaObject::invokeMethod(
            connection,
            [this, &count] {
                count = int(connection->findChild<TPManager*>()->pendingPayloads().size());
            },
            Qt::BlockingQueuedConnection);
        return count;
    }

    bool nothingToSend() { return pendingPayloads() == 0; }

    // True when the newest timer of this name runs; read in the connection's thread,
    // where the timer lives.
    bool timerActive(const ManualTimers& timers, const QString& name) {
        bool active = false;
        QMetaObject::invokeMethod(
            connection,
            [&] {
                const ManualTimer* timer = timers.newest(name);
                active = timer && timer->isActive();
            },
            Qt::BlockingQueuedConnection);
        return active;
    }

    SimHidBackend backend;
    SimUsbDevice usb;
    const int resend;
    const int attempt;
    QThread thread;
    ConnectionV4USB* connection = nullptr;
    std::unique_ptr<Recorder> recorder;
};

// Exposes the message handler, to feed it payloads directly.
class ProbeConnection : public ConnectionV4USB {
public:
    using ConnectionV4::handleProtobufMessage;
    using ConnectionV4USB::ConnectionV4USB;
};

} // namespace

class TestConnectionV4Usb : public QObject {
    Q_OBJECT

private slots:
    void freshConnection() {
        SimHidBackend backend;
        ConnectionV4USB connection(g_entry);
        QCOMPARE(connection.status(), 0);
        QCOMPARE(connection.error(), 0);
        QVERIFY(connection.isPowerSupply());
        QVERIFY(connection.machineName().isEmpty());
        QCOMPARE(connection.firmwareVersion(), QStringLiteral("0.0"));
        QVERIFY(!connection.supportsPCRProtocol() && !connection.supportsFlexProtocol() &&
                !connection.supportsAutoStart());
        QVERIFY(!connection.isConnected());
        QCOMPARE(connection.connectionID(), QStringLiteral("SIM-0001"));
        QVERIFY(connection.isProgramTypeSupported(Program::PT_TOUCHDOWN));
        QVERIFY(!connection.isProgramTypeSupported(Program::PT_PCR));
        connection.initStartProgram();
        QCOMPARE(connection.cycle(), -1);
        QVERIFY(!connection.startDateReceived());
    }

    void programOfAnotherGeneration() {
        SimHidBackend backend;
        ConnectionV4USB connection(g_entry);
        QVERIFY(qSharedPointerDynamicCast<ProgramV4>(connection.getProgram()));
        LogCapture log;
        connection.setProgram(ProgramPtr(new ProgramV3()));
        QVERIFY(log.contains(QtWarningMsg, "not a generation-4 program"));
        connection.sendCurrentProgram();
        QVERIFY(log.contains(QtWarningMsg, "No generation-4 program to send"));
    }

    void openFailure() {
        SimHidBackend backend; // nothing attached
        LogCapture log;
        ConnectionV4USB connection(g_entry, nullptr, sc_poll, sc_resend);
        QSignalSpy handle(&connection, &Connection::isHandleConnectedChanged);
        QSignalSpy init(&connection, &Connection::deviceInitFinished);
        QSignalSpy failed(&connection, &Connection::openFailed);
        connection.connectionInit();
        QVERIFY(log.contains(QtWarningMsg, "Connect device error: check if device is connected."));
        QVERIFY(!connection.isHandleConnected());
        QCOMPARE(failed.size(), 1);
        QMetaObject::invokeMethod(&connection, "disconnectHandle");
        QCOMPARE(handle.size(), 0);
        QCOMPARE(init.size(), 0);
        QCOMPARE(failed.size(), 1);
    }

    void initialisationSequence() {
        LogCapture log;
        ManualTimers timers; // nothing is resent: every message arrives once
        Rig rig;
        QVERIFY2(rig.waitInitialised(), "the connection did not initialise");
        Recorder& recorder = *rig.recorder;
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.states.isEmpty(), sc_wait);

        // The application's messages in the order of the sequence.
        const QStringList expected{QStringLiteral("SOFTWARE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CTP_VER"),
                                   QStringLiteral("ACTION GET_MACHINE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CURRENT_PROGRAM"),
                                   QStringLiteral("ACTION START_SEND_CURRENT_STATE")};
        QCOMPARE(rig.usb.device().receivedLog(), expected);
        int at = 0;
        for (const char* line :
             {"Send SOFTWARE_SETTINGS message: 3.2", "Send GET_CTP_VER action message",
              "Send GET_MACHINE_SETTINGS action message", "Send GET_CURRENT_PROGRAM action message",
              "Send START_SEND_CURRENT_STATE action message",
              "PCR state received -------> Status"}) {
            at = indexOfLog(log, QString::fromLatin1(line), at);
            QVERIFY2(at >= 0, line);
        }
        QCOMPARE(rig.usb.device().softwareSettings().softwarename(), std::string("Quorvin_V3"));
        QCOMPARE(rig.usb.device().softwareSettings().softwaremajorversion(), 3U);
        QCOMPARE(rig.usb.device().softwareSettings().softwareminorversion(), 2U);
        QCOMPARE(rig.usb.device().badPayloads(), 0);
        QVERIFY(rig.usb.reportsWritten() > 0);
        QCOMPARE(rig.usb.badReports(), 0);

        QCOMPARE(recorder.handle, QList<bool>{true});
        QCOMPARE(recorder.initFinished, 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.programs.size(), 1, sc_wait);
        QCOMPARE(recorder.generations.first(), 4);
        ProtocolV4::PCRProtocol program;
        QVERIFY(ProtoIO::parseDelimited(program, recorder.programs.first()));
        QCOMPARE(program.protocolname(), rig.usb.device().program().protocolname());
        QCOMPARE(recorder.states.first(), PCRConst::DS_STOPPED);
        QVERIFY(!recorder.chart.isEmpty());
        // The machine settings and the first state each tell of new data; the second
        // may still be on its way after the state it follows.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.dataUpdated >= 2, sc_wait);

        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler"));
        QCOMPARE(rig.connection->modelName(), QStringLiteral("Q-4 Sim"));
        QCOMPARE(rig.connection->firmwareVersion(), QStringLiteral("4.12"));
        QCOMPARE(rig.connection->serialNumber(), QStringLiteral("SIM-0001"));
        QVERIFY(rig.connection->supportsFlexProtocol() && rig.connection->supportsAutoStart());
        QCOMPARE(rig.connection->powerVoltage(), 19.0F);
    }

    // The software settings go unconfirmed through every re-announcement: they are sent
    // again, and the device initialises once it listens.
    void initialisationRetriedAfterUndeliveredRequest() {
        LogCapture log;
        ManualTimers timers;
        Rig rig(g_entry, sc_resend, [](SimUsbDevice& usb) { usb.setIgnoringHost(true); });
        QVERIFY(fireUntil(
            timers, QStringLiteral("ctp.resend"),
            [&] { return rig.recorder->notSent.contains(ProtocolV4::SOFTWARE_SETTINGS); }, 20));
        QVERIFY(log.contains(QtWarningMsg, "Initialisation step not answered (software settings)"));
        rig.usb.setIgnoringHost(false);
        QVERIFY(timers.fire(QStringLiteral("ctp.resend"))); // the retry announced anew
        QVERIFY(rig.waitInitialised());
        QCOMPARE(rig.usb.device().receivedLog().mid(0, 2),
                 (QStringList{"SOFTWARE_SETTINGS", "ACTION GET_CTP_VER"}));
    }

    // A request delivered but never answered is asked again after the answer timeout.
    void initialisationRetriedAfterMissingAnswer() {
        ManualTimers timers;
        Rig rig(g_entry, sc_resend, [](SimUsbDevice& usb) {
            usb.device().ignoreNextAction(ProtocolV4::GET_MACHINE_SETTINGS);
        });
        // Every earlier step has been answered once the device has the request.
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.usb.device().receivedLog().count("ACTION GET_MACHINE_SETTINGS"), 1, sc_wait);
        QVERIFY(fireUntil(
            timers, QStringLiteral("initialisation"),
            [&] {
                return rig.usb.device().receivedLog().count("ACTION GET_MACHINE_SETTINGS") == 2;
            },
            1));
        QVERIFY(rig.waitInitialised());
        QCOMPARE(rig.usb.device().receivedLog().count("ACTION GET_MACHINE_SETTINGS"), 2);
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler"));
    }

    // A device that never answers is asked a bounded number of times, then reported.
    void initialisationGivenUp() {
        LogCapture log;
        ManualTimers timers;
        Rig rig(g_entry, sc_resend, [](SimUsbDevice& usb) { usb.setIgnoringHost(true); });
        QVERIFY(fireUntil(
            timers, QStringLiteral("ctp.resend"),
            [&] { return log.contains(QtWarningMsg, "did not answer its initialisation"); }, 40));
        rig.sync();
        QVERIFY(!timers.fire(QStringLiteral("ctp.resend"))); // nothing more is sent
        QVERIFY(!rig.connection->isDeviceInitialized());
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->notSent.count(ProtocolV4::SOFTWARE_SETTINGS), 3,
                                  sc_wait);
    }

    // A cycler that, asked for its CTP version, answers nothing and sends two payloads of
    // its own in turn for ever: the attempt ends at its bound.
    void payloadsInterleavedForEver() {
        const QString request = QStringLiteral("ACTION GET_CTP_VER");
        UsbTransportChecks::attemptEndsAtItsBound<Rig>(
            [request](int bound) {
                return std::make_unique<Rig>(
                    g_entry, sc_lossyResend,
                    [request](SimUsbDevice& usb) {
                        usb.device().ignoreAction(ProtocolV4::GET_CTP_VER);
                        CyclerBehaviours::interleaveForEver(usb.device(), request);
                    },
                    bound);
            },
            request, 3000, sc_wait);
    }

    // A step whose answer does not come is asked again when the answer timeout expires,
    // with a warning in the connection's category, while the link stays open; the close
    // of the link ends the wait: nothing is sent and no retry logged.
    void initialisationAnswerTimeout_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("closed");
        QTest::newRow("CTP version, link closed")
            << int(ProtocolV4::GET_CTP_VER) << QStringLiteral("ACTION GET_CTP_VER") << true;
        QTest::newRow("machine settings, link closed")
            << int(ProtocolV4::GET_MACHINE_SETTINGS)
            << QStringLiteral("ACTION GET_MACHINE_SETTINGS") << true;
        QTest::newRow("current program, link closed")
            << int(ProtocolV4::GET_CURRENT_PROGRAM) << QStringLiteral("ACTION GET_CURRENT_PROGRAM")
            << true;
        QTest::newRow("current program, link open")
            << int(ProtocolV4::GET_CURRENT_PROGRAM) << QStringLiteral("ACTION GET_CURRENT_PROGRAM")
            << false;
    }

    void initialisationAnswerTimeout() {
        QFETCH(int, action);
        QFETCH(QString, request);
        QFETCH(bool, closed);
        LogCapture log;
        ManualTimers timers;
        Rig rig(g_entry, sc_resend, [action](SimUsbDevice& usb) {
            usb.device().ignoreNextAction(static_cast<ProtocolV4::ActionType>(action));
        });
        const QString answerTimer = QStringLiteral("initialisation");
        // Delivered and not answered: the answer is awaited. (The earlier steps had their
        // answers awaited too, until they came before this request was sent.)
        QTRY_VERIFY_WITH_TIMEOUT(rig.usb.device().receivedLog().count(request) == 1 &&
                                     rig.timerActive(timers, answerTimer),
                                 sc_wait);
        if (closed) {
            rig.invoke("disconnectHandle");
            rig.sync();
            QVERIFY(!rig.connection->isConnected());
            // The close ended the wait.
            QVERIFY(!timers.fire(answerTimer));
        } else {
            QVERIFY(timers.fire(answerTimer));
        }
        rig.sync();
        QCoreApplication::processEvents(); // what the connection announced has arrived
        QStringList retries;
        for (const LogCapture::Entry& entry : log.entries()) {
            if (entry.type == QtWarningMsg &&
                entry.text.contains(QStringLiteral("initialisation"), Qt::CaseInsensitive)) {
                retries.append(entry.category + QLatin1Char(' ') + entry.text);
            }
        }
        if (closed) {
            QCOMPARE(retries, QStringList());
            QVERIFY(!timers.fire(answerTimer)); // nothing is awaited any more
            QCOMPARE(rig.usb.device().receivedLog().count(request), 1);
            QVERIFY(!rig.recorder->notSent.contains(int(ProtocolV4::ACTION)));
            QVERIFY(!rig.connection->isDeviceInitialized());
        } else {
            QCOMPARE(retries, QStringList(QStringLiteral(
                                  "pcr.ctp Initialisation step not answered (current program); "
                                  "asked again, attempt 2 of 3")));
            QVERIFY(rig.waitInitialised());
            QCOMPARE(rig.usb.device().receivedLog().count(request), 2);
        }
    }

    // The request for the state stream, the last of the initialisation, is not taken:
    // a cycler that stops listening once it has sent its program, as firmware busy for
    // longer than a transfer is announced, or one that refuses the request as busy. It is
    // asked again after a resend period, as often as a step, until the cycler takes it
    // and streams; one that never takes it is reported once, and asked nothing more.
    void stateStreamNotDelivered_data() {
        QTest::addColumn<bool>("refusedBusy");
        QTest::addColumn<bool>("listensAgain");
        QTest::addColumn<int>("resendTimeout");
        QTest::newRow("deaf, listens again") << false << true << sc_lossyResend;
        QTest::newRow("deaf, never listens again") << false << false << sc_lossyResend;
        // A resend period far longer than a refusal takes to come back.
        QTest::newRow("refused busy, then taken") << true << true << sc_resend;
        QTest::newRow("refused busy for good") << true << false << sc_resend;
    }

    void stateStreamNotDelivered() {
        QFETCH(bool, refusedBusy);
        QFETCH(bool, listensAgain);
        QFETCH(int, resendTimeout);
        LogCapture log;
        auto deafened = std::make_shared<bool>(false);
        // When the cycler refused each request for the stream.
        auto refusals = std::make_shared<QList<qint64>>();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        Rig rig(g_entry, resendTimeout, [=](SimUsbDevice& usb) {
            if (refusedBusy) {
                usb.device().peer().setRefusal([=](const QByteArray& payload) {
                    const bool refused = SimDeviceV4::isStateStreamRequest(payload) &&
                                         (!listensAgain || refusals->size() < 2);
                    if (refused) {
                        refusals->append(clock->elapsed());
                    }
                    return refused;
                });
                return;
            }
            QObject::connect(&usb.device(), &SimDeviceV4::payloadSent, &usb,
                             [&usb, deafened](const QByteArray& payload) {
                                 if (!*deafened && !payload.isEmpty() &&
                                     quint8(payload[0]) == ProtocolV4::PCR_PROTOCOL) {
                                     *deafened = true;
                                     usb.setIgnoringHost(true);
                                 }
                             });
        });
        QVERIFY(rig.waitInitialised());
        const int action = int(ProtocolV4::ACTION);
        if (!refusedBusy) {
            QTRY_VERIFY_WITH_TIMEOUT(*deafened, sc_wait);
            QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->notSent.count(action), 1, sc_wait);
        }
        const QString given = QStringLiteral("did not take the request for its state stream");
        if (listensAgain) {
            rig.usb.setIgnoringHost(false);
            QTRY_VERIFY_WITH_TIMEOUT(rig.usb.device().isStreaming(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->states.isEmpty(), sc_wait);
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("The request for the state stream "
                                                              "was not delivered")));
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("(state stream); asked again, "
                                                              "attempt 2 of 3")));
            QVERIFY(!log.contains(given));
            QCOMPARE(rig.recorder->streamNotTaken, 0);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, given), sc_wait);
            QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->streamNotTaken, 1, sc_wait);
            // One more transfer's time: nothing more is asked.
            QTest::qWait(8 * sc_lossyResend);
            QCOMPARE(rig.recorder->notSent.count(action), InitialisationRetry::sc_attempts);
            QCOMPARE(log.count(given), 1);
            QCOMPARE(rig.recorder->streamNotTaken, 1);
            QVERIFY(!rig.usb.device().isStreaming());
        }
        QCOMPARE(
            rig.usb.device().receivedLog().count(QStringLiteral("ACTION START_SEND_CURRENT_STATE")),
            listensAgain ? 1 : 0);
        if (refusedBusy) {
            // Each refusal was followed by a resend period before the request went again.
            QCOMPARE(refusals->size(), listensAgain ? 2 : InitialisationRetry::sc_attempts);
            for (qsizetype i = 1; i < refusals->size(); ++i) {
                const qint64 gap = refusals->at(i) - refusals->at(i - 1);
                QVERIFY2(gap >= resendTimeout * 9 / 10, qPrintable(QString::number(gap)));
            }
        }
    }

    // The request for the state stream is answered by the first state, not by its
    // delivery: a cycler that takes the request and does not stream is asked again after
    // the wait for an answer, as often as a step, and one that never streams is reported
    // once and asked nothing more; one that streams at a later request is kept. At a
    // scaled resend period and at the real one.
    void stateStreamTakenNeverStreamed_data() {
        QTest::addColumn<bool>("streamsAtLast");
        QTest::addColumn<int>("resendTimeout");
        QTest::newRow("streams at the second request") << true << sc_lossyResend;
        QTest::newRow("never streams") << false << sc_lossyResend;
        QTest::newRow("never streams, real resend period")
            << false << ConnectionV4USB::sc_resendTimeout;
    }

    void stateStreamTakenNeverStreamed() {
        QFETCH(bool, streamsAtLast);
        QFETCH(int, resendTimeout);
        LogCapture log;
        // What the device does not answer is given up by the wait for its answer, never
        // by the engine's resends running out in a stall of either thread.
        ManualTimers timers({sc_ctpResend});
        Rig rig(g_entry, resendTimeout, [streamsAtLast](SimUsbDevice& usb) {
            if (streamsAtLast) {
                usb.device().ignoreNextAction(ProtocolV4::START_SEND_CURRENT_STATE);
            } else {
                usb.device().ignoreAction(ProtocolV4::START_SEND_CURRENT_STATE);
            }
        });
        const auto until = [&timers, &rig](const std::function<bool()>& done, int wait) {
            return resendUntil(timers, rig, done, wait);
        };
        QVERIFY(until([&rig] { return rig.connection->isDeviceInitialized(); }, sc_wait));
        const QString request = QStringLiteral("ACTION START_SEND_CURRENT_STATE");
        const QString given = QStringLiteral("did not take the request for its state stream");
        const int answerWait = InitialisationRetry::sc_answerResendTimeouts * resendTimeout;
        if (streamsAtLast) {
            QVERIFY(until([&rig] { return !rig.recorder->states.isEmpty(); }, sc_wait));
            QCOMPARE(rig.usb.device().receivedLog().count(request), 2);
        } else {
            QVERIFY(until([&rig] { return rig.recorder->streamNotTaken == 1; }, sc_wait));
            QCOMPARE(rig.usb.device().receivedLog().count(request),
                     InitialisationRetry::sc_attempts);
        }
        // Longer than the wait for an answer: nothing more is asked, nothing more told.
        until([] { return false; }, answerWait + resendTimeout);
        QCOMPARE(rig.usb.device().receivedLog().count(request),
                 streamsAtLast ? 2 : InitialisationRetry::sc_attempts);
        QCOMPARE(rig.recorder->streamNotTaken, streamsAtLast ? 0 : 1);
        QCOMPARE(log.count(given), streamsAtLast ? 0 : 1);
        QVERIFY(rig.recorder->notSent.isEmpty());
    }

    // A program upload while the device streams its state, then the program read back.
    void uploadAndReadBack_data() {
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("duplicate");
        QTest::addColumn<int>("resend");
        QTest::newRow("clean link") << 0.0 << 0.0 << sc_resend;
        QTest::newRow("lossy link") << 0.02 << 0.02 << sc_lossyResend;
    }

    void uploadAndReadBack() {
        QFETCH(double, loss);
        QFETCH(double, duplicate);
        QFETCH(int, resend);
        // The engine resends only what the lossy wire lost: a stall of the test's thread,
        // where the cycler runs, or of the connection's never uses up its resends.
        ManualTimers timers({sc_ctpResend});
        Rig rig(g_entry, resend);
        const auto until = [&timers, &rig](const std::function<bool()>& done) {
            return resendUntil(timers, rig, done, sc_wait);
        };
        QVERIFY(until([&rig] {
            return rig.connection->isDeviceInitialized() && rig.usb.device().isStreaming();
        }));
        rig.usb.setFaults(SimFaults{loss, duplicate, 0.0, 0.0, 0});
        const ProgramPtr handedOver(new ProgramV4(ProtoIO::serializeDelimited(programV4())));
        QVERIFY(handedOver->isValid());
        const ProtocolV4::PCRProtocol program =
            *qSharedPointerCast<ProgramV4>(handedOver)->pcrProtocol();
        QCOMPARE(program.steps_size(), 40);
        QMetaObject::invokeMethod(rig.connection, "setProgram", Qt::QueuedConnection,
                                  Q_ARG(ProgramPtr, handedOver));
        QMetaObject::invokeMethod(rig.connection, "initStartProgram", Qt::QueuedConnection);
        QMetaObject::invokeMethod(rig.connection, "sendCurrentProgram", Qt::QueuedConnection);
        QVERIFY(until([&rig] { return rig.usb.device().programsReceived() == 1; }));
        QCOMPARE(serialized(rig.usb.device().program()), serialized(program));
        QVERIFY(until([&rig] { return rig.recorder->states.contains(PCRConst::DS_RUNNING); }));
        QVERIFY(until([&rig] { return rig.recorder->startDates == 1; }));
        QVERIFY(rig.connection->getProgramStartDate().isValid());

        // The device answers the requests for its program in order: once each has been
        // answered, the last program received answers the read-back (also when a slow
        // machine had the initialisation ask twice).
        const qsizetype answered = rig.recorder->programs.size();
        QMetaObject::invokeMethod(rig.connection, "getProgramFromDevice", Qt::QueuedConnection);
        QVERIFY(until([&rig, answered] {
            return rig.recorder->programs.size() > answered &&
                   rig.recorder->programs.size() ==
                       rig.usb.device().receivedLog().count(
                           QStringLiteral("ACTION GET_CURRENT_PROGRAM"));
        }));
        ProtocolV4::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, rig.recorder->programs.last()));
        QCOMPARE(serialized(readBack), serialized(program));
        QCOMPARE(rig.usb.device().badPayloads(), 0);
        QCOMPARE(rig.usb.device().peer().counters().bytesBeyondAnnounced, 0);
        QCOMPARE(rig.usb.device().peer().counters().unannouncedData, 0);
        QCOMPARE(rig.recorder->notSent.size(), 0);
    }

    void runRequests_data() {
        QTest::addColumn<int>("request");
        QTest::addColumn<PCRConst::DeviceStatus>("reported");
        QTest::newRow("pause") << int(PCRConst::DS_PAUSED) << PCRConst::DS_PAUSED;
        QTest::newRow("resume") << int(PCRConst::DS_RUNNING) << PCRConst::DS_RUNNING;
        QTest::newRow("stop") << int(PCRConst::DS_STOPPED) << PCRConst::DS_STOPPED;
    }

    void runRequests() {
        QFETCH(int, request);
        QFETCH(PCRConst::DeviceStatus, reported);
        Rig rig;
        QVERIFY(rig.waitInitialised());
        UsbTransportChecks::runRequest(rig, request, reported, sc_wait);
        if (!QTest::currentTestFailed()) {
            QCOMPARE(rig.connection->status(), request);
        }
    }

    // A rename asked for before the device's settings arrived waits for them, and the
    // name is cut at a character boundary.
    void machineNameWrittenAfterSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("30 ASCII characters") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123")
                                             << QStringLiteral("abcdefghijklmnopqrstuv");
        // 21 ASCII bytes, then a two-byte character that would straddle byte 22.
        QTest::newRow("cut inside a character")
            << QStringLiteral("Cycler in room 12 a b\u00e9t\u00e9")
            << QStringLiteral("Cycler in room 12 a b");
        QTest::newRow("short name") << QStringLiteral("Kąt") << QStringLiteral("Kąt");
    }

    void machineNameWrittenAfterSettings() {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        Rig rig;
        // Queued behind connectionInit: runs before any settings can have arrived.
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, name));
        QVERIFY(rig.waitInitialised());
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().settingsReceived(), 1, sc_wait);
        const QStringList log = rig.usb.device().receivedLog();
        QVERIFY(log.indexOf(QStringLiteral("MACHINE_SETTINGS")) >
                log.indexOf(QStringLiteral("ACTION GET_MACHINE_SETTINGS")));
        const auto& settings = rig.usb.device().settings();
        QCOMPARE(QString::fromStdString(settings.machinename()), sent);
        QVERIFY(settings.machinename().size() <= 22);
        // The rest of the device's settings was written back unchanged.
        QCOMPARE(settings.basename(), std::string("Q-4 Sim"));
        QCOMPARE(settings.firmwareminorversion(), 12U);
        QCOMPARE(rig.connection->machineName(), sent);
    }

    // Pause asked during an upload waits for the resend timer; Resume asked after the
    // upload has finished leaves after it, so the device ends running.
    void commandsKeepTheirOrder() {
        ManualTimers timers;
        Rig rig;
        QVERIFY(rig.waitInitialised());
        rig.stopStateStream();
        rig.invoke("sendCurrentProgram");
        rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_PAUSED)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().programsReceived(), 1, sc_wait);
        // The upload is confirmed and Pause waits.
        QTRY_COMPARE_WITH_TIMEOUT(rig.pendingPayloads(), 1, sc_wait);
        rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_RUNNING)));
        rig.sync();
        QCOMPARE(rig.pendingPayloads(), 2);
        for (int sent = 1; sent <= 2; ++sent) {
            // Each waiting payload leaves at the timer once the one before is confirmed.
            QTRY_COMPARE_WITH_TIMEOUT(rig.pendingPayloads(), 3 - sent, sc_wait);
            QVERIFY(timers.fire(QStringLiteral("ctp.resend")));
            QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().receivedLog().count("ACTION SET_STATE"),
                                      sent, sc_wait);
        }
        QCOMPARE(rig.usb.device().status(), ProtocolV4::RUNNING);
    }

    // Changes asked for before the device's settings arrived are merged into them one by
    // one: every field not changed keeps the device's value.
    void settingsChangedBeforeFirstSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("autoStart");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<quint32>("expectedAutoStart");
        QTest::newRow("auto start only") << QString() << 0 << "Sim Cycler" << 0U;
        QTest::newRow("rename only") << "Renamed" << -1 << "Renamed" << 1U;
        QTest::newRow("both") << "Renamed" << 0 << "Renamed" << 0U;
    }

    void settingsChangedBeforeFirstSettings() {
        QFETCH(QString, name);
        QFETCH(int, autoStart);
        QFETCH(QString, expectedName);
        QFETCH(quint32, expectedAutoStart);
        Rig rig;
        rig.usb.device().settings().set_autostarton(1);
        // Queued behind connectionInit: both run before any settings can have arrived.
        if (autoStart >= 0) {
            rig.invoke("setAutoStartOn", Q_ARG(bool, autoStart == 1));
        }
        if (!name.isEmpty()) {
            rig.invoke("setMachineName", Q_ARG(QString, name));
        }
        QVERIFY(rig.waitInitialised());
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().settingsReceived(), 1, sc_wait);
        const auto& settings = rig.usb.device().settings();
        QCOMPARE(QString::fromStdString(settings.machinename()), expectedName);
        QCOMPARE(settings.autostarton(), expectedAutoStart);
        QCOMPARE(rig.connection->machineName(), expectedName);
        QCOMPARE(rig.connection->autoStartOn(), expectedAutoStart == 1);
    }

    // Payloads refused by a full queue or dropped by a busy device are each reported; a
    // rename among them is written back once the device takes transfers again.
    void undeliveredPayloadsReported() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        rig.stopStateStream();
        rig.usb.setIgnoringHost(true);
        rig.invoke("sendCurrentProgram"); // in flight, never answered
        rig.invoke("setMachineName", Q_ARG(QString, QStringLiteral("Renamed")));
        for (int i = 1; i < TPManager::sc_maxWaitingPayloads; ++i) {
            rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_PAUSED)));
        }
        rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_PAUSED))); // the queue is full
        rig.sync();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->notSent, QList<int>{ProtocolV4::ACTION}, sc_wait);

        rig.usb.device().peer().sendDeviceBusy();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->notSent.size(),
                                  2 + TPManager::sc_maxWaitingPayloads, sc_wait);
        QCOMPARE(rig.recorder->notSent.at(1), int(ProtocolV4::PCR_PROTOCOL));
        QCOMPARE(rig.recorder->notSent.at(2), int(ProtocolV4::MACHINE_SETTINGS));
        QCOMPARE(rig.recorder->notSent.count(ProtocolV4::ACTION), TPManager::sc_maxWaitingPayloads);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->busy, QList<bool>{true}, sc_wait);

        rig.usb.setIgnoringHost(false);
        rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_RUNNING)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().settingsReceived(), 1, sc_wait);
        QCOMPARE(rig.usb.device().settings().machinename(), std::string("Renamed"));
        QCOMPARE(rig.usb.device().status(), ProtocolV4::RUNNING);
        QCOMPARE(rig.usb.device().receivedLog().count(QStringLiteral("PCR_PROTOCOL")), 0);
    }

    // A cycler that answers every settings write with DeviceBusy: the rename is tried a
    // bounded number of times, then dropped and reported once, and the device's own name
    // is held again; the device is heard on, and nothing more is tried.
    void refusedSettingsWrite() {
        LogCapture log;
        // A busy answer also ends the reception under way, which the cycler then resends:
        // short resend periods keep the three attempts brief.
        Rig rig(g_entry, sc_lossyResend,
                [](SimUsbDevice& usb) { usb.device().config().refusesSettings = true; });
        QVERIFY(rig.waitInitialised());
        int notTaken = 0;
        QObject::connect(
            rig.connection, &Connection::settingsChangeNotTaken, rig.recorder.get(),
            [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
        rig.invoke("setMachineName", Q_ARG(QString, QStringLiteral("Refused")));
        QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, sc_wait);
        QCOMPARE(rig.usb.device().peer().counters().refused, 3);
        QVERIFY(log.contains(QtWarningMsg, "did not take the machine settings in 3 attempts"));
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler"));
        rig.recorder->states.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.size() >= 5, sc_wait);
        QCOMPARE(rig.usb.device().peer().counters().refused, 3);
        QCOMPARE(rig.usb.device().settingsReceived(), 0);
        QCOMPARE(notTaken, 1);
    }

    void autoStart() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QMetaObject::invokeMethod(rig.connection, "setAutoStartOn", Qt::QueuedConnection,
                                  Q_ARG(bool, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().settings().autostarton(), 1U, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.connection->autoStartOn(), sc_wait);
    }

    void unplugAndReopen() {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->initFinished, 1, sc_wait);
        const int updates = rig.recorder->dataUpdated;
        rig.usb.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->handle, (QList<bool>{true, false}), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->initFinished, 2, sc_wait);
        // The data of the new start may be told after its end.
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->dataUpdated > updates, sc_wait);
        QCOMPARE(log.count(QStringLiteral("HID read error: ")), 1);
        QVERIFY(!rig.connection->isDeviceInitialized());
        QVERIFY(!rig.connection->isConnected());
        QCOMPARE(rig.backend.openHandles(), 0);

        // Plugged in again, a new connection initialises the device again.
        rig.usb.replug();
        rig.close();
        rig.open(g_entry);
        QVERIFY(rig.waitInitialised());
        QCOMPARE(rig.recorder->handle, QList<bool>{true});
        QCOMPARE(rig.backend.openHandles(), 1);
        rig.close();
        QCOMPARE(rig.backend.openHandles(), 0);
    }

    // The device object closes the link from the main thread; the close runs in the
    // connection's thread.
    void renameAfterCloseGivenUp() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        UsbTransportChecks::renameAfterCloseGivenUp(rig, sc_wait);
    }

    void disconnectFromAnotherThread() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        UsbTransportChecks::disconnectFromAnotherThread(rig, sc_wait);
    }

    // A close from another thread after the connection's thread was asked to stop: that
    // thread's event loop will not run the close, so the caller must not wait for it.
    void disconnectWhileThreadStops() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QSemaphore entered;
        QSemaphore release;
        QMetaObject::invokeMethod(
            rig.connection,
            [&] {
                entered.release();
                // Held until the close below is under way (or a little while at most).
                release.tryAcquire(1, 200);
            },
            Qt::QueuedConnection);
        entered.acquire();
        rig.thread.quit();
        QMetaObject::invokeMethod(rig.connection, "disconnectHandle", Qt::DirectConnection);
        release.release();
        QVERIFY(rig.thread.wait(sc_wait));
        QVERIFY(!rig.connection->isConnected());
        QCOMPARE(rig.backend.openHandles(), 0);
    }

    void deviceMessages_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("type too large")
            << QByteArray::fromHex("0b00000000")
            << QStringList{"Message type value too large. Did you just add a new message type?",
                           "Invalid message: "};
        QTest::newRow("invalid type")
            << QByteArray::fromHex("ff00000000")
            << QStringList{"Message Type Error: invalid type.", "Invalid message: "};
        QTest::newRow("deprecated EEPROM_BUSY")
            << QByteArray::fromHex("0900000000")
            << QStringList{"Received deprecated message", "Unhandled messageType."};
        QTest::newRow("short program") << QByteArray::fromHex("0400000000")
                                       << QStringList{"ERROR: No transfer of short protocols"};
        QTest::newRow("software settings")
            << QByteArray::fromHex("0600000000") << QStringList{"Software Settings parse error"};
        QTest::newRow("malformed state")
            << QByteArray::fromHex("0109ff") << QStringList{"PCR state parse error"};
        // A machine name that is not UTF-8.
        QTest::newRow("machine name not UTF-8") << QByteArray::fromHex("05030a01ff000000")
                                                << QStringList{"Machine Settings parse error"};
        QTest::newRow("malformed CTP version")
            << QByteArray::fromHex("0a05080100") << QStringList{"CTP version parse error"};
    }

    void deviceMessages() {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, warnings);
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->states.isEmpty(), sc_wait);
        const QString nameBefore = rig.connection->machineName();
        const int stepBefore = rig.connection->step();
        LogCapture log;
        rig.usb.device().sendRawPayload(payload);
        for (const QString& warning : warnings) {
            QTRY_VERIFY2_WITH_TIMEOUT(log.contains(QtWarningMsg, warning), qPrintable(warning),
                                      sc_wait);
        }
        // A message that fails to parse changes nothing held.
        QCOMPARE(rig.connection->machineName(), nameBefore);
        QCOMPARE(rig.connection->step(), stepBefore);
    }

    void deviceBusyAnnouncedOnce() {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.waitInitialised());
        // The initialisation's last transfer, the request for the state stream, is
        // confirmed first: its confirmation rightly clears a busy mark set before it.
        QTRY_VERIFY_WITH_TIMEOUT(rig.usb.device().isStreaming(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.nothingToSend(), sc_wait);
        rig.usb.device().sendRawPayload(QByteArray::fromHex("0700000000"));
        rig.usb.device().sendRawPayload(QByteArray::fromHex("0700000000"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isDeviceBusy(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Device is busy")), 2, sc_wait);
        rig.sync();
        QCoreApplication::processEvents(); // what the connection announced has arrived
        QCOMPARE(rig.recorder->busy, QList<bool>{true});
    }

    // A device that never confirms: the upload is dropped after its re-announcements
    // and reported, and the connection goes on.
    void unconfirmedUploadReported() {
        ManualTimers timers;
        Rig rig;
        QVERIFY(rig.waitInitialised());
        rig.stopStateStream();
        rig.usb.setIgnoringHost(true);
        rig.invoke("sendCurrentProgram");
        QVERIFY(fireUntil(
            timers, QStringLiteral("ctp.resend"),
            [&] { return rig.recorder->notSent.contains(ProtocolV4::PCR_PROTOCOL); }, 40));
        QVERIFY(rig.connection->isConnected());
        rig.usb.setIgnoringHost(false);
        rig.invoke("setState", Q_ARG(int, int(PCRConst::DS_PAUSED)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.usb.device().status(), ProtocolV4::PAUSED, sc_wait);
        QCOMPARE(rig.recorder->notSent, QList<int>{ProtocolV4::PCR_PROTOCOL});
    }

    // A bound of the link that comes due while the connection's thread was held is judged
    // on what the cycler sent meanwhile: its answer, waiting unread, is taken before the
    // bound decides, so nothing is resent or given up and the transfer goes on.
    void boundJudgedOnWaitingInput_data() {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("givenUp");
        QTest::newRow("reception")
            << QStringLiteral("ctp.reception") << QStringLiteral("Reception abandoned");
        QTest::newRow("resend") << sc_ctpResend << QStringLiteral("Timeout: resend last message");
    }
    void boundJudgedOnWaitingInput() {
        QFETCH(QString, timer);
        QFETCH(QString, givenUp);
        ManualTimers timers({timer});
        Rig rig;
        QVERIFY(rig.waitInitialised());
        rig.stopStateStream();
        const int statesBefore = rig.recorder->states.size();
        LogCapture log;

        // The host's first frame of a transfer, written while the cycler (this thread) is
        // kept from answering it: for a reception, the acknowledgement of the cycler's
        // announcement; for a send, the announcement of the host's payload.
        int written = rig.usb.reportsWritten();
        if (timer == sc_ctpResend) {
            rig.invoke("sendMachineSettings");
        } else {
            rig.usb.device().sendState();
            QTRY_VERIFY_WITH_TIMEOUT(
                rig.usb.reportsForHost() > 0 && rig.usb.sendingsOnTheirWay() == 0, sc_wait);
            written = rig.usb.reportsWritten();
        }
        const QDeadlineTimer deadline(sc_wait);
        // A bounded wait for the write that handles no events: the cycler, which runs on
        // this thread's events, must not answer yet.
        while (rig.usb.reportsWritten() == written && !deadline.hasExpired()) {
            QThread::yieldCurrentThread();
        }
        QVERIFY(rig.usb.reportsWritten() > written);

        // The connection's thread held; the cycler answers meanwhile, and its answer waits
        // unread when the bound comes due.
        QSemaphore held;
        QSemaphore release;
        bool fired = false;
        QMetaObject::invokeMethod(
            rig.connection,
            [&] {
                held.release();
                release.acquire();
                fired = timers.newest(timer) && timers.newest(timer)->fire();
            },
            Qt::QueuedConnection);
        // The held thread is let go, and has done, on every way out of the test, before
        // what it uses here goes.
        auto letGo = qScopeGuard([&] {
            release.release();
            rig.sync();
        });
        QVERIFY(held.tryAcquire(1, sc_wait));
        QTRY_VERIFY_WITH_TIMEOUT(rig.usb.reportsForHost() > 0, sc_wait);
        letGo.dismiss();
        release.release();
        rig.sync();
        QVERIFY(fired);

        if (timer == sc_ctpResend) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.nothingToSend(), sc_wait);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.size() > statesBefore, sc_wait);
        }
        QVERIFY2(!log.contains(givenUp), qPrintable(givenUp));
        QVERIFY(!log.contains(QStringLiteral("outside an announced payload")));
    }

    // Random and mutated payloads of every message type: no crash, no read past a
    // buffer (sanitizer build), and held values change only on a successful parse.
    void randomMessages() {
        QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
        SimHidBackend backend;
        ProbeConnection connection(g_entry);
        ProtocolV4::MachineSettings settings;
        settings.set_machinename("Kept");
        settings.set_basename("Model");
        const std::string body = settings.SerializeAsString();
        QByteArray valid(1, char(ProtocolV4::MACHINE_SETTINGS));
        valid += char(body.size()) + QByteArray::fromStdString(body) + QByteArray(3, '\0');
        connection.handleProtobufMessage(valid);
        QCOMPARE(connection.machineName(), QStringLiteral("Kept"));
        QRandomGenerator random(4242);
        for (int i = 0; i < 20000; ++i) {
            const QByteArray payload = damagedPayload(valid, random, i, 12);
            connection.handleProtobufMessage(payload);
            // A name is only ever one that parsed as a whole message.
            QVERIFY(connection.machineName().toUtf8().size() < 80);
        }
        QLoggingCategory::setFilterRules(QString());
    }
};

QTEST_GUILESS_MAIN(TestConnectionV4Usb)
#include "tst_connectionv4usb.moc"
