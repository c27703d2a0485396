/*
 * Runs both directions of the CTP transfer over one link. Sending: a payload is announced with an
 * AckMes, cut into DataN chunks once the device acknowledges, and sent one chunk per Ack until an
 * AckMesResp confirms it. The resend timer drives resends and re-announcements and, while the
 * sender is idle, the start of queued payloads. Receiving: an announcement opens a reception that
 * gathers and acknowledges chunks, then checks the CRC-32 before emitting the payload. A queued
 * payload starts only when neither a send nor a reception is under way, though the device may
 * announce a payload while ours is in flight.
 */
#include "protocol/ctpmanager.h"

#include "logging/logger.h"

namespace {
constexpr int sc_maxLoggedBytes = 64;
} // namespace

TPManager::TPManager(ChunkSize chunkSize, QObject* parent, int resendTimeout)
    : QObject(parent)
    , m_chunkSize(chunkSize)
    , m_resendTimeout(resendTimeout)
    , m_resendTimer(OneShotTimer::create(QStringLiteral("ctp.resend"), resendTimeout, this))
    // The device resends an unanswered frame after its own resend timeout; a reception is
    // given twice that before it is abandoned, so that the resend still lands in it.
    , m_receiveTimer(
          OneShotTimer::create(QStringLiteral("ctp.reception"), 2 * resendTimeout, this)) {
    // The resend timer drives the sending side and the queue; the reception timer abandons a
    // stalled reception.
    connect(m_resendTimer, &OneShotTimer::timeout, this, &TPManager::timeout);
    connect(m_receiveTimer, &OneShotTimer::timeout, this, &TPManager::receptionTimeout);
    // sendPayload refuses every payload in this case.
    if (m_chunkSize < sc_minChunkSize) {
        qCCritical(CTPLogs).nospace()
            << "CTP chunk size of " << int(m_chunkSize) << " bytes cannot carry data (at least "
            << sc_minChunkSize << " bytes); nothing will be sent";
    }
}

bool TPManager::sendPayload(const QByteArray& payload) {
    if (payload.size() > sc_maxPayloadSize) {
        qCCritical(CTPLogs).nospace()
            << "Payload of " << payload.size() << " bytes exceeds the CTP limit of "
            << sc_maxPayloadSize << " bytes; not sent";
        return false;
    }
    if (m_chunkSize < sc_minChunkSize) {
        qCCritical(CTPLogs).nospace()
            << "CTP chunk size of " << int(m_chunkSize) << " bytes cannot carry data; payload of "
            << payload.size() << " bytes not sent";
        return false;
    }
    // Only when nothing waits: a payload never overtakes one handed in before it.
    if (m_sendState == SendState::Idle && !m_receiving && m_waitingPayloads.isEmpty()) {
        beginTransfer(payload);
        return true;
    }
    // An empty payload is sent when the link is free, but is never queued.
    if (payload.isEmpty()) {
        return false;
    }
    if (m_waitingPayloads.size() >= sc_maxWaitingPayloads) {
        qCWarning(CTPLogs).nospace() << "CTP queue full (" << sc_maxWaitingPayloads
                                     << " payloads); payload dropped: " << hexForLog(payload);
        return false;
    }
    m_waitingPayloads.enqueue({payload, 0});
    // While the sender is idle, it is the resend timer's expiry that starts the next queued
    // payload, so the timer must be running.
    if (!m_resendTimer->isActive()) {
        m_resendTimer->start();
    }
    return true;
}

void TPManager::resetState() {
    // Whatever was still to be sent never reaches the device over the closed link.
    const QList<QByteArray> abandoned = pendingPayloads();
    clearState();
    for (const QByteArray& payload : abandoned) {
        emit transferAbandoned(payload);
    }
}

void TPManager::clearState() {
    clearSendState();
    clearReceiveState();
}

