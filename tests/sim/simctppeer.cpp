/*
 * Plays the device's end of the chunked transfer protocol over raw frames. Outgoing payloads wait
 * in m_queue; startNext takes one, announce sends its size and CRC-32, and each acknowledgement of
 * the awaited id drives sendChunk until the last chunk, whose final response completes the payload
 * and starts the next. receiveBytes splits incoming buffers into frames, checks them and hands
 * each to handleFrame, which both joins the host's transfers in m_data and advances the peer's
 * own. A single-shot resend timer repeats the last remembered frame or announces again, and test
 * switches bend this flow to mimic firmware that loops, starts over, refuses or confirms late.
 */
#include "simctppeer.h"

#include <algorithm>
#include <utility>

namespace {
// The start byte opens every frame and, like the escape byte, never appears unescaped inside one;
// ids are not stuffed, so announce and sendChunk keep both values out of the id.
constexpr quint8 sc_start = 0x7E;
constexpr quint8 sc_escape = 0x7D;
constexpr quint8 sc_typeAckMes = 0x70;
constexpr quint8 sc_typeAck = 0x71;
constexpr quint8 sc_typeNack = 0x72;
constexpr quint8 sc_typeData = 0x73;
constexpr quint8 sc_typeResp = 0x74;
constexpr quint8 sc_typeBusy = 0x75;
// How often one payload may be announced again after going unanswered before onResendTimer gives
// it up, unless keepAnnouncing is set.
constexpr int sc_maxReannouncements = 50;

// Bitwise CRC-8, most significant bit first, starting at zero with no final inversion; it covers
// the frame as stuffed on the wire, from its start byte up to the CRC field.
quint8 crc8(const QByteArray& bytes) {
    quint8 crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i) {
            crc = static_cast<quint8>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

// Bitwise reflected CRC-32 with an all-ones start and a final inversion, taken over the whole
// unstuffed payload and carried in its announcement.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int i = 0; i < 8; ++i) {
            crc = (crc >> 1) ^ ((crc & 1U) ? 0xEDB88320U : 0U);
        }
    }
    return ~crc;
}

// Each start or escape byte becomes the escape byte followed by the byte XOR 0x20, so 0x7E is sent
// as 0x7D 0x5E; other bytes pass unchanged.
QByteArray stuff(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes) {
        const auto b = static_cast<quint8>(c);
        if (b == sc_start || b == sc_escape) {
            out.append(char(sc_escape)).append(char(b ^ 0x20));
        } else {
            out.append(c);
        }
    }
    return out;
}

// Reads n unstuffed bytes at pos; false when the buffer ends first.
bool unstuffN(const QByteArray& buffer, qsizetype& pos, int n, QByteArray& out) {
    out.clear();
    while (out.size() < n) {
        if (pos >= buffer.size()) {
            return false;
        }
        auto b = static_cast<quint8>(buffer[pos++]);
        if (b == sc_escape) {
            if (pos >= buffer.size()) {
                return false;
            }
            // The escaped byte is restored by the same XOR; an escape as the buffer's last byte
            // counts as running out of input.
            b = static_cast<quint8>(buffer[pos++]) ^ 0x20;
        }
        out.append(char(b));
    }
    return true;
}

QByteArray withCrc(QByteArray frame) {
    const quint8 crc = crc8(frame);
    // The CRC field always takes two bytes, escape plus escaped CRC or CRC plus a zero filler, so
    // receiveBytes can always step p + 2 past it.
    if (crc == sc_start || crc == sc_escape) {
        frame.append(char(sc_escape)).append(char(crc ^ 0x20));
    } else {
        frame.append(char(crc)).append('\0');
    }
    return frame;
}

// Control frames (Ack, Nack, Resp, Busy) have no body: start byte, id, type and the two-byte CRC
// field.
QByteArray control(quint8 id, quint8 type) {
    QByteArray frame;
    frame.append(char(sc_start)).append(char(id)).append(char(type));
    return withCrc(frame);
}

