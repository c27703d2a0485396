#pragma once

#include <QByteArray>

namespace google::protobuf {
class Message;
class MessageLite;
} // namespace google::protobuf

// Reading and writing of device messages as the connections and the program
// classes exchange them. Fields the schema does not define are dropped after
// every parse, and a failed parse leaves the message cleared.
namespace ProtoIO {
// The message in length-delimited form followed by a zero tail: the varint of
// its size n, the n message bytes and zeros up to n + 4 bytes in all. Empty when
// the message is too large for that form (logged).
QByteArray serializeDelimited(const google::protobuf::MessageLite& message);

// Reads one length-delimited message from the start of data into the cleared
// message; bytes after it are not looked at. False for empty data, a length
// that runs past the data, malformed fields or a string that is not UTF-8.
bool parseDelimited(google::protobuf::Message& message, const QByteArray& data);

// Reads a plain (not delimited) message that fills all of the given bytes.
bool parsePlain(google::protobuf::Message& message, const char* data, int size);
bool parsePlain(google::protobuf::Message& message, const QByteArray& data);
} // namespace ProtoIO