void TPManager::clearSendState() {
    m_resendTimer->stop();
    // Resetting the counter makes the next id 1.
    m_idCounter = 0;
    m_sendState = SendState::Idle;
    m_currentPayload.clear();
    m_sendChunks.clear();
    m_waitingPayloads.clear();
    m_lastSentFrame.clear();
    m_awaitedId = 0;
    m_lastSentId = 0;
    m_resendCounter = 0;
    m_nackCounter = 0;
    m_announcements = 0;
    m_announcementIds.clear();
    m_payloadDumped = false;
}

void TPManager::clearReceiveState() {
    m_receiveTimer->stop();
    m_receiving = false;
    m_announceId = 0;
    m_lastReceivedId = 0;
    m_expectedSize = 0;
    m_expectedCrc32 = 0;
    m_receivedData.clear();
    m_lastReceiverFrame.clear();
    m_lastReceiverFrameId = 0;
    m_completedIdValid = false;
    m_completedId = 0;
    m_receiverNackCounter = 0;
}

bool TPManager::busy() const {
    return m_sendState != SendState::Idle || m_receiving;
}

// Also true while the current payload is still held.
bool TPManager::isWaitingDataToSent() const {
    return !m_waitingPayloads.isEmpty() || !m_currentPayload.isEmpty();
}

QList<QByteArray> TPManager::pendingPayloads() const {
    QList<QByteArray> pending;
    if (m_sendState != SendState::Idle) {
        // The payload in flight counts only while a transfer runs.
        pending.append(m_currentPayload);
    }
    for (const WaitingPayload& waiting : m_waitingPayloads) {
        pending.append(waiting.bytes);
    }
    return pending;
}

QQueue<DataN> TPManager::sendChunks() const {
    return m_sendChunks;
}

void TPManager::setSendChunks(const QQueue<DataN>& chunks) {
    m_sendChunks = chunks;
}

int TPManager::dataCapacity() const {
    // Room for stuffed data in one frame; never below 1, even for tiny chunk sizes.
    return qMax(1, int(m_chunkSize) - sc_frameOverhead);
}

int TPManager::resendTimeout() const {
    return m_resendTimeout;
}

QString TPManager::frameTypeToString(CTPFrameType type) {
    switch (type) {
    case FT_ACK_MES:
        return QStringLiteral("[AckMes]");
    case FT_ACK:
        return QStringLiteral("[Ack]");
    case FT_NACK:
        return QStringLiteral("[Nack]");
    case FT_DATA_N:
        return QStringLiteral("[Data]");
    case FT_ACK_MES_RESP:
        return QStringLiteral("[AckMesResp]");
    default:
        return QStringLiteral("[Unknown]");
    }
}

void TPManager::receiveTPData(QByteArray tpData) {
    qsizetype position = 0;
    bool frameSeen = false;
    // Each start byte begins a candidate frame. After a parsed frame the scan resumes past its
    // length, so the bytes inside it are not scanned again.
    while ((position = tpData.indexOf(char(CtpUtils::sc_startByte), position)) >= 0) {
        const QByteArray rest = tpData.mid(position);
        const int length = CtpFrames::isFrameHeader(rest) ? handleFrame(rest) : 0;
        // A cut-short, unknown or malformed frame drops the rest of the buffer, any frames after
        // it included.
        if (length <= 0) {
            qCWarning(CTPLogs) << "Bad frame received!" << hexForLog(rest);
            return;
        }
        frameSeen = true;
        position += length;
    }
    // A buffer of report padding only is not a frame and not an error either.
    if (!frameSeen && tpData.count('\0') != tpData.size()) {
        qCWarning(CTPLogs) << "Bad frame received!" << hexForLog(tpData);
    }
}

