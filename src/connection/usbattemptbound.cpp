/*
 * Bounds a USB connection attempt with one timer. The timer starts whenever the connection's
 * handle connects and stops when it disconnects, or when the device is initialised and has also
 * sent a state since then. On timeout, if the attempt is still open and the handle connected, it
 * logs which of the two was missing, calls giveUp and emits the connection's attemptTimedOut.
 */
#include "connection/usbattemptbound.h"

#include <utility>

#include "connection/connection.h"
#include "logging/logger.h"
#include "utils/oneshottimer.h"

UsbAttemptBound::UsbAttemptBound(Connection* connection, int timeout, std::function<void()> giveUp)
    : QObject(connection)
    , m_connection(connection)
    , m_timer(OneShotTimer::create(QStringLiteral("usb.attempt"), timeout, this))
    , m_giveUp(std::move(giveUp)) {
    connect(connection, &Connection::isHandleConnectedChanged, this,
            &UsbAttemptBound::onHandleConnectedChanged);
    connect(connection, &Connection::deviceInitFinished, this,
            &UsbAttemptBound::onDeviceInitFinished);
    connect(connection, &Connection::currentStateChanged, this, &UsbAttemptBound::onStateReceived);
    connect(m_timer, &OneShotTimer::timeout, this, &UsbAttemptBound::onTimeout);
}

void UsbAttemptBound::onHandleConnectedChanged(bool connected) {
    // Each opening or closing of the link starts the attempt afresh: a state from an earlier link
    // does not count.
    m_stateReceived = false;
    if (connected) {
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

void UsbAttemptBound::onDeviceInitFinished() {
    if (isAttemptOver()) {
        m_timer->stop();
    }
}

void UsbAttemptBound::onStateReceived() {
    m_stateReceived = true;
    if (isAttemptOver()) {
        m_timer->stop();
    }
}

bool UsbAttemptBound::isAttemptOver() const {
    return m_stateReceived && m_connection->isDeviceInitialized();
}

void UsbAttemptBound::onTimeout() {
    // Skips a timeout that was already queued when the attempt ended or the link closed.
    if (isAttemptOver() || !m_connection->isHandleConnected()) {
        return;
    }
    qCWarning(CTPLogs).nospace() << "USB device " << m_connection->connectionID()
                                 << (m_connection->isDeviceInitialized()
                                         ? " sent no state within "
                                         : " not initialised within ")
                                 << m_timer->interval() << " ms; its initialisation is given up";
    m_giveUp();
    emit m_connection->attemptTimedOut();
}
