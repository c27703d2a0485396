#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>

// The seam through which every Bluetooth LE access goes. It mirrors the Qt Bluetooth
// classes the link and the scanner use (discovery agent, central controller, remote
// service) and keeps Qt's own enumerations; characteristics and descriptors are named
// by UUID, because only Qt can make valid handles. The application uses the Qt
// implementation; tests and benchmarks install a simulated peripheral.

// One remote GATT service (QLowEnergyService).
class BleService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QLowEnergyService::ServiceState state() const = 0;
    // Discovers characteristics and descriptors in full.
    virtual void discoverDetails() = 0;
    // The characteristic exists and is valid.
    virtual bool hasCharacteristic(const QBluetoothUuid& characteristic) const = 0;
    // The characteristic's client configuration descriptor (0x2902) exists and is valid.
    virtual bool hasClientConfig(const QBluetoothUuid& characteristic) const = 0;
    virtual void writeClientConfig(const QBluetoothUuid& characteristic,
                                   const QByteArray& value) = 0;
    virtual void writeWithoutResponse(const QBluetoothUuid& characteristic,
                                      const QByteArray& value) = 0;

signals:
    void stateChanged(QLowEnergyService::ServiceState state);
    void errorOccurred(QLowEnergyService::ServiceError error);
    // A write of a client configuration descriptor was confirmed with this value.
    void clientConfigWritten(QBluetoothUuid characteristic, QByteArray value);
    void characteristicChanged(QBluetoothUuid characteristic, QByteArray value);
};

// A central-role controller for one remote device (QLowEnergyController).
class BleController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QLowEnergyController::ControllerState state() const = 0;
    virtual QString errorString() const = 0;
    // May report an error before it returns, as Qt does without an adapter.
    virtual void connectToDevice() = 0;
    virtual void disconnectFromDevice() = 0;
    virtual void discoverServices() = 0;
    // A new service object without parent, owned by the caller; null when the device
    // offers no such service.
    virtual BleService* createServiceObject(const QBluetoothUuid& service) = 0;

signals:
    void stateChanged(QLowEnergyController::ControllerState state);
    void connected();
    void disconnected();
    void serviceDiscovered(QBluetoothUuid service);
    void discoveryFinished();
    void errorOccurred(QLowEnergyController::Error error);
};

// Low-energy device discovery (QBluetoothDeviceDiscoveryAgent) that runs until stopped.
class BleDiscoveryAgent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts a low-energy discovery; may report an error before it returns.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual QString errorString() const = 0;
    virtual QList<QBluetoothDeviceInfo> discoveredDevices() const = 0;

signals:
    void deviceDiscovered(QBluetoothDeviceInfo info);
    void errorOccurred(QBluetoothDeviceDiscoveryAgent::Error error);
    void canceled();
    void finished();
};

class BleBackend {
public:
    virtual ~BleBackend() = default;

    // A new controller without parent for the device, owned by the caller.
    virtual BleController* createCentral(const QBluetoothDeviceInfo& device) = 0;
    // A new discovery agent without parent, owned by the caller.
    virtual BleDiscoveryAgent* createDiscoveryAgent() = 0;
    // The host has a Bluetooth adapter.
    virtual bool hasAdapter() const = 0;

    // The process-wide backend: the Qt one unless another was set.
    static BleBackend* instance();
    // Replaces the process-wide backend (tests and benchmarks); null restores Qt's.
    static void setInstance(BleBackend* backend);
};
