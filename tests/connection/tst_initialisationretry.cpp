#include <QSignalSpy>
#include <QTest>

#include "blerig.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv4ble.h"
#include "flexprograms.h"
#include "logcapture.h"
#include "simdevicev3.h"
#include "simdevicev4.h"

// The initialisation of both Bluetooth LE generations at the real times of the link (its
// connecting time, silence watchdog and resend period) and at the frame speeds of a
// real cycler, against a cycler that does not answer one initialisation request: the
// request is asked again before the link is given up or torn down, and the device ends
// initialised on the link it was first connected through. Each row runs for seconds.

using PCR::BleUtils;

namespace {
// Longest a row may take: the connecting time twice over, to see any failure happen.
constexpr int sc_rowWait = 2 * BleUtils::CONNECTING_TIMEOUT_MS + 10000;
// Milliseconds each step of the link's set-up takes on the radio (connection, service
// discovery, characteristic details, notifications on): over a second in all, as for a
// real cycler.
constexpr int sc_setupStep = 300;
// A cycler's own resend period and state period.
constexpr int sc_deviceResend = BleTransportLink::sc_resendTimeout;
constexpr int sc_statePeriod = 1000;
constexpr int sc_none = -1;

SimDeviceV4::Config configV4() {
    SimDeviceV4::Config config;
    config.maxFrameSize = BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = sc_deviceResend;
    config.statePeriod = sc_statePeriod;
    return config;
}

SimDeviceV3::Config configV3() {
    SimDeviceV3::Config config;
    config.maxFrameSize = BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = sc_deviceResend;
    config.statePeriod = sc_statePeriod;
    return config;
}

// A rig with the link's real timings and resend period.
template <typename ConnectionT, typename SimDeviceT>
BleRig<ConnectionT, SimDeviceT>* makeRig(int generation,
                                         const typename SimDeviceT::Config& config) {
    return new BleRig<ConnectionT, SimDeviceT>(
        generation, config, [](const QBluetoothDeviceInfo& info) {
            return new ConnectionT(info, nullptr, BleLinkTimings{},
                                   BleTransportLink::sc_resendTimeout);
        });
}

// Runs the connection until the device is initialised or the connection failed, then
// checks that it initialised on its first link, asking the ignored request once more.
template <typename Rig>
void checkInitialisedOnFirstLink(Rig& rig, const LogCapture& log, int frameTime,
                                 const QString& request, int askedTimes) {
    rig.cycler.setLatency(frameTime);
    rig.peripheral.setLatency(sc_setupStep);
    rig.open();
    QVERIFY(QTest::qWaitFor(
        [&rig] { return rig.connection->isDeviceInitialized() || !rig.failed->isEmpty(); },
        sc_rowWait));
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
        QTest::addColumn<bool>("largeProgram");
        // The stored program is the longest answer; a large one takes seconds to arrive
        // at the slowest frame speed and must not be asked for again meanwhile.
        QTest::newRow("none, large program, 60 ms")
            << sc_none << QStringLiteral("ACTION GET_CURRENT_PROGRAM") << 60 << true;
        QTest::newRow("CTP version, 30 ms")
            << int(ProtocolV4::GET_CTP_VER) << QStringLiteral("ACTION GET_CTP_VER") << 30 << false;
        QTest::newRow("machine settings, 45 ms")
            << int(ProtocolV4::GET_MACHINE_SETTINGS)
            << QStringLiteral("ACTION GET_MACHINE_SETTINGS") << 45 << false;
        QTest::newRow("large program, 60 ms")
            << int(ProtocolV4::GET_CURRENT_PROGRAM) << QStringLiteral("ACTION GET_CURRENT_PROGRAM")
            << 60 << true;
    }

    void generation4OneRequestIgnored() {
        QFETCH(int, ignored);
        QFETCH(QString, request);
        QFETCH(int, frameTime);
        QFETCH(bool, largeProgram);
        LogCapture log;
        std::unique_ptr<BleRig<ConnectionV4BLE, SimDeviceV4>> rig(
            makeRig<ConnectionV4BLE, SimDeviceV4>(4, configV4()));
        if (largeProgram) {
            rig->device.setProgram(FlexPrograms::programV4());
        }
        if (ignored != sc_none) {
            rig->device.ignoreNextAction(static_cast<ProtocolV4::ActionType>(ignored));
        }
        checkInitialisedOnFirstLink(*rig, log, frameTime, request, ignored == sc_none ? 1 : 2);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(rig->programs->size(), 1);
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
        std::unique_ptr<BleRig<ConnectionV3BLE, SimDeviceV3>> rig(
            makeRig<ConnectionV3BLE, SimDeviceV3>(3, configV3()));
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
