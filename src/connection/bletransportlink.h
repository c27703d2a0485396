#pragma once

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QSharedPointer>
#include <QTimer>

#include "bluetooth/bledevice.h"
#include "protocol/ctpmanager.h"

// What the generation-3 and generation-4 Bluetooth LE transports share: the one link
// they hold, its wiring to the transport and its CTP engine, and the decisions of the
// transport operations. The link is released by deferred deletion, so a transport may
// drop it from inside one of the link's own signals.
//
// A connection attempt must end with the device initialised within the connecting
// time: a device that connects but never answers its initialisation would otherwise
// stay "connecting" for ever. Once the link carries, the connecting time counts from
// the initialisation's last request sent or the last new data of an answer received, so
// that an answer still arriving (a long stored program) is never cut off; an answer
// announced again and again without its data does not extend it. Whatever the device
// sends, the attempt as a whole, up to the first state that answers the request for the
// state stream, ends within its own bound (BleLinkTimings::attempt).
// When a time runs out, or when the initialisation gives up because one step went
// unanswered in all its attempts, the transport reports the failed connection once and
// closes the link. So it does when a device whose sequence has ended never answers the
// request for its state stream: without it the device is never heard of again.
class BleTransportLink {
public:
    static constexpr int sc_frameSize = PCR::BleUtils::BLE_DATA_SIZE;
    static constexpr int sc_resendTimeout = 2000; // milliseconds, the engine's over BLE
    // The wait for an initialisation answer to begin, in resend timeouts: below the
    // silence after which the link is taken for lost, so that a request the device
    // missed is asked again on the same link.
    static constexpr int sc_answerResendTimeouts = 2;

    // What connectionInit() does with the link as it is.
    enum class InitStep {
        None,    // no link, or an attempt is under way: its connected() will follow
        Restart, // the link already carries: start the sequence again at once
        Connect, // the link is idle: open it
    };

    BleTransportLink(const QBluetoothDeviceInfo& deviceInfo, const QBluetoothUuid& service,
                     const BleLinkTimings& timings);

    // Connects, in this order: the engine's frames to the transport, the link's frames
    // to the engine, the link's state signals to the transport's handlers, then the
    // relays, so that the transport has reset itself before the device hears of it.
    template <typename Transport>
    void wire(Transport* transport, TPManager* engine) {
        BLEDevice* link = m_link.data();
        QObject::connect(engine, &TPManager::sendTPData, transport, &Transport::sendTpData);
        QObject::connect(link, &BLEDevice::dataReceived, engine, &TPManager::receiveTPData);
        QObject::connect(link, &BLEDevice::connected, transport, &Transport::connected);
        QObject::connect(link, &BLEDevice::disconnected, transport, &Transport::resetConnection);
        QObject::connect(link, &BLEDevice::connectingFailed, transport,
                         &Transport::resetConnection);
        QObject::connect(link, &BLEDevice::availableChanged, transport,
                         &Transport::onDeviceAvailableChanged);
        QObject::connect(link, &BLEDevice::availableChanged, transport,
                         &Transport::availableChanged);
        QObject::connect(link, &BLEDevice::connectingFailed, transport,
                         &Transport::connectingFailed);
        QObject::connect(link, &BLEDevice::nameChanged, transport, &Transport::bleNameChanged);
        // The attempt has ended, one way or the other.
        QObject::connect(link, &BLEDevice::connectingFailed, &m_setupTimer,
                         [this] { endAttempt(); });
        QObject::connect(link, &BLEDevice::disconnected, &m_setupTimer, [this] { endAttempt(); });
        // The sequence has ended, also for a device that reports no name and so is not
        // shown as initialised: it keeps its link. The attempt itself ends with the first
        // state that follows, the answer to the request for the state stream.
        QObject::connect(transport, &Transport::deviceInitFinished, &m_setupTimer,
                         [this, transport] {
                             if (transport->isInitialisationEnded()) {
                                 m_setupTimer.stop();
                             }
                         });
        QObject::connect(transport, &Transport::currentStateChanged, &m_setupTimer,
                         [this, transport] {
                             if (transport->isInitialisationEnded()) {
                                 endAttempt();
                             }
                         });
        // The connecting time follows the initialisation: it counts again from each
        // request the sequence sends and from each frame of an answer received.
        QObject::connect(transport, &Transport::initialisationProgressed, &m_setupTimer, [this] {
            if (m_setupTimer.isActive()) {
                m_setupTimer.start();
            }
        });
        QObject::connect(&m_setupTimer, &QTimer::timeout, transport, [this, transport] {
            logTimeout(m_setupTimer);
            failAttempt(transport);
        });
        QObject::connect(&m_attemptTimer, &QTimer::timeout, transport, [this, transport] {
            logTimeout(m_attemptTimer);
            failAttempt(transport);
        });
        // Queued: the sequence gives up from inside the engine's signals, which the reset
        // must not run under. Also after the attempt, once the sequence has ended (by the
        // same test that ended the attempt, so also for a device that reports no name):
        // the request for its state stream was never answered.
        QObject::connect(
            transport, &Transport::initialisationFailed, &m_setupTimer,
            [this, transport] {
                if (!m_attemptTimer.isActive() && !transport->isInitialisationEnded()) {
                    return; // the attempt has ended already; the sequence logged it
                }
                logInitialisationFailed();
                failAttempt(transport);
            },
            Qt::QueuedConnection);
    }

    const QSharedPointer<BLEDevice>& device() const { return m_link; }
    InitStep initStep() const;
    // Starts an attempt when the link is idle, and the time it has to end with the
    // device initialised; true when one started.
    bool startAttempt();
    // Writes bytes to the link; false without a link or when nothing was written.
    bool write(const unsigned char* data, int length) const;
    // A frame of the engine, zero-padded to 20 bytes (a longer one is passed whole).
    bool writeFrame(const QByteArray& frame) const;
    void uninitialize();
    void release() {
        endAttempt();
        m_link.reset();
    }
    // The link exists and names a device.
    bool isConnected() const;
    // The link exists and carries frames.
    bool isInitialized() const;
    QString connectionID() const;
    bool interfaceConnected() const { return m_interfaceConnected; }
    void setInterfaceConnected() { m_interfaceConnected = true; }

private:
    // Ends the attempt: the transport resets before the device hears of it, as on a
    // failure of the link itself, then the link is closed.
    template <typename Transport>
    void failAttempt(Transport* transport) {
        endAttempt();
        transport->resetConnection();
        emit transport->connectingFailed();
        transport->disconnectHandle();
    }
    // The attempt has ended: neither of its times runs any more.
    void endAttempt();
    void logTimeout(const QTimer& timer) const;
    void logInitialisationFailed() const;

    QSharedPointer<BLEDevice> m_link;
    bool m_interfaceConnected = false;
    // The connecting time, which follows the initialisation's progress.
    QTimer m_setupTimer;
    // The bound of the whole attempt, which nothing extends.
    QTimer m_attemptTimer;
};
