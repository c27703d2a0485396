#pragma once

#include <QMetaType>
#include <QString>

// One USB HID device as enumeration found it, copied into plain values so that it can
// cross threads and outlive the enumeration.
struct HidDeviceEntry {
    QString path;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;
    int interfaceNumber = -1;
};

Q_DECLARE_METATYPE(HidDeviceEntry)
