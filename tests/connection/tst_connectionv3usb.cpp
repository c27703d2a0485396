#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "connection/connectionv3usb.h"
#include "connectionrig.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "flexprograms.h"
#include "manualtimers.h"
#include "protocol/protoio.h"
#include "simusbdevicev3.h"

using FlexPrograms::programV3;
using FlexPrograms::serialized;

namespace {
constexpr int sc_wait = 30000; // a bound for conditions, never a wait of its own
// Resends wait long enough that a loaded machine, running every test at once under the
// sanitizers, does not outrun them on a clean link. The rows whose frames are lost on
// purpose resend sooner, so that they recover, or give up, in a few seconds.
constexpr int sc_resend = 400;
constexpr int sc_lossyResend = 200;

const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-sim3"), 0x03EB, 0x2062,
                             QStringLiteral("SIM3-0001"), 0};

ConnectionV3USB::Timing timing(int eepromBusyTimeout = 15000, int resend = sc_resend,
                               int attempt = UsbAttemptBound::sc_timeout) {
    ConnectionV3USB::Timing t;
    t.pollInterval = 2;
    t.resendTimeout = resend;
    t.eepromBusyTimeout = eepromBusyTimeout;
    t.attemptTimeout = attempt;
    return t;
}

SimDeviceV3::Config simConfig(int resend = sc_resend) {
    SimDeviceV3::Config config;
    config.resendTimeout = resend;
    config.statePeriod = 20;
    config.eepromWriteTime = 20;
    return config;
}

// A generation-3 cycler and its connection, both resending after the device's resend
// timeout; the EEPROM guard is scaled down when asked.
class Rig : public ConnectionRig<ConnectionV3USB, SimUsbDeviceV3> {
public:
    // prepare runs on the simulated cycler before the connection starts.
    explicit Rig(const SimDeviceV3::Config& config = simConfig(), int eepromBusyTimeout = 15000,
                 const std::function<void(SimUsbDeviceV3&)>& prepare = {},
                 int attempt = UsbAttemptBound::sc_timeout)
        : ConnectionRig(
              g_entry, config,
              [eepromBusyTimeout, resend = config.resendTimeout,
               attempt](const HidDeviceEntry& entry) {
                  return new ConnectionV3USB(entry, nullptr,
                                             timing(eepromBusyTimeout, resend, attempt));
              },
              prepare) {
        eeprom = std::make_unique<QList<bool>>();
        watchEeprom();
    }

    void watchEeprom() {
        QObject::connect(
            connection, &ConnectionV3::eepromBusyChanged, recorder.get(),
            [this](bool busy) { eeprom->append(busy); }, Qt::QueuedConnection);
        QObject::connect(
            connection, &ConnectionV3::deviceBusyChanged, recorder.get(),
            [this](bool busy) { deviceBusy.append(busy); }, Qt::QueuedConnection);
        QObject::connect(
            connection, &ConnectionV3::messageNotSent, recorder.get(),
            [this](int type) { notSent.append(type); }, Qt::QueuedConnection);
    }

    bool waitReady() {
        return waitInitialised() &&
               QTest::qWaitFor([this] { return !connection->isEepromBusy(); }, sc_wait);
    }

    SimDeviceV3& device() { return usb.device(); }

    std::unique_ptr<QList<bool>> eeprom;
    QList<bool> deviceBusy;
    QList<int> notSent;
};

void handOver(ConnectionV3* connection, const ProtocolV3::PCRProtocol& message) {
    const ProgramPtr programV3(new ProgramV3(ProtoIO::serializeDelimited(message)));
    QMetaObject::invokeMethod(connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, programV3));
    QMetaObject::invokeMethod(connection, "initStartProgram", Qt::QueuedConnection);
    QMetaObject::invokeMethod(connection, "sendCurrentProgram", Qt::QueuedConnection);
}

// Exposes the message handler, to feed it payloads directly.
class ProbeConnection : public ConnectionV3USB {
public:
    using ConnectionV3::handleProtobufMessage;
    using ConnectionV3USB::ConnectionV3USB;
};
} // namespace