int TPManager::handleFrame(const QByteArray& frame) {
    // Each case returns the parsed frame's length so that receiveTPData can skip it, or 0 when the
    // frame does not parse. CRC checks happen in the handlers, after the length is known.
    switch (static_cast<quint8>(frame[2])) {
    case FT_ACK_MES:
        if (const auto parsed = AckMes::fromByteArray(frame)) {
            handleAckMes(*parsed);
            return parsed->size();
        }
        return 0;
    case FT_ACK:
        if (const auto parsed = Ack::fromByteArray(frame)) {
            handleAck(*parsed);
            return parsed->size();
        }
        return 0;
    case FT_NACK:
        if (const auto parsed = Nack::fromByteArray(frame)) {
            handleNack(*parsed);
            return parsed->size();
        }
        return 0;
    case FT_DATA_N:
        if (const auto parsed = DataN::fromByteArray(frame)) {
            handleDataN(*parsed);
            return parsed->size();
        }
        return 0;
    case FT_ACK_MES_RESP:
        if (const auto parsed = AckMesResp::fromByteArray(frame)) {
            handleAckMesResp(*parsed);
            return parsed->size();
        }
        return 0;
    case FT_DEVICE_BUSY:
        if (const auto parsed = DeviceBusy::fromByteArray(frame)) {
            handleDeviceBusy(*parsed);
            return parsed->size();
        }
        return 0;
    default:
        return 0;
    }
}

// ---- Receiving side ----

void TPManager::handleAckMes(const AckMes& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [AckMes] frame CRC" << hexForLog(frame.toByteArray());
        // Answered with a Nack for the frame's id, within the receiver's limit on Nacks in a row.
        askForResendOfReceived(frame.id);
        return;
    }
    m_receiveTimer->start();
    // A repeated announcement before any data is answered again without a restart.
    const bool repeat = m_receiving && frame.id == m_announceId && m_receivedData.isEmpty();
    // Any other announcement, including one that arrives mid-reception, starts over and discards
    // the data gathered so far.
    if (!repeat) {
        m_receiving = true;
        m_announceId = frame.id;
        m_lastReceivedId = frame.id;
        m_expectedSize = frame.payloadSize();
        m_expectedCrc32 = frame.payloadCrc32();
        m_receivedData.clear();
        m_receivedData.reserve(m_expectedSize);
        m_completedIdValid = false;
    }
    m_receiverNackCounter = 0;
    // The Ack is kept as the last receiver frame, so a Nack for it gets the same bytes again.
    emitReceiverFrame(Ack::build(frame.id).toByteArray());
}

void TPManager::handleDataN(const DataN& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [DATA_N] frame CRC" << hexForLog(frame.toByteArray());
        askForResendOfReceived(frame.id);
        return;
    }
    if (!m_receiving) {
        // Matches only the id of the last reception that passed its CRC-32.
        if (m_completedIdValid && frame.id == m_completedId) {
            // The device missed our confirmation of its last chunk.
            emitReceiverFrame(AckMesResp::build(frame.id).toByteArray());
        } else {
            qCWarning(CTPLogs) << "[Data] frame outside an announced payload dropped"
                               << hexForLog(frame.toByteArray());
        }
        return;
    }
    m_receiveTimer->start();
    // A chunk with the id last taken (right after an announcement, the announcement's id) is a
    // repeat: it is acknowledged again but not appended a second time.
    if (frame.id == m_lastReceivedId) {
        emitReceiverFrame(Ack::build(frame.id).toByteArray());
        return;
    }
    const qsizetype total = m_receivedData.size() + frame.dataLength;
    // Example: with 10 bytes announced and 8 received, a 3-byte chunk makes 11 and ends the
    // reception. An empty chunk is accepted only for a zero-size payload.
    if (total > m_expectedSize || (frame.dataLength == 0 && m_expectedSize != 0)) {
        qCWarning(CTPLogs).nospace() << "[Data] frame of " << frame.dataLength
                                     << " bytes does not fit the announced size of "
                                     << m_expectedSize << " bytes; reception abandoned";
        abandonReception();
        return;
    }
    m_receiverNackCounter = 0;
    m_lastReceivedId = frame.id;
    m_receivedData.append(frame.data());
    // Also when the device started the payload over: its data takes the reception under
    // way further. What ends a device that starts over for ever is the bound of the
    // attempt it answers, not this engine.
    emit receptionProgressed();
    if (m_receivedData.size() == m_expectedSize) {
        completeReception(frame.id);
    } else {
        emitReceiverFrame(Ack::build(frame.id).toByteArray());
    }
}

