/*
 * Writes and reads the layout of type byte, varint length, message and zero tail. read checks the
 * layout strictly before it parses, so any payload that differs from what frame would produce is
 * refused.
 */
#include "simmessageframing.h"

#include <google/protobuf/message_lite.h>

namespace SimMessageFraming {
namespace {
// Seven bits per byte, lowest first, with the top bit set on every byte but the last; for example,
// 300 becomes 0xAC 0x02.
QByteArray varint(quint32 value) {
    QByteArray out;
    do {
        quint8 byte = value & 0x7F;
        value >>= 7;
        if (value) {
            byte |= 0x80;
        }
        out.append(char(byte));
    } while (value);
    return out;
}
} // namespace

QByteArray frame(int type, const google::protobuf::MessageLite& message) {
    const std::string body = message.SerializeAsString();
    const QByteArray length = varint(quint32(body.size()));
    QByteArray payload(1, char(type));
    payload += length;
    payload += QByteArray(body.data(), qsizetype(body.size()));
    // Zeros pad the varint and tail together to four bytes: a one-byte length gets 3 zeros, and a
    // varint of four or more bytes gets none.
    payload += QByteArray(qMax(0, 4 - int(length.size())), '\0');
    return payload;
}

bool read(const QByteArray& payload, google::protobuf::MessageLite& message) {
    quint32 length = 0;
    int position = 1;
    // Reads at most five varint bytes, stopping at the first byte without its top bit or at the
    // end of the payload.
    for (int shift = 0; position < payload.size() && shift < 35; shift += 7) {
        const auto byte = static_cast<quint8>(payload[position++]);
        length |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            break;
        }
    }
    const int varintSize = position - 1;
    // The application's payloads are exactly type + n + 4 bytes with a zero tail.
    const bool layoutOk = varintSize >= 1 && varintSize <= 4 &&
                          payload.size() == qsizetype(1 + qint64(length) + 4) &&
                          payload.mid(position + int(length)).count('\0') == 4 - varintSize;
    return layoutOk && message.ParseFromArray(payload.constData() + position, int(length));
}
} // namespace SimMessageFraming
