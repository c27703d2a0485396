#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTimer>

// The device's side of the chunked transfer protocol, written from the wire format
// alone (its own CRCs, stuffing and id counter) so that it checks the application's
// engine rather than mirroring it. It answers announcements and chunks, joins and
// verifies received payloads, and sends its own payloads with acknowledged chunks and
// resends. Counters record every protocol violation it sees.
class SimCtpPeer : public QObject {
    Q_OBJECT

public:
    struct Counters {
        int framesIn = 0;
        int framesOut = 0;
        int badFrames = 0;            // unparsable or failing their CRC-8
        int crc32Errors = 0;          // joined payloads failing the announced CRC-32
        int bytesBeyondAnnounced = 0; // data past an announced size
        int unannouncedData = 0;      // data frames outside any announced payload
        int payloadsIn = 0;
        int payloadsOut = 0;
        int reannouncements = 0;
        int refused = 0;           // payloads answered with DeviceBusy instead of taken
        int startedOver = 0;       // payloads sent from their first chunk again
        int announcementsLost = 0; // announcements dropped by loseNextAnnouncement()
    };

    // maxFrameSize: the largest frame the transport carries (31 for gen-4 USB).
    SimCtpPeer(int maxFrameSize, int resendTimeout, QObject* parent = nullptr);

    void sendPayload(const QByteArray& payload);
    // Sends the payload as the latest reading of its message type (its first byte), as
    // firmware that sends its backlog in order and its latest reading whenever the link
    // is free: one of the type sent so and still waiting is dropped, and this one waits
    // behind every payload queued before it, so that a link slower than the readings
    // carries no growing backlog of older ones and never a reading ahead of an answer
    // queued before it. False when it dropped another.
    bool sendLatest(const QByteArray& payload);
    // Sends the payload after delay milliseconds (at once when not positive), as a device
    // that begins its answer late.
    void sendPayloadAfter(int delay, const QByteArray& payload);
    // One received buffer (a report without its transport bytes, or a bare frame).
    void receiveBytes(const QByteArray& buffer);
    void sendDeviceBusy();
    // Payloads for which refuse answers true are received whole and then answered with
    // DeviceBusy instead of the final acknowledgement, as by firmware too busy to take
    // them; they never reach the device.
    void setRefusal(std::function<bool(const QByteArray&)> refuse) { m_refuse = std::move(refuse); }
    // Payloads for which hold answers true are received whole, but neither confirmed nor
    // handed to the device until releaseHeldPayloads, as by firmware that confirms a
    // transfer late. A reset forgets them.
    void setConfirmationHeld(std::function<bool(const QByteArray&)> hold) {
        m_hold = std::move(hold);
    }
    // Confirms the payloads kept back, in order, and hands them to the device.
    void releaseHeldPayloads();
    int heldPayloads() const { return int(m_held.size()); }
    // How a peer that keeps announcing paces its announcements.
    enum class AnnouncePace {
        // At each of its resend periods, by its own clock.
        ResendPeriod,
        // Also as soon as the host has answered the last one, so that the host hears
        // from the peer at the pace of the link, however late the peer's own clock runs
        // on a loaded machine.
        HostAnswer,
    };
    // While set, the peer never sends the chunks of its payload: it announces it again,
    // under a new id, at the pace given and without end, as firmware stuck in its
    // sending loop. Cleared, the next answered announcement goes on as usual.
    void setKeepAnnouncing(bool keep, AnnouncePace pace = AnnouncePace::ResendPeriod) {
        m_keepAnnouncing = keep;
        m_announcePace = pace;
    }
    // While set, a chunk left unanswered for a resend period is not sent again: the
    // payload is announced anew and sent from its first chunk, as firmware that starts an
    // interrupted transfer over.
    void setStartsOverOnResend(bool startsOver) { m_startsOverOnResend = startsOver; }
    // While set, each chunk answered is followed by the announcement of the next payload
    // queued, the one being sent going to the back of the queue: two payloads queued are
    // announced in turn, each started over, one chunk each, for ever. A latest reading
    // stays one there, and is dropped when a newer one of its type already waits.
    void setInterleaving(bool interleaving) { m_interleaving = interleaving; }
    // The next announcement received is lost, as on the wire: never answered; the payload
    // arrives only when the sender announces it again.
    void loseNextAnnouncement() { m_loseAnnouncement = true; }
    // Announces the payload being sent again now, as at the end of a resend period.
    void announceAgain();
    void reset();
    bool isIdle() const;
    // A latest reading sent by sendLatest still waits for the link to be free.
    bool hasLatestWaiting() const;
    const Counters& counters() const { return m_counters; }

signals:
    void frameOut(QByteArray frame);
    void payloadReceived(QByteArray payload);
    void payloadSent(QByteArray payload);

private:
    enum class Sending { Idle, AwaitAnnounceAck, AwaitChunkAck, AwaitFinal };

    void handleFrame(quint8 id, quint8 type, const QByteArray& body, qsizetype start,
                     const QByteArray& buffer);
    void startNext();
    void announce();
    void sendChunk();
    void onResendTimer();
    void output(const QByteArray& frame, bool remember);
    // Confirms a whole payload received, its last chunk's id given, and hands it on.
    void confirmReceived(quint8 id, const QByteArray& payload);

    const int m_capacity;
    std::function<bool(const QByteArray&)> m_refuse;
    std::function<bool(const QByteArray&)> m_hold;
    // Payloads received whole and not yet confirmed, with their last chunk's id.
    QList<QPair<quint8, QByteArray>> m_held;
    QTimer m_resendTimer;
    quint8 m_counter = 0;
    Counters m_counters;
    bool m_loseAnnouncement = false;

    // Sending.
    Sending m_sending = Sending::Idle;
    struct Waiting {
        QByteArray payload;
        bool latest = false; // sent by sendLatest: a newer one of its type drops it
        // A latest reading of the same message type as state, which is newer.
        bool isOlderThan(const QByteArray& state) const;
    };
    QList<Waiting> m_queue;
    Waiting m_current;
    QList<QByteArray> m_chunks;
    int m_nextChunk = 0;
    QByteArray m_lastFrame;
    quint8 m_awaitedId = 0;
    int m_resends = 0;
    int m_payloadReannouncements = 0;
    bool m_keepAnnouncing = false;
    AnnouncePace m_announcePace = AnnouncePace::ResendPeriod;
    bool m_startsOverOnResend = false;
    bool m_interleaving = false;

    // Receiving.
    bool m_receiving = false;
    quint16 m_expectedSize = 0;
    quint32 m_expectedCrc = 0;
    QByteArray m_data;
    quint8 m_lastDataId = 0;
    QSet<quint8> m_seenIds; // ids of the reception under way and of the one before
    QSet<quint8> m_previousIds;
    bool m_completedValid = false;
    quint8 m_completedId = 0;
};
