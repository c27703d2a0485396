/*
 * Implements the simulated peripheral and the controller and service objects handed out for it. A
 * peripheral tracks at most one connected controller; controllers move through Qt's controller
 * states, mostly in callbacks delayed by the peripheral's latency. Services made after discovery
 * become invalid when their controller disconnects or loudly loses its link. Service writes go
 * into the peripheral's log and, for a write characteristic, out through the written signal, while
 * notifications pass from the peripheral to its controller and on to every service object.
 */
#include "simbleperipheral.h"

#include <utility>

#include "bluetooth/bleutils.h"
#include "simbleinternal.h"

using PCR::BleUtils;

// ---- Peripheral ----

SimBlePeripheral::SimBlePeripheral(const QBluetoothAddress& address, const QString& name,
                                   int generation, QObject* parent)
    : QObject(parent)
    , m_address(address)
    , m_name(name) {
    // Exactly one service is exposed and advertised; setAdvertisedServices can later change only
    // the advertisement.
    const GattService service = serviceOfGeneration(generation);
    m_gatt = {service};
    m_advertised = {service.uuid};
}

// Any generation other than 3 or 4 gets the generic serial service below, whose uuids differ from
// both generations' uuids.
SimBlePeripheral::GattService SimBlePeripheral::serviceOfGeneration(int generation) {
    if (generation == 3) {
        return {BleUtils::QUORVIN_UUID_V3, BleUtils::WRITE_CHARACTERISTIC_V3,
                BleUtils::READ_CHARACTERISTIC_V3};
    }
    if (generation == 4) {
        return {BleUtils::QUORVIN_UUID_V4, BleUtils::WRITE_CHARACTERISTIC_V4,
                BleUtils::READ_CHARACTERISTIC_V4};
    }
    // Some other serial service.
    return {QBluetoothUuid(QStringLiteral("0000ffe0-0000-1000-8000-00805f9b34fb")),
            QBluetoothUuid(QStringLiteral("0000ffe1-0000-1000-8000-00805f9b34fb")),
            QBluetoothUuid(QStringLiteral("0000ffe2-0000-1000-8000-00805f9b34fb"))};
}