// Least significant byte first: littleEndian(0x0102, 2) gives 0x02 0x01.
QByteArray littleEndian(quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        out.append(char((value >> (8 * i)) & 0xFF));
    }
    return out;
}
} // namespace

SimCtpPeer::SimCtpPeer(int maxFrameSize, int resendTimeout, QObject* parent)
    : QObject(parent)
    , m_capacity(maxFrameSize - 6) {
    m_resendTimer.setSingleShot(true);
    m_resendTimer.setInterval(resendTimeout);
    connect(&m_resendTimer, &QTimer::timeout, this, &SimCtpPeer::onResendTimer);
}

void SimCtpPeer::sendPayload(const QByteArray& payload) {
    // Waits behind every payload already queued; startNext does nothing unless the sending side is
    // idle.
    m_queue.append({payload});
    startNext();
}

bool SimCtpPeer::Waiting::isOlderThan(const QByteArray& state) const {
    // Matches a latest reading whose first byte, the message type, equals the first byte of state;
    // an empty state matches nothing.
    return latest && !state.isEmpty() && payload.startsWith(state.front());
}

bool SimCtpPeer::sendLatest(const QByteArray& payload) {
    // Only queued entries are dropped; the payload already being sent is finished even if it is an
    // older reading of the same type.
    const bool dropped =
        m_queue.removeIf([&payload](const Waiting& w) { return w.isOlderThan(payload); }) > 0;
    m_queue.append({payload, true});
    startNext();
    return !dropped;
}

bool SimCtpPeer::hasLatestWaiting() const {
    return std::any_of(m_queue.cbegin(), m_queue.cend(), [](const Waiting& w) { return w.latest; });
}

void SimCtpPeer::sendPayloadAfter(int delay, const QByteArray& payload) {
    if (delay <= 0) {
        sendPayload(payload);
        return;
    }
    // Only destroying the peer cancels the delayed send; a reset in the meantime does not.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [this, payload] { sendPayload(payload); });
}

void SimCtpPeer::sendDeviceBusy() {
    // Not remembered, so a Nack never makes the peer repeat it.
    output(control(++m_counter, sc_typeBusy), false);
}

void SimCtpPeer::reset() {
    // Both directions return to their starting state; the counters, the refusal and hold
    // predicates and the behaviour switches are kept.
    m_resendTimer.stop();
    m_counter = 0;
    m_sending = Sending::Idle;
    m_queue.clear();
    m_current = {};
    m_chunks.clear();
    m_lastFrame.clear();
    m_receiving = false;
    m_data.clear();
    m_seenIds.clear();
    m_previousIds.clear();
    m_completedValid = false;
    m_held.clear();
}

void SimCtpPeer::releaseHeldPayloads() {
    // The list is taken out before confirming, so payloads held while the loop runs wait for the
    // next release instead of joining this one.
    const QList<QPair<quint8, QByteArray>> held = std::exchange(m_held, {});
    for (const auto& [id, payload] : held) {
        confirmReceived(id, payload);
    }
}

void SimCtpPeer::confirmReceived(quint8 id, const QByteArray& payload) {
    ++m_counters.payloadsIn;
    // The last chunk's id is kept so that a late copy of that chunk, after the reception has
    // closed, is answered with Resp again.
    m_completedValid = true;
    m_completedId = id;
    output(control(id, sc_typeResp), false);
    emit payloadReceived(payload);
}

bool SimCtpPeer::isIdle() const {
    // Held payloads are not counted, so a peer keeping confirmations back can still be idle.
    return m_sending == Sending::Idle && m_queue.isEmpty() && !m_receiving;
}

