#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "connection/initialisationretry.h"
#include "logcapture.h"
#include "realtimeble.h"

// The bounds of a Bluetooth LE connection attempt at the real times of the link and the
// frame speeds of a real cycler: a cycler that never answers one initialisation step, or
// announces its answers without their data, or never takes the request for its state
// stream, is told within a minute, an answer that comes late is taken only in its own
// step, and a closed link asks nothing more. Each row runs for seconds.

using PCR::BleUtils;

namespace {
// A cycler that never answers one step is told within this time.
constexpr int sc_toldWithin = 60000;
constexpr int sc_rowWait = 2 * BleUtils::CONNECTING_TIMEOUT_MS + 10000;
// An answer that begins this long after its request: after the wait for it has ended.
constexpr int sc_lateAnswer = 6000;

// Runs the connection until it fails or the device is initialised: the connection must
// fail within a minute, once, with the device shown not connected and the request that
// goes unanswered asked no more often than the retries allow.
template <typename Rig>
void checkToldOnce(Rig& rig, const QString& request) {
    QVERIFY(QTest::qWaitFor(
        [&rig] { return !rig.failed->isEmpty() || rig.connection->isDeviceInitialized(); },
        sc_toldWithin));
    QCOMPARE(rig.failed->size(), 1);
    QVERIFY(!rig.connection->isDeviceInitialized());
    QVERIFY(!rig.connection->isHandleConnected());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_rowWait);
    QCOMPARE(rig.failed->size(), 1);
    QCOMPARE(rig.handle->size(), 2);
    const int asked = int(rig.device.receivedLog().count(request));
    QVERIFY2(asked >= 1 && asked <= InitialisationRetry::sc_attempts,
             qPrintable(QString::number(asked)));
}

// Counts the requests of each kind the device received.
template <typename Rig>
int asked(const Rig& rig, const char* request) {
    return int(rig.device.receivedLog().count(QString::fromLatin1(request)));
}

// The link is closed while the answer to request is awaited (the device lost it); nothing
// is asked on the closed link, and the next connection attempt asks each request once.
template <typename Rig>
void checkCloseEndsTheWait(Rig& rig, const QString& request) {
    LogCapture log;
    bool closed = false;
    QObject::connect(&rig.device, &std::remove_reference_t<decltype(rig.device)>::messageReceived,
                     rig.connection.get(), [&rig, &closed, request](const QString& name) {
                         if (name == request && !closed) {
                             closed = true;
                             // Once the request is confirmed delivered: its answer is
                             // awaited.
                             QTimer::singleShot(BleTransportLink::sc_resendTimeout / 2,
                                                rig.connection.get(), [&rig] {
                                                    QMetaObject::invokeMethod(rig.connection.get(),
                                                                              "disconnectHandle");
                                                });
                         }
                     });
    QTRY_VERIFY_WITH_TIMEOUT(closed && rig.handle->size() == 2, sc_rowWait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_rowWait);
    // The cycler's firmware stops its stream with the link, so that no states pile up
    // for the next one; it streams again once the application introduces itself.
    rig.device.powerCycle();
    // Longer than the wait for the answer: what a stale wait would ask, it asks now.
    QVERIFY(!QTest::qWaitFor(
        [&log] { return log.contains(QStringLiteral("Initialisation step not answered")); },
        RealtimeBle::sc_answerWait + 2 * BleTransportLink::sc_resendTimeout));
    QCOMPARE(rig.device.receivedLog().count(request), 1);
    // As the device object does, the connection is started again.
    QMetaObject::invokeMethod(rig.connection.get(), "connectionInit", Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor(
        [&rig] { return rig.connection->isDeviceInitialized() || !rig.failed->isEmpty(); },
        sc_rowWait));
    QVERIFY(rig.connection->isDeviceInitialized());
    QCOMPARE(rig.failed->size(), 0);
    QCOMPARE(rig.device.receivedLog().count(request), 2);
    QCOMPARE(log.count(QStringLiteral("Initialisation step not answered")), 0);
}
} // namespace

class TestInitialisationBounds : public QObject {
    Q_OBJECT

private slots:
    // A generation-4 cycler that never answers one request, also one that sends its
    // settings unasked every four seconds meanwhile.
    void generation4StepNeverAnswered_data() {
        QTest::addColumn<int>("ignored");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("frameTime");
        QTest::addColumn<int>("unaskedSettings"); // period in milliseconds, 0: none
        QTest::newRow("CTP version, 30 ms")
            << int(ProtocolV4::GET_CTP_VER) << QStringLiteral("ACTION GET_CTP_VER") << 30 << 0;
        QTest::newRow("machine settings, 45 ms")
            << int(ProtocolV4::GET_MACHINE_SETTINGS)
            << QStringLiteral("ACTION GET_MACHINE_SETTINGS") << 45 << 0;
        QTest::newRow("program, settings unasked every 4 s, 60 ms")
            << int(ProtocolV4::GET_CURRENT_PROGRAM) << QStringLiteral("ACTION GET_CURRENT_PROGRAM")
            << 60 << 4000;
    }

