#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "blerig.h"
#include "connection/connectionv3ble.h"
#include "core/programv3.h"
#include "flexprograms.h"
#include "logcapture.h"
#include "manualtimers.h"
#include "protocol/protoio.h"
#include "simdevicev3.h"

using FlexPrograms::programV3;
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
constexpr int sc_wait = 20000;

SimDeviceV3::Config simConfig(int resend = sc_resend) {
    SimDeviceV3::Config config;
    config.maxFrameSize = BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = resend;
    config.statePeriod = 500;
    config.eepromWriteTime = 20;
    return config;
}

class Rig : public BleRig<ConnectionV3BLE, SimDeviceV3> {
public:
    explicit Rig(const SimDeviceV3::Config& config = simConfig(),
                 const BleLinkTimings& timings = scaledBleTimings(), int resend = sc_resend)
        : BleRig(3, config, [timings, resend](const QBluetoothDeviceInfo& info) {
            return new ConnectionV3BLE(info, nullptr, timings, resend);
        }) {}

    // A rig whose times, the link's and the resend periods of both sides, are all
    // stretched by the factor given.
    static std::unique_ptr<Rig> stretchedBy(double factor) {
        const int resend = stretched(sc_resend, factor);
        return std::make_unique<Rig>(simConfig(resend), stretched(scaledBleTimings(), factor),
                                     resend);
    }

    bool ready() {
        return initialised() &&
               QTest::qWaitFor([this] { return !connection->isEepromBusy(); }, sc_wait);
    }
};
} // namespace

class TestConnectionV3Ble : public QObject {
    Q_OBJECT

private slots:
    void freshConnection() {
        Rig rig;
        ConnectionV3BLE connection(rig.peripheral.info());
        QCOMPARE(connection.connectionID(),
                 QStringLiteral("{00000000-0000-0000-0000-c44f330a1b40}"));
        QVERIFY(connection.isConnected());
        QVERIFY(!connection.isDeviceInitialized());
        QCOMPARE(connection.modelName(), QStringLiteral("vela16"));
        QCOMPARE(rig.peripheral.controllersCreated(), 0); // idle until connectionInit
    }

