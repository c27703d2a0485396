/*
 * Wraps protobuf serialization and parsing. serializeDelimited writes one size-prefixed message
 * into a zero-filled buffer; parseDelimited reads one such message back, and parsePlain reads a
 * message without a prefix. Each parser ends in finishParse, which discards unknown fields on
 * success and leaves the message empty on failure.
 */
#include "protoio.h"

#include <QDebug>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/delimited_message_util.h>

namespace ProtoIO {
namespace {
// The zero tail keeps every delimited message at n + 4 bytes; a size whose
// varint needs five bytes would not fit it.
constexpr size_t sc_tailBytes = 4;
constexpr size_t sc_maxDelimitedSize = (size_t(1) << 28) - 1;

// Drops fields the schema does not define, and all fields when the parse failed.
bool finishParse(google::protobuf::Message& message, bool ok) {
    if (ok)
        message.DiscardUnknownFields();
    else
        message.Clear();
    return ok;
}
} // namespace

QByteArray serializeDelimited(const google::protobuf::MessageLite& message) {
    const size_t size = message.ByteSizeLong();
    if (size > sc_maxDelimitedSize) {
        qWarning() << "Message too large for the delimited form:" << size << "bytes";
        return QByteArray();
    }
    // A varint below 2^28 takes at most four bytes, so the prefix and message always fit; for
    // example, a 10-byte message gets a 1-byte prefix and three trailing zero bytes in a 14-byte
    // array.
    QByteArray buffer(static_cast<qsizetype>(size + sc_tailBytes), '\0');
    google::protobuf::io::ArrayOutputStream stream(buffer.data(), static_cast<int>(buffer.size()));
    if (!google::protobuf::util::SerializeDelimitedToZeroCopyStream(message, &stream)) {
        qWarning() << "Message could not be serialised";
        return QByteArray();
    }
    return buffer;
}

bool parseDelimited(google::protobuf::Message& message, const QByteArray& data) {
    message.Clear();
    google::protobuf::io::ArrayInputStream stream(data.constData(), static_cast<int>(data.size()));
    bool cleanEof = false;
    const bool read =
        google::protobuf::util::ParseDelimitedFromZeroCopyStream(&message, &stream, &cleanEof);
    // cleanEof is set when the data ends before any size prefix, as with empty input, and that
    // counts as failure; bytes after the one message, such as the zero tail, are never read.
    return finishParse(message, read && !cleanEof);
}

bool parsePlain(google::protobuf::Message& message, const char* data, int size) {
    // A negative size, or a missing buffer with bytes to read, fails and clears the message
    // without parsing.
    if (size < 0 || (size > 0 && !data))
        return finishParse(message, false);
    return finishParse(message, message.ParseFromArray(data, size));
}

bool parsePlain(google::protobuf::Message& message, const QByteArray& data) {
    return parsePlain(message, data.constData(), static_cast<int>(data.size()));
}
} // namespace ProtoIO