class TestConnectionV3Usb : public QObject {
    Q_OBJECT

private slots:
    // A cycler that, asked for its machine settings, answers nothing and sends two
    // payloads of its own in turn for ever: the attempt ends at its bound.
    void payloadsInterleavedForEver() {
        const QString request = QStringLiteral("ACTION GET_MACHINE_SETTINGS");
        UsbTransportChecks::attemptEndsAtItsBound<Rig>(
            [request](int bound) {
                return std::make_unique<Rig>(
                    simConfig(sc_lossyResend), 15000,
                    [request](SimUsbDeviceV3& usb) {
                        usb.device().ignoreAction(ProtocolV3::GET_MACHINE_SETTINGS);
                        CyclerBehaviours::interleaveForEver(usb.device(), request);
                    },
                    bound);
            },
            request, 3000, sc_wait);
    }

    void freshConnection() {
        SimHidBackend backend;
        ConnectionV3USB connection(g_entry);
        QCOMPARE(connection.status(), 0);
        QCOMPARE(connection.error(), 0);
        QVERIFY(connection.isPowerSupply());
        QVERIFY(connection.machineName().isEmpty());
        QCOMPARE(connection.firmwareVersion(), QStringLiteral("0.0"));
        QCOMPARE(connection.modelName(), QStringLiteral("vela16"));
        QVERIFY(connection.supportsPCRProtocol() && connection.supportsHeatBlockProtocol() &&
                connection.supportsLinearRampProtocol() && connection.supportsFlexProtocol() &&
                connection.supportsAutoStart());
        QVERIFY(connection.isEepromBusy());
        QVERIFY(!connection.isConnected());
        QCOMPARE(connection.connectionID(), QStringLiteral("SIM3-0001"));
        QVERIFY(qSharedPointerDynamicCast<ProgramV3>(connection.getProgram()));
        connection.initStartProgram();
        QCOMPARE(connection.cycle(), -1);
        QVERIFY(!connection.startDateReceived());
    }

    void programOfAnotherGeneration() {
        SimHidBackend backend;
        ConnectionV3USB connection(g_entry);
        LogCapture log;
        connection.setProgram(ProgramPtr(new ProgramV4()));
        QVERIFY(log.contains(QtWarningMsg, "not a generation-3 program"));
    }

