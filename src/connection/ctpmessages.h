#pragma once

#include <string>

#include <QByteArray>
#include <QList>
#include <QString>

namespace google::protobuf {
class MessageLite;
} // namespace google::protobuf

// The message layer that generations 3 and 4 share inside CTP: a payload is one type
// byte followed by the length-delimited message and its zero tail.
namespace CtpMessages {
// Removes the payload's type byte and returns the message type; 0 when the payload is
// empty or the type is not one of the generation (isValid), with the warning that says
// why.
int extractMessageType(QByteArray& payload, bool (*isValid)(int));
// The type byte and the message in length-delimited form; empty when the message
// cannot be written.
QByteArray frame(int type, const google::protobuf::MessageLite& message);
// The type byte of a payload; 0 for an empty one.
int typeOf(const QByteArray& payload);
// Whether one of the payloads is a message of the given type.
bool containsType(const QList<QByteArray>& payloads, int type);
// Bytes for a log line, at most 64 of them in hexadecimal, with the full count.
QString hexForLog(const QByteArray& bytes);
// A device text (protobuf string) as a QString.
QString fromUtf8(const std::string& text);
// A machine name as a device reports it, cut as every name the application holds: at
// most 22 bytes of UTF-8, at a character boundary. Used by every generation.
std::string machineNameFromDevice(const std::string& name);
} // namespace CtpMessages