void SimCtpPeer::receiveBytes(const QByteArray& buffer) {
    qsizetype pos = 0;
    // Bytes before a start byte are skipped; each frame is parsed in place and pos moves past its
    // CRC field.
    while ((pos = buffer.indexOf(char(sc_start), pos)) >= 0) {
        const qsizetype start = pos;
        // A frame cut short or failing its check ends the whole buffer: the bytes after it are
        // never looked at.
        if (start + 3 > buffer.size()) {
            ++m_counters.badFrames;
            return;
        }
        const auto id = static_cast<quint8>(buffer[start + 1]);
        const auto type = static_cast<quint8>(buffer[start + 2]);
        qsizetype p = start + 3;
        QByteArray body;
        bool complete = true;
        // An announcement carries a two-byte size and a four-byte CRC-32, each possibly stuffed; a
        // data frame carries an unstuffed length byte and then that many unstuffed bytes.
        if (type == sc_typeAckMes) {
            QByteArray size;
            QByteArray crc;
            complete = unstuffN(buffer, p, 2, size) && unstuffN(buffer, p, 4, crc);
            body = size + crc;
        } else if (type == sc_typeData) {
            if (p >= buffer.size()) {
                complete = false;
            } else {
                const auto length = static_cast<quint8>(buffer[p++]);
                complete = unstuffN(buffer, p, length, body);
            }
        } else if (type < sc_typeAckMes || type > sc_typeBusy) {
            complete = false;
        }
        if (!complete || p + 2 > buffer.size()) {
            ++m_counters.badFrames;
            return;
        }
        const auto f0 = static_cast<quint8>(buffer[p]);
        // The CRC is checked over the raw stuffed bytes from the start byte, exactly as withCrc
        // computed it on the sending side.
        const quint8 received = f0 == sc_escape ? static_cast<quint8>(buffer[p + 1]) ^ 0x20 : f0;
        if (crc8(buffer.mid(start, p - start)) != received) {
            ++m_counters.badFrames;
            // Only frames that expect an answer are refused with a Nack; a corrupt Nack, Resp or
            // Busy is just counted.
            if (type == sc_typeAckMes || type == sc_typeData || type == sc_typeAck) {
                output(control(id, sc_typeNack), false);
            }
            return;
        }
        pos = p + 2;
        // The lost announcement passed every check but gets no Ack and no framesIn count; parsing
        // goes on with the rest of the buffer.
        if (type == sc_typeAckMes && m_loseAnnouncement) {
            m_loseAnnouncement = false;
            ++m_counters.announcementsLost;
            continue;
        }
        ++m_counters.framesIn;
        handleFrame(id, type, body, start, buffer);
    }
}

