/*
 * Builds, parses and checks the CTP frames: a payload announcement with a stuffed size and CRC-32,
 * data chunks with stuffed bytes, and five-byte control frames. Parsing reads the header, then
 * walks each stuffed field by counting escape pairs to find where it ends, then reads a two-byte
 * CRC-8 field. Building computes the CRC-8 over the header and stuffed fields as sent and stores
 * it stuffed. Multi-byte values are read low byte first.
 */
#include "protocol/ctpframes.h"

#include <initializer_list>

namespace {
// Reads the two-byte CRC-8 field at pos; empty when fewer bytes remain.
std::optional<quint16> takeCrc8Field(const QByteArray& bytes, qsizetype pos) {
    if (pos + 2 > bytes.size()) {
        return std::nullopt;
    }
    // Low byte first: the bytes 0x12 0x34 give 0x3412.
    return static_cast<quint16>(static_cast<quint8>(bytes[pos]) |
                                (static_cast<quint8>(bytes[pos + 1]) << 8));
}

// Takes, from pos on, the stuffed form of count unstuffed bytes and moves pos past it;
// empty when the bytes end first.
std::optional<QByteArray> takeStuffed(const QByteArray& bytes, qsizetype& pos, int count) {
    const qsizetype start = pos;
    for (int produced = 0; produced < count; ++produced) {
        if (pos >= bytes.size()) {
            return std::nullopt;
        }
        // An escape byte and the byte after it stand for one unstuffed byte. Example: count 2 over
        // esc, x, y moves pos by 3 and returns those 3 bytes; an escape as the last byte gives an
        // empty result.
        if (static_cast<quint8>(bytes[pos]) == CtpUtils::sc_escapeByte) {
            if (pos + 1 >= bytes.size()) {
                return std::nullopt;
            }
            ++pos;
        }
        ++pos;
    }
    return bytes.mid(start, pos - start);
}

quint8 crc8Update(quint8 crc, const QByteArray& bytes) {
    for (const char byte : bytes) {
        crc = CtpUtils::crc8Update(crc, static_cast<quint8>(byte));
    }
    return crc;
}

quint8 headerCrc(std::initializer_list<quint8> header) {
    quint8 crc = 0;
    for (const quint8 byte : header) {
        crc = CtpUtils::crc8Update(crc, byte);
    }
    return crc;
}
} // namespace

namespace CtpFrames {
quint8 crc8Of(const QByteArray& bytes) {
    quint8 crc = 0;
    for (const char byte : bytes) {
        crc = CtpUtils::crc8Update(crc, static_cast<quint8>(byte));
    }
    return crc;
}

bool isFrameHeader(const QByteArray& bytes) {
    if (bytes.size() < 3 || static_cast<quint8>(bytes[0]) != CtpUtils::sc_startByte) {
        return false;
    }
    const auto type = static_cast<quint8>(bytes[2]);
    // The types from FT_ACK_MES to FT_DEVICE_BUSY are contiguous, so one range test covers all
    // six.
    return type >= FT_ACK_MES && type <= FT_DEVICE_BUSY;
}
} // namespace CtpFrames

AckMes AckMes::build(quint8 id, const QByteArray& payload) {
    AckMes frame;
    frame.id = id;
    QByteArray size;
    size << static_cast<unsigned short>(payload.size());
    frame.stuffedSize = CtpUtils::stuffingData(size);
    QByteArray crc;
    crc << static_cast<unsigned int>(
        CtpUtils::calcCrc32(0, reinterpret_cast<const unsigned char*>(payload.constData()),
                            static_cast<quint16>(payload.size())));
    frame.stuffedCrc32 = CtpUtils::stuffingData(crc);
    // Set last, because computedCrc8 covers the stuffed size and CRC-32 stored just above.
    frame.crc8Field = CtpUtils::stuffingData(frame.computedCrc8());
    return frame;
}

std::optional<AckMes> AckMes::fromByteArray(const QByteArray& bytes) {
    if (bytes.size() < 3 || static_cast<quint8>(bytes[2]) != FT_ACK_MES) {
        return std::nullopt;
    }
    AckMes frame;
    frame.startByte = static_cast<quint8>(bytes[0]);
    frame.id = static_cast<quint8>(bytes[1]);
    qsizetype pos = 3;
    const auto size = takeStuffed(bytes, pos, 2);
    // Each field is read only if the one before it was whole, so a single check of field covers
    // all three.
    const auto crc = size ? takeStuffed(bytes, pos, 4) : std::nullopt;
    const auto field = crc ? takeCrc8Field(bytes, pos) : std::nullopt;
    if (!field) {
        return std::nullopt;
    }
    frame.stuffedSize = *size;
    frame.stuffedCrc32 = *crc;
    frame.crc8Field = *field;
    return frame;
}

