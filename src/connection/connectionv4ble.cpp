/*
 * Adapts the generation-4 connection to a BLE link: the constructor creates the CTP engine sized
 * to the link's frame, wires link and engine together, and connects the engine with the BLE wait
 * for answers. connectionInit follows the link's own init step: Connect starts an attempt, whose
 * counts begin afresh when it is new, and Restart starts the initialisation sequence on the opened
 * interface. Losing the device resets the connection state and then releases the link.
 */
#include "connection/connectionv4ble.h"

#include "logging/logger.h"

ConnectionV4BLE::ConnectionV4BLE(const QBluetoothDeviceInfo& deviceInfo, QObject* parent,
                                 const BleLinkTimings& timings, int resendTimeout)
    : ConnectionV4(parent)
    , m_link(deviceInfo, PCR::BleUtils::QUORVIN_UUID_V4, timings) {
    // The engine must exist before wire, which receives it.
    m_tpManager = new TPManager(BleTransportLink::sc_frameSize, this, resendTimeout);
    m_link.wire(this, m_tpManager);
    prepareTPManagerConnections(BleTransportLink::sc_answerResendTimeouts);
}

ConnectionV4BLE::~ConnectionV4BLE() {
    // Only a handle that got as far as the full software settings, or initialisation, is
    // uninitialised on destruction.
    if (isDeviceInitialized() || m_softwareSettingsSent) {
        disconnectHandle();
    }
}

bool ConnectionV4BLE::isConnected() const {
    return m_link.isConnected();
}

QString ConnectionV4BLE::connectionID() const {
    return m_link.connectionID();
}

bool ConnectionV4BLE::isDeviceInitialized() const {
    // Also needs a non-empty machine name, so the device counts as initialised only once settings
    // carrying a name have arrived.
    return m_link.isInitialized() && ConnectionV4::isDeviceInitialized() &&
           !machineName().isEmpty();
}

bool ConnectionV4BLE::sendMessage(const unsigned char* data, int length) const {
    return m_link.write(data, length);
}

void ConnectionV4BLE::connectionInit() {
    if (!m_link.device()) {
        return;
    }
    clearStartDate();
    // None leaves the link as it is; the start date is still cleared.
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

void ConnectionV4BLE::connectDevice() {
    if (m_link.startAttempt()) {
        // A new attempt: nothing of an earlier one counts against it.
        resetInitialisation();
        emit dataUpdated();
    }
    setIsHandleConnected(true);
}

void ConnectionV4BLE::connected() {
    qInfo() << "BLE CONNECTED";
    m_link.setInterfaceConnected();
    // Also after the watchdog's reconnection, which keeps the handle: the device answers
    // nothing it was asked on the old link.
    programAnswersLost();
    startInitialisation();
}

void ConnectionV4BLE::sendSoftwareSettings(bool initial) {
    // The generation-3 message: its fields have the numbers and types of generation 4's.
    ProtocolV3::SoftwareSettings settings;
    // An initial call sends the message with every field unset and leaves m_softwareSettingsSent
    // false; only the full one, version 3.3, sets it.
    if (!initial) {
        settings.set_softwarename("Quorvin_V3");
        settings.set_softwaremajorversion(3);
        settings.set_softwareminorversion(3);
        m_softwareSettingsSent = true;
    }
    qCInfo(CTPLogs).noquote() << QStringLiteral("Send SOFTWARE_SETTINGS message: %1.%2")
                                     .arg(settings.softwaremajorversion())
                                     .arg(settings.softwareminorversion());
    sendMessage(ProtocolV4::SOFTWARE_SETTINGS, settings);
}

void ConnectionV4BLE::sendTpData(QByteArray frame) {
    // Unwritten frames are recovered by the engine's resends.
    m_link.writeFrame(frame);
}

void ConnectionV4BLE::resetConnection() {
    qInfo() << Q_FUNC_INFO;
    // The sequence waits for nothing on a closed link.
    resetInitialisation();
    // Cleared so that the destructor does not uninitialise a link that is already reset.
    m_softwareSettingsSent = false;
    resetCTPManager();
    Connection::setIsHandleConnected(false);
    Connection::setIsDeviceInitialized(false);
    setDeviceBusy(false);
}

void ConnectionV4BLE::resetCTPManager() {
    if (m_tpManager) {
        m_tpManager->resetState();
    }
}

void ConnectionV4BLE::onDeviceAvailableChanged(bool available) {
    if (available) {
        return;
    }
    // Connection state is reset while the link is still held, then the link is released.
    resetConnection();
    m_link.release();
    emit dataUpdated();
}

void ConnectionV4BLE::disconnectHandle() {
    Connection::setIsDeviceInitialized(false);
    m_softwareSettingsSent = false;
    m_link.uninitialize();
}
