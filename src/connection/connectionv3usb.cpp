#include "connection/connectionv3usb.h"

#include <QThread>
#include <QTimerEvent>

#include "connection/hidbackend.h"
#include "protocol/ctpmanager.h"

ConnectionV3USB::ConnectionV3USB(const HidDeviceEntry& entry, QObject* parent)
    : ConnectionV3USB(entry, parent, Timing()) {}

ConnectionV3USB::ConnectionV3USB(const HidDeviceEntry& entry, QObject* parent, const Timing& timing)
    : ConnectionV3(parent, timing.eepromBusyTimeout)
    , m_vendorId(entry.vendorId)
    , m_productId(entry.productId)
    , m_serialNumber(entry.serialNumber)
    , m_link(this, entry.path, timing.pollInterval, Qt::PreciseTimer) {
    m_tpManager = new TPManager(sc_maxFrameSize, this, timing.resendTimeout);
    connect(m_tpManager, &TPManager::sendTPData, this, &ConnectionV3USB::onSendTpData);
    // A bound of the engine that comes due after this thread was held is judged on what
    // the device sent meanwhile, not on the poll that has not run yet.
    connect(m_tpManager, &TPManager::boundDue, this, &ConnectionV3USB::readWaitingReports,
            Qt::DirectConnection);
    prepareTPManagerConnections();
    new UsbAttemptBound(this, timing.attemptTimeout, [this] { giveUpAttempt(); });
}

ConnectionV3USB::~ConnectionV3USB() {
    // Whenever the device is open, it is closed: nothing leaks a HID handle.
    if (m_link.isOpen()) {
        disconnectHandle();
    }
}

bool ConnectionV3USB::isConnected() const {
    return m_link.isOpen();
}

QString ConnectionV3USB::connectionID() const {
    return m_serialNumber;
}

void ConnectionV3USB::connectionInit() {
    clearStartDate();
    // The library was initialised on the main thread at start-up; this only reports it.
    if (HidBackend::instance()->init() < 0) {
        qWarning() << "Can't do hid_init()";
    }
    connectDevice();
}

void ConnectionV3USB::connectDevice() {
    if (!m_link.open()) {
        qWarning() << "Connect device error: check if device is connected." << m_link.path();
        emit openFailed();
        return;
    }
    m_timerId = m_link.startPolling();
    setIsHandleConnected(true);
    startInitialisation();
}

void ConnectionV3USB::onSendTpData(QByteArray frame) {
    if (!isConnected()) {
        return;
    }
    if (frame.size() > sc_maxFrameSize) {
        qCritical() << "CTP frame of" << frame.size() << "bytes does not fit a report; dropped";
        return;
    }
    QByteArray report(sc_reportSize, '\0');
    report.replace(1, frame.size(), frame);
    m_link.writeReport(report);
}

void ConnectionV3USB::timerEvent(QTimerEvent* event) {
    if (m_link.isPollEvent(event)) {
        readWaitingReports();
    }
}

void ConnectionV3USB::readWaitingReports() {
    if (!m_link.isOpen()) {
        return;
    }
    // Each call drains the reports waiting, a bounded number at most; the engine takes
    // the frame from its start byte and skips the padding.
    const auto result =
        m_link.drain(sc_reportSize, sc_maxReadsPerPoll,
                     [this](const QByteArray& report, int) { m_tpManager->receiveTPData(report); });
    if (result == UsbHidLink::Drain::ReadError) {
        qCritical().noquote() << "HID read error: " + m_link.errorText();
        disconnectHandle();
    }
}

void ConnectionV3USB::disconnectHandle() {
    if (!inOwnThread()) {
        // The poll may be reading the handle right now: close it in the connection's
        // own thread, or here once that thread has ended.
        runInOwnThread([this] { closeLink(); });
        return;
    }
    closeLink();
}

void ConnectionV3USB::closeLink() {
    qInfo() << "disconnectHandle: " << m_timerId;
    // The sequence waits for nothing on a closed link.
    resetInitialisation();
    setIsDeviceInitialized(false);
    setSoftwareSettingsSent(false);
    clearFirstPCRStateReceived();
    if (!m_link.isOpen()) {
        setIsHandleConnected(false);
        return;
    }
    m_link.close();
    m_timerId = 0;
    setIsHandleConnected(false);
    m_tpManager->resetState();
    emit dataUpdated();
}
