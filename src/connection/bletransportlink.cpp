/*
 * Holds the shared Bluetooth LE link: the constructor builds the device with deferred deletion and
 * arms two single-shot timers, startAttempt opens an idle link and starts both, endAttempt stops
 * them, and every other method first checks that the link exists, so each is harmless after
 * release().
 */
#include "connection/bletransportlink.h"

#include "logging/logger.h"

BleTransportLink::BleTransportLink(const QBluetoothDeviceInfo& deviceInfo,
                                   const QBluetoothUuid& service, const BleLinkTimings& timings)
    : m_link(new BLEDevice(deviceInfo, nullptr, timings), &QObject::deleteLater) {
    m_link->setExpectedService(service);
    m_setupTimer.setSingleShot(true);
    m_setupTimer.setInterval(timings.connecting);
    m_attemptTimer.setSingleShot(true);
    m_attemptTimer.setInterval(timings.attempt);
}

BleTransportLink::InitStep BleTransportLink::initStep() const {
    if (!m_link) {
        return InitStep::None;
    }
    if (m_link->isInitialized()) {
        return InitStep::Restart;
    }
    return m_link->status() == QLowEnergyController::UnconnectedState ? InitStep::Connect
                                                                      : InitStep::None;
}

// Both timers start only after initialize() succeeds, so a refused open leaves no timeout that
// would fail an attempt never made.
bool BleTransportLink::startAttempt() {
    if (!m_link || m_link->status() != QLowEnergyController::UnconnectedState ||
        !m_link->initialize()) {
        return false;
    }
    m_setupTimer.start();
    m_attemptTimer.start();
    return true;
}

void BleTransportLink::endAttempt() {
    m_setupTimer.stop();
    m_attemptTimer.stop();
}

void BleTransportLink::logTimeout(const QTimer& timer) const {
    qCWarning(BLELogs).nospace() << "BLE device " << connectionID()
                                 << " not connected and initialised within " << timer.interval()
                                 << " ms; the link is closed";
}

void BleTransportLink::logInitialisationFailed() const {
    qCWarning(BLELogs).nospace() << "BLE device " << connectionID()
                                 << " did not answer its initialisation; the link is closed";
}

bool BleTransportLink::write(const unsigned char* data, int length) const {
    // A zero or negative length returns false before the unsigned conversion could wrap it.
    return m_link && length > 0 && m_link->sendData(data, unsigned(length));
}

bool BleTransportLink::writeFrame(const QByteArray& frame) const {
    QByteArray padded = frame;
    // For example, a 7-byte frame gets sc_frameSize minus 7 zero bytes appended.
    if (padded.size() < sc_frameSize) {
        padded.append(QByteArray(sc_frameSize - padded.size(), '\0'));
    }
    return write(reinterpret_cast<const unsigned char*>(padded.constData()), int(padded.size()));
}

void BleTransportLink::uninitialize() {
    if (m_link) {
        m_link->uninitialize();
    }
}

bool BleTransportLink::isConnected() const {
    // A valid device info is enough here; carrying frames is what isInitialized tests.
    return m_link && m_link->deviceInfo().isValid();
}

bool BleTransportLink::isInitialized() const {
    return m_link && m_link->isInitialized();
}

QString BleTransportLink::connectionID() const {
    return m_link ? m_link->deviceId() : QString();
}
