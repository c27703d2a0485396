#pragma once

#include <optional>

#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "bluetooth/bleutils.h"

class BleController;
class BleService;

// The supervision times of one link; the defaults are the specified ones, tests scale
// them down.
struct BleLinkTimings {
    int watchdog = PCR::BleUtils::WATCHDOG_TIMEOUT_MS;            // silence of a carrying link
    int connecting = PCR::BleUtils::CONNECTING_TIMEOUT_MS;        // longest set-up or close
    int reconnectPause = PCR::BleUtils::RECONNECTING_TIMEOUT_MS;  // between two attempts
    int reconnectWindow = PCR::BleUtils::REINITIALIZE_TIMEOUT_MS; // reconnection window
    int attempt = PCR::BleUtils::ATTEMPT_TIMEOUT_MS; // longest connection attempt, all told
};

// One Bluetooth LE link, in the central role, to a generation-3 or -4 device: it
// connects, takes up the device's serial service, switches its notifications on,
// writes frames to the write characteristic and cuts the notification stream into
// 20-byte frames that begin with the start byte. It watches the link for silence,
// reconnects within a window after a loss and reports the fate of the link by signals.
//
// Every signal of the controller and the service arrives queued and is dropped when it
// comes from a controller or service object the link has already released. The receive
// buffer holds less than one frame between notifications. A set-up that stalls (no
// expected service, no read characteristic, notifications never confirmed) and a close
// that is never confirmed end after the connecting timeout.
class BLEDevice : public QObject {
    Q_OBJECT

public:
    // Longest value one notification can carry (the largest attribute value); longer
    // ones cannot come from a real device and are dropped.
    static constexpr int sc_maxNotificationSize = 512;

    explicit BLEDevice(const QBluetoothDeviceInfo& deviceInfo, QObject* parent = nullptr,
                       const BleLinkTimings& timings = {});
    ~BLEDevice() override;

    // The service the transport speaks; a device's other service is then ignored. With
    // none set, a service of either generation is taken up.
    void setExpectedService(const QBluetoothUuid& service);

    // Starts a connection attempt; true when one started.
    bool initialize();
    // Switches notifications off and closes the link; ends with disconnected().
    void uninitialize();
    void disconnectFromDevice();
    // Writes the bytes as they are to the write characteristic, without response; false
    // when nothing was written.
    bool sendData(const unsigned char* data, unsigned int length);

    QLowEnergyController::ControllerState status() const;
    bool isInitialized() const { return m_initialized; }
    bool isAvailable() const { return m_available; }
    bool isInitializing() const { return m_initializing; }
    QBluetoothDeviceInfo deviceInfo() const { return m_deviceInfo; }
    QString deviceId() const;
    QString name() const;
    void setAvailable(bool available);
    void setDeviceFoundByFinder(bool found) { m_foundByFinder = found; }
    void setDeviceInfo(const QBluetoothDeviceInfo& deviceInfo);
    bool receiveData(QByteArray&) const { return false; }
    // Bytes waiting for the rest of their frame.
    int bufferedBytes() const { return int(m_receiveBuffer.size()); }

signals:
    void availableChanged(bool available) const;
    void dataReceived(QByteArray data) const;
    void connected() const;
    void disconnected() const;
    void connectingFailed() const;
    void nameChanged(QString bleName) const;

private slots:
    void onControllerConnected();
    void onControllerDisconnected();
    void onControllerStateChanged(QLowEnergyController::ControllerState state);
    void onControllerError(QLowEnergyController::Error error);
    void onServiceDiscovered(const QBluetoothUuid& newService);
    void onDescriptorWritten(const QBluetoothUuid& characteristic, const QByteArray& newValue);
    void onCharacteristicChanged(const QBluetoothUuid& characteristic, const QByteArray& newValue);
    void onServiceStateChanged(QLowEnergyService::ServiceState newState);
    void onServiceError(QLowEnergyService::ServiceError newError);
    void onWatchdogTimeout();
    void onConnectingTimeout();
    void onReconnectingTimeout();

private:
    void initializeTimers();
    void initController();
    void initService(const QBluetoothUuid& service, int version);
    void handleServiceDetailsDiscovered();
    void tryReconnect();
    void reconnectionAttempt();
    void handleDeviceUnreachable();
    void handleUninitialized(bool forceDisconnect);
    void deleteLowEnergyService();
    void deleteLowEnergyController();
    QBluetoothUuid readCharacteristic() const;
    QBluetoothUuid writeCharacteristic() const;

    bool m_initialized = false;
    bool m_available = false;
    bool m_initializing = false;
    bool m_reconnecting = false;
    bool m_foundByFinder = false;
    bool m_closing = false;                 // uninitialize() asked for the close under way
    bool m_notificationsSwitchable = false; // the read characteristic's switch was found
    bool m_setupDone = false;               // notifications confirmed on the current controller
    QBluetoothDeviceInfo m_deviceInfo;
    QBluetoothUuid m_expectedService;
    QPointer<BleController> m_controller;
    QPointer<BleService> m_service;
    // Raised at each release, so that signals queued by a released object are dropped.
    quint64 m_controllerGeneration = 0;
    quint64 m_serviceGeneration = 0;
    int m_serviceVersion = -1;
    QByteArray m_receiveBuffer;
    const BleLinkTimings m_timings;
    QTimer m_watchdogTimer;
    QTimer m_connectingTimer;
    QTimer m_reconnectingTimer;
    std::optional<QDeadlineTimer> m_reinitializeDeadline;
};
