#include "connection/connectionv4usb.h"

#include <array>

#include <QThread>
#include <QTimerEvent>

#include "connection/hidbackend.h"
#include "logging/logger.h"
#include "protocol/ctpmanager.h"

ConnectionV4USB::ConnectionV4USB(const HidDeviceEntry& entry, QObject* parent, int pollInterval,
                                 int resendTimeout)
    : ConnectionV4(parent)
    , m_path(entry.path)
    , m_vendorId(entry.vendorId)
    , m_productId(entry.productId)
    , m_serialNumber(entry.serialNumber)
    , m_pollInterval(pollInterval) {
    m_tpManager = new TPManager(sc_maxFrameSize, this, resendTimeout);
    connect(m_tpManager, &TPManager::sendTPData, this, &ConnectionV4USB::onSendTpData);
    prepareTPManagerConnections();
}

ConnectionV4USB::~ConnectionV4USB() {
    // Whenever the device is open, it is closed: nothing leaks a HID handle.
    if (m_handle) {
        disconnectHandle();
    }
}

bool ConnectionV4USB::isConnected() const {
    return m_connected.load();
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
    m_handle = HidBackend::instance()->open(m_path);
    if (!m_handle) {
        qWarning() << "Connect device error: check if device is connected." << m_path;
        return;
    }
    if (m_handle->setNonblocking(true) < 0) {
        qWarning() << "Problem while hid_set_nonblocking";
    }
    m_connected.store(true);
    m_timerId = startTimer(m_pollInterval, Qt::PreciseTimer);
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
    if (!isConnected() || !m_handle) {
        return;
    }
    if (frame.size() > sc_maxFrameSize) {
        qCritical() << "CTP frame of" << frame.size() << "bytes does not fit a report; dropped";
        return;
    }
    QByteArray report(sc_reportSize, '\0');
    report[1] = char(0x1F);
    report.replace(2, frame.size(), frame);
    const int written = m_handle->write(reinterpret_cast<const unsigned char*>(report.constData()),
                                        std::size_t(report.size()));
    if (written < 0) {
        qWarning() << "HID write error" << m_handle->errorText();
    }
}

void ConnectionV4USB::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timerId || !m_handle) {
        return;
    }
    // Each tick drains the reports waiting, a bounded number at most.
    for (int i = 0; i < sc_maxReadsPerPoll && m_handle; ++i) {
        std::array<unsigned char, sc_reportSize> buffer{};
        const int read = m_handle->read(buffer.data(), buffer.size());
        if (read < 0) {
            qCritical().noquote() << "HID read error: " + m_handle->errorText();
            disconnectHandle();
            return;
        }
        if (read == 0) {
            return;
        }
        m_tpManager->receiveTPData(
            QByteArray(reinterpret_cast<const char*>(buffer.data()) + 1, sc_reportSize - 1));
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
    setIsDeviceInitialized(false);
    m_softwareSettingsSent = false;
    if (!m_handle) {
        setIsHandleConnected(false);
        return;
    }
    closeHandle();
    setIsHandleConnected(false);
    m_tpManager->resetState();
    emit dataUpdated();
}

void ConnectionV4USB::closeHandle() {
    m_connected.store(false);
    m_handle.reset();
    if (m_timerId > 0 && inOwnThread()) {
        killTimer(m_timerId);
    }
    m_timerId = 0;
}
