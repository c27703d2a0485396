/*
 * Implements the backend interfaces over Qt Bluetooth. Each wrapper owns one Qt object, forwards
 * its signals under the interface's names and hides Qt's characteristic and descriptor objects
 * behind UUIDs. The controller wrapper makes central-role connections and hands out service
 * wrappers. The discovery agent wrapper scans for LE devices only. The factory functions return
 * new objects without a parent, so the caller owns them.
 */
#include "bluetooth/qtblebackend.h"

#include <QBluetoothLocalDevice>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyDescriptor>

namespace {
class QtBleService : public BleService {
public:
    explicit QtBleService(QLowEnergyService* service)
        : m_service(service) {
        // Reparented so the Qt service object is deleted together with its wrapper.
        m_service->setParent(this);
        connect(m_service, &QLowEnergyService::stateChanged, this, &BleService::stateChanged);
        connect(m_service, &QLowEnergyService::errorOccurred, this, &BleService::errorOccurred);
        // Qt reports the written descriptor, so it is mapped back to the characteristic whose
        // client configuration it is; a descriptor belonging to no characteristic gives a null
        // UUID.
        connect(m_service, &QLowEnergyService::descriptorWritten, this,
                [this](const QLowEnergyDescriptor& descriptor, const QByteArray& value) {
                    emit clientConfigWritten(characteristicOf(descriptor), value);
                });
        connect(m_service, &QLowEnergyService::characteristicChanged, this,
                [this](const QLowEnergyCharacteristic& characteristic, const QByteArray& value) {
                    emit characteristicChanged(characteristic.uuid(), value);
                });
    }

    QLowEnergyService::ServiceState state() const override { return m_service->state(); }
    void discoverDetails() override {
        // Full discovery also reads the characteristic and descriptor values, not just their
        // declarations.
        m_service->discoverDetails(QLowEnergyService::FullDiscovery);
    }
    bool hasCharacteristic(const QBluetoothUuid& characteristic) const override {
        return m_service->characteristic(characteristic).isValid();
    }
    bool hasClientConfig(const QBluetoothUuid& characteristic) const override {
        return clientConfig(characteristic).isValid();
    }
    void writeClientConfig(const QBluetoothUuid& characteristic, const QByteArray& value) override {
        m_service->writeDescriptor(clientConfig(characteristic), value);
    }
    // No confirmation comes back for this write mode, so no written signal follows.
    void writeWithoutResponse(const QBluetoothUuid& characteristic,
                              const QByteArray& value) override {
        m_service->writeCharacteristic(m_service->characteristic(characteristic), value,
                                       QLowEnergyService::WriteWithoutResponse);
    }

private:
    // Gives an invalid descriptor when the characteristic is absent, so hasClientConfig is false
    // both for a missing characteristic and for one without a client configuration descriptor.
    QLowEnergyDescriptor clientConfig(const QBluetoothUuid& characteristic) const {
        const QLowEnergyCharacteristic c = m_service->characteristic(characteristic);
        return c.isValid() ? c.clientCharacteristicConfiguration() : QLowEnergyDescriptor();
    }
    // Linear search over the service's characteristics, comparing each one's client configuration
    // descriptor.
    QBluetoothUuid characteristicOf(const QLowEnergyDescriptor& descriptor) const {
        const auto characteristics = m_service->characteristics();
        for (const QLowEnergyCharacteristic& c : characteristics) {
            if (c.clientCharacteristicConfiguration() == descriptor) {
                return c.uuid();
            }
        }
        return QBluetoothUuid();
    }

    QLowEnergyService* m_service;
};

class QtBleController : public BleController {
public:
    // The Qt controller is created with the wrapper as parent and is deleted with it; its signals
    // are forwarded signal to signal.
    explicit QtBleController(const QBluetoothDeviceInfo& device)
        : m_controller(QLowEnergyController::createCentral(device, this)) {
        connect(m_controller, &QLowEnergyController::stateChanged, this,
                &BleController::stateChanged);
        connect(m_controller, &QLowEnergyController::connected, this, &BleController::connected);
        connect(m_controller, &QLowEnergyController::disconnected, this,
                &BleController::disconnected);
        connect(m_controller, &QLowEnergyController::serviceDiscovered, this,
                &BleController::serviceDiscovered);
        connect(m_controller, &QLowEnergyController::discoveryFinished, this,
                &BleController::discoveryFinished);
        connect(m_controller, &QLowEnergyController::errorOccurred, this,
                &BleController::errorOccurred);
    }

    QLowEnergyController::ControllerState state() const override { return m_controller->state(); }
    QString errorString() const override { return m_controller->errorString(); }
    void connectToDevice() override { m_controller->connectToDevice(); }
    void disconnectFromDevice() override { m_controller->disconnectFromDevice(); }
    void discoverServices() override { m_controller->discoverServices(); }
    BleService* createServiceObject(const QBluetoothUuid& service) override {
        QLowEnergyService* object = m_controller->createServiceObject(service);
        // A service the controller does not know gives null, and then no wrapper is made.
        return object ? new QtBleService(object) : nullptr;
    }

private:
    QLowEnergyController* m_controller;
};

class QtBleDiscoveryAgent : public BleDiscoveryAgent {
public:
    QtBleDiscoveryAgent()
        : m_agent(new QBluetoothDeviceDiscoveryAgent(this)) {
        // A timeout of 0 keeps the LE scan running until stop() is called.
        m_agent->setLowEnergyDiscoveryTimeout(0);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
                &BleDiscoveryAgent::deviceDiscovered);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
                &BleDiscoveryAgent::errorOccurred);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this,
                &BleDiscoveryAgent::canceled);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this,
                &BleDiscoveryAgent::finished);
    }

    // Only the LE method is used, so classic Bluetooth devices are not searched.
    void start() override { m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod); }
    void stop() override { m_agent->stop(); }
    bool isActive() const override { return m_agent->isActive(); }
    QString errorString() const override { return m_agent->errorString(); }
    QList<QBluetoothDeviceInfo> discoveredDevices() const override {
        return m_agent->discoveredDevices();
    }

private:
    QBluetoothDeviceDiscoveryAgent* m_agent;
};
} // namespace

// Returns a new controller without a parent; the caller must delete it.
BleController* QtBleBackend::createCentral(const QBluetoothDeviceInfo& device) {
    return new QtBleController(device);
}

BleDiscoveryAgent* QtBleBackend::createDiscoveryAgent() {
    return new QtBleDiscoveryAgent();
}

bool QtBleBackend::hasAdapter() const {
    // Any listed local Bluetooth device counts as an adapter; an empty list means there is none.
    return !QBluetoothLocalDevice::allDevices().isEmpty();
}
