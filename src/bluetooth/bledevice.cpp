/*
 * Runs one Bluetooth LE link through the objects the process-wide BleBackend creates. initialize()
 * makes a central controller and connects. Once connected, the controller discovers services. The
 * first generation-3 or generation-4 service that matches the expected one gets a service object
 * and a full details discovery. Enabling notifications on its read characteristic completes the
 * set-up and emits connected(). Notifications are cut into fixed-size frames at start bytes and
 * emitted as dataReceived. The watchdog, controller and service errors, and an invalidated service
 * lead to reconnection attempts within a window. Every tear-down ends in handleUninitialized,
 * which resets all state and then emits disconnected() or connectingFailed(). Generation counters
 * drop signals already queued from released objects.
 */
#include "bluetooth/bledevice.h"

#include <QCoreApplication>

#include "bluetooth/blebackend.h"
#include "logging/logger.h"
#include "logging/logsubject.h"

namespace {
// The controller's signals travel queued, so their types are registered at start-up.
void registerBleMetaTypes() {
    qRegisterMetaType<QLowEnergyController::ControllerState>(
        "QLowEnergyController::ControllerState");
    qRegisterMetaType<QLowEnergyController::Error>("QLowEnergyController::Error");
}
Q_COREAPP_STARTUP_FUNCTION(registerBleMetaTypes)
} // namespace

// Only records the device and timings and sets the timers' intervals; no controller exists until
// initialize().
BLEDevice::BLEDevice(const QBluetoothDeviceInfo& deviceInfo, QObject* parent,
                     const BleLinkTimings& timings)
    : QObject(parent)
    , m_deviceInfo(deviceInfo)
    , m_timings(timings) {
    initializeTimers();
    qCInfo(BLELogs) << "Creating BLE device" << m_deviceInfo.name()
                    << m_deviceInfo.address().toString();
}

// The service goes before the controller, and each is disconnected from this object before its
// deferred deletion, so neither can call back into it; the destructor emits nothing.
BLEDevice::~BLEDevice() {
    qCInfo(BLELogs) << "Destructor for:" << name() << deviceId();
    deleteLowEnergyService();
    deleteLowEnergyController();
}

// All three timers are single-shot, so each runs only after an explicit start: the watchdog on
// each notification, the connecting timer on set-up and close, and the pause on a reconnection.
void BLEDevice::initializeTimers() {
    m_watchdogTimer.setSingleShot(true);
    m_watchdogTimer.setInterval(m_timings.watchdog);
    m_connectingTimer.setSingleShot(true);
    m_connectingTimer.setInterval(m_timings.connecting);
    m_reconnectingTimer.setSingleShot(true);
    m_reconnectingTimer.setInterval(m_timings.reconnectPause);
    connect(&m_watchdogTimer, &QTimer::timeout, this, &BLEDevice::onWatchdogTimeout);
    connect(&m_connectingTimer, &QTimer::timeout, this, &BLEDevice::onConnectingTimeout);
    connect(&m_reconnectingTimer, &QTimer::timeout, this, &BLEDevice::onReconnectingTimeout);
}

// A null UUID accepts either generation's service; any other value admits only that service in
// onServiceDiscovered.
void BLEDevice::setExpectedService(const QBluetoothUuid& service) {
    m_expectedService = service;
}

QString BLEDevice::deviceId() const {
    return PCR::BleUtils::getDeviceId(m_deviceInfo);
}

QString BLEDevice::name() const {
    return m_deviceInfo.name();
}

QLowEnergyController::ControllerState BLEDevice::status() const {
    // Without a controller the device reads as unconnected. That is also its state after every
    // tear-down, because handleUninitialized releases the controller.
    return m_controller ? m_controller->state() : QLowEnergyController::UnconnectedState;
}

// Emits only on a real change, so repeated reports of the same availability stay silent.
void BLEDevice::setAvailable(bool available) {
    if (m_available == available) {
        return;
    }
    m_available = available;
    emit availableChanged(available);
}

