/*
 * Derives a string id for a discovered device and sorts devices by advertised service or by name.
 */
#include "bluetooth/bleutils.h"

namespace PCR {

QString BleUtils::getDeviceId(const QBluetoothDeviceInfo& info) {
    if (!info.deviceUuid().isNull()) {
        return info.deviceUuid().toString(QUuid::WithBraces).toLower();
    }
    // Example: an address of value 0x1A7DDA7113 pads to 001a7dda7113, giving
    // {00000000-0000-0000-0000-001a7dda7113}.
    if (!info.address().isNull()) {
        const QString digits =
            QStringLiteral("%1").arg(info.address().toUInt64(), 12, 16, QLatin1Char('0'));
        return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(digits.toLower());
    }
    return QString();
}

bool BleUtils::isDeviceQuorvin(const QBluetoothDeviceInfo& info) {
    const QList<QBluetoothUuid> services = info.serviceUuids();
    for (const QBluetoothUuid& uuid : services) {
        if (uuid == QUORVIN_UUID_V3 || uuid == QUORVIN_UUID_V4) {
            return true;
        }
    }
    return false;
}

bool BleUtils::compareDevices(const QBluetoothDeviceInfo& first,
                              const QBluetoothDeviceInfo& second) {
    // Two devices without any id never match, since an empty id is rejected before comparing.
    const QString id = getDeviceId(first);
    return !id.isEmpty() && id == getDeviceId(second);
}

bool BleUtils::isESP32Device(const QString& name) {
    // A name without spaces is its own last word; an empty name splits into one empty word and so
    // gives false.
    const QString lastWord = name.split(QLatin1Char(' ')).constLast();
    return lastWord.startsWith(QLatin1String(ESP32_VELA8_MODEL_NAME)) ||
           lastWord.startsWith(QLatin1String(ESP32_VELA16_MODEL_NAME));
}

void BleUtils::removeFromCache(const QString&) {}

} // namespace PCR
