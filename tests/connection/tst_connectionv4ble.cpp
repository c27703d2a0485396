#include <algorithm>
#include <memory>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "blerig.h"
#include "connection/connectionv4ble.h"
#include "core/programv4.h"
#include "cyclerbehaviours.h"
#include "flexprograms.h"
#include "logcapture.h"
#include "logging/mlog.h"
#include "manualtimers.h"
#include "protocol/protoio.h"
#include "simdevicev4.h"

using FlexPrograms::programV4;
using FlexPrograms::serialized;
using PCR::BleUtils;
using Shape = SimBleCycler::Shape;

namespace {
// Resends wait long enough that a loaded machine, running every test at once under the
// sanitizers, does not outrun them on a clean link; short enough that the rows whose
// link loses frames recover in a second or two.
constexpr int sc_resend = 400;
// A time of the real link (milliseconds), scaled as the link's times are here.
constexpr int scaled(int realTime) {
    return realTime * sc_resend / BleTransportLink::sc_resendTimeout;
}
constexpr int sc_statePeriod = 500;
constexpr int sc_wait = 20000;

SimDeviceV4::Config simConfig(int resend = sc_resend) {
    SimDeviceV4::Config config;
    config.maxFrameSize = BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = resend;
    config.statePeriod = sc_statePeriod;
    return config;
}

class Rig : public BleRig<ConnectionV4BLE, SimDeviceV4> {
public:
    explicit Rig(const BleLinkTimings& timings = scaledBleTimings(), int resend = sc_resend)
        : BleRig(4, simConfig(resend), [timings, resend](const QBluetoothDeviceInfo& info) {
            return new ConnectionV4BLE(info, nullptr, timings, resend);
        }) {}

    // A rig whose times, the link's and the resend periods of both sides, are all
    // stretched by the factor given.
    static std::unique_ptr<Rig> stretchedBy(double factor) {
        return std::make_unique<Rig>(stretched(scaledBleTimings(), factor),
                                     stretched(sc_resend, factor));
    }
};

} // namespace

class TestConnectionV4Ble : public QObject {
    Q_OBJECT

private slots:
    void freshConnection() {
        Rig rig;
        ConnectionV4BLE connection(rig.peripheral.info());
        QCOMPARE(connection.connectionID(),
                 QStringLiteral("{00000000-0000-0000-0000-c44f330a1b40}"));
        QVERIFY(connection.isConnected());
        QVERIFY(!connection.isDeviceInitialized());
        QVERIFY(!connection.bleInterfaceConnected());
        QCOMPARE(connection.bleDevice()->status(), QLowEnergyController::UnconnectedState);
        QCOMPARE(rig.peripheral.controllersCreated(), 0); // idle until connectionInit
    }