void TPManager::completeReception(quint8 id) {
    // Copied because the buffer is cleared below, before payload() is emitted.
    const QByteArray joined = m_receivedData;
    const quint32 crc =
        CtpUtils::calcCrc32(0, reinterpret_cast<const unsigned char*>(joined.constData()),
                            static_cast<quint16>(joined.size()));
    const quint32 expectedCrc = m_expectedCrc32;
    m_receiving = false;
    m_receiveTimer->stop();
    m_receivedData.clear();
    m_expectedSize = 0;
    if (crc != expectedCrc) {
        // Unconfirmed, the device resends and announces the payload again.
        qCWarning(CTPLogs).nospace() << "Wrong payload CRC-32: announced " << Qt::hex << expectedCrc
                                     << ", received " << crc << "; payload dropped";
        m_completedIdValid = false;
    } else {
        // Remembered so that a chunk resent after this confirmation was lost gets the confirmation
        // again.
        m_completedIdValid = true;
        m_completedId = id;
        emitReceiverFrame(AckMesResp::build(id).toByteArray());
        emit payload(joined);
    }
    // m_receiving is false here, so a queued payload starts whenever no send is under way.
    if (m_sendState == SendState::Idle && !m_receiving) {
        startWaitingPayload();
    }
    emit receptionEnded();
}

void TPManager::abandonReception() {
    m_receiving = false;
    m_receiveTimer->stop();
    m_receivedData.clear();
    m_expectedSize = 0;
    m_completedIdValid = false;
    // m_receiving is already false, so only an idle sender starts the next queued payload.
    if (m_sendState == SendState::Idle) {
        startWaitingPayload();
    }
    emit receptionEnded();
}

void TPManager::receptionTimeout() {
    // boundDue handlers may restart the timer, which counts as progress, or may end the reception,
    // so m_receiving is checked again after them.
    if (!m_receiving || waitingInputProgressed(m_receiveTimer) || !m_receiving) {
        return;
    }
    qCWarning(CTPLogs).nospace() << "Reception abandoned: no frame for "
                                 << m_receiveTimer->interval() << " ms";
    abandonReception();
}

void TPManager::askForResendOfReceived(quint8 id) {
    // After the limit, one bad frame goes unanswered and the count starts over, so Nacks come in
    // runs of at most sc_maxNacksInARow.
    if (m_receiverNackCounter < sc_maxNacksInARow) {
        ++m_receiverNackCounter;
        emit sendTPData(Nack::build(id).toByteArray());
    } else {
        m_receiverNackCounter = 0;
    }
}

// ---- Sending side ----

void TPManager::beginTransfer(const QByteArray& payload) {
    // Per-payload counters. startSending resets only the per-announcement ones, so
    // re-announcements keep counting.
    m_announcements = 0;
    m_announcementIds.clear();
    m_payloadDumped = false;
    startSending(payload);
}

void TPManager::startSending(const QByteArray& payload) {
    m_currentPayload = payload;
    m_sendChunks.clear();
    m_resendCounter = 0;
    m_nackCounter = 0;
    // Each announcement takes a fresh id, which is recorded so that a late Ack to any of them is
    // accepted.
    const AckMes frame = AckMes::build(messageID(), payload);
    m_awaitedId = frame.id;
    m_announcementIds.append(frame.id);
    m_sendState = SendState::AwaitAnnounceAck;
    m_resendTimer->start();
    emitSenderFrame(frame.toByteArray());
}

