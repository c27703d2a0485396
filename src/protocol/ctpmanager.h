#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

#include "protocol/ctpframes.h"
#include "utils/oneshottimer.h"

// The CTP transfer engine of one connection. It sends each payload as an announcement
// (AckMes) followed by acknowledged chunks (DataN), resending what goes unanswered, and
// queues payloads handed in while a transfer is under way. In the other direction it
// checks every frame, acknowledges it, joins the chunks of an announced payload and
// hands the checked payload on. Sending and receiving keep separate state, so a message
// that arrives during an upload never disturbs the upload. Frames leave through
// sendTPData and arrive through receiveTPData; the engine writes nothing itself.
class TPManager : public QObject {
    Q_OBJECT

public:
    using ChunkSize = quint8;

    static constexpr int sc_frameOverhead = 6;       // DataN header and CRC-8 field
    static constexpr int sc_minChunkSize = 8;        // room for one stuffed data byte
    static constexpr int sc_maxDataResends = 3;      // a data frame leaves at most 4 times
    static constexpr int sc_maxNacksInARow = 3;      // resend requests without progress
    static constexpr int sc_maxReannouncements = 5;  // then the payload is dropped
    static constexpr int sc_maxWaitingPayloads = 16; // payloads queued behind a transfer
    static constexpr int sc_maxPayloadSize = 0xFFFF; // 16-bit size field of AckMes
    static constexpr int sc_defaultResendTimeout = 500;

    explicit TPManager(ChunkSize chunkSize, QObject* parent = nullptr,
                       int resendTimeout = sc_defaultResendTimeout);

    // Sends payload now, or queues it behind the transfer under way and the payloads
    // already waiting. Returns false when the payload is refused (too large, empty while
    // busy, the queue is full, or the chunk size cannot carry data).
    bool sendPayload(const QByteArray& payload);
    // Stops the timers and forgets every transfer, queued payload and id; the payload in
    // flight and the waiting ones are reported by transferAbandoned, oldest first.
    void resetState();
    // A transfer in either direction is under way.
    bool busy() const;
    // A payload from the device is being received.
    bool isReceiving() const { return m_receiving; }
    bool isWaitingDataToSent() const;
    // The payload in flight, then the waiting ones, oldest first.
    QList<QByteArray> pendingPayloads() const;
    QQueue<DataN> sendChunks() const;
    void setSendChunks(const QQueue<DataN>& chunks);
    int dataCapacity() const;
    int resendTimeout() const;

    static QString frameTypeToString(CTPFrameType type);

public slots:
    // One received buffer; every complete frame in it is taken, padding is skipped.
    void receiveTPData(QByteArray tpData);

signals:
    void sendTPData(QByteArray tpData);
    // A received payload whose size and CRC-32 match its announcement.
    void payload(QByteArray serialized);
    // The device confirmed the last chunk of the payload sent.
    void transferSessionFinished(QByteArray messageData);
    // The device refused the transfer; the engine has already forgotten what it was
    // sending, while a payload being received from the device goes on.
    void deviceBusy();
    // The payload was dropped undelivered: unconfirmed through every re-announcement,
    // unable to start while the device kept announcing payloads of its own for as long,
    // or in flight or waiting when the device refused the transfer.
    void transferFailed(QByteArray messageData);
    // The payload was in flight or waiting when the engine was reset because its link
    // closed; it was not delivered.
    void transferAbandoned(QByteArray messageData);
    // New data of the payload being received arrived: a chunk that takes the reception
    // under way further, also one of a payload the device announced anew and sends from
    // its start again. An announcement, also one repeated under a new id, and a chunk
    // received again are no progress.
    void receptionProgressed();
    // The payload being received has ended: taken (after payload()), dropped for its
    // CRC-32 or abandoned.
    void receptionEnded();
    // A bound of the link (a resend period, the reception's silence) is due and about to
    // decide. A link that reads its input by polling hands in what is waiting now
    // (connected directly), so that frames which arrived while this thread was held are
    // taken before the bound judges them missing.
    void boundDue();

private slots:
    void timeout();
    void receptionTimeout();

private:
    enum class SendState { Idle, AwaitAnnounceAck, SendingChunk, AwaitFinalResp };

    // A payload handed in while a transfer was under way, with the resend periods it has
    // waited only because a reception kept it from starting.
    struct WaitingPayload {
        QByteArray bytes;
        int blockedPeriods = 0;
    };

    // Handles the frame at the front of frame; returns its length, or 0 for a bad frame.
    int handleFrame(const QByteArray& frame);
    void handleAckMes(const AckMes& frame);
    void handleAck(const Ack& frame);
    void handleNack(const Nack& frame);
    void handleDataN(const DataN& frame);
    void handleAckMesResp(const AckMesResp& frame);
    void handleDeviceBusy(const DeviceBusy& frame);

    // Starts a payload of its own: a first announcement, with fresh counters.
    void beginTransfer(const QByteArray& payload);
    void startSending(const QByteArray& payload);
    void reannounce();
    void prepareChunksForSending();
    void sendNextChunk();
    void askForResend(quint8 id);
    void startWaitingPayload();
    // One resend period passed in which the reception under way kept the waiting
    // payloads from starting; those that waited as long as a failed transfer lasts are
    // dropped and reported.
    void dropPayloadsBlockedTooLong();
    // Forgets everything, as resetState(), without reporting.
    void clearState();
    // Forgets the payload in flight, the waiting ones and the ids, without reporting.
    void clearSendState();
    // Forgets the payload being received and what answered it.
    void clearReceiveState();

    // Lets the link hand in its waiting input before the bound of timer decides; true when
    // that input took the transfer further, which restarted the timer or ended what it
    // bounded.
    bool waitingInputProgressed(const OneShotTimer* timer);

    void completeReception(quint8 id);
    void abandonReception();
    void askForResendOfReceived(quint8 id);

    void emitSenderFrame(const QByteArray& frame);
    void emitReceiverFrame(const QByteArray& frame);
    quint8 messageID();
    static QString hexForLog(const QByteArray& bytes);

    const ChunkSize m_chunkSize;
    const int m_resendTimeout;
    quint8 m_idCounter = 0;
    OneShotTimer* const m_resendTimer;
    OneShotTimer* const m_receiveTimer;

    // Sending side.
    SendState m_sendState = SendState::Idle;
    QByteArray m_currentPayload;
    QQueue<DataN> m_sendChunks;
    QQueue<WaitingPayload> m_waitingPayloads;
    QByteArray m_lastSentFrame;
    quint8 m_awaitedId = 0;
    quint8 m_lastSentId = 0;
    int m_resendCounter = 0;
    int m_nackCounter = 0;
    int m_announcements = 0;
    // Ids of every announcement of the current payload, answered or not yet.
    QList<quint8> m_announcementIds;
    bool m_payloadDumped = false;

    // Receiving side.
    bool m_receiving = false;
    quint8 m_announceId = 0;
    quint8 m_lastReceivedId = 0;
    quint16 m_expectedSize = 0;
    quint32 m_expectedCrc32 = 0;
    QByteArray m_receivedData;
    QByteArray m_lastReceiverFrame;
    quint8 m_lastReceiverFrameId = 0;
    bool m_completedIdValid = false;
    quint8 m_completedId = 0;
    int m_receiverNackCounter = 0;
};
