#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QTest>

#include "connection/connectionv3usb.h"
#include "connection/connectionv4usb.h"
#include "connection/pendingsettings.h"
#include "connectionrig.h"
#include "manualtimers.h"
#include "protocol/ctpmanager.h"
#include "protocol/protoio.h"
#include "simusbdevice.h"
#include "simusbdevicev3.h"

// A USB connection attempt given up at its bound while the cycler keeps back its
// confirmation of a request: the confirmation, and whatever the cycler sends once it has
// taken the request, come after the give-up. The cycler is asked nothing more and no
// wait of the initialisation runs for it; a new attempt initialises it again. The test
// fires the attempt's bound itself, so the give-up always comes before the confirmation.
namespace {
constexpr int sc_poll = 2;
constexpr int sc_resend = 1000;
constexpr int sc_wait = 30000; // a bound for conditions, never a wait of its own
// How long the cycler is watched for a request it must not get, once the connection has
// taken the late confirmation: many times what a request takes over the simulated link.
constexpr int sc_watch = 1000;

const HidDeviceEntry g_entry4{QStringLiteral("/dev/hidraw-sim0"), 0x1A86, 0xE010,
                              QStringLiteral("SIM-0001"), 0};
const HidDeviceEntry g_entry3{QStringLiteral("/dev/hidraw-sim3"), 0x03EB, 0x2062,
                              QStringLiteral("SIM3-0001"), 0};

// The payload is a message of the given type; of the given action too when it is one.
template <typename Action>
bool isRequest(const QByteArray& payload, int type, int actionType, int actionMessage) {
    if (payload.isEmpty() || quint8(payload.front()) != type) {
        return false;
    }
    Action action;
    return type != actionMessage ||
           (ProtoIO::parseDelimited(action, payload.mid(1)) && int(action.type()) == actionType);
}

// A cycler of either generation on the simulated USB link, its connection in a thread of
// its own, with what the test reads of the connection in that thread.
template <typename ConnectionT, typename UsbT>
class Rig : public ConnectionRig<ConnectionT, UsbT> {
public:
    using Base = ConnectionRig<ConnectionT, UsbT>;
    using Base::Base;

