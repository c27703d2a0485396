#pragma once

#include <optional>

#include <QByteArray>

#include "protocol/ctputils.h"

// The type byte of a CTP frame (its third byte).
enum CTPFrameType : quint8 {
    FT_ACK_MES = 0x70,      // 'p': announces a payload (size and CRC-32)
    FT_ACK = 0x71,          // 'q': acknowledges the frame with the given id
    FT_NACK = 0x72,         // 'r': asks for the frame with the given id again
    FT_DATA_N = 0x73,       // 's': one chunk of a payload
    FT_ACK_MES_RESP = 0x74, // 't': the whole payload has arrived
    FT_DEVICE_BUSY = 0x75,  // 'u': the device refuses the transfer
};

namespace CtpFrames {
// CRC-8 over any number of bytes (frames longer than 255 bytes included).
quint8 crc8Of(const QByteArray& bytes);
// True when bytes holds at least a frame header with a start byte and a known type.
bool isFrameHeader(const QByteArray& bytes);
} // namespace CtpFrames

// Announcement of a payload: stuffed 16-bit size, stuffed CRC-32, CRC-8 field.
struct AckMes {
    quint8 startByte = CtpUtils::sc_startByte;
    quint8 id = 0;
    quint8 type = FT_ACK_MES;
    QByteArray stuffedSize;
    QByteArray stuffedCrc32;
    quint16 crc8Field = 0;

    // The announcement of payload under the given id, with its CRC-8 field set.
    static AckMes build(quint8 id, const QByteArray& payload);
    // Reads a frame from the front of bytes; empty when the frame is cut short.
    static std::optional<AckMes> fromByteArray(const QByteArray& bytes);

    QByteArray toByteArray() const;
    quint16 size() const;
    quint16 mainSize() const;
    // CRC-8 over the frame bytes before its CRC-8 field, as sent.
    quint8 computedCrc8() const;
    bool isCrcValid() const;
    quint16 payloadSize() const;
    quint32 payloadCrc32() const;
};

// One chunk of a payload: data length (before stuffing), stuffed data, CRC-8 field.
struct DataN {
    quint8 startByte = CtpUtils::sc_startByte;
    quint8 id = 0;
    quint8 type = FT_DATA_N;
    quint8 dataLength = 0;
    QByteArray stuffedData;
    quint16 crc8Field = 0;

    // The frame carrying chunk (at most 255 bytes) under the given id.
    static DataN build(quint8 id, const QByteArray& chunk);
    static std::optional<DataN> fromByteArray(const QByteArray& bytes);

    QByteArray toByteArray() const;
    quint16 size() const;
    quint16 mainSize() const;
    quint8 computedCrc8() const;
    bool isCrcValid() const;
    QByteArray data() const;
};

// The five-byte frames: start byte, id, type, CRC-8 field.
template <CTPFrameType Type>
struct ControlFrame {
    quint8 startByte = CtpUtils::sc_startByte;
    quint8 id = 0;
    quint8 type = Type;
    quint16 crc8Field = 0;

    static ControlFrame build(quint8 id) {
        ControlFrame frame;
        frame.id = id;
        const QByteArray header = frame.toByteArray().left(frame.mainSize());
        frame.crc8Field = CtpUtils::stuffingData(CtpFrames::crc8Of(header));
        return frame;
    }

    static std::optional<ControlFrame> fromByteArray(const QByteArray& bytes) {
        if (bytes.size() < sc_size || static_cast<quint8>(bytes[2]) != Type) {
            return std::nullopt;
        }
        ControlFrame frame;
        frame.startByte = static_cast<quint8>(bytes[0]);
        frame.id = static_cast<quint8>(bytes[1]);
        frame.crc8Field = static_cast<quint16>(static_cast<quint8>(bytes[3]) |
                                               (static_cast<quint8>(bytes[4]) << 8));
        return frame;
    }

    QByteArray toByteArray() const {
        QByteArray bytes;
        bytes << startByte << id << type << crc8Field;
        return bytes;
    }

    quint16 size() const { return sc_size; }
    quint16 mainSize() const { return sc_size - 2; }

    bool isCrcValid() const {
        return CtpFrames::crc8Of(toByteArray().left(mainSize())) ==
               CtpUtils::unstuffingData(crc8Field);
    }

    static constexpr int sc_size = 5;
};

using Ack = ControlFrame<FT_ACK>;
using Nack = ControlFrame<FT_NACK>;
using AckMesResp = ControlFrame<FT_ACK_MES_RESP>;
using DeviceBusy = ControlFrame<FT_DEVICE_BUSY>;