void SimCtpPeer::handleFrame(quint8 id, quint8 type, const QByteArray& body, qsizetype,
                             const QByteArray&) {
    switch (type) {
    case sc_typeAckMes: {
        // A repeat of the announcement under way, before any data, is only acknowledged again;
        // anything else starts a new reception, keeping the old ids in m_previousIds so late
        // chunks of the earlier transfer are ignored.
        if (!(m_receiving && m_seenIds.contains(id) && m_data.isEmpty())) {
            m_previousIds = m_seenIds;
            m_seenIds = {id};
            // The size comes low byte first and the CRC-32 from body bytes 2 to 5, least
            // significant first: bytes 01 02 03 04 give 0x04030201.
            m_expectedSize = static_cast<quint16>(static_cast<quint8>(body[0]) |
                                                  (static_cast<quint8>(body[1]) << 8));
            m_expectedCrc = 0;
            for (int i = 5; i >= 2; --i) {
                m_expectedCrc = (m_expectedCrc << 8) | static_cast<quint8>(body[i]);
            }
            m_data.clear();
            m_lastDataId = id;
            m_receiving = true;
            m_completedValid = false;
        }
        output(control(id, sc_typeAck), false);
        break;
    }
    case sc_typeData: {
        if (!m_receiving) {
            // With no reception open, the completed payload's last chunk arriving again means the
            // host missed the final response, which is repeated; an id from neither the current
            // nor the previous reception counts as unannounced data.
            if (m_completedValid && id == m_completedId) {
                output(control(id, sc_typeResp), false);
            } else if (!m_seenIds.contains(id) && !m_previousIds.contains(id)) {
                ++m_counters.unannouncedData;
            }
            return;
        }
        // The same chunk again means its Ack was missed: the Ack is repeated without appending the
        // data twice.
        if (id == m_lastDataId) {
            output(control(id, sc_typeAck), false);
            return;
        }
        if (m_seenIds.contains(id) || m_previousIds.contains(id)) {
            return; // a late copy of an earlier chunk
        }
        // A chunk that would overflow the announced size is dropped unanswered and the excess
        // counted: with 20 of 24 bytes held, a 10-byte chunk adds 6.
        if (m_data.size() + body.size() > m_expectedSize) {
            m_counters.bytesBeyondAnnounced += int(m_data.size() + body.size() - m_expectedSize);
            return;
        }
        m_seenIds.insert(id);
        m_lastDataId = id;
        m_data.append(body);
        // Only an incomplete payload gets a chunk Ack; the last chunk is answered by Resp, by
        // Busy, or not at all on a CRC-32 mismatch or while held.
        if (m_data.size() < m_expectedSize) {
            output(control(id, sc_typeAck), false);
            return;
        }
        // The reception closes even when the CRC-32 then fails, so the host has to announce the
        // payload again.
        m_receiving = false;
        if (crc32(m_data) != m_expectedCrc) {
            ++m_counters.crc32Errors;
            return;
        }
        if (m_refuse && m_refuse(m_data)) {
            ++m_counters.refused;
            sendDeviceBusy();
            return;
        }
        if (m_hold && m_hold(m_data)) {
            m_held.append({id, m_data});
            return;
        }
        confirmReceived(id, m_data);
        break;
    }
    case sc_typeAck:
        // An Ack for any id other than the frame last sent is stale and ignored.
        if (id != m_awaitedId) {
            return;
        }
        if (m_sending == Sending::AwaitAnnounceAck && m_keepAnnouncing) {
            // Announced again when the resend timer expires, or once this answer has
            // been handled when the host's answers set the pace.
            if (m_announcePace == AnnouncePace::HostAnswer) {
                QMetaObject::invokeMethod(this, &SimCtpPeer::announceAgain, Qt::QueuedConnection);
            }
            return;
        }
        if (m_sending == Sending::AwaitAnnounceAck) {
            // Chunks are cut so their stuffed size fits m_capacity, each start or escape byte
            // costing 2: with capacity 25, 30 plain bytes give 25 and 5, but a 0x7E at index 24
            // ends the first chunk at 24 bytes. The do-while leaves one empty chunk for an empty
            // payload.
            m_chunks.clear();
            const QByteArray& payload = m_current.payload;
            qsizetype from = 0;
            do {
                qsizetype to = from;
                int cost = 0;
                while (to < payload.size()) {
                    const auto b = static_cast<quint8>(payload[to]);
                    const int c = (b == sc_start || b == sc_escape) ? 2 : 1;
                    if (cost + c > m_capacity) {
                        break;
                    }
                    cost += c;
                    ++to;
                }
                m_chunks.append(payload.mid(from, to - from));
                from = to;
            } while (from < payload.size());
            m_nextChunk = 0;
            sendChunk();
        } else if (m_sending == Sending::AwaitChunkAck && m_interleaving && !m_queue.isEmpty()) {
            // The payload goes behind the ones waiting as it was queued, a latest state
            // still one; it gives way for good to a newer state of its kind waiting.
            const auto newer = [this](const Waiting& w) {
                return w.latest && m_current.isOlderThan(w.payload);
            };
            if (std::none_of(m_queue.cbegin(), m_queue.cend(), newer)) {
                m_queue.append(m_current);
            }
            m_current = m_queue.takeFirst();
            ++m_counters.startedOver;
            announce();
        } else if (m_sending == Sending::AwaitChunkAck) {
            sendChunk();
        }
        break;
    case sc_typeNack:
        // Byte 1 of the remembered frame is its id; only a Nack for the frame last sent repeats
        // it, outside the m_resends count.
        if (!m_lastFrame.isEmpty() && static_cast<quint8>(m_lastFrame[1]) == id) {
            output(m_lastFrame, true);
        }
        break;
    case sc_typeResp:
        // Resp completes the payload only while its last chunk is awaited and the id matches; any
        // other Resp is ignored.
        if (m_sending == Sending::AwaitFinal && id == m_awaitedId) {
            m_resendTimer.stop();
            ++m_counters.payloadsOut;
            const QByteArray sent = m_current.payload;
            m_current = {};
            m_lastFrame.clear();
            m_sending = Sending::Idle;
            emit payloadSent(sent);
            // Queued rather than called, so the next payload is announced only after this frame's
            // handling and the payloadSent emission have returned.
            QTimer::singleShot(0, this, &SimCtpPeer::startNext);
        }
        break;
    default:
        break;
    }
}

