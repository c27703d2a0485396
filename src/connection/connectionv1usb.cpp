#include "connection/connectionv1usb.h"

#include <QThread>
#include <QTimerEvent>

#include "connection/hidbackend.h"

namespace {
// A first read this short carries no message.
constexpr int sc_minReportBytes = 3;
} // namespace

ConnectionV1USB::ConnectionV1USB(const HidDeviceEntry& entry, QObject* parent, int pollInterval,
                                 int staleTimeLimit)
    : ConnectionV1(parent, staleTimeLimit)
    , m_link(this, entry.path, pollInterval, Qt::CoarseTimer) {}

ConnectionV1USB::~ConnectionV1USB() {
    // Whenever the device is open, it is closed: nothing leaks a HID handle.
    if (m_link.isOpen()) {
        disconnectHandle();
    }
}

bool ConnectionV1USB::isConnected() const {
    return m_link.isOpen();
}

void ConnectionV1USB::connectionInit() {
    // The library was initialised on the main thread at start-up; this only reports it.
    if (HidBackend::instance()->init() < 0) {
        qWarning() << "Can't do hid_init()";
    }
    ConnectionV1::connectionInit();
}

void ConnectionV1USB::connectDevice() {
    if (!m_link.open()) {
        qWarning() << "Connect device error" << m_link.path();
        emit openFailed();
        return;
    }
    if (serialNumber().isEmpty()) {
        const QString serial = m_link.readSerialNumber();
        if (serial.isEmpty()) {
            qWarning() << "hid_get_serial_number_string failed. Can't connect to device";
            // Not kept open for nothing: the device is reopened by a new connection.
            m_link.close();
            emit openFailed();
            return;
        }
        setSerialNumber(serial);
    }
    m_timerId = m_link.startPolling();
    ConnectionV1::connectDevice();
}

bool ConnectionV1USB::sendMessage(const ProtocolV1::MessageType& type,
                                  google::protobuf::Message* message) {
    if (!message || !m_link.isOpen()) {
        return false;
    }
    const QByteArray framed = frameMessage(type, *message);
    for (qsizetype at = 0; at < framed.size(); at += sc_reportSize) {
        // The rest of a message is not written after a failed report.
        if (!m_link.writeReport(QByteArray(1, '\0') + framed.mid(at, sc_reportSize))) {
            return false;
        }
    }
    return true;
}

void ConnectionV1USB::timerEvent(QTimerEvent* event) {
    if (m_link.isPollEvent(event)) {
        readReports();
    }
}

void ConnectionV1USB::takeWaitingInput() {
    if (m_link.isOpen()) {
        readReports();
    }
}

void ConnectionV1USB::readReports() {
    QByteArray report;
    const int first = m_link.readReport(report, sc_reportSize);
    if (first < 0) {
        closeAfterReadError(m_link.errorText());
        return;
    }
    if (first < sc_minReportBytes) {
        return;
    }
    QByteArray received = report.left(first);
    const auto result = m_link.drain(
        sc_reportSize, sc_maxReadsPerPoll - 1,
        [&received](const QByteArray& next, int count) { received += next.left(count); });
    // What was read before a failing read is the device's and is handled; the link is
    // closed at once all the same, never left for the next poll.
    const QString error = result == UsbHidLink::Drain::ReadError ? m_link.errorText() : QString();
    handleProtobufMessage(received);
    if (result == UsbHidLink::Drain::ReadError) {
        closeAfterReadError(error);
    }
}

void ConnectionV1USB::closeAfterReadError(const QString& error) {
    qWarning().noquote() << "HID read error" << error;
    disconnectHandle();
}

void ConnectionV1USB::disconnectHandle() {
    if (!inOwnThread()) {
        // The poll may be reading the handle right now: close it in the connection's
        // own thread, or here once that thread has ended.
        runInOwnThread([this] { closeLink(); });
        return;
    }
    closeLink();
}

void ConnectionV1USB::closeLink() {
    qInfo() << "disconnectHandle: " << m_timerId;
    if (!m_link.isOpen()) {
        clearFirstPCRStateReceived();
        setIsHandleConnected(false);
        return;
    }
    m_link.close();
    m_timerId = 0;
    ConnectionV1::disconnectHandle();
}
