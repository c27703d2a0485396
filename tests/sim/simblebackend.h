#pragma once

#include <QList>
#include <QPointer>

#include "bluetooth/blebackend.h"

class SimBlePeripheral;
class SimBleDiscoveryAgent;

// The simulated Bluetooth LE seam: the adapter (present or missing), the peripherals in
// range and the discovery agents. Install it for a test or benchmark; it restores the
// previous backend when destroyed.
class SimBleBackend : public BleBackend {
public:
    SimBleBackend();
    ~SimBleBackend() override;
    SimBleBackend(const SimBleBackend&) = delete;
    SimBleBackend& operator=(const SimBleBackend&) = delete;

    void attach(SimBlePeripheral* peripheral);
    void detach(SimBlePeripheral* peripheral);
    void setAdapterPresent(bool present) { m_adapter = present; }
    // One advertisement report to every running discovery.
    void report(const QBluetoothDeviceInfo& info);
    // An error report from every discovery agent.
    void reportError(QBluetoothDeviceDiscoveryAgent::Error error);
    int discoveryStarts() const { return m_discoveryStarts; }

    BleController* createCentral(const QBluetoothDeviceInfo& device) override;
    BleDiscoveryAgent* createDiscoveryAgent() override;
    bool hasAdapter() const override { return m_adapter; }

private:
    friend class SimBleDiscoveryAgent;

    BleBackend* m_previous;
    bool m_adapter = true;
    QList<QPointer<SimBlePeripheral>> m_peripherals;
    QList<QPointer<SimBleDiscoveryAgent>> m_agents;
    int m_discoveryStarts = 0;
};
