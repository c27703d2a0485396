/*
 * Frames and unframes the CTP payloads of generations 3 and 4, where one type byte leads a
 * length-delimited protobuf message, and adds helpers that test payload types, render bytes for
 * logs and convert device strings.
 */
#include "connection/ctpmessages.h"

#include <QDebug>

#include "protocol/protoio.h"
#include "utils/pcrconst.h"

namespace CtpMessages {

int extractMessageType(QByteArray& payload, bool (*isValid)(int)) {
    if (payload.isEmpty()) {
        qWarning() << "Message Type Error: buffer is too small.";
        return 0;
    }
    // The byte is read signed, so any value from 0x80 up comes out negative and, like 0, yields
    // type 0; the byte is removed from every non-empty payload, valid or not.
    int type = static_cast<qint8>(payload.at(0));
    payload.remove(0, 1);
    if (type <= 0) {
        qWarning() << "Message Type Error: invalid type." << type;
        type = 0;
    }
    if (!isValid(type)) {
        qWarning() << "Message type value too large. Did you just add a new message type?";
        type = 0;
    }
    return type;
}

QByteArray frame(int type, const google::protobuf::MessageLite& message) {
    const QByteArray body = ProtoIO::serializeDelimited(message);
    // A message that cannot be serialised gives an empty payload, never a lone type byte.
    if (body.isEmpty()) {
        return QByteArray();
    }
    return QByteArray(1, char(type)) + body;
}

int typeOf(const QByteArray& payload) {
    return payload.isEmpty() ? 0 : static_cast<quint8>(payload.at(0));
}

bool containsType(const QList<QByteArray>& payloads, int type) {
    for (const QByteArray& payload : payloads) {
        if (typeOf(payload) == type) {
            return true;
        }
    }
    return false;
}

QString hexForLog(const QByteArray& bytes) {
    constexpr int maxBytes = 64;
    // For 100 bytes the text is the first 64 as space-separated hex pairs followed by " ... (100
    // bytes)".
    QString text = QString::fromLatin1(bytes.left(maxBytes).toHex(' '));
    if (bytes.size() > maxBytes) {
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    }
    return text;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string machineNameFromDevice(const std::string& name) {
    // The limit is compared with the UTF-8 byte count, not the character count.
    if (name.size() <= std::size_t(PCRConst::machineNameMaxLength())) {
        return name; // kept byte for byte
    }
    const QString cut =
        PCRConst::trimToByteLength(fromUtf8(name), PCRConst::machineNameMaxLength());
    qWarning().noquote() << "The device's machine name of" << name.size()
                         << "bytes is cut to:" << cut;
    return cut.toUtf8().toStdString();
}

} // namespace CtpMessages