    // The payloads in flight or waiting in the connection's engine.
    int pendingPayloads() {
        int count = 0;
        QMetaObject::invokeMethod(
            this->connection,
            [this, &count] {
                count = int(
                    this->connection->template findChild<TPManager*>()->pendingPayloads().size());
            },
            Qt::BlockingQueuedConnection);
        return count;
    }
};

using Rig4 = Rig<ConnectionV4USB, SimUsbDevice>;
using Rig3 = Rig<ConnectionV3USB, SimUsbDeviceV3>;

SimDeviceV4::Config config4() {
    SimDeviceV4::Config config;
    config.resendTimeout = sc_resend;
    config.statePeriod = 20;
    return config;
}

SimDeviceV3::Config config3() {
    SimDeviceV3::Config config;
    config.resendTimeout = sc_resend;
    config.statePeriod = 20;
    config.eepromWriteTime = 20;
    return config;
}

std::unique_ptr<Rig4> makeRig4(const std::function<bool(const QByteArray&)>& hold) {
    return std::make_unique<Rig4>(
        g_entry4, config4(),
        [](const HidDeviceEntry& entry) {
            return new ConnectionV4USB(entry, nullptr, sc_poll, sc_resend);
        },
        [hold](SimUsbDevice& usb) { usb.device().peer().setConfirmationHeld(hold); });
}

std::unique_ptr<Rig3> makeRig3(const std::function<bool(const QByteArray&)>& hold) {
    ConnectionV3USB::Timing timing;
    timing.pollInterval = sc_poll;
    timing.resendTimeout = sc_resend;
    return std::make_unique<Rig3>(
        g_entry3, config3(),
        [timing](const HidDeviceEntry& entry) {
            return new ConnectionV3USB(entry, nullptr, timing);
        },
        [hold](SimUsbDeviceV3& usb) { usb.device().peer().setConfirmationHeld(hold); });
}

// The attempt is given up while the cycler keeps back its confirmation of request; then
// the cycler confirms it and takes it. Nothing more is asked, and a new attempt
// initialises the cycler.
template <typename RigT>
void checkNothingAskedAfterGivingUp(RigT& rig, const ManualTimers& timers, const QString& request) {
    auto& cycler = rig.usb.device();
    QTRY_COMPARE_WITH_TIMEOUT(cycler.peer().heldPayloads(), 1, sc_wait);
    QVERIFY(timers.fire(QStringLiteral("usb.attempt")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->attemptTimedOut, 1, sc_wait);

    const QStringList asked = cycler.receivedLog() + QStringList(request);
    cycler.peer().releaseHeldPayloads();
    QCOMPARE(cycler.receivedLog(), asked);
    // Until the connection has taken the confirmation and the watch has passed; a
    // request the connection sends meanwhile ends the wait at once.
    QElapsedTimer watch;
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(cycler.receivedLog().size() > asked.size() ||
                                 (watch.elapsed() >= sc_watch && rig.pendingPayloads() == 0),
                             sc_wait + sc_watch);
    const QString expected = asked.join(QStringLiteral(", "));
    QCOMPARE(cycler.receivedLog().join(QStringLiteral(", ")), expected);
    // No wait of the initialisation or of the state stream runs.
    for (const char* timer : {"initialisation", "stateStream", "stateStreamResend"}) {
        QVERIFY2(!timers.fire(QString::fromLatin1(timer)), timer);
    }
    QCOMPARE(cycler.receivedLog().join(QStringLiteral(", ")), expected);
    QCOMPARE(rig.recorder->attemptTimedOut, 1);

    // A new attempt, as the device object makes one, asks what it needs again.
    cycler.peer().setConfirmationHeld({});
    rig.close();
    rig.usb.unplug();
    rig.usb.replug();
    rig.open(rig.usb.entry());
    QVERIFY(rig.waitInitialised());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.recorder->states.isEmpty(), sc_wait);
    QCOMPARE(cycler.receivedLog().mid(asked.size(), 1), QStringList("SOFTWARE_SETTINGS"));
}

// A rename asked once the attempt was given up, while the cycler still keeps back its
// confirmation of a request: it cannot go, so it is told at once as not taken, and
// nothing is written; a cycler whose name was read is shown under it again.
template <typename RigT>
void checkChangeToldWhileGivenUp(RigT& rig, const ManualTimers& timers, bool nameRead) {
    auto& cycler = rig.usb.device();
    int notTaken = 0;
    const QObject watch;
    QObject::connect(
        rig.connection, &Connection::settingsChangeNotTaken, &watch, [&notTaken] { ++notTaken; },
        Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(cycler.peer().heldPayloads(), 1, sc_wait);
    QVERIFY(timers.fire(QStringLiteral("usb.attempt")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->attemptTimedOut, 1, sc_wait);
    const QString shown = rig.connection->machineName();

    QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("Late")));
    QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, sc_wait);
    // Only the held request is on its way: no settings write was handed to the link.
    QCOMPARE(rig.pendingPayloads(), 1);
    QCOMPARE(cycler.receivedLog().count(QStringLiteral("MACHINE_SETTINGS")), 0);
    if (nameRead) {
        QCOMPARE(rig.connection->machineName(), shown);
    }
}
} // namespace