void BLEDevice::setDeviceInfo(const QBluetoothDeviceInfo& deviceInfo) {
    if (deviceInfo == m_deviceInfo) {
        return;
    }
    // Differences other than the name are stored without any signal.
    const bool renamed = deviceInfo.name() != m_deviceInfo.name();
    m_deviceInfo = deviceInfo;
    if (renamed) {
        emit nameChanged(deviceInfo.name());
    }
}

QBluetoothUuid BLEDevice::readCharacteristic() const {
    // Any version other than 3, including the -1 used while no service is held, selects the
    // version-4 characteristics.
    return m_serviceVersion == 3 ? PCR::BleUtils::READ_CHARACTERISTIC_V3
                                 : PCR::BleUtils::READ_CHARACTERISTIC_V4;
}

QBluetoothUuid BLEDevice::writeCharacteristic() const {
    return m_serviceVersion == 3 ? PCR::BleUtils::WRITE_CHARACTERISTIC_V3
                                 : PCR::BleUtils::WRITE_CHARACTERISTIC_V4;
}

// ---- Connecting ----

bool BLEDevice::initialize() {
    // Set before anything can fail: until the link has carried, a tear-down now reports
    // connectingFailed. The method returns false without starting the timer when the backend gives
    // no controller or the new controller is not unconnected.
    m_initializing = true;
    initController();
    if (!m_controller || m_controller->state() != QLowEnergyController::UnconnectedState) {
        return false;
    }
    // The set-up as a whole must end within the connecting time, also when the
    // controller never reports that it is connecting.
    m_connectingTimer.start();
    // Without an adapter the error is reported inside this call; it reaches the link
    // queued, after initialize() has returned.
    m_controller->connectToDevice();
    return true;
}

void BLEDevice::initController() {
    deleteLowEnergyController();
    // A new controller has not completed the set-up, so the connecting timeout can act on it
    // again.
    m_setupDone = false;
    m_controller = BleBackend::instance()->createCentral(m_deviceInfo);
    if (!m_controller) {
        return;
    }
    // Each handler captures this generation, and deleteLowEnergyController increments it. Example:
    // controller A at generation 0 queues disconnected(); A is then released (generation 1) and B
    // created; when A's signal arrives, current() is false and it is dropped.
    const quint64 generation = m_controllerGeneration;
    BleController* controller = m_controller.data();
    const auto current = [this, generation] {
        return generation == m_controllerGeneration;
    };
    // Queued, so each handler runs only after the controller call that emitted the signal has
    // returned, and a handler may release that controller.
    connect(
        controller, &BleController::stateChanged, this,
        [this, current](QLowEnergyController::ControllerState state) {
            if (current()) {
                onControllerStateChanged(state);
            }
        },
        Qt::QueuedConnection);
    connect(
        controller, &BleController::connected, this,
        [this, current] {
            if (current()) {
                onControllerConnected();
            }
        },
        Qt::QueuedConnection);
    connect(
        controller, &BleController::disconnected, this,
        [this, current] {
            if (current()) {
                onControllerDisconnected();
            }
        },
        Qt::QueuedConnection);
    connect(
        controller, &BleController::serviceDiscovered, this,
        [this, current](const QBluetoothUuid& service) {
            if (current()) {
                onServiceDiscovered(service);
            }
        },
        Qt::QueuedConnection);
    connect(
        controller, &BleController::errorOccurred, this,
        [this, current](QLowEnergyController::Error error) {
            if (current()) {
                onControllerError(error);
            }
        },
        Qt::QueuedConnection);
}

void BLEDevice::onControllerStateChanged(QLowEnergyController::ControllerState state) {
    // Every entry into connecting restarts the full connecting time.
    if (state == QLowEnergyController::ConnectingState) {
        m_connectingTimer.start();
        return;
    }
    if (state != QLowEnergyController::UnconnectedState) {
        // Connected is not yet carrying: the timer runs on until notifications are on.
        return;
    }
    // During a reconnection, unconnected is the controller letting go as reconnectionAttempt
    // asked, and it brings the next attempt. Otherwise the link is torn down.
    m_connectingTimer.stop();
    if (m_reconnecting) {
        tryReconnect();
    } else {
        handleUninitialized(false);
    }
}

