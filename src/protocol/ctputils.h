#pragma once

#include <cstdint>

#include <QByteArray>

// Little-endian writers for frame fields; each returns the array so that they chain.
QByteArray& operator<<(QByteArray& array, unsigned char value);
QByteArray& operator<<(QByteArray& array, unsigned short value);
QByteArray& operator<<(QByteArray& array, unsigned int value);

// Checksums and byte stuffing of the chunked transfer protocol (CTP).
namespace CtpUtils {
inline constexpr quint8 sc_startByte = 0x7E;
inline constexpr quint8 sc_escapeByte = 0x7D;
inline constexpr quint8 sc_escapeXor = 0x20;

// CRC-32/ISO-HDLC (zlib), chainable: pass 0 to start, or the previous result to go on.
quint32 calcCrc32(quint32 previousCrc, const unsigned char* data, quint16 length);
// CRC-8/SMBUS (polynomial 0x07, initial 0, no reflection, no final XOR).
quint8 calcCrc8(const unsigned char* data, quint8 length);
quint8 crc8Update(quint8 crc, quint8 byte);

// The two-byte CRC-8 field of a value: first byte in the low half.
quint16 stuffingData(quint8 value);
// The value held in a two-byte CRC-8 field.
quint8 unstuffingData(quint16 field);
QByteArray stuffingData(const QByteArray& data);
QByteArray unstuffingData(const QByteArray& data);
// Unstuffs from the front of data until count bytes have come out or data ends; removes
// the consumed bytes from data and stores their number in consumed (when not null).
QByteArray unstuffingCertainCountOfBytes(QByteArray& data, quint8 count, int* consumed);
// Number of bytes that stuffing would escape.
quint16 numOfEscapeBytes(const QByteArray& data);
} // namespace CtpUtils
