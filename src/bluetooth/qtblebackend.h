#pragma once

#include "bluetooth/blebackend.h"

// The Bluetooth LE seam over Qt Bluetooth. Each object owns its Qt object and passes its
// signals on unchanged; nothing else happens here, so the behaviour tested through the
// simulated peripheral is the behaviour of the application.
class QtBleBackend : public BleBackend {
public:
    BleController* createCentral(const QBluetoothDeviceInfo& device) override;
    BleDiscoveryAgent* createDiscoveryAgent() override;
    bool hasAdapter() const override;
};