void TPManager::reannounce() {
    // The counter counts re-announcements, so the payload goes out 1 + sc_maxReannouncements times
    // before it fails.
    if (m_announcements >= sc_maxReannouncements) {
        qCWarning(CTPLogs).nospace()
            << "Payload dropped after " << sc_maxReannouncements
            << " re-announcements without confirmation (" << m_currentPayload.size() << " bytes)";
        const QByteArray failed = m_currentPayload;
        m_currentPayload.clear();
        m_sendChunks.clear();
        m_lastSentFrame.clear();
        m_sendState = SendState::Idle;
        m_announcements = 0;
        // A failed payload must not stall the queue: the running timer starts the next payload
        // when it expires while the sender is idle.
        if (!m_waitingPayloads.isEmpty()) {
            m_resendTimer->start();
        }
        emit transferFailed(failed);
        return;
    }
    ++m_announcements;
    // Only the first re-announcement logs the payload bytes; later ones log only its size.
    if (m_payloadDumped) {
        qCWarning(CTPLogs).nospace() << "Timeout: resend last message: (" << m_currentPayload.size()
                                     << " bytes, attempt " << m_announcements + 1 << ")";
    } else {
        m_payloadDumped = true;
        qCWarning(CTPLogs).noquote()
            << "Timeout: resend last message:" << hexForLog(m_currentPayload);
    }
    startSending(m_currentPayload);
}

bool TPManager::waitingInputProgressed(const OneShotTimer* timer) {
    emit boundDue();
    // True when a boundDue handler restarted the timer; callers then treat the expiry as void.
    return timer->isActive();
}

void TPManager::timeout() {
    if (waitingInputProgressed(m_resendTimer)) {
        return;
    }
    switch (m_sendState) {
    case SendState::SendingChunk:
    case SendState::AwaitFinalResp:
        // While a chunk or the final response is awaited, the same frame is resent up to
        // sc_maxDataResends times before the whole payload is announced again.
        if (m_resendCounter < sc_maxDataResends) {
            ++m_resendCounter;
            m_resendTimer->start();
            emit sendTPData(m_lastSentFrame);
            return;
        }
        reannounce();
        return;
    case SendState::AwaitAnnounceAck:
        // An unanswered announcement is not resent as it is, but re-announced under a new id.
        reannounce();
        return;
    case SendState::Idle:
        if (m_receiving) {
            // A new send waits until the reception under way has ended, but not for
            // ever: a device that keeps announcing payloads of its own never ends it.
            dropPayloadsBlockedTooLong();
            if (!m_waitingPayloads.isEmpty()) {
                m_resendTimer->start();
            }
            return;
        }
        startWaitingPayload();
        return;
    }
}

void TPManager::startWaitingPayload() {
    if (m_waitingPayloads.isEmpty()) {
        return;
    }
    // Oldest first, keeping the order in which payloads were handed in.
    const QByteArray next = m_waitingPayloads.dequeue().bytes;
    qCInfo(CTPLogs).noquote() << QStringLiteral("Timeout: queued: %1 dequeued message: %2")
                                     .arg(m_waitingPayloads.size())
                                     .arg(hexForLog(next));
    beginTransfer(next);
}

void TPManager::dropPayloadsBlockedTooLong() {
    // As long as a transfer lasts that is never confirmed: the first announcement and
    // each re-announcement get one resend period.
    constexpr int bound = 1 + sc_maxReannouncements;
    QList<QByteArray> dropped;
    for (auto it = m_waitingPayloads.begin(); it != m_waitingPayloads.end();) {
        // Each expiry while blocked counts one period, and a payload is dropped on its (1 +
        // sc_maxReannouncements)th. erase returns the next element, so the loop does not step past
        // it.
        if (++it->blockedPeriods < bound) {
            ++it;
            continue;
        }
        dropped.append(it->bytes);
        it = m_waitingPayloads.erase(it);
    }
    for (const QByteArray& payload : std::as_const(dropped)) {
        qCWarning(CTPLogs).nospace()
            << "Payload dropped: it could not start for " << bound << " resend periods while "
            << "the device kept sending (" << payload.size() << " bytes)";
        // Reported after the queue is updated, so handlers see a queue without the dropped
        // payloads.
        emit transferFailed(payload);
    }
}