void BLEDevice::onControllerConnected() {
    // The set-up continues in onServiceDiscovered.
    if (m_controller) {
        m_controller->discoverServices();
    }
}

void BLEDevice::onControllerDisconnected() {
    // During a reconnection the loss is expected; the unconnected state that follows drives the
    // next attempt.
    if (m_reconnecting) {
        return;
    }
    handleUninitialized(false);
}

void BLEDevice::onConnectingTimeout() {
    // While closing, this timer bounds the wait for the confirmation that notifications are off;
    // its expiry forces the disconnection.
    if (m_closing) {
        qCWarning(BLELogs) << "BLE disconnection not confirmed" << deviceId();
        disconnectFromDevice();
        return;
    }
    // An expiry after the set-up completed, or with the controller already released, does nothing.
    if (!m_controller || m_setupDone) {
        return;
    }
    qCWarning(BLELogs) << "BLE connecting timeout";
    handleDeviceUnreachable();
}

void BLEDevice::onServiceDiscovered(const QBluetoothUuid& newService) {
    if (!m_controller) {
        return;
    }
    // Services of neither generation are ignored, as is the other generation when an expected
    // service is set. The version chosen here picks the characteristics used afterwards.
    int version = -1;
    if (newService == PCR::BleUtils::QUORVIN_UUID_V3) {
        version = 3;
    } else if (newService == PCR::BleUtils::QUORVIN_UUID_V4) {
        version = 4;
    } else {
        return;
    }
    if (!m_expectedService.isNull() && newService != m_expectedService) {
        return;
    }
    initService(newService, version);
    if (m_service) {
        // Details discovery reports back through onServiceStateChanged.
        m_service->discoverDetails();
    } else if (m_reconnecting) {
        // The controller has lost the link again since it reported the service.
        tryReconnect();
    } else {
        qCWarning(BLELogs) << deviceId() << "Service" << newService << "not available";
        handleDeviceUnreachable();
    }
}

void BLEDevice::initService(const QBluetoothUuid& service, int version) {
    deleteLowEnergyService();
    m_service = m_controller->createServiceObject(service);
    m_serviceVersion = version;
    if (!m_service) {
        return;
    }
    const quint64 generation = m_serviceGeneration;
    BleService* object = m_service.data();
    const auto current = [this, generation] {
        return generation == m_serviceGeneration;
    };
    connect(
        object, &BleService::stateChanged, this,
        [this, current](QLowEnergyService::ServiceState state) {
            if (current()) {
                onServiceStateChanged(state);
            }
        },
        Qt::QueuedConnection);
    connect(
        object, &BleService::clientConfigWritten, this,
        [this, current](const QBluetoothUuid& characteristic, const QByteArray& value) {
            if (current()) {
                onDescriptorWritten(characteristic, value);
            }
        },
        Qt::QueuedConnection);
    connect(
        object, &BleService::errorOccurred, this,
        [this, current](QLowEnergyService::ServiceError error) {
            if (current()) {
                onServiceError(error);
            }
        },
        Qt::QueuedConnection);
    connect(
        object, &BleService::characteristicChanged, this,
        [this, current](const QBluetoothUuid& characteristic, const QByteArray& value) {
            if (current()) {
                onCharacteristicChanged(characteristic, value);
            }
        },
        Qt::QueuedConnection);
}

void BLEDevice::onServiceStateChanged(QLowEnergyService::ServiceState newState) {
    // An invalidated service means the link under it was lost.
    if (newState == QLowEnergyService::InvalidService) {
        tryReconnect();
    } else if (newState == QLowEnergyService::RemoteServiceDiscovered) {
        handleServiceDetailsDiscovered();
    }
}