void SimCtpPeer::startNext() {
    if (m_sending != Sending::Idle || m_queue.isEmpty()) {
        return;
    }
    m_current = m_queue.takeFirst();
    // The give-up count in onResendTimer is per payload and starts again here.
    m_payloadReannouncements = 0;
    announce();
}

void SimCtpPeer::announceAgain() {
    if (m_sending == Sending::AwaitAnnounceAck) {
        ++m_counters.reannouncements;
        announce();
    }
}

void SimCtpPeer::announce() {
    m_resends = 0;
    {
        quint8 id = ++m_counter;
        // Because ids are not stuffed, the counter jumps over 0x7D and 0x7E: after 0x7C comes
        // 0x7F, and past 0xFF it wraps to 0.
        if (id == sc_escape) {
            id = m_counter = 0x7F;
        }
        m_awaitedId = id;
        QByteArray frame;
        frame.append(char(sc_start)).append(char(id)).append(char(sc_typeAckMes));
        frame.append(stuff(littleEndian(quint32(m_current.payload.size()), 2)));
        frame.append(stuff(littleEndian(crc32(m_current.payload), 4)));
        // State and timer are set before output so that an answer delivered synchronously from a
        // frameOut handler finds the peer awaiting this id.
        m_sending = Sending::AwaitAnnounceAck;
        m_resendTimer.start();
        output(withCrc(frame), true);
    }
}

void SimCtpPeer::sendChunk() {
    // value() gives an empty chunk past the end of the list.
    const QByteArray chunk = m_chunks.value(m_nextChunk++);
    quint8 id = ++m_counter;
    if (id == sc_escape) {
        id = m_counter = 0x7F;
    }
    m_awaitedId = id;
    QByteArray frame;
    frame.append(char(sc_start)).append(char(id)).append(char(sc_typeData));
    frame.append(char(chunk.size())).append(stuff(chunk));
    // After the last chunk the peer waits for Resp instead of an Ack.
    m_sending = m_nextChunk >= m_chunks.size() ? Sending::AwaitFinal : Sending::AwaitChunkAck;
    m_resends = 0;
    m_resendTimer.start();
    output(withCrc(frame), true);
}

void SimCtpPeer::onResendTimer() {
    if (m_sending == Sending::Idle) {
        return;
    }
    // With startsOverOnResend an unanswered chunk restarts the payload at once; otherwise a chunk
    // is repeated up to three times, and the fourth expiry, or any expiry while an announcement
    // awaits its Ack, announces the payload again.
    if (m_sending != Sending::AwaitAnnounceAck && m_startsOverOnResend) {
        ++m_counters.startedOver;
        announce();
        return;
    }
    if (m_sending != Sending::AwaitAnnounceAck && m_resends < 3) {
        ++m_resends;
        m_resendTimer.start();
        output(m_lastFrame, true);
        return;
    }
    ++m_counters.reannouncements;
    if (m_keepAnnouncing) {
        announce();
        return;
    }
    // Without keepAnnouncing, the 51st announcement after expiry is not made: the payload is
    // abandoned and the peer goes idle, with the queue left waiting until the next payload is
    // queued.
    if (++m_payloadReannouncements > sc_maxReannouncements) {
        m_sending = Sending::Idle;
        m_current = {};
        return;
    }
    announce();
}

// Only announcements and chunks are remembered for repeating; answers are not, so a Nack never
// repeats them.
void SimCtpPeer::output(const QByteArray& frame, bool remember) {
    ++m_counters.framesOut;
    if (remember) {
        m_lastFrame = frame;
    }
    emit frameOut(frame);
}