    void generation4StepNeverAnswered() {
        QFETCH(int, ignored);
        QFETCH(QString, request);
        QFETCH(int, frameTime);
        QFETCH(int, unaskedSettings);
        auto rig = RealtimeBle::makeRigV4();
        rig->device.ignoreAction(static_cast<ProtocolV4::ActionType>(ignored));
        QTimer unasked;
        unasked.setInterval(unaskedSettings);
        QObject::connect(&unasked, &QTimer::timeout, &rig->device, [&rig] {
            rig->device.sendMessage(ProtocolV4::MACHINE_SETTINGS, rig->device.settings());
        });
        if (unaskedSettings > 0) {
            // From the first request for the program on, as long as the link carries.
            QObject::connect(&rig->device, &SimDeviceV4::messageReceived, &unasked,
                             [&unasked, request](const QString& name) {
                                 if (name == request && !unasked.isActive()) {
                                     unasked.start();
                                 }
                             });
            QObject::connect(&rig->peripheral, &SimBlePeripheral::linkDown, &unasked,
                             &QTimer::stop);
        }
        RealtimeBle::open(*rig, frameTime);
        checkToldOnce(*rig, request);
    }

    void generation3StepNeverAnswered() {
        auto rig = RealtimeBle::makeRigV3();
        rig->device.ignoreAction(ProtocolV3::GET_MACHINE_SETTINGS);
        RealtimeBle::open(*rig, 60);
        checkToldOnce(*rig, QStringLiteral("ACTION GET_MACHINE_SETTINGS"));
    }

    // A cycler that announces its answers again and again, at its own resend period,
    // without ever sending their data: no progress, so it is told within a minute.
    void generation4AnswersAnnouncedWithoutData() {
        auto rig = RealtimeBle::makeRigV4();
        rig->device.peer().setKeepAnnouncing(true);
        RealtimeBle::open(*rig, 60);
        checkToldOnce(*rig, QStringLiteral("ACTION GET_CTP_VER"));
    }

    // A cycler that refuses the request for its state stream, the last of the
    // initialisation, as busy: asked again after each resend period and told once.
    void generation4StateStreamRefusedBusy() {
        auto rig = RealtimeBle::makeRigV4();
        QList<qint64> refusals;
        QElapsedTimer clock;
        clock.start();
        rig->device.peer().setRefusal([&refusals, &clock](const QByteArray& payload) {
            const bool refused = SimDeviceV4::isStateStreamRequest(payload);
            if (refused) {
                refusals.append(clock.elapsed());
            }
            return refused;
        });
        RealtimeBle::open(*rig, 45);
        QVERIFY(QTest::qWaitFor([&rig] { return !rig->failed->isEmpty(); }, sc_toldWithin));
        QVERIFY(!rig->connection->isDeviceInitialized());
        QTRY_VERIFY_WITH_TIMEOUT(!rig->peripheral.isConnected(), sc_rowWait);
        QVERIFY(!rig->device.isStreaming());
        QCOMPARE(refusals.size(), InitialisationRetry::sc_attempts);
        for (qsizetype i = 1; i < refusals.size(); ++i) {
            const qint64 gap = refusals.at(i) - refusals.at(i - 1);
            QVERIFY2(gap >= BleTransportLink::sc_resendTimeout * 9 / 10,
                     qPrintable(QString::number(gap)));
        }
        QCOMPARE(rig->failed->size(), 1);
    }

