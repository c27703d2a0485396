#pragma once

#include <QTimer>

#include "bluetooth/blebackend.h"
#include "simbleperipheral.h"

// The controller and service objects the simulated seam hands out for a peripheral.
// They answer in later turns of the event loop, as Qt does, except where the peripheral
// is scripted to report an error at once.
class SimBleController : public BleController {
    Q_OBJECT

public:
    SimBleController(SimBlePeripheral* peripheral, bool adapterPresent);
    ~SimBleController() override;

    QLowEnergyController::ControllerState state() const override { return m_state; }
    QString errorString() const override { return m_errorString; }
    void connectToDevice() override;
    void disconnectFromDevice() override;
    void discoverServices() override;
    BleService* createServiceObject(const QBluetoothUuid& service) override;

    // The link went down under the controller.
    void loseLink(bool quietly = false);
    void notify(const QBluetoothUuid& characteristic, const QByteArray& value);

private:
    void setState(QLowEnergyController::ControllerState state);
    void fail(QLowEnergyController::Error error, const QString& text);
    // Runs later, unless the controller is gone by then.
    template <typename Step>
    void later(Step step) {
        QTimer::singleShot(m_peripheral ? m_peripheral->latency() : 0, this, step);
    }

    QPointer<SimBlePeripheral> m_peripheral;
    const bool m_adapterPresent;
    QLowEnergyController::ControllerState m_state = QLowEnergyController::UnconnectedState;
    QString m_errorString;
    QList<QPointer<SimBleService>> m_services;
};

class SimBleService : public BleService {
    Q_OBJECT

public:
    SimBleService(SimBlePeripheral* peripheral, const SimBlePeripheral::GattService& gatt);

    QLowEnergyService::ServiceState state() const override { return m_state; }
    void discoverDetails() override;
    bool hasCharacteristic(const QBluetoothUuid& characteristic) const override;
    bool hasClientConfig(const QBluetoothUuid& characteristic) const override;
    void writeClientConfig(const QBluetoothUuid& characteristic, const QByteArray& value) override;
    void writeWithoutResponse(const QBluetoothUuid& characteristic,
                              const QByteArray& value) override;

    const SimBlePeripheral::GattService& gatt() const { return m_gatt; }
    void invalidate();
    void deliver(const QBluetoothUuid& characteristic, const QByteArray& value);

private:
    void setState(QLowEnergyService::ServiceState state);

    QPointer<SimBlePeripheral> m_peripheral;
    const SimBlePeripheral::GattService m_gatt;
    QLowEnergyService::ServiceState m_state = QLowEnergyService::RemoteService;
};
