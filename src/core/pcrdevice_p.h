// Helpers shared by the files that implement PCRDevice.
#pragma once

#include <QMetaObject>
#include <QString>

#include "connection/connection.h"
#include "core/pcrdevice.h"
#include "utils/pcrconst.h"

namespace PcrDeviceDetail {
// True for the three USB generations; the BLE and emulator types fall outside it.
inline bool isUsbType(int type) {
    return type == PCRConst::USB_CTP_V1 || type == PCRConst::USB_CTP_V3 ||
           type == PCRConst::USB_CTP_V4;
}

inline bool isBleType(int type) {
    return type == PCRConst::BLE_CTP_V3 || type == PCRConst::BLE_CTP_V4;
}

// Groups the V3 types across USB, BLE and the emulator, so callers treat all three alike.
inline bool isV3Type(int type) {
    return type == PCRConst::USB_CTP_V3 || type == PCRConst::BLE_CTP_V3 ||
           type == PCRConst::EMUL_CTP_V3;
}

inline QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace PcrDeviceDetail

// Queued, so the call runs in the connection object's thread; with no connection it does nothing.
template <typename... Args>
void PCRDevice::invokeOnConnection(const char* method, Args&&... args) const {
    if (m_connection) {
        QMetaObject::invokeMethod(m_connection, method, Qt::QueuedConnection,
                                  std::forward<Args>(args)...);
    }
}