void BLEDevice::handleServiceDetailsDiscovered() {
    if (!m_service) {
        return;
    }
    // A failed check only logs and stops; the connecting timer, still running during set-up, then
    // ends the attempt as unreachable.
    const QBluetoothUuid read = readCharacteristic();
    if (!m_service->hasCharacteristic(read)) {
        qCWarning(BLELogs) << "Read characteristic is invalid";
        return;
    }
    if (!m_service->hasClientConfig(read)) {
        qCCritical(BLELogs) << "Read characteristic descriptor is invalid";
        return;
    }
    // From here a close must first switch notifications off (see uninitialize).
    m_notificationsSwitchable = true;
    m_service->writeClientConfig(read, PCR::BleUtils::ENABLE_NOTIFICATION_VALUE);
}

void BLEDevice::onDescriptorWritten(const QBluetoothUuid&, const QByteArray& newValue) {
    // Only the value written matters, not the descriptor: enabling completes the set-up and
    // disabling completes a close.
    if (newValue == PCR::BleUtils::ENABLE_NOTIFICATION_VALUE) {
        // A close asked for during set-up ignores a late confirmation of enabling, so connected()
        // is never emitted for a link being closed.
        if (m_closing) {
            return;
        }
        // m_setupDone stops the connecting timeout from acting. Clearing the deadline gives a
        // later loss a fresh reconnect window.
        m_initialized = true;
        m_initializing = false;
        m_setupDone = true;
        m_connectingTimer.stop();
        if (m_reconnecting) {
            m_reconnecting = false;
            m_reinitializeDeadline.reset();
        }
        emit connected();
    } else if (newValue == PCR::BleUtils::DISABLE_NOTIFICATION_VALUE) {
        disconnectFromDevice();
    }
}

// ---- Data ----

bool BLEDevice::sendData(const unsigned char* data, unsigned int length) {
    // Refuses before the set-up has completed and for a null or empty buffer. The write gets no
    // response, so true means only that the data was handed to the service.
    if (!data || length == 0 || !m_initialized || !m_service) {
        return false;
    }
    const QBluetoothUuid write = writeCharacteristic();
    if (!m_service->hasCharacteristic(write)) {
        return false;
    }
    m_service->writeWithoutResponse(
        write, QByteArray(reinterpret_cast<const char*>(data), qsizetype(length)));
    return true;
}

void BLEDevice::onCharacteristicChanged(const QBluetoothUuid& characteristic,
                                        const QByteArray& newValue) {
    // What the device sent is handled here, up to the connection: every line it causes
    // is about this device.
    const LogSubject about(QStringLiteral("device %1").arg(deviceId()));
    // Any notification restarts the watchdog, even one for another characteristic or one that
    // arrives before the set-up completes. Silence longer than its interval brings a reconnection.
    m_watchdogTimer.start();
    if (!m_initialized || characteristic != readCharacteristic()) {
        return;
    }
    // Dropping oversized notifications whole keeps the buffer below one frame plus one
    // notification, since each pass leaves less than a frame behind.
    if (newValue.size() > sc_maxNotificationSize) {
        qCWarning(BLELogs) << "Notification of" << newValue.size() << "bytes dropped";
        return;
    }
    m_receiveBuffer += newValue;
    // A receiver of dataReceived may destroy this object or tear the link down; the guard ends the
    // loop in either case.
    const QPointer<BLEDevice> self(this);
    constexpr int frameSize = PCR::BleUtils::BLE_DATA_SIZE;
    while (true) {
        const qsizetype start = m_receiveBuffer.indexOf(PCR::BleUtils::SOF);
        if (start < 0) {
            // Nothing here can begin a frame.
            m_receiveBuffer.clear();
            return;
        }
        // Bytes before a start byte cannot belong to any frame and are discarded.
        m_receiveBuffer.remove(0, start);
        // The start byte never occurs inside a frame (the protocol escapes it), so a
        // second one inside the window ends a frame that was cut short.
        const qsizetype next = m_receiveBuffer.indexOf(PCR::BleUtils::SOF, 1);
        qsizetype end = 0;
        // Every frame is padded with zeros to the frame size. Example for a frame size of 20: with
        // a start byte at 0 and the next at 8, an 8-byte frame plus 12 zeros is emitted. With no
        // second start byte among the first 20 of 25 buffered bytes, 20 bytes become a frame and 5
        // wait.
        if (next > 0 && next < frameSize) {
            end = next;
        } else if (m_receiveBuffer.size() >= frameSize) {
            end = frameSize;
        } else {
            return; // the rest of the frame comes with a later notification
        }
        QByteArray frame = m_receiveBuffer.left(end);
        frame.append(QByteArray(frameSize - frame.size(), '\0'));
        m_receiveBuffer.remove(0, end);
        emit dataReceived(frame);
        if (!self || !m_initialized) {
            return;
        }
    }
}