    void initialisationSequence() {
        LogCapture log;
        ManualTimers timers; // nothing is asked again: every request is asked once
        Rig rig;
        rig.open();
        QVERIFY2(rig.initialised(), "the connection did not initialise");
        QCOMPARE(rig.handle->size(), 1);
        QCOMPARE(rig.init->size(), 1);
        const QStringList expected{QStringLiteral("SOFTWARE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CTP_VER"),
                                   QStringLiteral("ACTION GET_MACHINE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CURRENT_PROGRAM"),
                                   QStringLiteral("ACTION START_SEND_CURRENT_STATE")};
        QCOMPARE(rig.device.receivedLog(), expected);
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("BLE CONNECTED")));
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Send SOFTWARE_SETTINGS message: 3.3")));
        QCOMPARE(rig.device.softwareSettings().softwarename(), std::string("Quorvin_V3"));
        QCOMPARE(rig.device.softwareSettings().softwareminorversion(), 3U);
        QCOMPARE(rig.device.badPayloads(), 0);
        QVERIFY(rig.connection->bleInterfaceConnected());

        // Notifications on first, then 20-byte frames; the first announces the 21-byte
        // software settings.
        QCOMPARE(rig.peripheral.writes().constFirst().value, BleUtils::ENABLE_NOTIFICATION_VALUE);
        const QList<QByteArray> frames = rig.frames();
        QVERIFY(!frames.isEmpty());
        QCOMPARE(frames.constFirst().left(5), QByteArray::fromHex("7e01701500"));
        for (const QByteArray& frame : frames) {
            QCOMPARE(frame.size(), BleUtils::BLE_DATA_SIZE);
            QCOMPARE(frame.at(0), BleUtils::SOF);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig.states->isEmpty(), sc_wait);
        QCOMPARE(rig.programs->size(), 1);
        QCOMPARE(rig.programs->constFirst().at(1).toInt(), 4);
        QCOMPARE(rig.connection->machineName(), QStringLiteral("Sim Cycler"));
        QCOMPARE(rig.connection->firmwareVersion(), QStringLiteral("4.12"));
    }

    // A program upload while the device streams, then the program read back, over links
    // that lose, repeat and corrupt frames and cut notifications in every shape.
    void uploadAndReadBack_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("duplicate");
        QTest::addColumn<double>("corrupt");
        QTest::newRow("clean") << Shape::Padded << 0.0 << 0.0 << 0.0;
        QTest::newRow("lossy") << Shape::Padded << 0.03 << 0.03 << 0.0;
        QTest::newRow("corrupting") << Shape::Padded << 0.0 << 0.0 << 0.03;
        QTest::newRow("split notifications") << Shape::Split << 0.02 << 0.02 << 0.02;
        QTest::newRow("merged notifications") << Shape::Merged << 0.02 << 0.02 << 0.02;
        QTest::newRow("junk before frames") << Shape::JunkBefore << 0.02 << 0.02 << 0.02;
    }

    void uploadAndReadBack() {
        QFETCH(Shape, shape);
        QFETCH(double, loss);
        QFETCH(double, duplicate);
        QFETCH(double, corrupt);
        Rig rig;
        rig.cycler.setShape(shape);
        rig.open();
        QVERIFY(rig.initialised());
        rig.cycler.setFaults(SimFaults{loss, duplicate, corrupt, 0.0, 0});
        const ProgramPtr handedOver(new ProgramV4(ProtoIO::serializeDelimited(programV4())));
        QVERIFY(handedOver->isValid());
        const ProtocolV4::PCRProtocol program =
            *static_cast<const ProgramV4*>(handedOver.data())->pcrProtocol();
        rig.connection->setProgram(handedOver);
        rig.connection->initStartProgram();
        rig.connection->sendCurrentProgram();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.programsReceived(), 1, sc_wait);
        QCOMPARE(serialized(rig.device.program()), serialized(program));
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.states->contains(QVariantList{QVariant::fromValue(PCRConst::DS_RUNNING)}), sc_wait);
        const int answered = int(rig.programs->size());
        rig.connection->getProgramFromDevice();
        QTRY_VERIFY_WITH_TIMEOUT(rig.programs->size() > answered && rig.programRequestsAnswered(),
                                 sc_wait);
        ProtocolV4::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, rig.programs->last().at(0).toByteArray()));
        QCOMPARE(serialized(readBack), serialized(program));
        QCOMPARE(rig.device.badPayloads(), 0);
        QCOMPARE(rig.device.peer().counters().bytesBeyondAnnounced, 0);
        QCOMPARE(rig.notSent->size(), 0);
        QVERIFY(rig.connection->isDeviceInitialized());
    }

    // The link is lost and comes back within its window: the application introduces
    // itself again, the sequence stops at the CTP version, the state stream is asked for
    // again as at initialisation, and the states go on, also from a device that stopped
    // streaming when the link dropped.
    void linkLossReconnected_data() {
        QTest::addColumn<bool>("stopsStreaming");
        QTest::newRow("device streams on") << false;
        QTest::newRow("device stops streaming") << true;
    }

    void linkLossReconnected() {
        QFETCH(bool, stopsStreaming);
        Rig rig;
        rig.device.config().stopsStreamingOnLinkLoss = stopsStreaming;
        rig.open();
        QVERIFY(rig.initialised());
        // States flow: the request for them has been confirmed, nothing is in flight.
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > 2, sc_wait);
        const int logged = int(rig.device.receivedLog().size());
        rig.peripheral.dropLink();
        const QStringList expected{QStringLiteral("SOFTWARE_SETTINGS"),
                                   QStringLiteral("ACTION GET_CTP_VER"),
                                   QStringLiteral("ACTION START_SEND_CURRENT_STATE")};
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.receivedLog().mid(logged), expected, sc_wait);
        const int points = int(rig.chart->size());
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 3, sc_wait);
        QCOMPARE(rig.device.receivedLog().mid(logged), expected);
        QVERIFY(rig.connection->isDeviceInitialized());
        QCOMPARE(rig.init->size(), 1);
        QCOMPARE(rig.handle->size(), 1);
        QCOMPARE(rig.peripheral.controllersCreated(), 2);
    }

    void connectionInitOnCarryingLink() {
        LogCapture log;
        Rig rig;
        rig.open();
        QVERIFY(rig.initialised());
        log.clear();
        rig.connection->connectionInit();
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("BLE CONNECTED")));
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Send SOFTWARE_SETTINGS message: 3.3")));
        QCOMPARE(rig.peripheral.controllersCreated(), 1);
    }

    void emptyMachineNameNeverInitialised() {
        Rig rig;
        rig.device.settings().set_machinename("");
        rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.isStreaming(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > 3, sc_wait);
        QVERIFY(!rig.connection->isDeviceInitialized());
        BleTransportChecks::keepsLinkPastConnectingTime(rig);
    }

    // A stored program of 8 kB whose transfer the radio interrupts once, early or late,
    // for the time a real cycler's radio is lost for 1.5 s after 1 s or 6 s, scaled as
    // the link's times are: the cycler sends it from the start again, and the device
    // connects within the attempt's bound, counted in the radio's round trips at the pace
    // it keeps on this machine.
    void storedProgramThroughFrameLoss_data() {
        QTest::addColumn<int>("lossAfter");
        QTest::newRow("early") << scaled(1000);
        QTest::newRow("late") << scaled(6000);
    }

    void storedProgramThroughFrameLoss() {
        QFETCH(int, lossAfter);
        BleTransportChecks::storedProgramThroughFrameLossAtRadioPace<Rig>(
            &Rig::stretchedBy, FlexPrograms::storedProgramV4(), scaled(60), lossAfter,
            scaled(1500));
    }

    void answersAnnouncedWithoutData() {
        Rig rig;
        BleTransportChecks::answersAnnouncedWithoutData(rig);
    }

    // An answer that keeps bringing new data keeps the connecting time from running out,
    // but not the bound of the attempt: a stored program of 8 kB that takes longer than
    // the bound ends the attempt at the bound, the device shown not connected.
    void attemptBound() {
        LogCapture log;
        BleLinkTimings timings = scaledBleTimings();
        timings.attempt = 2 * timings.connecting;
        Rig rig(timings);
        rig.device.setProgram(FlexPrograms::storedProgramV4());
        rig.cycler.setLatency(10);
        QElapsedTimer clock;
        clock.start();
        rig.open();
        QVERIFY(QTest::qWaitFor(
            [&rig] { return rig.connection->isDeviceInitialized() || !rig.failed->isEmpty(); },
            sc_wait + 6 * timings.attempt));
        QCOMPARE(rig.failed->size(), 1);
        QVERIFY2(clock.elapsed() >= timings.attempt * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("within %1 ms").arg(timings.attempt)));
        QVERIFY(!rig.connection->isDeviceInitialized());
        QCOMPARE(rig.programs->size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
        QCOMPARE(rig.failed->size(), 1);
    }

    void payloadsInterleavedForEver_data() {
        QTest::addColumn<int>("asked");
        QTest::newRow("CTP version") << int(ProtocolV4::GET_CTP_VER);
        QTest::newRow("state stream") << int(ProtocolV4::START_SEND_CURRENT_STATE);
    }

    // A cycler that, asked for its CTP version or for its state stream, answers nothing
    // and sends two payloads of its own in turn for ever: each chunk is new data, which
    // the connecting time follows, but the attempt ends at its bound, the device shown not
    // connected.
    void payloadsInterleavedForEver() {
        QFETCH(int, asked);
        const auto action = ProtocolV4::ActionType(asked);
        BleLinkTimings timings = scaledBleTimings();
        timings.attempt = 2 * timings.connecting;
        Rig rig(timings);
        const QString request =
            QStringLiteral("ACTION ") + QString::fromStdString(ProtocolV4::ActionType_Name(action));
        rig.device.ignoreAction(action);
        CyclerBehaviours::interleaveForEver(rig.device, request);
        QElapsedTimer clock;
        clock.start();
        rig.open();
        QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait + timings.attempt);
        QVERIFY2(clock.elapsed() >= timings.attempt * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(rig.device.peer().counters().startedOver > InitialisationRetry::sc_attempts);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.connection->isDeviceInitialized(), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
        QCOMPARE(rig.failed->size(), 1);
    }

    // The request for the state stream, the last of the initialisation, refused busy: asked
    // again after a resend period, as often as a step; a cycler that never takes it has its
    // link closed and the failed connection reported once, also when it reports no name.
    void stateStreamRefusedBusy_data() {
        QTest::addColumn<bool>("takenAtLast");
        QTest::addColumn<bool>("named");
        QTest::newRow("taken at the third request") << true << true;
        QTest::newRow("never taken") << false << true;
        QTest::newRow("never taken, no name") << false << false;
    }

    void stateStreamRefusedBusy() {
        QFETCH(bool, takenAtLast);
        QFETCH(bool, named);
        Rig rig;
        if (!named) {
            rig.device.settings().set_machinename("");
        }
        QList<qint64> refusals;
        QElapsedTimer clock;
        clock.start();
        rig.device.peer().setRefusal([&](const QByteArray& payload) {
            const bool refused =
                SimDeviceV4::isStateStreamRequest(payload) && (!takenAtLast || refusals.size() < 2);
            if (refused) {
                refusals.append(clock.elapsed());
            }
            return refused;
        });
        rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(!refusals.isEmpty(), sc_wait);
        if (takenAtLast) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.device.isStreaming(), sc_wait);
            QTRY_VERIFY_WITH_TIMEOUT(!rig.chart->isEmpty(), sc_wait);
            QVERIFY(rig.connection->isDeviceInitialized());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
            QVERIFY(!rig.connection->isDeviceInitialized());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
            QVERIFY(!rig.device.isStreaming());
        }
        QCOMPARE(refusals.size(), takenAtLast ? 2 : InitialisationRetry::sc_attempts);
        for (qsizetype i = 1; i < refusals.size(); ++i) {
            const qint64 gap = refusals.at(i) - refusals.at(i - 1);
            QVERIFY2(gap >= sc_resend * 9 / 10, qPrintable(QString::number(gap)));
        }
        // Told once: nothing more comes for a connecting time.
        QTest::qWait(scaledBleTimings().connecting);
        QCOMPARE(rig.failed->size(), takenAtLast ? 0 : 1);
    }

    // The request for the state stream is answered by the first state, not by its
    // delivery: a cycler that takes the request and does not stream is asked again after
    // the wait for an answer, as often as a step, also when the silence watchdog takes
    // the link up again in between, and one that never streams has its link closed and
    // the failed connection reported once, also when it reports no name; one that
    // streams at a later request is kept.
    void stateStreamTakenNeverStreamed_data() {
        QTest::addColumn<bool>("streamsAtLast");
        QTest::addColumn<bool>("named");
        QTest::addColumn<int>("watchdog");
        const int watchdog = scaledBleTimings().watchdog;
        // Shorter than the wait for an answer: each request ends in a reconnection.
        const int silent = BleTransportLink::sc_answerResendTimeouts * sc_resend * 3 / 4;
        QTest::newRow("streams at the second request") << true << true << watchdog;
        QTest::newRow("never streams") << false << true << watchdog;
        QTest::newRow("never streams, no name") << false << false << watchdog;
        QTest::newRow("never streams, watchdog reconnections") << false << true << silent;
        QTest::newRow("never streams, no name, watchdog reconnections") << false << false << silent;
    }

    void stateStreamTakenNeverStreamed() {
        QFETCH(bool, streamsAtLast);
        QFETCH(bool, named);
        QFETCH(int, watchdog);
        BleLinkTimings timings = scaledBleTimings();
        timings.watchdog = watchdog;
        Rig rig(timings);
        if (!named) {
            rig.device.settings().set_machinename("");
        }
        if (streamsAtLast) {
            rig.device.ignoreNextAction(ProtocolV4::START_SEND_CURRENT_STATE);
        } else {
            rig.device.ignoreAction(ProtocolV4::START_SEND_CURRENT_STATE);
        }
        const QString request = QStringLiteral("ACTION START_SEND_CURRENT_STATE");
        rig.open();
        if (streamsAtLast) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig.chart->isEmpty(), sc_wait);
            QVERIFY(rig.connection->isDeviceInitialized());
            QCOMPARE(rig.device.receivedLog().count(request), 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
            QVERIFY(!rig.connection->isDeviceInitialized());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
            QCOMPARE(rig.device.receivedLog().count(request), InitialisationRetry::sc_attempts);
        }
        // Told once: nothing more comes for a connecting time.
        const int asked = int(rig.device.receivedLog().count(request));
        QTest::qWait(timings.connecting);
        QCOMPARE(rig.failed->size(), streamsAtLast ? 0 : 1);
        QCOMPARE(rig.device.receivedLog().count(request), asked);
    }

    void reconnectionsCountAgainstTheStep() {
        Rig rig;
        rig.device.ignoreAction(ProtocolV4::GET_CTP_VER);
        BleTransportChecks::reconnectionsCountAgainstTheStep(rig,
                                                             QStringLiteral("ACTION GET_CTP_VER"));
    }

    void framesPadded() {
        Rig rig;
        BleTransportChecks::framesPadded(rig);
    }

    void linkLostForGood() {
        Rig rig;
        BleTransportChecks::linkLostForGood(
            rig, QStringLiteral("void ConnectionV4BLE::resetConnection()"));
    }

    void connectingFailedRelayed() {
        Rig rig;
        BleTransportChecks::connectingFailedRelayed(rig);
    }

    void disconnectHandle() {
        Rig rig;
        BleTransportChecks::disconnectHandle(rig);
    }

    void deviceUnavailable() {
        Rig rig;
        BleTransportChecks::deviceUnavailable(rig);
    }

    void readLostWithWatchdogReconnection() {
        Rig rig;
        rig.open();
        QVERIFY(rig.initialised());
        QTRY_VERIFY_WITH_TIMEOUT(rig.programRequestsAnswered(), sc_wait);
        BleTransportChecks::readLostWithWatchdogReconnection(
            rig, ProgramPtr(new ProgramV4(ProtoIO::serializeDelimited(programV4()))));
    }

    void renameKeptThroughWatchdogReconnection() {
        Rig rig;
        rig.open();
        QVERIFY(rig.initialised());
        BleTransportChecks::renameKeptThroughWatchdogReconnection(rig);
    }

    void destroyedWhileInitialised() {
        Rig rig;
        BleTransportChecks::destroyedWhileInitialised(rig);
    }

    void hostileNotifications() {
        Rig rig;
        BleTransportChecks::hostileNotifications(rig, BleUtils::WRITE_CHARACTERISTIC_V4);
        if (QTest::currentTestFailed()) {
            return;
        }
        rig.connection->setProgram(
            ProgramPtr(new ProgramV4(ProtoIO::serializeDelimited(programV4()))));
        rig.connection->sendCurrentProgram();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.programsReceived(), 1, sc_wait);
    }

    // Notifications of nothing but start bytes, each a bad frame after every byte: the
    // log file gets ten of those lines a second at most, and the link goes on.
    void notificationFloodFoldedInTheLog() {
        Rig rig;
        rig.open();
        QVERIFY(rig.initialised());
        // The attempt ends with the first state after the initialisation: the flood comes
        // after it, so that the attempt's own bound, which a flood on a slow machine
        // outlasts, has no part in the check.
        const qsizetype states = rig.states->size();
        QTRY_VERIFY_WITH_TIMEOUT(rig.states->size() > states, sc_wait);
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 100; ++i)
            rig.peripheral.notify(QByteArray(BLEDevice::sc_maxNotificationSize, '\x7e'));
        const int points = int(rig.chart->size());
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 2, sc_wait);
        const qint64 seconds = elapsed.elapsed() / 1000 + 1;
        QFile file(logger()->currentLogPath());
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        logger()->disableLogToFile();
        // The counts of lines left out quote the last of them; they are not bad-frame
        // lines themselves.
        const auto isBadFrame = [](const QString& line) {
            return line.contains(QStringLiteral("Bad frame received!")) &&
                   !line.contains(QStringLiteral("left out"));
        };
        const int badFrames = int(std::count_if(lines.cbegin(), lines.cend(), isBadFrame));
        // The guard's windows start at a kind's first line, not on the test's clock, so
        // the lines may span one window more than the whole seconds elapsed.
        QVERIFY2(badFrames >= LogFloodGuard::sc_defaultLinesPerWindow &&
                     badFrames <= LogFloodGuard::sc_defaultLinesPerWindow * (seconds + 1),
                 qPrintable(QString::number(badFrames)));
        QVERIFY(rig.connection->isDeviceInitialized());
    }
};

QTEST_GUILESS_MAIN(TestConnectionV4Ble)
#include "tst_connectionv4ble.moc"