    void openFailure() {
        SimHidBackend backend; // nothing attached
        LogCapture log;
        ConnectionV3USB connection(g_entry, nullptr, timing());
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
        ManualTimers timers; // nothing is asked again: every request is asked once
        Rig rig;
        QVERIFY2(rig.waitInitialised(), "the connection did not initialise");
        ConnectionRecorder& recorder = *rig.recorder;
        QTRY_COMPARE_WITH_TIMEOUT(recorder.programs.size(), 1, sc_wait);
        // Several states have arrived by now; the settings were asked for once.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.states.size() >= 3, sc_wait);
        const QStringList expected{QStringLiteral("SOFTWARE_SETTINGS"),
                                   QStringLiteral("ACTION GET_MACHINE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CURRENT_PROGRAM")};
        QCOMPARE(rig.device().receivedLog(), expected);
        int at = 0;
        for (const char* line : {"Send SoftwareSettings 3.2", "PCR state received -------> Status",
                                 "PCR state received but device not initialized.",
                                 "Send GetMachineSettings", "Send get program from device"}) {
            at = indexOfLog(log, QString::fromLatin1(line), at);
            QVERIFY2(at >= 0, line);
        }
        QCOMPARE(log.count(QStringLiteral("Send GetMachineSettings")), 1);
        const auto& software = rig.device().softwareSettings();
        QCOMPARE(software.softwarename(), std::string("Quorvin_V3"));
        QCOMPARE(software.softwaremajorversion(), 3U);
        QCOMPARE(software.softwareminorversion(), 2U);
        QCOMPARE(rig.device().badPayloads(), 0);
        QVERIFY(rig.usb.reportsWritten() > 0);
        QCOMPARE(rig.usb.badReports(), 0);

        QCOMPARE(recorder.handle, QList<bool>{true});
        QCOMPARE(recorder.initFinished, 1);
        QCOMPARE(recorder.generations.first(), 3);
        ProtocolV3::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, recorder.programs.first()));
        QCOMPARE(serialized(readBack), serialized(rig.device().program()));
        QCOMPARE(recorder.states.first(), PCRConst::DS_STOPPED);
        QVERIFY(!recorder.chart.isEmpty());
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler 3"));
        QCOMPARE(rig.connection->firmwareVersion(), QStringLiteral("3.12"));
        QCOMPARE(rig.connection->serialNumber(), QStringLiteral("0102030405060708090A0B"));
        QCOMPARE(rig.connection->powerVoltage(), 19.0F);
        // The device reported its memory ready when the application arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.connection->isEepromBusy(), sc_wait);
    }

    // A program upload while the device streams its state: the memory is busy while the
    // device stores it, then ready; the program read back is the one sent.
    void uploadAndReadBack_data() {
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("duplicate");
        QTest::newRow("clean link") << 0.0 << 0.0;
        QTest::newRow("lossy link") << 0.02 << 0.02;
    }

    void uploadAndReadBack() {
        QFETCH(double, loss);
        QFETCH(double, duplicate);
        // The engine resends only what the lossy wire lost: a stall of the test's thread,
        // where the cycler runs, or of the connection's never uses up its resends.
        ManualTimers timers({sc_ctpResend});
        const bool lossy = loss > 0.0;
        Rig rig(simConfig(lossy ? sc_lossyResend : sc_resend));
        int resent = 0;
        const auto until = [&timers, &rig, &resent](const std::function<bool()>& done) {
            return resendUntil(timers, rig, done, sc_wait, &resent);
        };
        QVERIFY(until([&rig] {
            return rig.connection->isDeviceInitialized() && !rig.connection->isEepromBusy();
        }));
        rig.usb.setFaults(SimFaults{loss, duplicate, 0.0, 0.0, 0});
        const ProtocolV3::PCRProtocol sent = programV3(40, "Flex 40");
        // On the lossy link the upload's announcement is lost whatever the chance losses:
        // the upload goes on only by the engine's resends.
        if (lossy)
            rig.device().peer().loseNextAnnouncement();
        handOver(rig.connection, sent);
        QVERIFY(until([&rig] { return rig.device().programsReceived() == 1; }));
        if (lossy) {
            QCOMPARE(rig.device().peer().counters().announcementsLost, 1);
            QVERIFY2(resent > 0, "the upload arrived without a resend");
        }
        QCOMPARE(serialized(rig.device().program()), serialized(sent));
        QVERIFY(until([&rig] { return rig.recorder->states.contains(PCRConst::DS_RUNNING); }));
        QVERIFY(until([&rig] { return !rig.connection->isEepromBusy(); }));
        QVERIFY(rig.eeprom->contains(true));
        QVERIFY(until([&rig] { return rig.recorder->startDates >= 1; }));

        // The device answers the requests for its program in order. The answer to a read
        // asked before the upload (the read-back after connecting) tells of the program the
        // upload replaced and is not passed on; the read asked now is answered with the
        // program sent.
        const qsizetype answered = rig.recorder->programs.size();
        QMetaObject::invokeMethod(rig.connection, "getProgramFromDevice", Qt::QueuedConnection);
        QVERIFY(until([&rig, answered] { return rig.recorder->programs.size() > answered; }));
        ProtocolV3::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, rig.recorder->programs.last()));
        QCOMPARE(serialized(readBack), serialized(sent));
        QCOMPARE(rig.device().badPayloads(), 0);
        QCOMPARE(rig.device().writesWhileBusy(), 0);
        QCOMPARE(rig.device().peer().counters().bytesBeyondAnnounced, 0);
        QCOMPARE(rig.device().peer().counters().unannouncedData, 0);
        QCOMPARE(rig.notSent.size(), 0);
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
        QVERIFY(rig.waitInitialised());
        UsbTransportChecks::runRequest(rig, request, static_cast<PCRConst::DeviceStatus>(request),
                                       sc_wait);
        if (!QTest::currentTestFailed()) {
            QCOMPARE(rig.connection->status(), request);
        }
    }

    // A rename asked for while the device's memory is busy waits for it to be ready and
    // is then sent; nothing reaches the device while it is busy.
    void renameWaitsForTheMemory() {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.waitReady());
        rig.device().holdEeprom();
        QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isEepromBusy(), sc_wait);
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("Renamed")));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("sent when it is ready")), sc_wait);
        QCOMPARE(rig.device().settingsReceived(), 0);
        rig.device().releaseEeprom();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().settingsReceived(), 1, sc_wait);
        QCOMPARE(rig.device().settings().machinename(), std::string("Renamed"));
        // The rest of the device's settings went back unchanged.
        QCOMPARE(rig.device().settings().firmwareminorversion(), 12U);
        QCOMPARE(rig.device().writesWhileBusy(), 0);
    }

    // A program goes whatever the memory's flag says, also to a cycler that says nothing
    // about its memory, whose flag stays set by the guard of the link's start: the
    // upload neither waits for the guard nor starts it again.
    void programSentWhileMemoryBusy() {
        ManualTimers timers;
        SimDeviceV3::Config config = simConfig();
        config.silentEeprom = true;
        Rig rig(config);
        QVERIFY(rig.waitInitialised());
        QVERIFY(rig.connection->isEepromBusy());
        handOver(rig.connection, programV3(5, "At once"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().programsReceived(), 1, sc_wait);
        QCOMPARE(rig.device().program().protocolname(), std::string("At once"));
        QVERIFY(rig.connection->isEepromBusy());
        QVERIFY(rig.eeprom->isEmpty()); // never announced free and busy again
        QVERIFY(timers.fire(QStringLiteral("eepromBusy")));
        QVERIFY(!rig.connection->isEepromBusy());
        QVERIFY(!timers.fire(QStringLiteral("eepromBusy")));
    }

    // A cycler that answers every settings write with DeviceBusy: the memory is never
    // shown busy for a write the device did not receive, so run requests stay possible;
    // the write is tried a bounded number of times, then the change is dropped, reported,
    // and the device's own name is shown again.
    void refusedSettingsWrite() {
        LogCapture log;
        SimDeviceV3::Config config = simConfig();
        config.refusesSettings = true;
        Rig rig(config);
        QVERIFY(rig.waitReady());
        int notTaken = 0;
        QObject::connect(
            rig.connection, &Connection::settingsChangeNotTaken, rig.recorder.get(),
            [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.eeprom->isEmpty(), sc_wait);
        rig.eeprom->clear();
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("Refused")));
        QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, sc_wait);
        QCOMPARE(rig.device().peer().counters().refused, 3);
        QVERIFY(!rig.eeprom->contains(true));
        QVERIFY(!rig.connection->isEepromBusy());
        QVERIFY(log.contains(QtWarningMsg, "did not take the machine settings in 3 attempts"));
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler 3"));
        // The device is heard on, and nothing more is tried.
        rig.recorder->states.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.size() >= 5, sc_wait);
        QCOMPARE(rig.device().peer().counters().refused, 3);
        QCOMPARE(rig.device().settingsReceived(), 0);
        QCOMPARE(notTaken, 1);
    }

    // A device that does not answer the request for its settings is asked again, a
    // bounded number of times; after the last attempt a log line says that it stays
    // uninitialised.
    void initialisationRetried_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<bool>("initialised");
        QTest::newRow("answered at the second request") << 1 << true;
        QTest::newRow("never answered") << 3 << false;
    }

    void initialisationRetried() {
        QFETCH(int, ignored);
        QFETCH(bool, initialised);
        LogCapture log;
        ManualTimers timers;
        // No state is on its way when a wait for an answer is ended: one arriving
        // would rightly prolong the wait instead of asking again.
        SimDeviceV3::Config config = simConfig();
        config.statePeriod = 3600 * 1000;
        Rig rig(config);
        for (int i = 0; i < ignored; ++i) {
            rig.device().ignoreNextAction(ProtocolV3::GET_MACHINE_SETTINGS);
        }
        const auto asked = [&rig] {
            return rig.device().receivedLog().count(QStringLiteral("ACTION GET_MACHINE_SETTINGS"));
        };
        QTRY_COMPARE_WITH_TIMEOUT(asked(), 1, sc_wait);
        const QString given = QStringLiteral("did not answer its initialisation (machine "
                                             "settings) after 3 attempts");
        QVERIFY(fireUntil(
            timers, QStringLiteral("initialisation"),
            [&] {
                return initialised ? rig.connection->isDeviceInitialized()
                                   : log.contains(QtWarningMsg, given);
            },
            ignored));
        QCOMPARE(asked(), qMin(ignored + 1, 3));
        QCOMPARE(rig.connection->isDeviceInitialized(), initialised);
        QVERIFY(log.contains(QtWarningMsg, "Initialisation step not answered (machine settings)"));
        QVERIFY(!timers.fire(QStringLiteral("initialisation")));
    }

    // The software settings make the cycler stream its state and are answered by its first
    // state, not by their delivery: a cycler that takes them and does not stream is asked
    // again after the wait for an answer, as often as a step, and one that never streams
    // is reported once and asked nothing more; one that streams at a later request is
    // kept. At a scaled resend period and at the real one.
    void softwareSettingsTakenNeverStreamed_data() {
        QTest::addColumn<int>("introductionsIgnored");
        QTest::addColumn<int>("resendTimeout");
        QTest::newRow("streams at the second request") << 1 << sc_resend;
        QTest::newRow("never streams") << -1 << sc_resend;
        QTest::newRow("never streams, real resend period")
            << -1 << ConnectionV3USB::sc_resendTimeout;
    }

    void softwareSettingsTakenNeverStreamed() {
        QFETCH(int, introductionsIgnored);
        QFETCH(int, resendTimeout);
        const bool streamsAtLast = introductionsIgnored >= 0;
        LogCapture log;
        SimDeviceV3::Config config = simConfig(resendTimeout);
        config.introductionsIgnored = introductionsIgnored;
        Rig rig(config);
        int notTaken = 0;
        QObject::connect(
            rig.connection, &Connection::stateStreamNotTaken, rig.recorder.get(),
            [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
        const auto asked = [&rig] {
            return int(rig.device().receivedLog().count(QStringLiteral("SOFTWARE_SETTINGS")));
        };
        const int answerWait = InitialisationRetry::sc_answerResendTimeouts * resendTimeout;
        if (streamsAtLast) {
            QVERIFY(rig.waitReady());
            QCOMPARE(asked(), 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, 4 * answerWait + sc_wait);
            QCOMPARE(asked(), InitialisationRetry::sc_attempts);
            QVERIFY(!rig.connection->isDeviceInitialized());
        }
        // Longer than the wait for an answer: nothing more is asked, nothing more told.
        QTest::qWait(answerWait + resendTimeout);
        QCOMPARE(asked(), streamsAtLast ? 2 : InitialisationRetry::sc_attempts);
        QCOMPARE(notTaken, streamsAtLast ? 0 : 1);
        QCOMPARE(log.count(QStringLiteral("did not answer its initialisation (software "
                                          "settings) after 3 attempts")),
                 streamsAtLast ? 0 : 1);
    }

    // A settings write that the device never confirmed is written again once the device
    // is heard again and its memory is ready: the change is never lost.
    void lostSettingsWriteRepeated() {
        Rig rig(simConfig(sc_lossyResend), 300);
        QVERIFY(rig.waitReady());
        rig.device().powerCycle(); // the stream stops; only the settings travel
        rig.usb.setIgnoringHost(true);
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("Kept")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.notSent.contains(ProtocolV3::MACHINE_SETTINGS), sc_wait);
        QCOMPARE(rig.device().settingsReceived(), 0);
        rig.usb.setIgnoringHost(false);
        rig.device().sendState(); // the device is heard again
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().settingsReceived(), 1, sc_wait);
        QCOMPARE(rig.device().settings().machinename(), std::string("Kept"));
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Kept"));
    }

    // A rename asked for before the device's settings arrived waits for them; only the
    // name is laid over the device's settings, cut at a character boundary.
    void renameBeforeSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("30 ASCII characters") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123")
                                             << QStringLiteral("abcdefghijklmnopqrstuv");
        QTest::newRow("cut inside a character")
            << QStringLiteral("Cycler in room 12 a b\u00e9t\u00e9")
            << QStringLiteral("Cycler in room 12 a b");
    }

    void renameBeforeSettings() {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        SimDeviceV3::Config config = simConfig();
        Rig rig(config);
        rig.device().settings().set_autostarton(1);
        QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, name));
        QVERIFY(rig.waitInitialised());
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().settingsReceived(), 1, sc_wait);
        const auto& settings = rig.device().settings();
        QCOMPARE(QString::fromStdString(settings.machinename()), sent);
        QCOMPARE(settings.autostarton(), 1U);
        QCOMPARE(settings.serialnumber().size(), std::size_t(11));
        QCOMPARE(rig.connection->machineName(), sent);
        QVERIFY(rig.connection->autoStartOn());
    }

    // A machine name in the device's settings is cut as every name the application
    // holds: at most 22 bytes of UTF-8, at a character boundary.
    void deviceNameCut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("40 ASCII characters")
            << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD")
            << QStringLiteral("abcdefghijklmnopqrstuv");
        QTest::newRow("cut inside a character")
            << QStringLiteral("Cycler in room 12 a b\u00e9t\u00e9 and more")
            << QStringLiteral("Cycler in room 12 a b");
    }

    void deviceNameCut() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Rig rig;
        rig.device().settings().set_machinename(name.toStdString());
        QVERIFY(rig.waitInitialised());
        QCOMPARE(rig.connection->machineName(), shown);
    }

    void autoStart() {
        Rig rig;
        QVERIFY(rig.waitReady());
        QMetaObject::invokeMethod(rig.connection, "setAutoStartOn", Qt::QueuedConnection,
                                  Q_ARG(bool, true));
        QTRY_COMPARE_WITH_TIMEOUT(rig.device().settings().autostarton(), 1U, sc_wait);
        QVERIFY(rig.connection->autoStartOn());
    }

    // A device silent about its memory: the guard ends the busy state of the link's start.
    void eepromGuardOfASilentDevice() {
        ManualTimers timers;
        SimDeviceV3::Config config = simConfig();
        config.silentEeprom = true;
        Rig rig(config);
        QVERIFY(rig.waitInitialised());
        QVERIFY(rig.connection->isEepromBusy());
        QVERIFY(timers.fire(QStringLiteral("eepromBusy")));
        QVERIFY(!rig.connection->isEepromBusy());
        QTRY_COMPARE_WITH_TIMEOUT(*rig.eeprom, QList<bool>{false}, sc_wait);
    }

    // Two busy reports without a ready one: the guard runs from the first, and a second
    // report while busy neither announces nor restarts anything.
    void eepromGuardRunsFromTheFirstBusyReport() {
        ManualTimers timers;
        SimHidBackend backend;
        ProbeConnection connection(g_entry);
        QSignalSpy busy(&connection, &ConnectionV3::eepromBusyChanged);
        connection.handleProtobufMessage(QByteArray::fromHex("0800000000")); // ready
        connection.handleProtobufMessage(QByteArray::fromHex("0900000000")); // busy
        QVERIFY(timers.newest(QStringLiteral("eepromBusy"))->isActive());
        connection.handleProtobufMessage(QByteArray::fromHex("0900000000")); // busy again
        QVERIFY(timers.fire(QStringLiteral("eepromBusy")));
        QVERIFY(!connection.isEepromBusy());
        QVERIFY(!timers.fire(QStringLiteral("eepromBusy"))); // not started again
        QList<bool> seen;
        for (const auto& arguments : busy) {
            seen.append(arguments.first().toBool());
        }
        QCOMPARE(seen, (QList<bool>{false, true, false}));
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
        QVERIFY(!rig.connection->isConnected());
        QCOMPARE(rig.backend.openHandles(), 0);

        rig.usb.replug();
        rig.close();
        rig.open(g_entry);
        rig.watchEeprom();
        QVERIFY(rig.waitInitialised());
        QCOMPARE(rig.recorder->handle, QList<bool>{true});
        QCOMPARE(rig.backend.openHandles(), 1);
        rig.close();
        QCOMPARE(rig.backend.openHandles(), 0);
    }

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

    void deviceMessages_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<bool>("initialisedAfter");
        QTest::newRow("type too large")
            << QByteArray::fromHex("0a00000000")
            << QStringList{"Message type value too large. Did you just add a new message type?",
                           "Invalid message: "}
            << true;
        QTest::newRow("invalid type")
            << QByteArray::fromHex("ff00000000")
            << QStringList{"Message Type Error: invalid type.", "Invalid message: "} << true;
        QTest::newRow("short program")
            << QByteArray::fromHex("0400000000")
            << QStringList{"ERROR: No transfer of short protocols"} << true;
        QTest::newRow("software settings") << QByteArray::fromHex("0600000000")
                                           << QStringList{"Software Settings parse error"} << true;
        QTest::newRow("malformed state")
            << QByteArray::fromHex("0109ff") << QStringList{"PCR state parse error"} << true;
        QTest::newRow("machine name not UTF-8")
            << QByteArray::fromHex("05030a01ff000000")
            << QStringList{"Machine Settings parse error"} << false;
        QTest::newRow("settings without body")
            << QByteArray::fromHex("05") << QStringList{"Machine Settings parse error"} << false;
        QTest::newRow("device busy")
            << QByteArray::fromHex("0700000000") << QStringList{"Device is busy"} << true;
    }

    void deviceMessages() {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, warnings);
        QFETCH(bool, initialisedAfter);
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->states.isEmpty(), sc_wait);
        rig.device().config().statePeriod = 100000; // no state changes what is compared
        rig.device().powerCycle();
        const QString nameBefore = rig.connection->machineName();
        LogCapture log;
        rig.device().sendRawPayload(payload);
        for (const QString& warning : warnings) {
            QTRY_VERIFY2_WITH_TIMEOUT(log.contains(QtWarningMsg, warning), qPrintable(warning),
                                      sc_wait);
        }
        // A warning is logged in the middle of the poll that handles the message: what the
        // connection holds is read once that poll has ended.
        QMetaObject::invokeMethod(
            rig.connection, [] {}, Qt::BlockingQueuedConnection);
        QCOMPARE(rig.connection->machineName(), nameBefore);
        QCOMPARE(rig.connection->isDeviceInitialized(), initialisedAfter);
    }

    void deviceBusyAnnouncedOnce() {
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->programs.size(), 1, sc_wait);
        rig.device().powerCycle(); // the stream stops; the busy frames stand alone
        rig.device().peer().sendDeviceBusy();
        rig.device().peer().sendDeviceBusy();
        QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isDeviceBusy(), sc_wait);
        rig.device().sendRawPayload(QByteArray::fromHex("0700000000"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.usb.device().peer().isIdle(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.deviceBusy, QList<bool>{true}, sc_wait);
    }

    void unconfirmedUploadReported() {
        Rig rig(simConfig(sc_lossyResend));
        QVERIFY(rig.waitReady());
        rig.device().powerCycle(); // the stream stops
        rig.usb.setFaults(SimFaults{1.0, 0.0, 0.0, 0.0, 0});
        handOver(rig.connection, programV3(3, "Lost"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.notSent.contains(ProtocolV3::PCR_PROTOCOL), sc_wait);
        QVERIFY(rig.connection->isConnected());
    }

    // Random and mutated payloads of every message type into the message handler, and
    // random input reports into the transport: no crash, no read past a buffer
    // (sanitizer build), held values change only on a successful parse.
    void randomMessages() {
        QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
        SimHidBackend backend;
        ProbeConnection connection(g_entry);
        ProtocolV3::MachineSettings settings;
        settings.set_machinename("Kept");
        settings.set_serialnumber("abc");
        const QByteArray valid = QByteArray(1, char(ProtocolV3::MACHINE_SETTINGS)) +
                                 ProtoIO::serializeDelimited(settings);
        connection.handleProtobufMessage(valid);
        QCOMPARE(connection.machineName(), QStringLiteral("Kept"));
        QRandomGenerator random(3131);
        for (int i = 0; i < 20000; ++i) {
            const QByteArray payload = damagedPayload(valid, random, i, 11);
            connection.handleProtobufMessage(payload);
            QVERIFY(connection.machineName().toUtf8().size() < 80);
            QVERIFY(connection.serialNumber().size() <= 22);
        }
        QLoggingCategory::setFilterRules(QString());
    }

    void randomReports() {
        QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.info=false"));
        Rig rig;
        QVERIFY(rig.waitInitialised());
        QRandomGenerator random(777);
        for (int i = 0; i < 3000; ++i) {
            QByteArray report(int(random.bounded(1, 80)), '\0');
            for (char& c : report) {
                c = char(random.bounded(256));
            }
            if (i % 2 == 0) {
                report[0] = char(0x7E); // a frame start, so the engine reads on
            }
            rig.usb.injectInputReport(report);
            if (i % 50 == 0) {
                QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isConnected(), sc_wait);
            }
        }
        // The link survives and still carries the device's states.
        rig.recorder->states.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->states.isEmpty(), sc_wait);
        QLoggingCategory::setFilterRules(QString());
    }
};

QTEST_GUILESS_MAIN(TestConnectionV3Usb)
#include "tst_connectionv3usb.moc"