// ---- Supervision ----

void BLEDevice::onWatchdogTimeout() {
    qCWarning(BLELogs) << "BLE watchdog timeout";
    tryReconnect();
}

void BLEDevice::tryReconnect() {
    // A loss with neither a completed set-up nor one under way is not a reconnection case; the
    // device is marked unreachable instead.
    if (!m_initialized && !m_initializing) {
        handleDeviceUnreachable();
        return;
    }
    m_watchdogTimer.stop();
    // The first call starts an attempt at once. Later calls during a reconnection only arm the
    // pause, and a pause already running is not restarted, so a burst of errors yields one
    // attempt.
    if (!m_reconnecting) {
        reconnectionAttempt();
    } else if (!m_reconnectingTimer.isActive()) {
        m_reconnectingTimer.start();
    }
}

void BLEDevice::onReconnectingTimeout() {
    // A pause that expires after the reconnection has ended, by success or tear-down, does
    // nothing.
    if (!m_reconnecting) {
        return;
    }
    qCWarning(BLELogs) << "BLE re_connecting timeout";
    reconnectionAttempt();
}

void BLEDevice::reconnectionAttempt() {
    // The first attempt opens the reconnect window. Attempts then follow, each after a pause,
    // until the set-up succeeds or the window expires, which gives up as unreachable.
    if (!m_reinitializeDeadline) {
        m_reinitializeDeadline = QDeadlineTimer(m_timings.reconnectWindow, Qt::CoarseTimer);
        m_reconnecting = true;
    } else if (m_reinitializeDeadline->hasExpired()) {
        qCWarning(BLELogs) << "Reinitialize timer has expired!";
        handleDeviceUnreachable();
        return;
    }
    deleteLowEnergyService();
    // The host stack may keep one link per device for all controllers (BlueZ does):
    // a controller released while still connected would close that link under the
    // next attempt. It lets go first; its unconnected state, or the pause, brings the
    // next attempt.
    if (m_controller && m_controller->state() != QLowEnergyController::UnconnectedState) {
        m_controller->disconnectFromDevice();
        m_reconnectingTimer.start();
        return;
    }
    // initialize() fails when no unconnected controller could be made. With m_reconnecting set,
    // tryReconnect then arms the pause for the next attempt.
    if (!initialize()) {
        tryReconnect();
    }
}

void BLEDevice::onControllerError(QLowEnergyController::Error error) {
    qCWarning(BLELogs) << deviceId() << "Error occured:" << error
                       << (m_controller ? m_controller->errorString() : QString());
    tryReconnect();
}

void BLEDevice::onServiceError(QLowEnergyService::ServiceError newError) {
    qCWarning(BLELogs) << deviceId() << "Service error:" << newError;
    // Within a reconnection the error is one failed attempt, which the window bounds: the
    // host stack may still take the lost link for up, so that the first controller after
    // the loss connects at once and fails to switch notifications on.
    if (newError == QLowEnergyService::UnknownError || m_reconnecting) {
        // Outside a reconnection, only UnknownError is retried; any other service error gives up
        // at once.
        tryReconnect();
    } else {
        handleDeviceUnreachable();
    }
}

