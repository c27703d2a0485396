#include <functional>

#include <QTest>

#include "manualtimers.h"
#include "protocol/ctpmanager.h"
#include "simctppeer.h"

namespace {
// The peer's resend timer never expires here: the link only stalls, it loses nothing.
constexpr int sc_peerResend = 1000000;
constexpr int sc_wait = 30000; // a bound for conditions, never a wait of its own
// Frames let through in one go at most: a peer that interleaves for ever never runs dry.
constexpr int sc_framesPerPass = 1000;

// The application's end of a link to the peer, its own transfer engine answering every
// frame at once. The peer's frames wait on the link until the test lets them through:
// while it lets none, the link is stalled and the peer's payloads wait their turn.
class StalledLink : public QObject {
public:
    explicit StalledLink(SimCtpPeer& peer)
        : m_engine(31) {
        connect(&peer, &SimCtpPeer::frameOut, this,
                [this](const QByteArray& frame) { m_held.append(frame); });
        connect(&m_engine, &TPManager::sendTPData, &peer, &SimCtpPeer::receiveBytes);
        connect(&m_engine, &TPManager::payload, this, [this](const QByteArray& payload) {
            arrived.append(QString::fromLatin1(payload));
        });
    }

    // Lets the frames held through, one at a time, until done() holds; false when it
    // does not within the bound. A payload the peer queues once the last one has been
    // confirmed starts in its own event, which the wait lets run.
    bool passUntil(const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [this, &done] {
                for (int i = 0; i < sc_framesPerPass && !done() && !m_held.isEmpty(); ++i) {
                    m_engine.receiveTPData(m_held.takeFirst());
                }
                return done();
            },
            sc_wait);
    }

    QStringList arrived;

private:
    TPManager m_engine;
    QList<QByteArray> m_held;
};

// Hands the peer the payload of an event: "send X" as any payload, "latest X" as the
// latest state of its kind; X is the payload, its first letter the message type.
void handOver(SimCtpPeer& peer, const QString& event) {
    const QStringList words = event.split(QLatin1Char(' '));
    const QByteArray payload = words.at(1).toLatin1();
    if (words.at(0) == QLatin1String("latest")) {
        peer.sendLatest(payload);
    } else {
        peer.sendPayload(payload);
    }
}
} // namespace

class TestSimCtpPeer : public QObject {
    Q_OBJECT

private slots:
    // Payloads handed over while the link is stalled, the first one already on its way.
    // Once the link is free they arrive as from a cycler: its backlog in order, each
    // state of a kind queued while an older one still waited going behind every payload
    // queued before it, the older one dropped (so the backlog holds one state of each kind
    // at most). States sent as plain payloads are a backlog like any other.
    void orderAfterStall_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("arrived");
        QTest::newRow("backlog of states sent as plain payloads")
            << QStringList{"send S1", "send S2", "send A1", "send S3", "send S4"}
            << QStringList{"S1", "S2", "A1", "S3", "S4"};
        QTest::newRow("newer state behind the answers queued before it")
            << QStringList{"send A0", "latest S1", "send A1", "send A2", "latest S2", "send A3"}
            << QStringList{"A0", "A1", "A2", "S2", "A3"};
        QTest::newRow("state on its way sent whole")
            << QStringList{"latest S0", "latest S1", "send A1", "latest S2"}
            << QStringList{"S0", "A1", "S2"};
        QTest::newRow("states of two kinds")
            << QStringList{"send A0", "latest S1", "latest T1", "send A1", "latest S2", "latest T2"}
            << QStringList{"A0", "A1", "S2", "T2"};
    }

    void orderAfterStall() {
        QFETCH(QStringList, events);
        QFETCH(QStringList, arrived);
        ManualTimers timers; // the engine never resends: every frame it sends arrives
        SimCtpPeer peer(31, sc_peerResend);
        StalledLink link(peer);
        for (const QString& event : events) {
            handOver(peer, event);
        }
        QVERIFY2(link.passUntil([&] { return link.arrived.size() >= arrived.size(); }),
                 qPrintable(link.arrived.join(QLatin1Char(' '))));
        QVERIFY(link.passUntil([&] { return peer.isIdle(); }));
        QCOMPARE(link.arrived, arrived);
    }

    // A peer that interleaves its payloads moves the state on its way behind the payload
    // waiting, still its latest state: a newer one of its kind, handed over before or
    // after the move, takes over from it, and the older never arrives.
    void interleavedStateStaysLatest_data() {
        QTest::addColumn<int>("movedBefore"); // times the peer started a payload over
        QTest::addColumn<bool>("dropped");    // the newer state dropped the older waiting
        QTest::newRow("newer state once the older is moved back") << 1 << true;
        QTest::newRow("newer state while the older is on its way") << 0 << false;
    }

    void interleavedStateStaysLatest() {
        QFETCH(int, movedBefore);
        QFETCH(bool, dropped);
        ManualTimers timers;
        SimCtpPeer peer(31, sc_peerResend);
        peer.setInterleaving(true);
        StalledLink link(peer);
        // Each long enough for several chunks.
        const QByteArray answer = "A1" + QByteArray(60, 'a');
        QVERIFY(peer.sendLatest("S1" + QByteArray(60, 'o')));
        peer.sendPayload(answer);
        QVERIFY(link.passUntil([&] { return peer.counters().startedOver >= movedBefore; }));
        QCOMPARE(peer.sendLatest("S2"), !dropped);
        QVERIFY2(link.passUntil([&] { return link.arrived.size() >= 2; }),
                 qPrintable(link.arrived.join(QLatin1Char(' '))));
        QVERIFY(link.passUntil([&] { return peer.isIdle(); }));
        QCOMPARE(link.arrived, (QStringList{QStringLiteral("S2"), QString::fromLatin1(answer)}));
    }
};

QTEST_GUILESS_MAIN(TestSimCtpPeer)
#include "tst_simctppeer.moc"