void TPManager::prepareChunksForSending() {
    m_sendChunks.clear();
    const int capacity = dataCapacity();
    qsizetype start = 0;
    // A do-while, so an empty payload still yields one empty chunk, which the receiver accepts for
    // a zero size.
    do {
        qsizetype end = start;
        int stuffedLength = 0;
        while (end < m_currentPayload.size()) {
            const auto byte = static_cast<quint8>(m_currentPayload[end]);
            const int cost =
                (byte == CtpUtils::sc_startByte || byte == CtpUtils::sc_escapeByte) ? 2 : 1;
            // Packs greedily by stuffed cost, where start and escape bytes take two. Example with
            // capacity 4: a, start, b fill 1 + 2 + 1 = 4, so c goes to the next chunk. The cap of
            // 255 keeps dataLength within one byte.
            if (stuffedLength + cost > capacity || end - start == 255) {
                break;
            }
            stuffedLength += cost;
            ++end;
        }
        // Chunk ids are all taken from the counter here, before any chunk is sent.
        m_sendChunks.enqueue(DataN::build(messageID(), m_currentPayload.mid(start, end - start)));
        start = end;
    } while (start < m_currentPayload.size());
}

void TPManager::sendNextChunk() {
    if (m_sendChunks.isEmpty()) {
        return;
    }
    const DataN chunk = m_sendChunks.dequeue();
    m_awaitedId = chunk.id;
    // Sending the last chunk turns the wait into a wait for the final AckMesResp.
    m_sendState = m_sendChunks.isEmpty() ? SendState::AwaitFinalResp : SendState::SendingChunk;
    emitSenderFrame(chunk.toByteArray());
}

void TPManager::handleAck(const Ack& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [ACK] frame CRC" << hexForLog(frame.toByteArray());
        // A corrupted Ack is asked for again; after too many in a row, the payload is
        // re-announced.
        askForResend(frame.id);
        return;
    }
    // Every announcement of the payload being announced carries the same size and CRC-32,
    // so the answer to any of them tells that the device awaits this payload's chunks:
    // the late answer to an earlier one, arriving after a re-announcement, counts too.
    // Otherwise a device that answers slower than the resend timeout never gets past
    // the announcement, however many times the payload is announced.
    const bool announcementAnswered =
        m_sendState == SendState::AwaitAnnounceAck && m_announcementIds.contains(frame.id);
    // When idle, or when the id is neither awaited nor one of the current announcements, the Ack
    // is stale and is ignored.
    if (m_sendState == SendState::Idle || (frame.id != m_awaitedId && !announcementAnswered)) {
        qCWarning(CTPLogs) << "Wrong ID in [ACK] frame" << hexForLog(frame.toByteArray());
        return;
    }
    if (m_sendState == SendState::AwaitFinalResp) {
        // An Ack for the last chunk means: keep waiting for the confirmation. It is no
        // progress: the timer goes on, so the chunk is resent and the payload announced
        // anew as if unanswered, and dropped after the last re-announcement.
        return;
    }
    // Progress: the timer restarts and both resend counts begin again for the next frame.
    m_resendTimer->start();
    m_resendCounter = 0;
    m_nackCounter = 0;
    if (m_sendState == SendState::AwaitAnnounceAck) {
        // Chunks are built only once the announcement is acknowledged, under ids after the
        // announcement's.
        prepareChunksForSending();
    }
    sendNextChunk();
}

void TPManager::askForResend(quint8 id) {
    if (m_nackCounter < sc_maxNacksInARow) {
        ++m_nackCounter;
        emit sendTPData(Nack::build(id).toByteArray());
        return;
    }
    m_nackCounter = 0;
    if (m_sendState != SendState::Idle) {
        reannounce();
    }
}