    void initialisationSequence() {
        LogCapture log;
        ManualTimers timers; // nothing is asked again: every request is asked once
        Rig rig;
        rig.open();
        QVERIFY2(rig.ready(), "the connection did not initialise");
        QTRY_COMPARE_WITH_TIMEOUT(rig.programs->size(), 1, sc_wait);
        QCOMPARE(rig.device.receivedLog(),
                 (QStringList{QStringLiteral("SOFTWARE_SETTINGS"),
                              QStringLiteral("ACTION GET_MACHINE_SETTINGS"),
                              QStringLiteral("ACTION GET_CURRENT_PROGRAM")}));
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("BLE CONNECTED")));
        bool settingsLine = false;
        for (const auto& entry : log.entries()) {
            settingsLine |= entry.text == QStringLiteral("Send SoftwareSettings 3.3") &&
                            entry.category == QStringLiteral("pcr.ble");
        }
        QVERIFY(settingsLine);
        QCOMPARE(rig.device.softwareSettings().softwareminorversion(), 3U);
        QCOMPARE(rig.device.badPayloads(), 0);
        QCOMPARE(rig.init->size(), 1);
        QCOMPARE(rig.programs->constFirst().at(1).toInt(), 3);

        // The 21-byte software settings: announced, then in chunks of 14 and 7 bytes.
        const QByteArray payload =
            QByteArray::fromHex("06100a0a51756f7276696e5f5633100318030000 00");
        const QList<QByteArray> frames = rig.frames();
        QVERIFY(frames.size() >= 3);
        QCOMPARE(frames[0].left(5), QByteArray::fromHex("7e01701500"));
        QCOMPARE(frames[1].mid(4, 14), payload.left(14));
        QCOMPARE(frames[2].mid(4, 7), payload.mid(14));
        for (const QByteArray& frame : frames) {
            QCOMPARE(frame.size(), BleUtils::BLE_DATA_SIZE);
        }
    }

    void uploadAndReadBack_data() {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<double>("loss");
        QTest::addColumn<double>("duplicate");
        QTest::addColumn<double>("corrupt");
        QTest::newRow("clean") << Shape::Padded << 0.0 << 0.0 << 0.0;
        QTest::newRow("faulty") << Shape::Padded << 0.03 << 0.03 << 0.03;
        QTest::newRow("split notifications") << Shape::Split << 0.02 << 0.02 << 0.02;
        QTest::newRow("junk before frames") << Shape::JunkBefore << 0.02 << 0.02 << 0.02;
    }

    // A program upload while the device streams: its memory busy, then ready; the program
    // read back is the one sent.
    void uploadAndReadBack() {
        QFETCH(Shape, shape);
        QFETCH(double, loss);
        QFETCH(double, duplicate);
        QFETCH(double, corrupt);
        Rig rig;
        rig.cycler.setShape(shape);
        rig.open();
        QVERIFY(rig.ready());
        rig.cycler.setFaults(SimFaults{loss, duplicate, corrupt, 0.0, 0});
        const ProtocolV3::PCRProtocol sent = programV3(40, "Flex 40");
        rig.connection->setProgram(ProgramPtr(new ProgramV3(ProtoIO::serializeDelimited(sent))));
        rig.connection->initStartProgram();
        rig.connection->sendCurrentProgram();
        QTRY_COMPARE_WITH_TIMEOUT(rig.device.programsReceived(), 1, sc_wait);
        QCOMPARE(serialized(rig.device.program()), serialized(sent));
        QTRY_VERIFY_WITH_TIMEOUT(rig.stateReported(PCRConst::DS_RUNNING), sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.connection->isEepromBusy(), sc_wait);
        // The answer to a read asked before the upload (the read-back after connecting)
        // tells of the program the upload replaced and is not passed on; the read asked now
        // is answered with the program sent.
        const int answered = int(rig.programs->size());
        rig.connection->getProgramFromDevice();
        QTRY_VERIFY_WITH_TIMEOUT(rig.programs->size() > answered, sc_wait);
        ProtocolV3::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, rig.programs->last().at(0).toByteArray()));
        QCOMPARE(serialized(readBack), serialized(sent));
        QCOMPARE(rig.device.badPayloads(), 0);
        QCOMPARE(rig.device.writesWhileBusy(), 0);
        QCOMPARE(rig.notSent->size(), 0);
    }

    // Back within the window the application introduces itself again and asks nothing
    // else: it still counts as initialised.
    void linkLossReconnected() {
        Rig rig;
        rig.open();
        QVERIFY(rig.ready());
        QTRY_COMPARE_WITH_TIMEOUT(rig.programs->size(), 1, sc_wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > 2, sc_wait);
        const int logged = int(rig.device.receivedLog().size());
        rig.peripheral.dropLink();
        QTRY_VERIFY_WITH_TIMEOUT(rig.device.receivedLog().size() > logged, sc_wait);
        const int points = int(rig.chart->size());
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 3, sc_wait);
        QCOMPARE(rig.device.receivedLog().mid(logged),
                 QStringList{QStringLiteral("SOFTWARE_SETTINGS")});
        QVERIFY(rig.connection->isDeviceInitialized());
        QCOMPARE(rig.init->size(), 1);
        QCOMPARE(rig.peripheral.controllersCreated(), 2);
    }

    // The software settings of a link that came back while initialised ask the cycler to
    // stream again, and are answered by its first state, not by their delivery: a cycler
    // whose stream stalled is asked again after the wait for an answer, as often as a
    // step, also when the silence watchdog takes the link up again in between, and one
    // that never streams again has its link closed and the failed connection reported
    // once, also when it reports no name; one that streams at a later request is kept.
    void streamStalledAfterInitialisation_data() {
        QTest::addColumn<int>("introductionsIgnored");
        QTest::addColumn<bool>("named");
        QTest::addColumn<int>("watchdog");
        const int watchdog = scaledBleTimings().watchdog;
        // Shorter than the wait for an answer: each request ends in a reconnection.
        const int silent = BleTransportLink::sc_answerResendTimeouts * sc_resend * 3 / 4;
        QTest::newRow("streams at the second request") << 1 << true << watchdog;
        QTest::newRow("never streams") << -1 << true << watchdog;
        QTest::newRow("never streams, no name") << -1 << false << watchdog;
        QTest::newRow("never streams, watchdog reconnections") << -1 << true << silent;
        QTest::newRow("never streams, no name, watchdog reconnections") << -1 << false << silent;
    }

    void streamStalledAfterInitialisation() {
        QFETCH(int, introductionsIgnored);
        QFETCH(bool, named);
        QFETCH(int, watchdog);
        const bool streamsAgain = introductionsIgnored >= 0;
        // The state period keeps the shortest watchdog fed while the cycler streams.
        SimDeviceV3::Config config = simConfig();
        config.statePeriod = qMin(config.statePeriod, watchdog / 3);
        BleLinkTimings timings = scaledBleTimings();
        timings.watchdog = watchdog;
        Rig rig(config, timings);
        if (!named) {
            rig.device.settings().set_machinename("");
        }
        rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isInitialisationEnded(), sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(rig.programs->size(), 1, sc_wait);
        const QString request = QStringLiteral("SOFTWARE_SETTINGS");
        const int before = int(rig.device.receivedLog().count(request));
        rig.device.stopStreaming(introductionsIgnored);
        const auto asked = [&rig, &request, before] {
            return int(rig.device.receivedLog().count(request)) - before;
        };
        if (streamsAgain) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.device.isStreaming(), sc_wait);
            const int points = int(rig.chart->size());
            QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 2, sc_wait);
            QCOMPARE(asked(), 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
            QVERIFY(!rig.connection->isInitialisationEnded());
            QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
            QCOMPARE(asked(), InitialisationRetry::sc_attempts);
        }
        // Told once: nothing more comes for a connecting time.
        const int total = asked();
        QTest::qWait(timings.connecting);
        QCOMPARE(rig.failed->size(), streamsAgain ? 0 : 1);
        QCOMPARE(asked(), total);
    }

    void emptyMachineNameNeverInitialised() {
        LogCapture log;
        Rig rig;
        rig.device.settings().set_machinename("");
        rig.open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > 3, sc_wait);
        QVERIFY(!rig.connection->isDeviceInitialized());
        QVERIFY(log.count(QStringLiteral("PCR state received but device not initialized.")) > 1);
        BleTransportChecks::keepsLinkPastConnectingTime(rig);
    }

    void reconnectionsCountAgainstTheStep() {
        Rig rig;
        rig.device.ignoreAction(ProtocolV3::GET_MACHINE_SETTINGS);
        BleTransportChecks::reconnectionsCountAgainstTheStep(
            rig, QStringLiteral("ACTION GET_MACHINE_SETTINGS"));
    }

    void framesPadded() {
        Rig rig;
        BleTransportChecks::framesPadded(rig);
    }

    void linkLostForGood() {
        Rig rig;
        BleTransportChecks::linkLostForGood(
            rig, QStringLiteral("void ConnectionV3BLE::resetConnection()"));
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
            &Rig::stretchedBy, FlexPrograms::storedProgramV3(), scaled(60), lossAfter,
            scaled(1500));
    }

    void answersAnnouncedWithoutData() {
        Rig rig;
        BleTransportChecks::answersAnnouncedWithoutData(rig);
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
        QVERIFY(rig.ready());
        QTRY_VERIFY_WITH_TIMEOUT(rig.programRequestsAnswered(), sc_wait);
        BleTransportChecks::readLostWithWatchdogReconnection(
            rig, ProgramPtr(new ProgramV3(ProtoIO::serializeDelimited(programV3(40, "Flex 40")))));
    }

    void renameKeptThroughWatchdogReconnection() {
        Rig rig;
        rig.open();
        QVERIFY(rig.ready());
        BleTransportChecks::renameKeptThroughWatchdogReconnection(rig);
    }

    void destroyedWhileInitialised() {
        Rig rig;
        BleTransportChecks::destroyedWhileInitialised(rig);
    }

    void hostileNotifications() {
        Rig rig;
        BleTransportChecks::hostileNotifications(rig, BleUtils::WRITE_CHARACTERISTIC_V3);
    }
};

QTEST_GUILESS_MAIN(TestConnectionV3Ble)
#include "tst_connectionv3ble.moc"
