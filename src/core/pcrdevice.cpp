#include "core/pcrdevice.h"

#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>

#include "bluetooth/bleutils.h"
#include "connection/connection.h"
#include "connection/connectionfactory.h"
#include "connection/connectionv3.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv4.h"
#include "connection/connectionv4ble.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice_p.h"
#include "core/programdurationestimator.h"
#include "logging/logger.h"
#include "logging/logsubject.h"
#include "utils/helpers.h"

// The device's identity and its connection. The programs and run commands, the live
// run data and the stored record are implemented beside this file.

int PCRDevice::m_idIncrement = 0;

using PcrDeviceDetail::boolText;
using PcrDeviceDetail::isBleType;
using PcrDeviceDetail::isUsbType;
using PcrDeviceDetail::isV3Type;

namespace {
// A reading from a device, or 0 when it is not a number.
float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0F;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

PCRDevice::PCRDevice(const HidDeviceEntry& entry, PCRConst::ConnectionType type, QObject* parent)
    : QObject(parent)
    , m_deviceId(m_idIncrement++)
    , m_initTimer(new QTimer(this))
    , m_stateController(new DeviceStateController(this)) {
    m_connectionData.connectionType = type;
    m_connectionData.hid_serial_number = entry.serialNumber;
    m_connectionData.hid_path = entry.path;
    m_hidDeviceEntry = entry;
    init();
}

PCRDevice::PCRDevice(const QBluetoothDeviceInfo& info, PCRConst::ConnectionType type,
                     QObject* parent)
    : QObject(parent)
    , m_deviceId(m_idIncrement++)
    , m_initTimer(new QTimer(this))
    , m_stateController(new DeviceStateController(this)) {
    m_connectionData.connectionType = type;
    m_bleDeviceInfo = info;
    setup();
    setupBleDevice();
}

PCRDevice::PCRDevice(PCRConst::ConnectionType type, QObject* parent)
    : QObject(parent)
    , m_deviceId(m_idIncrement++)
    , m_initTimer(new QTimer(this))
    , m_stateController(new DeviceStateController(this)) {
    m_connectionData.connectionType = type;
    init();
}

PCRDevice::~PCRDevice() {
    // Nothing that holds the device hears from it while it goes.
    blockSignals(true);
    m_initTimer->stop();
    if (m_connection) {
        disconnectDevice(true);
    }
    // A thread left by an earlier disconnect is ended too.
    stopConnectionThread();
}

bool PCRDevice::event(QEvent* event) {
    const LogSubject about(logSubject());
    return QObject::event(event);
}

void PCRDevice::init() {
    setup();
    deviceInit();
}

void PCRDevice::setup() {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Unmarked for an upload when made; a person's mark then survives every reconnection.
    setProperty(PCR::IS_SELECTED_PROPERTY.constData(), false);
    if (connectionType() == PCRConst::USB_CTP_V1) {
        createProgramDurationEstimator();
    }
    setNullProgram();
    prepareDeviceInitTimeoutTimer();
    connect(m_stateController, &DeviceStateController::currentStateChanged, this,
            &PCRDevice::dataUpdated, Qt::UniqueConnection);
}

void PCRDevice::setupBleDevice() {
    m_bleName = m_bleDeviceInfo.name();
    m_bleId = PCR::BleUtils::getDeviceId(m_bleDeviceInfo);
    m_connectionData.ble_unique_string = m_bleId;
}

void PCRDevice::prepareDeviceInitTimeoutTimer() {
    m_initTimer->setInterval(sc_deviceInitializationTimeout);
    m_initTimer->setSingleShot(true);
    connect(m_initTimer, &QTimer::timeout, this, &PCRDevice::onDeviceInitTimer,
            Qt::UniqueConnection);
}

void PCRDevice::createProgramDurationEstimator() {
    if (!m_durationEstimator) {
        m_durationEstimator = new ProgramDurationEstimator(this);
    }
}

// ---------------------------------------------------------------------------
// Connection

void PCRDevice::deviceInit() {
    const LogSubject about(logSubject());
    setIsConnecting(true);
    m_isDeviceInitialization = true;
    m_linkOpen = false;

    deleteConnectionAndHisThread(true);

    const PCRConst::ConnectionType type = connectionType();
    ConnectionSource source;
    source.hidEntry = m_hidDeviceEntry;
    source.bleDeviceInfo = m_bleDeviceInfo;
    source.deviceId = m_deviceId;
    source.owner = this;
    m_connection = ConnectionFactory::create(type, source);
    if (!m_connection) {
        qWarning() << "Error: You are using undefined/uninitialized/unknown connection.";
        m_isDeviceInitialization = false;
        return;
    }
    ++m_connectionEpoch;
    m_newRunsAwaited = 0;

    if (isV3Type(type)) {
        // A generation-3 device counts as busy writing its program memory until its
        // connection says otherwise.
        setEepromBusy(true);
    }
    // A busy mark belonged to the connection replaced; the new one sets its own.
    setDeviceBusy(false);
    startConnectionThread();
    connectConnectionSignals();
    invokeOnConnection("connectionInit");
    m_initTimer->start();
}

void PCRDevice::connectConnectionSignals() {
    Connection* connection = m_connection;
    const quint64 epoch = m_connectionEpoch;
    const auto queued = Qt::QueuedConnection;
    // Each handler first checks that its connection is still the device's one.
    const auto current = [this, epoch] {
        return epoch == m_connectionEpoch;
    };

    connect(
        connection, &Connection::deviceInitFinished, this,
        [this, current] {
            if (current()) {
                onDeviceInitFinished();
            }
        },
        queued);
    connect(
        connection, &Connection::isHandleConnectedChanged, this,
        [this, current](bool handleConnected) {
            if (current()) {
                onIsHandleConnectedChanged(handleConnected);
            }
        },
        queued);
    connect(
        connection, &Connection::openFailed, this,
        [this, current] {
            if (current()) {
                onOpenFailed();
            }
        },
        queued);
    connect(
        m_stateController, &DeviceStateController::stateChangeRequested, connection,
        [connection](PCRConst::DeviceStatus state) {
            connection->setState(int(state));
            if (state == PCRConst::DS_RESET) {
                connection->markNewRunAsked();
            }
        },
        queued);
    connect(
        connection, &Connection::newRunAsked, this,
        [this, current] {
            if (current() && m_newRunsAwaited > 0) {
                --m_newRunsAwaited;
            }
        },
        queued);
    // What the connection told before it handled a request for a new run is the run
    // before's: it enters neither the new run's state nor its chart.
    const auto ofTheRunShown = [this, current] {
        return current() && m_newRunsAwaited == 0;
    };
    // The state controller filters the report before the device's own handler reads it.
    connect(
        connection, &Connection::currentStateChanged, this,
        [this, ofTheRunShown](PCRConst::DeviceStatus state) {
            if (ofTheRunShown()) {
                m_stateController->updateCurrentState(state);
                onCurrentStateUpdated(state);
            }
        },
        queued);
    connect(
        connection, &Connection::chartDataReceived, this,
        [this, ofTheRunShown](ChartData point) {
            if (ofTheRunShown()) {
                onTempChartDataReceived(point);
            }
        },
        queued);
    connect(
        connection, &Connection::dataUpdated, this,
        [this, current] {
            if (current()) {
                emit dataUpdated();
            }
        },
        queued);
    // Heard from this connection even after it has been replaced: a program or command
    // given as the link is lost, and failing on the old connection once the device has
    // started a new one, is told all the same (once, as each one asked is).
    connect(
        connection, &Connection::messageNotSent, m_undeliveredReports,
        [this](int messageType) { onMessageNotSent(messageType); }, queued);
    connect(
        connection, &Connection::runCommandNotSent, m_undeliveredReports,
        [this](int state) { onRunCommandNotSent(state); }, queued);
    // Also told when the change ended with a connection replaced meanwhile; the new
    // connection shows the device's own settings once it has read them.
    connect(
        connection, &Connection::settingsChangeNotTaken, m_undeliveredReports,
        [this, current, epoch] {
            if (current()) {
                // The connection holds the device's own settings again: shown as such.
                updateDeviceData();
            } else {
                settingsChangeGivenUpOnReplaced(epoch);
            }
            emit settingsNotChanged();
        },
        queued);
    // A value the device took from the connection its changes were handed to is its own: a
    // later change given up, on this connection or after it was replaced, turns back to it.
    // Heard, like the give-up, even once the connection is replaced, and in the order told:
    // a value taken just before the link was lost is the one a later give-up turns back to.
    const auto handedChanges = [this, epoch] {
        return epoch == m_settingsChangeEpoch;
    };
    connect(
        connection, &Connection::machineNameTaken, m_undeliveredReports,
        [this, handedChanges](const QString& name) {
            if (handedChanges() && m_renameAwaited) {
                // A later new name may still be on its way; this one is the device's now.
                m_renameAwaited = name != m_deviceData.machineName;
                m_nameBeforeRename = name;
            }
        },
        queued);
    connect(
        connection, &Connection::autoStartTaken, m_undeliveredReports,
        [this, handedChanges](bool on) {
            if (handedChanges() && m_autoStartAwaited) {
                // A later change may still be on its way; this one is the device's now.
                m_autoStartAwaited = on != m_deviceData.autoStartOn;
                m_autoStartBeforeChange = on;
            }
        },
        queued);
    connect(
        connection, &Connection::programReceived, this,
        [this, current](const QByteArray& message, int generation) {
            if (current()) {
                emit newProgramReceived(message, generation);
            }
        },
        queued);
    const auto onBusy = [this, current](bool busy) {
        if (current()) {
            onDeviceBusyChanged(busy);
        }
    };
    // The Bluetooth LE relays live in the main thread and are delivered directly.
    if (auto* ble = qobject_cast<ConnectionV3BLE*>(connection)) {
        connectBleSignals(ble);
    } else if (auto* ble = qobject_cast<ConnectionV4BLE*>(connection)) {
        connectBleSignals(ble);
    }
    // A USB attempt that ended without the device initialised: a step never answered (the
    // state stream's request among them) or the attempt's bound run out. Over Bluetooth
    // LE the link reports its failed connection itself.
    if (!qobject_cast<ConnectionV3BLE*>(connection) &&
        !qobject_cast<ConnectionV4BLE*>(connection)) {
        for (const auto ended : {&Connection::initialisationFailed, &Connection::attemptTimedOut}) {
            connect(
                connection, ended, this,
                [this, current] {
                    if (current()) {
                        onAttemptEnded();
                    }
                },
                queued);
        }
    }
    if (auto* v3 = qobject_cast<ConnectionV3*>(connection)) {
        connect(
            v3, &ConnectionV3::eepromBusyChanged, this,
            [this, current](bool busy) {
                if (current()) {
                    setEepromBusy(busy);
                }
            },
            queued);
        connect(v3, &ConnectionV3::deviceBusyChanged, this, onBusy, queued);
    } else if (auto* v4 = qobject_cast<ConnectionV4*>(connection)) {
        connect(v4, &ConnectionV4::deviceBusyChanged, this, onBusy, queued);
    }
}

template <typename BleConnection>
void PCRDevice::connectBleSignals(BleConnection* connection) {
    connect(connection, &BleConnection::availableChanged, this,
            &PCRDevice::onDeviceAvailableChanged, Qt::UniqueConnection);
    connect(connection, &BleConnection::connectingFailed, this, &PCRDevice::connectingFailed,
            Qt::UniqueConnection);
    connect(connection, &BleConnection::bleNameChanged, this, &PCRDevice::bleNameChanged,
            Qt::UniqueConnection);
}

void PCRDevice::startConnectionThread() {
    if (!ConnectionFactory::runsInOwnThread(connectionType())) {
        return;
    }
    m_connectionThread = new QThread();
    m_connectionThread->setObjectName(QStringLiteral("Connection %1").arg(m_deviceId));
    // The thread serves this device alone: every line it logs is about the device.
    connect(
        m_connectionThread, &QThread::started, m_connectionThread,
        [subject = logSubject()] { LogSubject::setForThread(subject); }, Qt::DirectConnection);
    m_connection->moveToThread(m_connectionThread);
    m_connectionThread->start(QThread::InheritPriority);
}

void PCRDevice::stopConnectionThread() {
    if (!m_connectionThread) {
        return;
    }
    QThread* thread = m_connectionThread;
    m_connectionThread = nullptr;
    thread->quit();
    if (!thread->wait(sc_threadStopTimeout)) {
        const LogSubject about(logSubject());
        // A running thread must never be destroyed; polls are short, so it does end.
        qWarning() << "Connection thread of device" << m_deviceId
                   << "did not stop in time; waiting on";
        thread->wait();
    }
    delete thread;
}

void PCRDevice::deleteConnectionAndHisThread(bool closeHandle) {
    if (!m_connection) {
        stopConnectionThread();
        return;
    }
    Connection* old = m_connection;
    m_connection = nullptr;
    ++m_connectionEpoch;
    m_newRunsAwaited = 0;
    disconnect(old, nullptr, this, nullptr);
    disconnect(m_stateController, nullptr, old, nullptr);

    QThread* oldThread = old->thread();
    const bool ownThread = oldThread != thread() && oldThread->isRunning();
    if (oldThread == thread()) {
        // What was asked of it before it is replaced is done first, as a connection in
        // its own thread does before it is closed, so that a program or command it can no
        // longer deliver is reported rather than dropped with it.
        QCoreApplication::sendPostedEvents(old, QEvent::MetaCall);
    }
    if (closeHandle) {
        // Closed in its own thread, so that no poll reads a handle being closed;
        // the thread never waits for the main thread, so this cannot deadlock.
        QMetaObject::invokeMethod(old, "disconnectHandle",
                                  ownThread ? Qt::BlockingQueuedConnection : Qt::DirectConnection);
    }
    old->deleteLater();
    // Ending the thread runs the connection's deferred deletion in it.
    stopConnectionThread();
}

void PCRDevice::connectDevice() {
    if (!m_bleDeviceInfo.isValid()) {
        return;
    }
    m_disconnectRequested = false;
    setIsDisconnecting(false);
    deviceInit();
}

void PCRDevice::reconnect(const HidDeviceEntry& entry) {
    const LogSubject about(logSubject());
    qInfo() << "DEVICE RECONNECT: " << m_deviceId;
    m_hidDeviceEntry = entry;
    m_connectionData.hid_path = entry.path;
    reconnect();
}

void PCRDevice::reconnect() {
    deviceInit();
}

void PCRDevice::setBleDevice(const QBluetoothDeviceInfo& info) {
    const LogSubject about(logSubject());
    if (m_bleDeviceInfo.isValid()) {
        qCDebug(BLELogs) << "New BLE device:" << info.name() << PCR::BleUtils::getDeviceId(info)
                         << "old BLE device:" << m_bleName << m_bleId;
    }
    m_bleDeviceInfo = info;
    setupBleDevice();
    emit dataUpdated();
    if (wasConnected() && connectionType() == PCRConst::BLE_CTP_V3) {
        qCInfo(BLELogs) << "Connecting to a device which came back online";
        connectDevice();
    }
}

void PCRDevice::disconnectDevice(bool final) {
    const LogSubject about(logSubject());
    if (!m_bleDeviceInfo.isValid() && m_connection && !m_connection->isConnected() && !final) {
        return;
    }
    qInfo() << "Disconnecting:" << machineName() << m_deviceId;
    setIsConnecting(false);
    setIsDisconnecting(true);
    m_wasConnected = false;
    m_disconnectRequested = true;
    if (!m_connection) {
        return;
    }
    if (final) {
        deleteConnectionAndHisThread(true);
    } else {
        invokeOnConnection("disconnectHandle");
    }
}

bool PCRDevice::compare(const HidDeviceEntry& entry) const {
    return !entry.serialNumber.isEmpty() &&
           entry.serialNumber == m_connectionData.hid_serial_number;
}

bool PCRDevice::compare(const QBluetoothDeviceInfo& info) const {
    if (!info.isValid()) {
        return false;
    }
    if (isESP32Device()) {
        qCDebug(BLEScannerLogs) << "Comparing names" << info.name() << m_bleName;
        return !info.name().isEmpty() && info.name() == m_bleName;
    }
    const QString id = PCR::BleUtils::getDeviceId(info);
    qCDebug(BLEScannerLogs) << "Comparing IDs" << id << m_bleId;
    return !id.isEmpty() && id == m_bleId;
}

bool PCRDevice::isESP32Device() const {
    return connectionType() == PCRConst::USB_CTP_V4 || connectionType() == PCRConst::BLE_CTP_V4;
}

bool PCRDevice::isV1Connection() const {
    return connectionType() == PCRConst::USB_CTP_V1;
}

bool PCRDevice::isBleDevice() const {
    return m_bleDeviceInfo.isValid();
}

QString PCRDevice::connectionTypeName() const {
    if (isUsbType(connectionType())) {
        return QStringLiteral("USB");
    }
    if (isBleType(connectionType())) {
        return QStringLiteral("BLE");
    }
    if (connectionType() == PCRConst::EMUL_CTP_V3) {
        return QStringLiteral("EMUL");
    }
    return {};
}

bool PCRDevice::isConnected() const {
    return m_connection && m_connection->isConnected();
}

bool PCRDevice::isConnectionInitialized() const {
    return m_connection && m_connection->isDeviceInitialized();
}

bool PCRDevice::isOnline() const {
    return isConnected() && isConnectionInitialized();
}

bool PCRDevice::wasConnected() const {
    return m_wasConnected && !m_disconnectRequested;
}

void PCRDevice::onDeviceInitFinished() {
    m_initTimer->stop();
    m_isDeviceInitialization = false;
    updateDeviceData();
    setIsConnecting(false);
    setIsDisconnecting(false);
    m_wasConnected = true;
    if (isConnectionInitialized()) {
        m_attemptFailureTold = false;
    }
    const QString initialized =
        m_connection ? boolText(m_connection->isDeviceInitialized()) : QStringLiteral("null");
    qInfo().noquote() << "DEVICE INIT FINISHED: " << m_deviceId << initialized << machineName()
                      << serialNumber();
}

void PCRDevice::onDeviceInitTimer() {
    // A connection that bounds its own attempt keeps its open link until that bound ends
    // the attempt: replaced here, an attempt that never ends would start over at every
    // listing without a word.
    if (connectionBoundsItsAttempt() && m_linkOpen) {
        return;
    }
    m_isDeviceInitialization = false;
}

void PCRDevice::onAttemptEnded() {
    m_isDeviceInitialization = false;
    if (!m_attemptFailureTold) {
        m_attemptFailureTold = true;
        emit connectingFailed();
    }
}

bool PCRDevice::connectionBoundsItsAttempt() const {
    const PCRConst::ConnectionType type = connectionType();
    return type == PCRConst::USB_CTP_V3 || type == PCRConst::USB_CTP_V4;
}

void PCRDevice::onIsHandleConnectedChanged(bool handleConnected) {
    m_linkOpen = handleConnected;
    if (!handleConnected) {
        // The attempt ends with its link; a device plugged in again is told anew.
        if (!m_initTimer->isActive()) {
            m_isDeviceInitialization = false;
        }
        m_attemptFailureTold = false;
        // Nothing of a closed link stays: the device is shown offline, neither connecting
        // nor busy, whatever its transport and generation.
        setIsConnecting(false);
        setEepromBusy(false);
        setDeviceBusy(false);
    }
}

void PCRDevice::onOpenFailed() {
    qWarning() << "DEVICE NOT CONNECTED: " << m_deviceId << "could not be opened";
    // Shown as not connected, as after a lost handle. The attempt's time runs on: the
    // poller's listings start the next attempt once it is over, so that a device listed
    // but never opened is not retried at every poll.
    onIsHandleConnectedChanged(false);
}

void PCRDevice::onDeviceBusyChanged(bool busy) {
    // The mark is told while the device is still connecting, so that those who follow it
    // know it turned busy during the attempt.
    setDeviceBusy(busy);
    if (busy) {
        setIsConnecting(false);
        setIsDisconnecting(false);
    }
}

void PCRDevice::onDeviceAvailableChanged(bool available) {
    const LogSubject about(logSubject());
    emit dataUpdated();
    if (available) {
        return;
    }
    if (m_isConnecting) {
        emit deviceUnavailable();
    }
    m_bleDeviceInfo = QBluetoothDeviceInfo();
    qInfo() << "BLE OFF OR NO BLE ADAPTER OR DEVICE UNPAIRED/UNPOWERED";
}

void PCRDevice::bleNameChanged(QString newName) {
    m_bleName = newName;
}

void PCRDevice::updateDeviceData() {
    if (m_connection) {
        m_renameAwaited = false;
        m_autoStartAwaited = false;
        m_deviceData.machineName = m_connection->machineName();
        m_deviceData.modelName = m_connection->modelName();
        m_deviceData.firmware = m_connection->firmwareVersion();
        m_deviceData.serialNumber = m_connection->serialNumber();
        m_deviceData.autoStartOn = m_connection->autoStartOn();
    }
    emit dataUpdated();
}

void PCRDevice::settingsChangeGivenUpOnReplaced(quint64 epoch) {
    if (epoch != m_settingsChangeEpoch) {
        return;
    }
    if (m_renameAwaited) {
        m_deviceData.machineName = m_nameBeforeRename;
        m_renameAwaited = false;
    }
    if (m_autoStartAwaited) {
        m_deviceData.autoStartOn = m_autoStartBeforeChange;
        m_autoStartAwaited = false;
    }
    emit dataUpdated();
}

void PCRDevice::setIsConnecting(bool connecting) {
    if (m_isConnecting != connecting) {
        m_isConnecting = connecting;
        emit dataUpdated();
    }
}

void PCRDevice::setIsDisconnecting(bool disconnecting) {
    if (m_isDisconnecting != disconnecting) {
        m_isDisconnecting = disconnecting;
        emit dataUpdated();
    }
}

void PCRDevice::setEepromBusy(bool busy) {
    if (m_eepromBusy != busy) {
        m_eepromBusy = busy;
        emit eepromBusyChanged(busy);
    }
}

void PCRDevice::setDeviceBusy(bool busy) {
    if (m_deviceBusy != busy) {
        m_deviceBusy = busy;
        emit deviceBusyChanged(busy);
    }
}

// ---------------------------------------------------------------------------
// Identity

void PCRDevice::setMachineName(const QString& name) {
    // A device holds at most this many bytes; the row, the log and the device agree.
    const QString limited = PCRConst::trimToByteLength(name, PCRConst::machineNameMaxLength());
    if (limited == m_deviceData.machineName) {
        return;
    }
    if (isConnected()) {
        if (!m_renameAwaited) {
            m_nameBeforeRename = m_deviceData.machineName;
            m_renameAwaited = true;
        }
        m_settingsChangeEpoch = m_connectionEpoch;
        invokeOnConnection("setMachineName", Q_ARG(QString, limited));
    }
    m_deviceData.machineName = limited;
    emit dataUpdated();
}

void PCRDevice::tellRenameNotSent() {
    qWarning() << "The new name did not reach device" << m_deviceId << ": it is not online";
    emit renameNotSent();
}

void PCRDevice::setModelName(const QString& name) {
    m_deviceData.modelName = name;
}

void PCRDevice::setSerialNumber(const QString& serialNumber) {
    m_deviceData.serialNumber = serialNumber;
}

void PCRDevice::setFirmwareVersion(const QString& firmware) {
    m_deviceData.firmware = firmware;
}

void PCRDevice::setAutoStartOn(bool on) {
    if (m_deviceData.autoStartOn == on) {
        return;
    }
    if (isConnected()) {
        if (!m_autoStartAwaited) {
            m_autoStartBeforeChange = m_deviceData.autoStartOn;
            m_autoStartAwaited = true;
        }
        m_settingsChangeEpoch = m_connectionEpoch;
        invokeOnConnection("setAutoStartOn", Q_ARG(bool, on));
    }
    m_deviceData.autoStartOn = on;
}

bool PCRDevice::isAutoStartSupported() const {
    return m_connection && m_connection->supportsAutoStart();
}

bool PCRDevice::isProgramTypeSupported(Program::ProgramType type) const {
    return m_connection && m_connection->isProgramTypeSupported(type);
}

float PCRDevice::lidTemp() const {
    return isConnected() ? finiteOrZero(m_connection->lidTemp()) : 0.0F;
}

float PCRDevice::blockTemp() const {
    return isConnected() ? finiteOrZero(m_connection->blockTemp()) : 0.0F;
}

float PCRDevice::powerVoltage() const {
    return m_connection ? finiteOrZero(m_connection->powerVoltage()) : 0.0F;
}

bool PCRDevice::isPowerSupply() const {
    return m_connection && m_connection->isPowerSupply();
}