QByteArray AckMes::toByteArray() const {
    QByteArray bytes;
    bytes << startByte << id << type;
    bytes.append(stuffedSize);
    bytes.append(stuffedCrc32);
    bytes << crc8Field;
    return bytes;
}

quint16 AckMes::size() const {
    // Three header bytes plus two CRC-8 bytes; without escapes, 2 + 4 + 5 gives 11.
    return static_cast<quint16>(stuffedSize.size() + stuffedCrc32.size() + 5);
}

quint16 AckMes::mainSize() const {
    // The frame without its CRC-8 field.
    return size() - 2;
}

quint8 AckMes::computedCrc8() const {
    return crc8Update(crc8Update(headerCrc({startByte, id, type}), stuffedSize), stuffedCrc32);
}

bool AckMes::isCrcValid() const {
    // The field holds the CRC-8 stuffed, so it is unstuffed before the comparison.
    return computedCrc8() == CtpUtils::unstuffingData(crc8Field);
}

quint16 AckMes::payloadSize() const {
    const QByteArray plain = CtpUtils::unstuffingData(stuffedSize);
    if (plain.size() < 2) {
        return 0;
    }
    return static_cast<quint16>(static_cast<quint8>(plain[0]) |
                                (static_cast<quint8>(plain[1]) << 8));
}

quint32 AckMes::payloadCrc32() const {
    const QByteArray plain = CtpUtils::unstuffingData(stuffedCrc32);
    quint32 value = 0;
    // Up to four bytes, the last one most significant: 01 02 03 04 gives 0x04030201.
    for (qsizetype i = qMin<qsizetype>(plain.size(), 4) - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<quint8>(plain[i]);
    }
    return value;
}

DataN DataN::build(quint8 id, const QByteArray& chunk) {
    DataN frame;
    frame.id = id;
    // Counts unstuffed bytes, which fromByteArray needs to find where the stuffed data ends.
    frame.dataLength = static_cast<quint8>(chunk.size());
    frame.stuffedData = CtpUtils::stuffingData(chunk.left(255));
    frame.crc8Field = CtpUtils::stuffingData(frame.computedCrc8());
    return frame;
}

std::optional<DataN> DataN::fromByteArray(const QByteArray& bytes) {
    // Four bytes are needed before the data, since dataLength sits in the fourth.
    if (bytes.size() < 4 || static_cast<quint8>(bytes[2]) != FT_DATA_N) {
        return std::nullopt;
    }
    DataN frame;
    frame.startByte = static_cast<quint8>(bytes[0]);
    frame.id = static_cast<quint8>(bytes[1]);
    frame.dataLength = static_cast<quint8>(bytes[3]);
    qsizetype pos = 4;
    const auto data = takeStuffed(bytes, pos, frame.dataLength);
    const auto field = data ? takeCrc8Field(bytes, pos) : std::nullopt;
    if (!field) {
        return std::nullopt;
    }
    frame.stuffedData = *data;
    frame.crc8Field = *field;
    return frame;
}

QByteArray DataN::toByteArray() const {
    QByteArray bytes;
    bytes << startByte << id << type << dataLength;
    bytes.append(stuffedData);
    bytes << crc8Field;
    return bytes;
}

quint16 DataN::size() const {
    // Four header bytes, dataLength included, plus the two-byte CRC-8 field.
    return static_cast<quint16>(stuffedData.size() + 6);
}

quint16 DataN::mainSize() const {
    return size() - 2;
}

quint8 DataN::computedCrc8() const {
    // dataLength is part of the checked header, so a corrupted length fails the check.
    return crc8Update(headerCrc({startByte, id, type, dataLength}), stuffedData);
}

bool DataN::isCrcValid() const {
    return computedCrc8() == CtpUtils::unstuffingData(crc8Field);
}

QByteArray DataN::data() const {
    return CtpUtils::unstuffingData(stuffedData);
}