void TPManager::handleNack(const Nack& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [Nack] frame CRC" << hexForLog(frame.toByteArray());
        return;
    }
    // m_lastSentId is byte 1 of the last frame sent, so the Nack must name that frame.
    if (m_sendState != SendState::Idle && !m_lastSentFrame.isEmpty() && frame.id == m_lastSentId) {
        // A resend like one on timeout: a device that asks again and again without ever
        // confirming gets the payload announced anew, and dropped after the last time.
        if (m_resendCounter >= sc_maxDataResends) {
            reannounce();
            return;
        }
        ++m_resendCounter;
        m_resendTimer->start();
        emit sendTPData(m_lastSentFrame);
    } else if (!m_lastReceiverFrame.isEmpty() && frame.id == m_lastReceiverFrameId) {
        emit sendTPData(m_lastReceiverFrame);
    } else {
        qCWarning(CTPLogs) << "[Nack] frame for no frame in flight ignored"
                           << hexForLog(frame.toByteArray());
    }
}

void TPManager::handleAckMesResp(const AckMesResp& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [AckMesResp] frame CRC" << hexForLog(frame.toByteArray());
        return;
    }
    // Only the id of the last chunk, awaited in AwaitFinalResp, confirms the payload.
    if (m_sendState != SendState::AwaitFinalResp || frame.id != m_awaitedId) {
        qCWarning(CTPLogs) << "[AckMesResp] frame for no finished transfer ignored"
                           << hexForLog(frame.toByteArray());
        return;
    }
    // The resend timer keeps running: payloads that waited leave when it expires.
    const QByteArray finished = m_currentPayload;
    m_currentPayload.clear();
    m_lastSentFrame.clear();
    m_sendState = SendState::Idle;
    m_announcements = 0;
    // Started only if stopped, so a running period is not prolonged.
    if (!m_waitingPayloads.isEmpty() && !m_resendTimer->isActive()) {
        m_resendTimer->start();
    }
    emit transferSessionFinished(finished);
}

void TPManager::handleDeviceBusy(const DeviceBusy& frame) {
    if (!frame.isCrcValid()) {
        qCWarning(CTPLogs) << "Wrong [DeviceBusy] frame CRC" << hexForLog(frame.toByteArray());
        return;
    }
    // The refusal concerns what we send; a payload the device is sending us goes on.
    const QList<QByteArray> dropped = pendingPayloads();
    // The id counter is reset too, while the reception state stays untouched.
    clearSendState();
    emit deviceBusy();
    for (const QByteArray& payload : std::as_const(dropped)) {
        emit transferFailed(payload);
    }
}

// ---- Helpers ----

void TPManager::emitSenderFrame(const QByteArray& frame) {
    m_lastSentFrame = frame;
    // Byte 1 is the id in every frame type, and handleNack compares against it.
    m_lastSentId = static_cast<quint8>(frame[1]);
    emit sendTPData(frame);
}

void TPManager::emitReceiverFrame(const QByteArray& frame) {
    m_lastReceiverFrame = frame;
    m_lastReceiverFrameId = static_cast<quint8>(frame[1]);
    emit sendTPData(frame);
}

quint8 TPManager::messageID() {
    auto id = static_cast<quint8>(m_idCounter + 1);
    // The counter wraps at 256. The escape byte's value is never used as an id; 0x7F is used in
    // its place.
    if (id == CtpUtils::sc_escapeByte) {
        id = 0x7F;
    }
    m_idCounter = id;
    return id;
}

QString TPManager::hexForLog(const QByteArray& bytes) {
    // Example: 100 bytes log the first 64 in spaced hex, followed by " ... (100 bytes)".
    QString text = QString::fromLatin1(bytes.left(sc_maxLoggedBytes).toHex(' '));
    if (bytes.size() > sc_maxLoggedBytes) {
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    }
    return text;
}
