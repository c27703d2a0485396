#pragma once

#include <QByteArray>

namespace google::protobuf {
class MessageLite;
} // namespace google::protobuf

// The message layout inside CTP as a generation-3 or -4 device writes and reads it,
// written from the wire format: a type byte, the message's size as a varint, the
// message, and zeros up to four bytes for size and tail together.
namespace SimMessageFraming {
QByteArray frame(int type, const google::protobuf::MessageLite& message);
// Reads the message after the type byte; false when the payload breaks the layout
// (wrong size, missing or non-zero tail) or the message does not parse.
bool read(const QByteArray& payload, google::protobuf::MessageLite& message);
} // namespace SimMessageFraming
