#include "pcrconst.h"

#include <QDebug>

PCRConst::PCRConst(QObject* parent)
    : QObject(parent) {
    // The device status travels in queued calls under its qualified name.
    qRegisterMetaType<DeviceStatus>("PCRConst::DeviceStatus");
}

int PCRConst::byteLength(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

QString PCRConst::trimToByteLength(const QString& text, int limit) {
    if (limit < 0) {
        qWarning() << "Refused to trim a text to a negative byte length:" << limit;
        return QString();
    }
    // Walk whole characters (a surrogate pair is one character) and stop before
    // the first one whose UTF-8 bytes would pass the limit.
    qsizetype bytes = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        const QChar c = text.at(i);
        qsizetype units = 1;
        qsizetype characterBytes = 3;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            units = 2;
            characterBytes = 4;
        } else if (c.unicode() < 0x80) {
            characterBytes = 1;
        } else if (c.unicode() < 0x800) {
            characterBytes = 2;
        }
        if (bytes + characterBytes > limit)
            break;
        bytes += characterBytes;
        i += units;
    }
    return i == size ? text : text.left(i);
}