QBluetoothDeviceInfo SimBlePeripheral::info() const {
    // Built from the address, as BlueZ reports devices.
    QBluetoothDeviceInfo info(m_address, m_name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setServiceUuids(m_advertised);
    return info;
}

void SimBlePeripheral::setAdvertisedServices(const QList<QBluetoothUuid>& services) {
    m_advertised = services;
}

// Sends on the read characteristic of the last listed service; with no services, nothing is sent.
void SimBlePeripheral::notify(const QByteArray& value) {
    if (!m_gatt.isEmpty()) {
        notify(m_gatt.constLast().read, value);
    }
}

// Without a connected controller, the value is dropped silently.
void SimBlePeripheral::notify(const QBluetoothUuid& characteristic, const QByteArray& value) {
    if (m_controller) {
        m_controller->notify(characteristic, value);
    }
}

// The controller is cleared before it is told, so loseLink and linkDown listeners already see the
// peripheral as disconnected. With quietly set, the controller only changes state, without
// invalidating services or emitting an error.
void SimBlePeripheral::dropLink(bool quietly) {
    if (SimBleController* controller = m_controller) {
        m_controller = nullptr;
        m_notificationsOn = false;
        controller->loseLink(quietly);
        emit linkDown();
    }
}

bool SimBlePeripheral::isConnected() const {
    return !m_controller.isNull();
}

QList<QByteArray> SimBlePeripheral::writesTo(const QBluetoothUuid& characteristic) const {
    QList<QByteArray> values;
    for (const Write& write : m_writes) {
        if (!write.clientConfig && write.characteristic == characteristic) {
            values.append(write.value);
        }
    }
    return values;
}

// linkUp and linkDown fire only on changes between no controller and some controller; replacing
// one controller with another emits neither.
void SimBlePeripheral::setConnectedController(SimBleController* controller) {
    const bool wasConnected = isConnected();
    m_controller = controller;
    if (!controller) {
        m_notificationsOn = false;
    }
    if (controller && !wasConnected) {
        emit linkUp();
    } else if (!controller && wasConnected) {
        emit linkDown();
    }
}

// Every write is logged, client-configuration writes included, but written is emitted only for a
// non-config write to a service's write characteristic, at most once per write.
void SimBlePeripheral::recordWrite(const Write& write) {
    m_writes.append(write);
    if (!write.clientConfig) {
        for (const GattService& service : std::as_const(m_gatt)) {
            if (service.hasWrite && service.write == write.characteristic) {
                emit written(write.value);
                return;
            }
        }
    }
}

// ---- Controller ----

SimBleController::SimBleController(SimBlePeripheral* peripheral, bool adapterPresent)
    : m_peripheral(peripheral)
    , m_adapterPresent(adapterPresent) {
    if (m_peripheral) {
        m_peripheral->onControllerCreated();
    }
}

// Destroying a controller that is not unconnected on a shared-link peripheral marks the link as
// closing, so the next client-configuration write fails and drops the link quietly.
SimBleController::~SimBleController() {
    if (m_peripheral && m_peripheral->m_sharedLink &&
        m_state != QLowEnergyController::UnconnectedState) {
        m_peripheral->m_linkClosing = true;
    }
    // A connected controller that is destroyed releases the peripheral, which emits linkDown, but
    // the controller emits no disconnected of its own.
    if (m_peripheral && m_peripheral->m_controller == this) {
        m_peripheral->setConnectedController(nullptr);
    }
}

void SimBleController::setState(QLowEnergyController::ControllerState state) {
    if (m_state != state) {
        m_state = state;
        emit stateChanged(state);
    }
}

void SimBleController::fail(QLowEnergyController::Error error, const QString& text) {
    m_errorString = text;
    emit errorOccurred(error);
}

// A missing adapter and FailAtOnce fail synchronously without leaving Unconnected. Hang stays
// Connecting indefinitely, while Fail and Succeed settle after the peripheral's latency.
void SimBleController::connectToDevice() {
    if (m_state != QLowEnergyController::UnconnectedState) {
        return;
    }
    if (!m_adapterPresent) {
        fail(QLowEnergyController::InvalidBluetoothAdapterError,
             QStringLiteral("Cannot find local Bluetooth adapter"));
        return;
    }
    // A controller created without a matching peripheral still passes through Connecting before it
    // fails.
    if (!m_peripheral) {
        setState(QLowEnergyController::ConnectingState);
        later([this] {
            fail(QLowEnergyController::UnknownRemoteDeviceError,
                 QStringLiteral("Remote device not found"));
            setState(QLowEnergyController::UnconnectedState);
        });
        return;
    }
    m_peripheral->onConnectAttempt();
    switch (m_peripheral->connectMode()) {
    case SimBlePeripheral::Connect::FailAtOnce:
        fail(QLowEnergyController::ConnectionError, QStringLiteral("Connection refused"));
        return;
    case SimBlePeripheral::Connect::Hang:
        setState(QLowEnergyController::ConnectingState);
        return;
    case SimBlePeripheral::Connect::Fail:
        setState(QLowEnergyController::ConnectingState);
        later([this] {
            fail(QLowEnergyController::ConnectionError, QStringLiteral("Connection failed"));
            setState(QLowEnergyController::UnconnectedState);
        });
        return;
    case SimBlePeripheral::Connect::Succeed:
        setState(QLowEnergyController::ConnectingState);
        later([this] {
            // A disconnect or link loss during the wait moves the state away from Connecting, so
            // the late success is dropped.
            if (!m_peripheral || m_state != QLowEnergyController::ConnectingState) {
                return;
            }
            // A peripheral serves one central: a newer connection replaces an older one.
            if (SimBleController* old = m_peripheral->m_controller; old && old != this) {
                old->loseLink();
            }
            m_peripheral->setConnectedController(this);
            setState(QLowEnergyController::ConnectedState);
            emit connected();
        });
        return;
    }
}

// Closing is visible at once; the release, the invalidation and disconnected follow after the
// latency. The peripheral is released only if this controller still holds it, since a newer
// central may have replaced it.
void SimBleController::disconnectFromDevice() {
    if (m_state == QLowEnergyController::UnconnectedState) {
        return;
    }
    setState(QLowEnergyController::ClosingState);
    later([this] {
        if (m_peripheral && m_peripheral->m_controller == this) {
            m_peripheral->setConnectedController(nullptr);
        }
        for (const auto& service : std::as_const(m_services)) {
            if (service) {
                service->invalidate();
            }
        }
        setState(QLowEnergyController::UnconnectedState);
        emit disconnected();
    });
}

// After the latency, each service uuid is reported before DiscoveredState and discoveryFinished; a
// state change in the meantime cancels the report.
void SimBleController::discoverServices() {
    if (m_state != QLowEnergyController::ConnectedState || !m_peripheral) {
        return;
    }
    setState(QLowEnergyController::DiscoveringState);
    later([this] {
        if (!m_peripheral || m_state != QLowEnergyController::DiscoveringState) {
            return;
        }
        const auto services = m_peripheral->gattServices();
        for (const auto& service : services) {
            emit serviceDiscovered(service.uuid);
        }
        setState(QLowEnergyController::DiscoveredState);
        emit discoveryFinished();
    });
}

// Service objects exist only after discovery and only for a served uuid. Each call makes a new
// object, which is tracked so that invalidation and notifications reach every live one.
BleService* SimBleController::createServiceObject(const QBluetoothUuid& uuid) {
    if (!m_peripheral || m_state != QLowEnergyController::DiscoveredState) {
        return nullptr;
    }
    const auto services = m_peripheral->gattServices();
    for (const auto& gatt : services) {
        if (gatt.uuid == uuid) {
            auto* service = new SimBleService(m_peripheral, gatt);
            m_services.append(service);
            return service;
        }
    }
    return nullptr;
}

// A loud loss invalidates services and, unless the controller is already unconnected, emits
// RemoteHostClosedError, then the state change, then disconnected. The quiet path only changes
// state.
void SimBleController::loseLink(bool quietly) {
    if (quietly) {
        setState(QLowEnergyController::UnconnectedState);
        return;
    }
    for (const auto& service : std::as_const(m_services)) {
        if (service) {
            service->invalidate();
        }
    }
    if (m_state != QLowEnergyController::UnconnectedState) {
        fail(QLowEnergyController::RemoteHostClosedError,
             QStringLiteral("Remote device closed the connection"));
        setState(QLowEnergyController::UnconnectedState);
        emit disconnected();
    }
}

// Every live service gets the value; each one filters by its own state, not by characteristic.
void SimBleController::notify(const QBluetoothUuid& characteristic, const QByteArray& value) {
    for (const auto& service : std::as_const(m_services)) {
        if (service) {
            service->deliver(characteristic, value);
        }
    }
}

// ---- Service ----

SimBleService::SimBleService(SimBlePeripheral* peripheral,
                             const SimBlePeripheral::GattService& gatt)
    : m_peripheral(peripheral)
    , m_gatt(gatt) {}

void SimBleService::setState(QLowEnergyService::ServiceState state) {
    if (m_state != state) {
        m_state = state;
        emit stateChanged(state);
    }
}

// Discovery starts only from RemoteService; an invalidation during the delay prevents the
// Discovered state.
void SimBleService::discoverDetails() {
    if (m_state != QLowEnergyService::RemoteService) {
        return;
    }
    setState(QLowEnergyService::RemoteServiceDiscovering);
    QTimer::singleShot(m_peripheral ? m_peripheral->latency() : 0, this, [this] {
        if (m_state == QLowEnergyService::RemoteServiceDiscovering) {
            setState(QLowEnergyService::RemoteServiceDiscovered);
        }
    });
}

// Characteristics are visible only after details are discovered, so hasClientConfig is false
// before that too.
bool SimBleService::hasCharacteristic(const QBluetoothUuid& characteristic) const {
    if (m_state != QLowEnergyService::RemoteServiceDiscovered) {
        return false;
    }
    return (m_gatt.hasWrite && characteristic == m_gatt.write) ||
           (m_gatt.hasRead && characteristic == m_gatt.read);
}

bool SimBleService::hasClientConfig(const QBluetoothUuid& characteristic) const {
    return hasCharacteristic(characteristic) && characteristic == m_gatt.read &&
           m_gatt.hasClientConfig;
}

// The write is logged first, so tests see it even when it fails. A pending link closing outranks
// the switch and is consumed by this one write, which fails and then drops the link quietly after
// the latency.
void SimBleService::writeClientConfig(const QBluetoothUuid& characteristic,
                                      const QByteArray& value) {
    if (!m_peripheral || m_state == QLowEnergyService::InvalidService) {
        return;
    }
    m_peripheral->recordWrite({characteristic, value, true});
    if (std::exchange(m_peripheral->m_linkClosing, false)) {
        QTimer::singleShot(m_peripheral->latency(), this, [this] {
            emit errorOccurred(QLowEnergyService::DescriptorWriteError);
            if (m_peripheral) {
                m_peripheral->dropLink(true);
            }
        });
        return;
    }
    switch (m_peripheral->m_switch) {
    case SimBlePeripheral::Switch::Ignore:
        return;
    // FailOnce fails this write and becomes Confirm, so the next write succeeds.
    case SimBlePeripheral::Switch::FailOnce:
        m_peripheral->m_switch = SimBlePeripheral::Switch::Confirm;
        [[fallthrough]];
    case SimBlePeripheral::Switch::Fail:
        QTimer::singleShot(m_peripheral->latency(), this,
                           [this] { emit errorOccurred(QLowEnergyService::DescriptorWriteError); });
        return;
    case SimBlePeripheral::Switch::Confirm:
        // Notifications count as on only for the exact enable value; any other value turns them
        // off. A service invalidated during the delay gets no confirmation.
        QTimer::singleShot(m_peripheral->latency(), this, [this, characteristic, value] {
            if (m_peripheral && m_state != QLowEnergyService::InvalidService) {
                m_peripheral->setNotificationsOn(value == PCR::BleUtils::ENABLE_NOTIFICATION_VALUE);
                emit clientConfigWritten(characteristic, value);
            }
        });
        return;
    }
}

void SimBleService::writeWithoutResponse(const QBluetoothUuid& characteristic,
                                         const QByteArray& value) {
    // Writes are dropped unless details are discovered.
    if (!m_peripheral || m_state != QLowEnergyService::RemoteServiceDiscovered) {
        return;
    }
    m_peripheral->recordWrite({characteristic, value, false});
}

void SimBleService::invalidate() {
    setState(QLowEnergyService::InvalidService);
}

// Only a service with discovered details emits changes, so notifications that arrive before
// discovery or after invalidation are lost.
void SimBleService::deliver(const QBluetoothUuid& characteristic, const QByteArray& value) {
    if (m_state == QLowEnergyService::RemoteServiceDiscovered) {
        emit characteristicChanged(characteristic, value);
    }
}
