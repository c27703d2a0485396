/*
 * Wraps one HID handle that the HID backend opens by path, together with a poll timer that lives
 * on the owner object, so that the owner can tell poll ticks apart by timer id. m_open is atomic
 * and kept apart from the handle so other threads can read isOpen; close clears it before dropping
 * the handle.
 */
#include "connection/usbhidlink.h"

#include <QDebug>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include "connection/hidbackend.h"

UsbHidLink::UsbHidLink(QObject* owner, const QString& path, int pollInterval,
                       Qt::TimerType timerType)
    : m_owner(owner)
    , m_path(path)
    , m_pollInterval(pollInterval)
    , m_timerType(timerType) {}

UsbHidLink::~UsbHidLink() {
    close();
}

bool UsbHidLink::open() {
    m_handle = HidBackend::instance()->open(m_path);
    if (!m_handle) {
        return false;
    }
    // A failure here is only logged: the link is still opened and reported open.
    if (m_handle->setNonblocking(true) < 0) {
        qWarning() << "Problem while hid_set_nonblocking";
    }
    m_open.store(true);
    return true;
}

int UsbHidLink::startPolling() {
    // A restart kills the previous timer first, so repeated calls leave a single poll timer
    // running.
    if (m_timerId > 0) {
        m_owner->killTimer(m_timerId);
    }
    m_timerId = m_owner->startTimer(m_pollInterval, m_timerType);
    return m_timerId;
}

bool UsbHidLink::isPollEvent(const QTimerEvent* event) const {
    return m_handle && m_timerId > 0 && event->timerId() == m_timerId;
}

bool UsbHidLink::writeReport(const QByteArray& report) {
    if (!m_handle) {
        return false;
    }
    const int written = m_handle->write(reinterpret_cast<const unsigned char*>(report.constData()),
                                        std::size_t(report.size()));
    if (written < 0) {
        qWarning() << "HID write error" << m_handle->errorText();
        return false;
    }
    return true;
}

int UsbHidLink::readReport(QByteArray& buffer, int length) {
    if (!m_handle) {
        return -1;
    }
    // The buffer is resized and zeroed to length on every read, so the bytes past the count read
    // are zero.
    buffer.fill('\0', length);
    return m_handle->read(reinterpret_cast<unsigned char*>(buffer.data()), std::size_t(length));
}

QString UsbHidLink::readSerialNumber() const {
    return m_handle ? m_handle->serialNumber() : QString();
}

QString UsbHidLink::errorText() const {
    return m_handle ? m_handle->errorText() : QString();
}

void UsbHidLink::close() {
    m_open.store(false);
    m_handle.reset();
    // A timer can only be stopped in its own thread; the connections close in theirs.
    if (m_timerId > 0 && m_owner->thread() == QThread::currentThread()) {
        m_owner->killTimer(m_timerId);
    }
    m_timerId = 0;
}