class TestAttemptGivenUp : public QObject {
    Q_OBJECT

private slots:
    // The requests of a generation-4 cycler's initialisation, each confirmed late: the
    // software settings (once taken they moved the sequence on to the CTP version), a
    // step's request, and the request for the state stream of a cycler that has ended its
    // initialisation.
    void generation4_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("request");
        QTest::newRow("software settings")
            << int(ProtocolV4::SOFTWARE_SETTINGS) << -1 << QStringLiteral("SOFTWARE_SETTINGS");
        QTest::newRow("CTP version") << int(ProtocolV4::ACTION) << int(ProtocolV4::GET_CTP_VER)
                                     << QStringLiteral("ACTION GET_CTP_VER");
        QTest::newRow("state stream")
            << int(ProtocolV4::ACTION) << int(ProtocolV4::START_SEND_CURRENT_STATE)
            << QStringLiteral("ACTION START_SEND_CURRENT_STATE");
    }

    void generation4() {
        QFETCH(int, type);
        QFETCH(int, action);
        QFETCH(QString, request);
        ManualTimers timers;
        const auto rig = makeRig4([type, action](const QByteArray& payload) {
            return isRequest<ProtocolV4::Action>(payload, type, action, ProtocolV4::ACTION);
        });
        checkNothingAskedAfterGivingUp(*rig, timers, request);
    }

    // The requests of a generation-3 cycler's initialisation, each confirmed late: the
    // software settings (the states that follow them asked for the settings) and the
    // request for the settings (whose answer asked for the program).
    void generation3_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("request");
        QTest::newRow("software settings")
            << int(ProtocolV3::SOFTWARE_SETTINGS) << -1 << QStringLiteral("SOFTWARE_SETTINGS");
        QTest::newRow("machine settings")
            << int(ProtocolV3::ACTION) << int(ProtocolV3::GET_MACHINE_SETTINGS)
            << QStringLiteral("ACTION GET_MACHINE_SETTINGS");
    }

    void generation3() {
        QFETCH(int, type);
        QFETCH(int, action);
        QFETCH(QString, request);
        ManualTimers timers;
        const auto rig = makeRig3([type, action](const QByteArray& payload) {
            return isRequest<ProtocolV3::Action>(payload, type, action, ProtocolV3::ACTION);
        });
        checkNothingAskedAfterGivingUp(*rig, timers, request);
    }

    // A generation-4 cycler initialised but given up before its first state, which then
    // streams on the same link: it works again, and a change goes as after any
    // initialisation. A rename it refuses is written again a bounded number of times,
    // then told once with the name it keeps shown; one it takes is its name.
    void streamsAfterGivingUp_data() {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("rename refused") << true;
        QTest::newRow("rename taken") << false;
    }

    void streamsAfterGivingUp() {
        QFETCH(bool, refuses);
        ManualTimers timers;
        int notTaken = 0;
        const auto rig = makeRig4(&SimDeviceV4::isStateStreamRequest);
        auto& cycler = rig->usb.device();
        QObject::connect(
            rig->connection, &Connection::settingsChangeNotTaken, rig->recorder.get(),
            [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(cycler.peer().heldPayloads(), 1, sc_wait);
        QVERIFY(rig->connection->isDeviceInitialized());
        const QString own = rig->connection->machineName();
        QVERIFY(timers.fire(QStringLiteral("usb.attempt")));
        QTRY_COMPARE_WITH_TIMEOUT(rig->recorder->attemptTimedOut, 1, sc_wait);

        cycler.config().refusesSettings = refuses;
        cycler.peer().releaseHeldPayloads();
        QTRY_VERIFY_WITH_TIMEOUT(!rig->recorder->states.isEmpty(), sc_wait);
        QMetaObject::invokeMethod(rig->connection, "setMachineName", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("Renamed")));
        // A write the cycler does not hear while it sends is announced again at the
        // engine's resend time, as over a real link.
        if (!refuses) {
            QVERIFY(resendUntil(timers, *rig, [&cycler, &rig] {
                return cycler.settings().machinename() == "Renamed" &&
                       rig->connection->machineName() == QStringLiteral("Renamed");
            }));
            QCOMPARE(notTaken, 0);
            return;
        }
        QVERIFY(resendUntil(timers, *rig, [&notTaken] { return notTaken == 1; }));
        QCOMPARE(cycler.peer().counters().refused, PendingSettings::sc_maxWrites);
        QCOMPARE(rig->connection->machineName(), own);
        // Told once: the cycler streams on, and nothing more is written or told.
        rig->recorder->states.clear();
        QTRY_VERIFY_WITH_TIMEOUT(rig->recorder->states.size() >= 5, sc_wait);
        QCOMPARE(cycler.peer().counters().refused, PendingSettings::sc_maxWrites);
        QCOMPARE(notTaken, 1);
        QCOMPARE(rig->connection->machineName(), own);
    }

    // A rename asked while the attempt stands given up, the cycler keeping back its
    // confirmation of a request of either generation: told at once as not taken.
    void changeToldWhileGivenUp_data() {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("nameRead");
        QTest::newRow("generation 4, state stream")
            << 4 << int(ProtocolV4::ACTION) << int(ProtocolV4::START_SEND_CURRENT_STATE) << true;
        QTest::newRow("generation 4, CTP version")
            << 4 << int(ProtocolV4::ACTION) << int(ProtocolV4::GET_CTP_VER) << false;
        QTest::newRow("generation 3, software settings")
            << 3 << int(ProtocolV3::SOFTWARE_SETTINGS) << -1 << false;
        QTest::newRow("generation 3, machine settings")
            << 3 << int(ProtocolV3::ACTION) << int(ProtocolV3::GET_MACHINE_SETTINGS) << false;
    }

    void changeToldWhileGivenUp() {
        QFETCH(int, generation);
        QFETCH(int, type);
        QFETCH(int, action);
        QFETCH(bool, nameRead);
        ManualTimers timers;
        if (generation == 4) {
            const auto rig = makeRig4([type, action](const QByteArray& payload) {
                return isRequest<ProtocolV4::Action>(payload, type, action, ProtocolV4::ACTION);
            });
            checkChangeToldWhileGivenUp(*rig, timers, nameRead);
        } else {
            const auto rig = makeRig3([type, action](const QByteArray& payload) {
                return isRequest<ProtocolV3::Action>(payload, type, action, ProtocolV3::ACTION);
            });
            checkChangeToldWhileGivenUp(*rig, timers, nameRead);
        }
    }
};

QTEST_GUILESS_MAIN(TestAttemptGivenUp)
#include "tst_attemptgivenup.moc"
