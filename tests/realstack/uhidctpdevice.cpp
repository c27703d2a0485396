/*
 * Simulates a HID device through the kernel's uhid interface and runs the CTP link layer in both
 * directions over its reports. plug creates the device and watches the descriptor, and onReadable
 * feeds each output report through handleOutput into handleFrame. A received transfer is an
 * announcement followed by data chunks, which are collected until the announced size is reached. A
 * sent payload is queued, cut into chunks by startNextPayload and advanced one frame per host Ack.
 * Each awaited frame is repeated by the resend timer. Every input report passes through
 * sendInputReport, where the configured fault can strike once.
 */
#include "uhidctpdevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace {
constexpr quint8 sc_start = 0x7E;
constexpr quint8 sc_escape = 0x7D;
constexpr quint8 sc_ackMes = 0x70;
constexpr quint8 sc_ack = 0x71;
constexpr quint8 sc_nack = 0x72;
constexpr quint8 sc_dataN = 0x73;
constexpr quint8 sc_ackMesResp = 0x74;

// Vendor-defined page; one unnumbered input and one output report of size bytes.
QByteArray descriptor(int size) {
    const unsigned char bytes[] = {0x06,         0x00,         0xFF, 0x09, 0x01, 0xA1, 0x01,
                                   0x15,         0x00,         0x26, 0xFF, 0x00, 0x75, 0x08,
                                   0x95,         quint8(size), 0x09, 0x01, 0x81, 0x02, 0x95,
                                   quint8(size), 0x09,         0x01, 0x91, 0x02, 0xC0};
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

void copyText(const QString& text, __u8* target, std::size_t size) {
    // At most size - 1 bytes are copied, so the zero-initialised event keeps a terminating zero
    // after the text.
    const QByteArray bytes = text.toUtf8().left(int(size) - 1);
    std::memcpy(target, bytes.constData(), std::size_t(bytes.size()));
}
} // namespace

UhidCtpDevice::UhidCtpDevice(const Ids& ids, const Layout& layout, QObject* parent)
    : QObject(parent)
    , m_ids(ids)
    , m_layout(layout) {
    // Single-shot, because sendTransferFrame and onResendTimeout restart it each time a frame goes
    // out.
    m_resendTimer.setSingleShot(true);
    m_resendTimer.setInterval(sc_resendTimeout);
    connect(&m_resendTimer, &QTimer::timeout, this, &UhidCtpDevice::onResendTimeout);
}

void UhidCtpDevice::setFault(Fault fault, int target, int corruptByte) {
    m_fault = fault;
    m_faultTarget = target;
    m_corruptByte = corruptByte;
    // Clearing the latch lets the new fault strike once more.
    m_faultInjected = false;
}

bool UhidCtpDevice::faultHits(Fault fault, int kind) {
    // A fault hits only when its type matches, it has not struck yet, and the target is sc_anyKind
    // or equals kind. The first hit latches m_faultInjected, so every later call returns false.
    if (m_fault != fault || m_faultInjected ||
        (m_faultTarget != sc_anyKind && m_faultTarget != kind)) {
        return false;
    }
    m_faultInjected = true;
    return true;
}

UhidCtpDevice::~UhidCtpDevice() {
    unplug();
}

bool UhidCtpDevice::plug() {
    // Non-blocking, so that onReadable can drain all queued events and stop when read fails.
    m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = QStringLiteral("cannot open /dev/uhid: %1")
                      .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    copyText(m_ids.name, event.u.create2.name, sizeof(event.u.create2.name));
    copyText(QStringLiteral("quorvin-test/usb0"), event.u.create2.phys,
             sizeof(event.u.create2.phys));
    copyText(m_ids.serialNumber, event.u.create2.uniq, sizeof(event.u.create2.uniq));
    const QByteArray reportDescriptor = descriptor(m_layout.reportSize);
    event.u.create2.rd_size = quint16(reportDescriptor.size());
    event.u.create2.bus = 0x03; // USB
    event.u.create2.vendor = m_ids.vendorId;
    event.u.create2.product = m_ids.productId;
    std::memcpy(event.u.create2.rd_data, reportDescriptor.constData(),
                std::size_t(reportDescriptor.size()));
    // The descriptor is closed on failure, so a failed plug leaves m_fd at -1 and a later unplug
    // does nothing.
    if (!writeEvent(&event, sizeof(event))) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The notifier exists only after the device is created, so no events are read from a half-made
    // device.
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UhidCtpDevice::onReadable);
    return true;
}

