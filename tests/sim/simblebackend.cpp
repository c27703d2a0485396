/*
 * Implements the simulated Bluetooth LE backend and its discovery agent. Constructing the backend
 * installs it as the BleBackend instance, and destroying it puts back whichever backend was
 * installed before, so nested backends unwind correctly only in reverse order. Agents and
 * peripherals are held by guarded pointers, so report and reportError reach only agents that are
 * still alive, and createCentral pairs a controller with the peripheral whose address matches.
 */
#include "simblebackend.h"

#include "simbleinternal.h"
#include "simbleperipheral.h"

// Low-energy discovery over the peripherals in range; reports arrive in later turns of
// the event loop, the missing adapter before start() returns.
class SimBleDiscoveryAgent : public BleDiscoveryAgent {
    Q_OBJECT

public:
    explicit SimBleDiscoveryAgent(SimBleBackend* backend)
        : m_backend(backend) {}

    // A second start while active does nothing. Every other call counts in discoveryStarts,
    // including one that fails for lack of an adapter, and that error is emitted before start
    // returns.
    void start() override {
        if (m_active) {
            return;
        }
        ++m_backend->m_discoveryStarts;
        if (!m_backend->hasAdapter()) {
            m_errorString = QStringLiteral("Cannot find valid Bluetooth adapter.");
            emit errorOccurred(QBluetoothDeviceDiscoveryAgent::InputOutputError);
            return;
        }
        m_active = true;
        for (const auto& peripheral : std::as_const(m_backend->m_peripherals)) {
            if (peripheral) {
                const QBluetoothDeviceInfo info = peripheral->info();
                // Each peripheral's info is captured now but reported on a later event-loop turn,
                // so a stop() in between drops it.
                QTimer::singleShot(0, this, [this, info] { report(info); });
            }
        }
    }
    void stop() override {
        if (!m_active) {
            return;
        }
        m_active = false;
        emit canceled();
    }
    bool isActive() const override { return m_active; }
    QString errorString() const override { return m_errorString; }
    QList<QBluetoothDeviceInfo> discoveredDevices() const override { return m_discovered; }

    // Reports only while active, so advertisements after stop are ignored; a device reported twice
    // appears twice in discoveredDevices.
    void report(const QBluetoothDeviceInfo& info) {
        if (!m_active) {
            return;
        }
        m_discovered.append(info);
        emit deviceDiscovered(info);
    }

private:
    SimBleBackend* m_backend;
    bool m_active = false;
    QString m_errorString;
    QList<QBluetoothDeviceInfo> m_discovered;
};

SimBleBackend::SimBleBackend()
    : m_previous(BleBackend::instance()) {
    BleBackend::setInstance(this);
}

SimBleBackend::~SimBleBackend() {
    BleBackend::setInstance(m_previous);
}

void SimBleBackend::attach(SimBlePeripheral* peripheral) {
    m_peripherals.append(peripheral);
}

void SimBleBackend::detach(SimBlePeripheral* peripheral) {
    m_peripherals.removeAll(peripheral);
}

void SimBleBackend::report(const QBluetoothDeviceInfo& info) {
    for (const auto& agent : std::as_const(m_agents)) {
        if (agent) {
            agent->report(info);
        }
    }
}

void SimBleBackend::reportError(QBluetoothDeviceDiscoveryAgent::Error error) {
    for (const auto& agent : std::as_const(m_agents)) {
        if (agent) {
            emit agent->errorOccurred(error);
        }
    }
}

// If several peripherals match, the last one wins; with none, the controller gets a null
// peripheral and its connect attempt fails later. The adapter flag is copied at creation, so
// setAdapterPresent does not affect controllers that already exist.
BleController* SimBleBackend::createCentral(const QBluetoothDeviceInfo& device) {
    SimBlePeripheral* found = nullptr;
    for (const auto& peripheral : std::as_const(m_peripherals)) {
        if (peripheral && peripheral->info().address() == device.address()) {
            found = peripheral;
        }
    }
    return new SimBleController(found, m_adapter);
}

BleDiscoveryAgent* SimBleBackend::createDiscoveryAgent() {
    auto* agent = new SimBleDiscoveryAgent(this);
    m_agents.append(agent);
    return agent;
}

#include "simblebackend.moc"
