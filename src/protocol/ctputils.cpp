/*
 * Builds the CRC-32 and CRC-8 lookup tables once, on first use, and computes both checksums byte
 * by byte from them. Stuffing writes each start or escape byte as the escape byte followed by that
 * value XORed with sc_escapeXor, and unstuffing undoes it. The single-value pair packs one CRC-8
 * into a two-byte field, and the shift operators write integers little-endian.
 */
#include "protocol/ctputils.h"

#include <array>

namespace {
// Reflected table: each index is shifted right eight times, with the reversed CRC-32 polynomial
// 0xEDB88320 XORed in whenever a 1 bit drops out, so calcCrc32 can use the low byte of its
// register as the index.
std::array<quint32, 256> makeCrc32Table() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
        table[i] = crc;
    }
    return table;
}

// CRC-8 of every one-byte register value, shifted through the polynomial 0x07.
std::array<quint8, 256> makeCrc8Table() {
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto crc = static_cast<quint8>(i);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80U) ? static_cast<quint8>((crc << 1) ^ 0x07U)
                                : static_cast<quint8>(crc << 1);
        }
        table[std::size_t(i)] = crc;
    }
    return table;
}

bool needsEscape(char byte) {
    const auto value = static_cast<quint8>(byte);
    return value == CtpUtils::sc_startByte || value == CtpUtils::sc_escapeByte;
}
} // namespace

QByteArray& operator<<(QByteArray& array, unsigned char value) {
    array.append(static_cast<char>(value));
    return array;
}

QByteArray& operator<<(QByteArray& array, unsigned short value) {
    // Low byte first, so 0x1234 is appended as 34 12; the unsigned int writer uses this twice, so
    // 0x12345678 becomes 78 56 34 12.
    return array << static_cast<unsigned char>(value & 0xFF)
                 << static_cast<unsigned char>((value >> 8) & 0xFF);
}

QByteArray& operator<<(QByteArray& array, unsigned int value) {
    return array << static_cast<unsigned short>(value & 0xFFFF)
                 << static_cast<unsigned short>((value >> 16) & 0xFFFF);
}

namespace CtpUtils {

quint32 calcCrc32(quint32 previousCrc, const unsigned char* data, quint16 length) {
    static const std::array<quint32, 256> table = makeCrc32Table();
    // Inverting on entry and on exit lets the calls chain: a result passed back in is turned into
    // the register it came from, and 0 gives the all-ones start value.
    quint32 crc = ~previousCrc;
    for (quint16 i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFFU] ^ (crc >> 8);
    }
    return ~crc;
}

quint8 crc8Update(quint8 crc, quint8 byte) {
    static const std::array<quint8, 256> table = makeCrc8Table();
    // The register is unreflected and eight bits wide, so each byte shifts all of it out, and one
    // lookup of crc XOR byte gives the next value.
    return table[crc ^ byte];
}

quint8 calcCrc8(const unsigned char* data, quint8 length) {
    quint8 crc = 0;
    for (quint8 i = 0; i < length; ++i) {
        crc = crc8Update(crc, data[i]);
    }
    return crc;
}

quint16 stuffingData(quint8 value) {
    if (value == sc_startByte || value == sc_escapeByte) {
        // For example, 0x7E gives 0x7D | (0x5E << 8) = 0x5E7D, which the unsigned short writer
        // appends as 7D 5E; an unescaped value leaves the high byte 0.
        return static_cast<quint16>(sc_escapeByte | ((value ^ sc_escapeXor) << 8));
    }
    return value;
}

quint8 unstuffingData(quint16 field) {
    const auto first = static_cast<quint8>(field & 0xFF);
    if (first == sc_escapeByte) {
        return static_cast<quint8>((field >> 8) ^ sc_escapeXor);
    }
    return first;
}

QByteArray stuffingData(const QByteArray& data) {
    QByteArray result;
    // Each escaped byte grows by exactly one, so this reserve is the exact output size.
    result.reserve(data.size() + numOfEscapeBytes(data));
    for (const char byte : data) {
        if (needsEscape(byte)) {
            result.append(static_cast<char>(sc_escapeByte));
            result.append(static_cast<char>(static_cast<quint8>(byte) ^ sc_escapeXor));
        } else {
            result.append(byte);
        }
    }
    return result;
}

QByteArray unstuffingData(const QByteArray& data) {
    QByteArray result;
    result.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (static_cast<quint8>(data[i]) == sc_escapeByte) {
            if (++i == data.size()) {
                break; // a lone escape at the end is dropped
            }
            result.append(static_cast<char>(static_cast<quint8>(data[i]) ^ sc_escapeXor));
        } else {
            result.append(data[i]);
        }
    }
    return result;
}

QByteArray unstuffingCertainCountOfBytes(QByteArray& data, quint8 count, int* consumed) {
    QByteArray result;
    qsizetype i = 0;
    // count bounds the unstuffed output, not the input: with data 7D 5E 41 and count 2 the result
    // is 7E 41, and all three input bytes are consumed.
    while (result.size() < count && i < data.size()) {
        if (static_cast<quint8>(data[i]) == sc_escapeByte) {
            if (i + 1 == data.size()) {
                ++i; // a lone escape at the end is dropped
                break;
            }
            result.append(static_cast<char>(static_cast<quint8>(data[i + 1]) ^ sc_escapeXor));
            i += 2;
        } else {
            result.append(data[i]);
            ++i;
        }
    }
    data.remove(0, i);
    if (consumed) {
        *consumed = static_cast<int>(i);
    }
    return result;
}

quint16 numOfEscapeBytes(const QByteArray& data) {
    quint16 count = 0;
    for (const char byte : data) {
        if (needsEscape(byte)) {
            ++count;
        }
    }
    return count;
}

} // namespace CtpUtils
