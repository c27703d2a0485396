/*
 * Runs a generation-3 connection over a BleTransportLink. The constructor builds the CTP transfer
 * engine with the link's frame size and wires the link to both this object and the engine; frames
 * the engine emits go out through the link's writeFrame. connectionInit reads the link's init step
 * and either treats the link as already carrying, which starts the initialisation sequence, or
 * starts a connection attempt. When the link reports the device unavailable, resetConnection
 * empties the engine and clears the handle, initialisation, settings and busy flags before the
 * link is released. Connection state and the ID are read from the link.
 */
#include "connection/connectionv3ble.h"

#include "connection/ctpmessages.h"
#include "logging/logger.h"

ConnectionV3BLE::ConnectionV3BLE(const QBluetoothDeviceInfo& deviceInfo, QObject* parent,
                                 const BleLinkTimings& timings, int resendTimeout,
                                 int eepromBusyTimeout)
    : ConnectionV3(parent, eepromBusyTimeout)
    , m_link(deviceInfo, PCR::BleUtils::QUORVIN_UUID_V3, timings) {
    // The engine is made first, since wire hands it to the link and prepareTPManagerConnections
    // connects to it.
    m_tpManager = new TPManager(BleTransportLink::sc_frameSize, this, resendTimeout);
    m_link.wire(this, m_tpManager);
    prepareTPManagerConnections(BleTransportLink::sc_answerResendTimeouts);
}

ConnectionV3BLE::~ConnectionV3BLE() {
    // Teardown happens only if initialisation or the software settings were reached; a connection
    // that never got that far leaves the link as it is.
    if (isDeviceInitialized() || isSoftwareSettingsSent()) {
        disconnectHandle();
    }
}

bool ConnectionV3BLE::isConnected() const {
    return m_link.isConnected();
}

QString ConnectionV3BLE::connectionID() const {
    return m_link.connectionID();
}

bool ConnectionV3BLE::isDeviceInitialized() const {
    // All three must hold: the link's own initialisation, the base flag, and a machine name
    // already received, so an empty name keeps this false.
    return m_link.isInitialized() && ConnectionV3::isDeviceInitialized() &&
           !machineName().isEmpty();
}

bool ConnectionV3BLE::sendMessage(const unsigned char* data, int length) const {
    return m_link.write(data, length);
}

void ConnectionV3BLE::connectionInit() {
    if (!m_link.device()) {
        return;
    }
    clearStartDate();
    // Restart means the link still carries, so only the application's sequence runs again; Connect
    // starts a fresh attempt; None does nothing.
    switch (m_link.initStep()) {
    case BleTransportLink::InitStep::Restart:
        connected();
        break;
    case BleTransportLink::InitStep::Connect:
        connectDevice();
        break;
    case BleTransportLink::InitStep::None:
        break;
    }
}

void ConnectionV3BLE::connectDevice() {
    // Only when the link counts this as a new attempt are the initialisation's retries reset and
    // the views told.
    if (m_link.startAttempt()) {
        // A new attempt: nothing of an earlier one counts against it.
        resetInitialisation();
        emit dataUpdated();
    }
    // Also starts the guard of the device's program memory.
    setIsHandleConnected(true);
}

void ConnectionV3BLE::connected() {
    qInfo() << "BLE CONNECTED";
    m_link.setInterfaceConnected();
    // Also after the watchdog's reconnection, which keeps the handle: the device answers
    // nothing it was asked on the old link.
    programAnswersLost();
    startInitialisation();
}

void ConnectionV3BLE::sendSoftwareSettings(bool initial) {
    ProtocolV3::SoftwareSettings settings;
    if (initial) {
        qInfo() << "Send SoftwareSettings 0.0";
    } else {
        qCInfo(BLELogs) << "Send SoftwareSettings 3.3";
        settings.set_softwarename("Quorvin_V3");
        settings.set_softwaremajorversion(3);
        settings.set_softwareminorversion(3);
        setSoftwareSettingsSent(true);
    }
    const QByteArray payload = CtpMessages::frame(ProtocolV3::SOFTWARE_SETTINGS, settings);
    if (!payload.isEmpty()) {
        sendMessageToTPManager(payload);
    }
}

void ConnectionV3BLE::sendTpData(QByteArray frame) {
    // Unwritten frames are recovered by the engine's resends.
    m_link.writeFrame(frame);
}

void ConnectionV3BLE::resetConnection() {
    qInfo() << Q_FUNC_INFO;
    // The sequence waits for nothing on a closed link.
    resetInitialisation();
    setSoftwareSettingsSent(false);
    resetCTPManager();
    // The qualified calls run Connection's own setters rather than any override in ConnectionV3 or
    // this class.
    Connection::setIsHandleConnected(false);
    Connection::setIsDeviceInitialized(false);
    setDeviceBusy(false);
}

void ConnectionV3BLE::resetCTPManager() {
    if (m_tpManager) {
        m_tpManager->resetState();
    }
}

void ConnectionV3BLE::onDeviceAvailableChanged(bool available) {
    // Only the loss of the device matters here; becoming available starts nothing by itself.
    if (available) {
        return;
    }
    resetConnection();
    // The link is released only after the engine and flags were reset.
    m_link.release();
    emit dataUpdated();
}

void ConnectionV3BLE::disconnectHandle() {
    // Forgets the initialisation, the sent settings and the first state, then uninitializes the
    // link; unlike resetConnection, the engine is not reset here.
    setIsDeviceInitialized(false);
    setSoftwareSettingsSent(false);
    clearFirstPCRStateReceived();
    m_link.uninitialize();
}
