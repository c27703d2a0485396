#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QObject>
#include <QString>

namespace PCR {

// Constants of the Bluetooth LE side (GATT UUIDs, notification switch values, the
// 20-byte frame and the link's timeouts) and small functions on discovered devices.
class BleUtils {
    Q_GADGET

public:
    static inline const QBluetoothUuid QUORVIN_UUID_V3{
        QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QBluetoothUuid WRITE_CHARACTERISTIC_V3{
        QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QBluetoothUuid READ_CHARACTERISTIC_V3{
        QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QBluetoothUuid QUORVIN_UUID_V4{
        QStringLiteral("6e400011-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QBluetoothUuid WRITE_CHARACTERISTIC_V4{
        QStringLiteral("6e400012-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QBluetoothUuid READ_CHARACTERISTIC_V4{
        QStringLiteral("6e400013-b5a3-f393-e0a9-e50e24dcca9e")};
    static inline const QByteArray ENABLE_NOTIFICATION_VALUE = QByteArray::fromHex("0100");
    static inline const QByteArray DISABLE_NOTIFICATION_VALUE = QByteArray::fromHex("0000");
    static constexpr char SOF = 0x7E;
    static constexpr int BLE_DATA_SIZE = 20;
    static constexpr int WATCHDOG_TIMEOUT_MS = 5500;
    static constexpr int CONNECTING_TIMEOUT_MS = 15000;
    static constexpr int RECONNECTING_TIMEOUT_MS = 1000;
    static constexpr int REINITIALIZE_TIMEOUT_MS = 15000;
    // Longest connection attempt, set-up and initialisation together, whatever the device
    // sends: twice and more the time a stored program of 8 kB takes at 60 ms a frame
    // (about a minute and a half).
    static constexpr int ATTEMPT_TIMEOUT_MS = 16 * CONNECTING_TIMEOUT_MS;
    static constexpr const char* ESP32_VELA8_MODEL_NAME = "v8ER";
    static constexpr const char* ESP32_VELA16_MODEL_NAME = "v16ER";

    // The device's id: the host stack's identifier of the device in braces with
    // lower-case digits; where the stack gives none (Linux), the 48-bit address in the
    // same 38-character form, {00000000-0000-0000-0000-xxxxxxxxxxxx}; empty without
    // either.
    static QString getDeviceId(const QBluetoothDeviceInfo& info);
    // The advertised services name the generation-3 or generation-4 service.
    static bool isDeviceQuorvin(const QBluetoothDeviceInfo& info);
    static bool compareDevices(const QBluetoothDeviceInfo& first,
                               const QBluetoothDeviceInfo& second);
    // The last word of a Bluetooth LE name begins with a model code of the family.
    static bool isESP32Device(const QString& name);
    // The host stack keeps no cache the application could clear: does nothing.
    static void removeFromCache(const QString& deviceId);
};

} // namespace PCR
