#include "connection/connectionv4usb.h"

#include <QThread>
#include <QTimerEvent>

#include "connection/hidbackend.h"
#include "logging/logger.h"
#include "protocol/ctpmanager.h"

ConnectionV4USB::ConnectionV4USB(const HidDeviceEntry& entry, QObject* parent, int pollInterval,
                                 int resendTimeout, int attemptTimeout)
    : ConnectionV4(parent)
    , m_vendorId(entry.vendorId)
    , m_productId(entry.productId)
    , m_serialNumber(entry.serialNumber)
    , m_link(this, entry.path, pollInterval, Qt::PreciseTimer) {
    m_tpManager = new TPManager(sc_maxFrameSize, this, resendTimeout);
    connect(m_tpManager, &TPManager::sendTPData, this, &ConnectionV4USB::onSendTpData);
    // A bound of the engine that comes due after this thread was held is judged on what
    // the device sent meanwhile, not on the poll that has not run yet.
    connect(m_tpManager, &TPManager::boundDue, this, &ConnectionV4USB::readWaitingReports,
            Qt::DirectConnection);
    prepareTPManagerConnections();
    new UsbAttemptBound(this, attemptTimeout, [this] { giveUpAttempt(); });
}

ConnectionV4USB::~ConnectionV4USB() {
    // Whenever the device is open, it is closed: nothing leaks a HID handle.
    if (m_link.isOpen()) {
        disconnectHandle();
    }
}

bool ConnectionV4USB::isConnected() const {
    return m_link.isOpen();
}

QString ConnectionV4USB::connectionID() const {
    return m_serialNumber;
}

void ConnectionV4USB::connectionInit() {
    clearStartDate();
    // The library was initialised on the main thread at start-up; this only reports it.
    if (HidBackend::instance()->init() < 0) {
        qWarning() << "Can't do hid_init()";
    }
    connectDevice();
}

void ConnectionV4USB::connectDevice() {
    if (!m_link.open()) {
        qWarning() << "Connect device error: check if device is connected." << m_link.path();
        emit openFailed();
        return;
    }
    m_timerId = m_link.startPolling();
    setIsHandleConnected(true);
    startInitialisation();
}

void ConnectionV4USB::sendSoftwareSettings(bool initial) {
    ProtocolV4::SoftwareSettings settings;
    if (!initial) {
        settings.set_softwarename("Quorvin_V3");
        settings.set_softwaremajorversion(3);
        settings.set_softwareminorversion(2);
        m_softwareSettingsSent = true;
    }
    qCInfo(CTPLogs).noquote() << QStringLiteral("Send SOFTWARE_SETTINGS message: %1.%2")
                                     .arg(settings.softwaremajorversion())
                                     .arg(settings.softwareminorversion());
    sendMessage(ProtocolV4::SOFTWARE_SETTINGS, settings);
}

void ConnectionV4USB::sendSoftwareSettings() {
    sendSoftwareSettings(false);
}

void ConnectionV4USB::onSendTpData(QByteArray frame) {
    if (!isConnected()) {
        return;
    }
    if (frame.size() > sc_maxFrameSize) {
        qCritical() << "CTP frame of" << frame.size() << "bytes does not fit a report; dropped";
        return;
    }
    QByteArray report(sc_reportSize, '\0');
    report[1] = char(0x1F);
    report.replace(2, frame.size(), frame);
    m_link.writeReport(report);
}

void ConnectionV4USB::timerEvent(QTimerEvent* event) {
    if (m_link.isPollEvent(event)) {
        readWaitingReports();
    }
}

void ConnectionV4USB::readWaitingReports() {
    if (!m_link.isOpen()) {
        return;
    }
    // Each call drains the reports waiting, a bounded number at most; the first byte of
    // a report is dropped and the rest goes to the engine.
    const auto result =
        m_link.drain(sc_reportSize, sc_maxReadsPerPoll, [this](const QByteArray& report, int) {
            m_tpManager->receiveTPData(report.mid(1));
        });
    if (result == UsbHidLink::Drain::ReadError) {
        qCritical().noquote() << "HID read error: " + m_link.errorText();
        disconnectHandle();
    }
}

void ConnectionV4USB::disconnectHandle() {
    if (!inOwnThread()) {
        // The poll may be reading the handle right now: close it in the connection's
        // own thread, or here once that thread has ended.
        runInOwnThread([this] { closeLink(); });
        return;
    }
    closeLink();
}

void ConnectionV4USB::closeLink() {
    qInfo() << "disconnectHandle: " << m_timerId;
    // The sequence waits for nothing on a closed link.
    resetInitialisation();
    setIsDeviceInitialized(false);
    m_softwareSettingsSent = false;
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