    // A cycler that takes the request for its state stream and never streams, also one
    // that reports no name: its link is closed and the failed connection told once,
    // within a minute.
    void generation4StateStreamNeverSent_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << true;
        QTest::newRow("no name") << false;
    }

    void generation4StateStreamNeverSent() {
        QFETCH(bool, named);
        auto rig = RealtimeBle::makeRigV4();
        if (!named) {
            rig->device.settings().set_machinename("");
        }
        rig->device.ignoreAction(ProtocolV4::START_SEND_CURRENT_STATE);
        QElapsedTimer clock;
        clock.start();
        RealtimeBle::open(*rig, 45);
        // Shown initialised before the stream is asked for: the failure is waited for.
        QVERIFY(QTest::qWaitFor([&rig] { return !rig->failed->isEmpty(); }, sc_toldWithin));
        QVERIFY2(clock.elapsed() < sc_toldWithin, qPrintable(QString::number(clock.elapsed())));
        checkToldOnce(*rig, QStringLiteral("ACTION START_SEND_CURRENT_STATE"));
        QVERIFY(!rig->device.isStreaming());
    }

    // A generation-3 cycler whose stream stalls once it is initialised, also one that
    // reports no name: the software settings of each reconnection of the silence watchdog
    // go unanswered, and its link is closed and the failed connection told once, within
    // a minute.
    void generation3StreamStalledAfterInitialisation_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << true;
        QTest::newRow("no name") << false;
    }

    void generation3StreamStalledAfterInitialisation() {
        QFETCH(bool, named);
        auto rig = RealtimeBle::makeRigV3();
        if (!named) {
            rig->device.settings().set_machinename("");
        }
        RealtimeBle::open(*rig, 45);
        QVERIFY(QTest::qWaitFor([&rig] { return rig->connection->isInitialisationEnded(); },
                                sc_rowWait));
        QVERIFY(QTest::qWaitFor([&rig] { return !rig->programs->isEmpty(); }, sc_rowWait));
        const int before = asked(*rig, "SOFTWARE_SETTINGS");
        rig->device.stopStreaming();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QTest::qWaitFor([&rig] { return !rig->failed->isEmpty(); }, sc_toldWithin));
        QVERIFY2(clock.elapsed() < sc_toldWithin, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig->connection->isInitialisationEnded());
        QTRY_VERIFY_WITH_TIMEOUT(!rig->peripheral.isConnected(), sc_rowWait);
        QCOMPARE(rig->failed->size(), 1);
        QCOMPARE(rig->handle->size(), 2);
        QCOMPARE(asked(*rig, "SOFTWARE_SETTINGS") - before, InitialisationRetry::sc_attempts);
    }

    // Every answer begins after the wait for it has ended: each request is asked once
    // more, the first answer moves the sequence on and the answer to the repeated
    // request, arriving in the next step, is dropped.
    void generation4LateAnswers() {
        LogCapture log;
        auto config = RealtimeBle::configV4();
        config.answerDelay = sc_lateAnswer;
        auto rig = RealtimeBle::makeRig<ConnectionV4BLE, SimDeviceV4>(4, config);
        RealtimeBle::open(*rig, 45);
        QVERIFY(QTest::qWaitFor(
            [&rig] { return rig->connection->isDeviceInitialized() || !rig->failed->isEmpty(); },
            3 * sc_rowWait));
        QVERIFY(rig->connection->isDeviceInitialized());
        // The answer to the repeated request for the program comes after the first; the
        // counts below tell what did not come.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return log.count(QStringLiteral("late answer")) >= 3 ||
                       asked(*rig, "ACTION GET_CURRENT_PROGRAM") > 2;
            },
            sc_rowWait));
        QCOMPARE(asked(*rig, "ACTION GET_CTP_VER"), 2);
        QCOMPARE(asked(*rig, "ACTION GET_MACHINE_SETTINGS"), 2);
        QCOMPARE(asked(*rig, "ACTION GET_CURRENT_PROGRAM"), 2);
        QCOMPARE(asked(*rig, "ACTION START_SEND_CURRENT_STATE"), 1);
        QCOMPARE(rig->programs->size(), 1);
        QCOMPARE(rig->failed->size(), 0);
        QCOMPARE(log.count(QStringLiteral("late answer")), 3);
    }

    // Generation 3: the late answer to the repeated request for the settings, arriving
    // once the connection is initialised, asks for the program no second time.
    void generation3LateAnswers() {
        LogCapture log;
        auto config = RealtimeBle::configV3();
        config.answerDelay = sc_lateAnswer;
        auto rig = RealtimeBle::makeRig<ConnectionV3BLE, SimDeviceV3>(3, config);
        RealtimeBle::open(*rig, 45);
        QVERIFY(QTest::qWaitFor(
            [&rig] { return rig->connection->isDeviceInitialized() || !rig->failed->isEmpty(); },
            2 * sc_rowWait));
        QVERIFY(rig->connection->isDeviceInitialized());
        static_cast<void>(QTest::qWaitFor(
            [&] {
                return log.count(QStringLiteral("late answer")) >= 1 ||
                       asked(*rig, "ACTION GET_CURRENT_PROGRAM") > 1;
            },
            sc_rowWait));
        QTRY_COMPARE_WITH_TIMEOUT(rig->programs->size(), 1, sc_rowWait);
        QCOMPARE(asked(*rig, "ACTION GET_MACHINE_SETTINGS"), 2);
        QCOMPARE(asked(*rig, "ACTION GET_CURRENT_PROGRAM"), 1);
        QCOMPARE(log.count(QStringLiteral("late answer")), 1);
        QCOMPARE(rig->failed->size(), 0);
    }

    // The link is closed by the application while an initialisation answer is awaited.
    void generation4LinkClosedWhileAnswerAwaited() {
        auto rig = RealtimeBle::makeRigV4();
        rig->device.ignoreNextAction(ProtocolV4::GET_CTP_VER);
        RealtimeBle::open(*rig, 30);
        checkCloseEndsTheWait(*rig, QStringLiteral("ACTION GET_CTP_VER"));
    }

    void generation3LinkClosedWhileAnswerAwaited() {
        auto rig = RealtimeBle::makeRigV3();
        rig->device.ignoreNextAction(ProtocolV3::GET_MACHINE_SETTINGS);
        RealtimeBle::open(*rig, 30);
        checkCloseEndsTheWait(*rig, QStringLiteral("ACTION GET_MACHINE_SETTINGS"));
    }
};

QTEST_GUILESS_MAIN(TestInitialisationBounds)
#include "tst_initialisationbounds.moc"