void UhidCtpDevice::unplug() {
    // Makes unplug idempotent: the destructor calls it even after an earlier unplug.
    if (m_fd < 0) {
        return;
    }
    // The notifier goes before the descriptor is closed, so it never watches a closed descriptor.
    m_notifier.reset();
    uhid_event event{};
    event.type = UHID_DESTROY;
    writeEvent(&event, sizeof(event));
    ::close(m_fd);
    m_fd = -1;
    m_opened = false;
}

bool UhidCtpDevice::writeEvent(const void* event, std::size_t size) {
    if (::write(m_fd, event, size) != ssize_t(size)) {
        m_error =
            QStringLiteral("uhid write failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

void UhidCtpDevice::onReadable() {
    uhid_event event{};
    // Reads until read returns 0 or fails, which on the non-blocking descriptor means the queue is
    // empty. The loop also stops once m_fd has been closed.
    while (m_fd >= 0 && ::read(m_fd, &event, sizeof(event)) > 0) {
        switch (event.type) {
        case UHID_OPEN:
            m_opened = true;
            break;
        case UHID_CLOSE:
            m_opened = false;
            break;
        case UHID_OUTPUT:
            handleOutput(QByteArray(reinterpret_cast<const char*>(event.u.output.data),
                                    int(event.u.output.size)));
            break;
        default:
            break;
        }
    }
}

void UhidCtpDevice::handleOutput(const QByteArray& report) {
    // Recorded before any check, so reports() also lists the reports that were rejected or lost.
    m_reports.append(report);
    // The report number 0 of an unnumbered report comes along first.
    if (!report.startsWith(m_layout.outputPrefix)) {
        ++m_badFrames;
        return;
    }
    // After an unplug fault has struck, every later report is ignored.
    if (m_fault == Fault::UnplugOnHostReport && m_faultInjected) {
        return; // nothing is answered any more
    }
    const QByteArray content = report.mid(m_layout.outputPrefix.size());
    const bool ctp = m_layout.chunkCapacity > 0;
    // For CTP the kind is the frame type, two bytes into the frame; for generation 1 it is the
    // message type at the front. A content of 2 bytes or fewer matches as sc_anyKind.
    const int kind = content.size() > 2 ? quint8(content[ctp ? 2 : 0]) : sc_anyKind;
    if (faultHits(Fault::LoseHostReport, kind)) {
        return;
    }
    if (faultHits(Fault::UnplugOnHostReport, kind)) {
        // Destroyed once the notifier that called here has returned.
        QMetaObject::invokeMethod(this, &UhidCtpDevice::unplug, Qt::QueuedConnection);
        return;
    }
    if (!ctp) {
        emit reportReceived(content);
        return;
    }
    handleFrame(content);
}

void UhidCtpDevice::handleFrame(const QByteArray& frame) {
    // The shortest frame is start, id, type and the two-byte CRC field, as shortFrame builds.
    if (frame.size() < 5 || quint8(frame[0]) != sc_start) {
        ++m_badFrames;
        return;
    }
    const quint8 id = quint8(frame[1]);
    const quint8 type = quint8(frame[2]);
    // The CRC-8 field follows the header and the stuffed fields of the frame.
    auto crcOk = [&frame, this](int covered) {
        // covered is the length of the header plus the stuffed fields. The CRC field is always the
        // two bytes after it, either an escape pair or the CRC followed by a filler.
        if (covered + 2 > frame.size()) {
            ++m_badFrames;
            return false;
        }
        const QByteArray value = unstuff(frame.mid(covered, 2), 1, nullptr);
        if (value.size() != 1 || quint8(value[0]) != crc8(frame.left(covered))) {
            ++m_badFrames;
            return false;
        }
        return true;
    };
    if (type == sc_ack) {
        onHostAck(id);
    } else if (type == sc_ackMesResp) {
        // Only the answer to the last chunk ends the transfer; a repeated one is late.
        if (!m_sending || id != m_awaitedId || !m_chunks.isEmpty()) {
            return;
        }
        m_sending = false;
        m_resendTimer.stop();
        m_currentPayload.clear();
        m_awaitedId = -1;
        startNextPayload();
    } else if (type == sc_nack) {
        // The host asks for the last frame again.
        if (!m_lastSent.isEmpty()) {
            // Resent through sendReport directly, so the fault of the link does not apply to the
            // repeat.
            sendReport(m_lastSent);
        }
    } else if (type == sc_ackMes) {
        int sizeBytes = 0;
        int crcBytes = 0;
        // Size and CRC-32 are little-endian and stuffed separately. Their stuffed lengths locate
        // the CRC-8 field, for example 3 + 2 + 4 = 9 when no byte needed stuffing.
        const QByteArray size = unstuff(frame.mid(3), 2, &sizeBytes);
        const QByteArray crc = unstuff(frame.mid(3 + sizeBytes), 4, &crcBytes);
        if (size.size() != 2 || crc.size() != 4 || !crcOk(3 + sizeBytes + crcBytes)) {
            return;
        }
        m_expectedSize = quint8(size[0]) | (quint8(size[1]) << 8);
        m_expectedCrc = quint32(quint8(crc[0])) | (quint32(quint8(crc[1])) << 8) |
                        (quint32(quint8(crc[2])) << 16) | (quint32(quint8(crc[3])) << 24);
        m_received.clear();
        // Resetting the last chunk id lets the first chunk be appended even if it reuses an
        // earlier id.
        m_lastDataId = -1;
        sendFrame(shortFrame(id, sc_ack));
    } else if (type == sc_dataN) {
        // The length byte counts unstuffed data bytes, so the number of bytes read from the frame
        // can be larger.
        const int length = quint8(frame[3]);
        int stuffed = 0;
        const QByteArray data = unstuff(frame.mid(4), length, &stuffed);
        if (data.size() != length || !crcOk(4 + stuffed)) {
            return;
        }
        // A size of -1 means no announcement is pending, either before any AckMes or after a
        // completed transfer.
        if (m_expectedSize < 0) {
            // The completing chunk again: its AckMesResp was lost on the way.
            if (id == m_lastDataId) {
                sendFrame(shortFrame(id, sc_ackMesResp));
            }
            return;
        }
        // A repeated chunk, recognised by its unchanged id, is acknowledged again but not appended
        // twice.
        if (id != m_lastDataId) {
            m_lastDataId = id;
            m_received += data;
        }
        if (m_received.size() < m_expectedSize) {
            sendFrame(shortFrame(id, sc_ack));
            return;
        }
        // The last chunk is answered even when the check below fails. The host's transfer ends
        // either way, and a failed check only counts a bad frame.
        sendFrame(shortFrame(id, sc_ackMesResp));
        if (m_received.size() == m_expectedSize && crc32(m_received) == m_expectedCrc) {
            m_payloads.append(m_received);
            emit payloadReceived(m_received);
        } else {
            ++m_badFrames;
        }
        m_expectedSize = -1;
        m_received.clear();
    }
}

void UhidCtpDevice::sendFrame(const QByteArray& frame) {
    m_lastSent = frame;
    // The frame type at index 2 serves as the fault kind. The frame is stored first so that a Nack
    // can repeat it.
    sendInputReport(frame, quint8(frame[2]));
}

void UhidCtpDevice::sendInputReport(const QByteArray& bytes, int kind) {
    if (faultHits(Fault::Drop, kind)) {
        return;
    }
    // When corruptByte lies beyond bytes, the fault still latches and the report goes out
    // unchanged.
    if (faultHits(Fault::Corrupt, kind) && m_corruptByte < bytes.size()) {
        QByteArray corrupt = bytes;
        // XOR with 0x55 changes four bits, so the receiver's CRC check is bound to see a
        // difference.
        corrupt[m_corruptByte] = char(quint8(corrupt[m_corruptByte]) ^ 0x55);
        sendReport(corrupt);
        return;
    }
    sendReport(bytes);
    if (faultHits(Fault::Duplicate, kind)) {
        sendReport(bytes);
    }
}

void UhidCtpDevice::sendReport(const QByteArray& frame) {
    QByteArray report = m_layout.inputPrefix + frame;
    // For example, with usbV4 a 5-byte short frame after the 1-byte prefix gets 27 zero bytes,
    // reaching 33.
    report.append(m_layout.reportSize - report.size(), '\0');
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = quint16(m_layout.reportSize);
    std::memcpy(event.u.input2.data, report.constData(), std::size_t(m_layout.reportSize));
    writeEvent(&event, sizeof(event));
}

quint8 UhidCtpDevice::nextId() {
    m_idCounter = quint8(m_idCounter + 1);
    // Skips 0x7D and 0x7E, the escape and start bytes. An id byte therefore never needs stuffing
    // and can be placed or compared unstuffed. After 0xFF the counter wraps to 0.
    if (m_idCounter == sc_escape) {
        m_idCounter = 0x7F;
    }
    return m_idCounter;
}

void UhidCtpDevice::sendPayload(const QByteArray& payload) {
    m_outgoing.append(payload);
    if (!m_sending) {
        startNextPayload();
    }
}

void UhidCtpDevice::startNextPayload() {
    if (m_outgoing.isEmpty()) {
        return;
    }
    const QByteArray payload = m_outgoing.takeFirst();
    m_currentPayload = payload;
    m_sending = true;
    // Chunks: the longest front parts whose stuffed length fits the capacity.
    m_chunks.clear();
    QList<quint8> ids;
    int from = 0;
    // do-while, so an empty payload still gets one data frame of length 0.
    do {
        int length = 0;
        int stuffed = 0;
        while (from + length < payload.size()) {
            // Each byte grows the chunk by 1, or by 2 if stuffing escapes it. With capacity 26 and
            // no special bytes, a 30-byte payload splits into 26 + 4.
            const int grow = stuff(payload.mid(from + length, 1)).size();
            if (stuffed + grow > m_layout.chunkCapacity) {
                break;
            }
            stuffed += grow;
            ++length;
        }
        const QByteArray chunk = payload.mid(from, length);
        QByteArray frame;
        // Id 0 is a placeholder, filled in below once the announcement has taken its id.
        frame.append(char(sc_start)).append(char(0)).append(char(sc_dataN)).append(char(length));
        frame += stuff(chunk);
        m_chunks.append(frame);
        from += length;
    } while (from < payload.size());

    // The size field is 16 bits, so larger payloads would be announced with a truncated size.
    const quint16 size = quint16(payload.size());
    const quint32 crc = crc32(payload);
    QByteArray fields;
    fields.append(char(size & 0xFF)).append(char(size >> 8));
    QByteArray crcBytes;
    for (int shift = 0; shift < 32; shift += 8) {
        crcBytes.append(char((crc >> shift) & 0xFF));
    }
    QByteArray announce;
    const quint8 id = nextId();
    announce.append(char(sc_start)).append(char(id)).append(char(sc_ackMes));
    announce += stuff(fields) + stuff(crcBytes);
    announce += crcField(crc8(announce));
    // The announcement's id is awaited first. Its Ack makes onHostAck send the first chunk.
    m_awaitedId = id;
    // Ids of the chunks are given out after the announcement's, in order.
    for (QByteArray& frame : m_chunks) {
        frame[1] = char(nextId());
        // The CRC-8 can be added only now, because it covers the id byte just written.
        frame += crcField(crc8(frame));
    }
    sendTransferFrame(announce);
}

void UhidCtpDevice::sendTransferFrame(const QByteArray& frame) {
    m_lastTransferFrame = frame;
    // Each transfer frame gets its own count of resends.
    m_resends = 0;
    m_resendTimer.start();
    sendFrame(frame);
}

void UhidCtpDevice::onResendTimeout() {
    if (!m_sending) {
        return;
    }
    // Up to sc_maxResends repeats, each after a fresh timeout. The next timeout after that gives
    // up on the frame.
    if (m_resends < sc_maxResends) {
        ++m_resends;
        m_resendTimer.start();
        sendFrame(m_lastTransferFrame);
        return;
    }
    // Still unanswered: the payload is announced anew, before those waiting.
    m_sending = false;
    // The payload is re-announced through startNextPayload, which gives it new ids.
    m_outgoing.prepend(m_currentPayload);
    startNextPayload();
}

void UhidCtpDevice::onHostAck(quint8 id) {
    // An Ack is ignored when it is late, answers something else, or arrives after the last chunk,
    // which is ended by AckMesResp instead.
    if (!m_sending || id != m_awaitedId || m_chunks.isEmpty()) {
        return;
    }
    // The Ack of the announcement or of a chunk: the next chunk goes out.
    const QByteArray next = m_chunks.takeFirst();
    m_awaitedId = quint8(next[1]);
    sendTransferFrame(next);
}

quint8 UhidCtpDevice::crc8(const QByteArray& bytes) {
    // Initial value 0, not reflected, no final XOR, polynomial 0x07.
    quint8 crc = 0;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
        }
    }
    return crc;
}

quint32 UhidCtpDevice::crc32(const QByteArray& bytes) {
    // The reflected form of the common CRC-32, with all-ones start and final inversion.
    quint32 crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFU;
}

QByteArray UhidCtpDevice::stuff(const QByteArray& bytes) {
    QByteArray out;
    for (const char byte : bytes) {
        if (quint8(byte) == sc_start || quint8(byte) == sc_escape) {
            // For example, 0x7E goes out as 0x7D 0x5E and 0x7D as 0x7D 0x5D.
            out.append(char(sc_escape)).append(char(quint8(byte) ^ 0x20));
        } else {
            out.append(byte);
        }
    }
    return out;
}

QByteArray UhidCtpDevice::unstuff(const QByteArray& bytes, int count, int* consumed) {
    QByteArray out;
    int i = 0;
    while (out.size() < count && i < bytes.size()) {
        // An escape byte as the last input byte has no partner, so it is kept literally.
        if (quint8(bytes[i]) == sc_escape && i + 1 < bytes.size()) {
            out.append(char(quint8(bytes[i + 1]) ^ 0x20));
            i += 2;
        } else {
            out.append(bytes[i]);
            ++i;
        }
    }
    if (consumed) {
        *consumed = i;
    }
    return out;
}

QByteArray UhidCtpDevice::crcField(quint8 crc) {
    // The field is always two bytes: an escaped CRC, or the CRC plus a zero filler. handleFrame
    // can therefore always read exactly two bytes.
    if (crc == sc_start || crc == sc_escape) {
        return QByteArray(1, char(sc_escape)).append(char(crc ^ 0x20));
    }
    return QByteArray(1, char(crc)).append('\0');
}

QByteArray UhidCtpDevice::shortFrame(quint8 id, quint8 type) {
    QByteArray frame;
    frame.append(char(sc_start)).append(char(id)).append(char(type));
    return frame + crcField(crc8(frame));
}
