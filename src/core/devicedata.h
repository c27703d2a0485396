#pragma once

#include <QString>

// A device's identity as the device reports it.
struct DeviceData {
    QString machineName;
    QString modelName;
    QString firmware;
    QString serialNumber;
    bool autoStartOn = false;
};
