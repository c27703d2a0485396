#include <QSignalSpy>
#include <QTest>

#include "flexprograms.h"
#include "logcapture.h"
#include "protocol/protoio.h"
#include "realtimeble.h"

// The initialisation of both Bluetooth LE generations at the real times of the link (its
// connecting time, silence watchdog and resend period) and at the frame speeds of a
// real cycler, against a cycler that does not answer one initialisation request: the
// request is asked again before the link is given up or torn down, and the device ends
// initialised on the link it was first connected through. Each row runs for seconds.

using PCR::BleUtils;

namespace {
// Longest a row may take: the connecting time twice over, to see any failure happen.
constexpr int sc_rowWait = 2 * BleUtils::CONNECTING_TIMEOUT_MS + 10000;
// A stored program of several kilobytes takes half a minute and more at the slowest frame
// speed, one of 8 kB a minute and a half: it arrives within the bound of the attempt.
constexpr int sc_longAnswerWait = BleUtils::ATTEMPT_TIMEOUT_MS + 10000;
constexpr int sc_none = -1;

// Runs the connection until the device is initialised or the connection failed, then
// checks that it initialised on its first link, asking the ignored request once more.
template <typename Rig>
void checkInitialisedOnFirstLink(Rig& rig, const LogCapture& log, int frameTime,
                                 const QString& request, int askedTimes, int wait = sc_rowWait) {
    RealtimeBle::open(rig, frameTime);
    QVERIFY(QTest::qWaitFor(
        [&rig] { return rig.connection->isDeviceInitialized() || !rig.failed->isEmpty(); }, wait));
    QCOMPARE(rig.failed->size(), 0);
    QVERIFY(rig.connection->isDeviceInitialized());
    // Neither the silence watchdog nor a new connection brought it back.
    QCOMPARE(rig.peripheral.controllersCreated(), 1);
    QVERIFY(!log.contains(QtWarningMsg, QStringLiteral("BLE watchdog timeout")));
    QCOMPARE(rig.handle->size(), 1);
    // Asked again only when not answered: a request repeated while its answer arrives
    // would reach the device once the answer is in.
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.isStreaming(), sc_rowWait);
    QCOMPARE(log.count(QStringLiteral("Initialisation step not answered")), askedTimes - 1);
    QCOMPARE(rig.device.receivedLog().count(request), askedTimes);
}
} // namespace

class TestInitialisationRetry : public QObject {
    Q_OBJECT

private slots:
    void generation4OneRequestIgnored_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("frameTime");
        QTest::addColumn<int>("programSteps"); // 0: the cycler's own stored program
        // The stored program is the longest answer; a large one takes seconds to arrive
        // at the slowest frame speed and must not be asked for again meanwhile. One of
        // several kilobytes takes longer than the connecting time.
        QTest::newRow("none, large program, 60 ms")
            << sc_none << QStringLiteral("ACTION GET_CURRENT_PROGRAM") << 60 << 40;
        QTest::newRow("none, program of several kilobytes, 60 ms")
            << sc_none << QStringLiteral("ACTION GET_CURRENT_PROGRAM") << 60 << 140;
        // The longest a cycler holds: 8 kB.
        QTest::newRow("none, stored program of 8 kB, 60 ms")
            << sc_none << QStringLiteral("ACTION GET_CURRENT_PROGRAM") << 60 << 345;
        QTest::newRow("CTP version, 30 ms")
            << int(ProtocolV4::GET_CTP_VER) << QStringLiteral("ACTION GET_CTP_VER") << 30 << 0;
        QTest::newRow("machine settings, 45 ms")
            << int(ProtocolV4::GET_MACHINE_SETTINGS)
            << QStringLiteral("ACTION GET_MACHINE_SETTINGS") << 45 << 0;
        QTest::newRow("large program, 60 ms")
            << int(ProtocolV4::GET_CURRENT_PROGRAM) << QStringLiteral("ACTION GET_CURRENT_PROGRAM")
            << 60 << 40;
    }

    void generation4OneRequestIgnored() {
        QFETCH(int, ignored);
        QFETCH(QString, request);
        QFETCH(int, frameTime);
        QFETCH(int, programSteps);
        LogCapture log;
        auto rig = RealtimeBle::makeRigV4();
        if (programSteps > 0) {
            rig->device.setProgram(FlexPrograms::programV4(programSteps));
        }
        if (ignored != sc_none) {
            rig->device.ignoreNextAction(static_cast<ProtocolV4::ActionType>(ignored));
        }
        const bool longAnswer = rig->device.program().ByteSizeLong() > 2500;
        checkInitialisedOnFirstLink(*rig, log, frameTime, request, ignored == sc_none ? 1 : 2,
                                    longAnswer ? sc_longAnswerWait : sc_rowWait);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(rig->programs->size(), 1);
        // The stored program arrived whole.
        ProtocolV4::PCRProtocol readBack;
        QVERIFY(ProtoIO::parseDelimited(readBack, rig->programs->constFirst().at(0).toByteArray()));
        QCOMPARE(FlexPrograms::serialized(readBack),
                 FlexPrograms::serialized(rig->device.program()));
    }

    void generation3OneRequestIgnored_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<int>("frameTime");
        QTest::newRow("none, 60 ms") << sc_none << 60;
        QTest::newRow("machine settings, 30 ms") << int(ProtocolV3::GET_MACHINE_SETTINGS) << 30;
        QTest::newRow("machine settings, 60 ms") << int(ProtocolV3::GET_MACHINE_SETTINGS) << 60;
    }

    void generation3OneRequestIgnored() {
        QFETCH(int, ignored);
        QFETCH(int, frameTime);
        LogCapture log;
        auto rig = RealtimeBle::makeRigV3();
        if (ignored != sc_none) {
            rig->device.ignoreNextAction(static_cast<ProtocolV3::ActionType>(ignored));
        }
        checkInitialisedOnFirstLink(*rig, log, frameTime,
                                    QStringLiteral("ACTION GET_MACHINE_SETTINGS"),
                                    ignored == sc_none ? 1 : 2);
    }
};

QTEST_GUILESS_MAIN(TestInitialisationRetry)
#include "tst_initialisationretry.moc"