void BLEDevice::handleDeviceUnreachable() {
    m_reconnecting = false;
    // Availability is cleared only for a device not flagged m_foundByFinder.
    if (!m_foundByFinder) {
        setAvailable(false);
    }
    disconnectFromDevice();
}

// ---- Tear-down ----

void BLEDevice::uninitialize() {
    // A link with something to close ends with disconnected(), also when it was still
    // connecting: the close was asked for, it is no failure.
    m_closing = m_initialized || m_initializing || m_controller;
    // Cleared at once, so no data is sent or framed while the close runs.
    m_initialized = false;
    if (m_service && m_notificationsSwitchable) {
        m_service->writeClientConfig(readCharacteristic(),
                                     PCR::BleUtils::DISABLE_NOTIFICATION_VALUE);
        // A confirmation that never comes ends the close after the connecting time.
        m_connectingTimer.start();
        return;
    }
    disconnectFromDevice();
}

// Only a controller that got at least as far as connected is asked to disconnect, and that path
// counts as a disconnection even without a completed set-up. A connecting or unconnected
// controller is simply released.
void BLEDevice::disconnectFromDevice() {
    m_watchdogTimer.stop();
    if (m_controller) {
        const auto state = m_controller->state();
        if (state == QLowEnergyController::ConnectedState ||
            state == QLowEnergyController::DiscoveringState ||
            state == QLowEnergyController::DiscoveredState) {
            m_controller->disconnectFromDevice();
            handleUninitialized(true);
            return;
        }
    }
    handleUninitialized(false);
}

// Every tear-down passes here. A repeat call without forceDisconnect finds every flag cleared and
// reports nothing.
void BLEDevice::handleUninitialized(bool forceDisconnect) {
    enum class Report { None, Disconnected, ConnectingFailed };
    // A first connection that never carried has failed, even when its controller was
    // connected; a close that was asked for is a disconnection.
    Report report = Report::None;
    // Example: on a first connection whose controller connected but whose notifications were never
    // confirmed, m_initialized is false and m_initializing is true. It therefore reports
    // connectingFailed, even on the forced path from disconnectFromDevice.
    if (m_initialized || m_closing) {
        report = Report::Disconnected;
    } else if (m_initializing) {
        report = Report::ConnectingFailed;
    } else if (forceDisconnect) {
        report = Report::Disconnected;
    }
    // The state is settled before anyone hears of it: a receiver may destroy the link.
    m_initialized = false;
    m_initializing = false;
    m_reconnecting = false;
    m_closing = false;
    m_setupDone = false;
    m_notificationsSwitchable = false;
    m_receiveBuffer.clear();
    m_watchdogTimer.stop();
    m_connectingTimer.stop();
    m_reconnectingTimer.stop();
    m_reinitializeDeadline.reset();
    deleteLowEnergyService();
    deleteLowEnergyController();
    if (report == Report::Disconnected) {
        emit disconnected();
    } else if (report == Report::ConnectingFailed) {
        emit connectingFailed();
    }
}

// ---- Release ----

void BLEDevice::deleteLowEnergyService() {
    if (!m_service) {
        return;
    }
    // Disconnecting and incrementing the generation together ensure that no signal from this
    // object, emitted or already queued, reaches the handlers.
    disconnect(m_service, nullptr, this, nullptr);
    m_service->deleteLater();
    m_service = nullptr;
    ++m_serviceGeneration;
    // Back to -1, so the characteristic accessors use version 4 until a service is chosen.
    m_serviceVersion = -1;
    m_notificationsSwitchable = false;
}

void BLEDevice::deleteLowEnergyController() {
    if (!m_controller) {
        return;
    }
    // The connecting timer belongs to one controller's attempt and stops with it.
    m_connectingTimer.stop();
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller->deleteLater();
    m_controller = nullptr;
    ++m_controllerGeneration;
}
