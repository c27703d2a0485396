#include "core/pcrdevice.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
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
#include "core/programdurationestimator.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "logging/logger.h"
#include "utils/bellcontroller.h"
#include "utils/helpers.h"

int PCRDevice::m_idIncrement = 0;

const QMap<int, QString> PCRDevice::roleNames = {
    {0, QStringLiteral("m_deviceId")},
    {1, QStringLiteral("m_connectionData")},
    {2, QStringLiteral("ProtocolTempChartData")},
    {3, QStringLiteral("ProtocolDnaChartData")},
    {4, QStringLiteral("autoStartOn")},
    {5, QStringLiteral("firmware")},
    {6, QStringLiteral("serialNumber")},
    {7, QStringLiteral("machineName")},
    {8, QStringLiteral("modelName")},
    {9, QStringLiteral("m_finishTime")},
    {10, QStringLiteral("m_secPauseCounter")},
    {11, QStringLiteral("m_secStopCounter")},
    {12, QStringLiteral("bleName")},
    {13, QStringLiteral("bleId")},
};

const QMap<int, QString> PCRDevice::subRoles = {
    {0, QStringLiteral("connectionType")},
    {1, QStringLiteral("ble_unique_string")},
    {2, QStringLiteral("hid_serial_number")},
    {3, QStringLiteral("time")},
    {4, QStringLiteral("temp")},
    {5, QStringLiteral("cycle")},
    {6, QStringLiteral("dnaSamples")},
};

namespace {
bool isUsbType(int type) {
    return type == PCRConst::USB_CTP_V1 || type == PCRConst::USB_CTP_V3 ||
           type == PCRConst::USB_CTP_V4;
}

bool isBleType(int type) {
    return type == PCRConst::BLE_CTP_V3 || type == PCRConst::BLE_CTP_V4;
}

bool isV3Type(int type) {
    return type == PCRConst::USB_CTP_V3 || type == PCRConst::BLE_CTP_V3 ||
           type == PCRConst::EMUL_CTP_V3;
}

// A reading from a device, or 0 when it is not a number.
float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0F;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QJsonArray pointsToJson(const ChartDataContainer& points, const QString& xKey,
                        const QString& yKey) {
    QJsonArray array;
    for (int i = 0; i < points.count(); ++i) {
        array.append(QJsonObject{{xKey, points.xAt(i)}, {yKey, points.yAt(i)}});
    }
    return array;
}

void pointsFromJson(const QJsonValue& value, ChartDataContainer& points, const QString& xKey,
                    const QString& yKey) {
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject point = element.toObject();
        points.append(ChartData(point.value(xKey).toDouble(), point.value(yKey).toDouble()));
    }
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

PCRDevice::PCRDevice(const QJsonObject& json, QObject* parent)
    : QObject(parent)
    , m_deviceId(m_idIncrement++)
    , m_initTimer(new QTimer(this))
    , m_stateController(new DeviceStateController(this)) {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    setNullProgram();
    prepareDeviceInitTimeoutTimer();
    connect(m_stateController, &DeviceStateController::currentStateChanged, this,
            &PCRDevice::dataUpdated, Qt::UniqueConnection);

    for (auto key = roleNames.cbegin(); key != roleNames.cend(); ++key) {
        const QJsonValue value = json.value(key.value());
        switch (key.key()) {
        case 1: {
            const QJsonObject connection = value.toObject();
            // Kept as read: a type this build does not know never gets a connection.
            const int type = connection.value(subRoles.value(0)).toInt();
            m_connectionData.connectionType = static_cast<PCRConst::ConnectionType>(type);
            if (isUsbType(type)) {
                m_connectionData.hid_serial_number = connection.value(subRoles.value(2)).toString();
            } else if (isBleType(type)) {
                m_connectionData.ble_unique_string = connection.value(subRoles.value(1)).toString();
            }
            break;
        }
        case 2:
            pointsFromJson(value, m_tempChartData, subRoles.value(3), subRoles.value(4));
            break;
        case 3:
            pointsFromJson(value, m_dnaChartData, subRoles.value(5), subRoles.value(6));
            break;
        case 4:
            setAutoStartOn(value.toBool());
            break;
        case 5:
            m_deviceData.firmware = value.toString();
            break;
        case 6:
            m_deviceData.serialNumber = value.toString();
            break;
        case 7:
            m_deviceData.machineName = value.toString();
            break;
        case 8:
            m_deviceData.modelName = value.toString();
            break;
        case 9:
            m_finishTime = PCR::truncatedToInt(value.toDouble());
            break;
        case 10:
            m_secPauseCounter = PCR::truncatedToInt(value.toDouble());
            break;
        case 11:
            m_secStopCounter = PCR::truncatedToInt(value.toDouble());
            break;
        case 12:
            m_bleName = value.toString();
            break;
        case 13:
            m_bleId = value.toString();
            break;
        default:
            break;
        }
    }
    if (connectionType() == PCRConst::USB_CTP_V1) {
        createProgramDurationEstimator();
    }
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

void PCRDevice::init() {
    setup();
    deviceInit();
}

void PCRDevice::setup() {
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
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
// Stored record

bool PCRDevice::validateDeviceJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return false;
    }
    for (const QString& key : roleNames) {
        if (!json.contains(key)) {
            return false;
        }
    }
    const QJsonObject connection = json.value(roleNames.value(1)).toObject();
    const int type = connection.value(subRoles.value(0)).toInt();
    if (isUsbType(type)) {
        return connection.contains(subRoles.value(2));
    }
    if (isBleType(type)) {
        return connection.contains(subRoles.value(1));
    }
    return true;
}

QJsonObject PCRDevice::toJsonObject() const {
    QJsonObject connection{{subRoles.value(0), int(connectionType())}};
    if (isUsbType(connectionType())) {
        connection.insert(subRoles.value(2), m_connectionData.hid_serial_number);
    } else if (isBleType(connectionType())) {
        connection.insert(subRoles.value(1), m_connectionData.ble_unique_string);
    }
    return QJsonObject{
        {roleNames.value(0), m_deviceId},
        {roleNames.value(1), connection},
        {roleNames.value(2), pointsToJson(m_tempChartData, subRoles.value(3), subRoles.value(4))},
        {roleNames.value(3), pointsToJson(m_dnaChartData, subRoles.value(5), subRoles.value(6))},
        {roleNames.value(4), m_deviceData.autoStartOn},
        {roleNames.value(5), m_deviceData.firmware},
        {roleNames.value(6), m_deviceData.serialNumber},
        {roleNames.value(7), m_deviceData.machineName},
        {roleNames.value(8), m_deviceData.modelName},
        {roleNames.value(9), m_finishTime},
        {roleNames.value(10), m_secPauseCounter},
        {roleNames.value(11), m_secStopCounter},
        {roleNames.value(12), m_bleName},
        {roleNames.value(13), m_bleId},
    };
}

QString PCRDevice::toJson() const {
    return QString::fromUtf8(QJsonDocument(toJsonObject()).toJson(QJsonDocument::Indented));
}

// ---------------------------------------------------------------------------
// Connection

template <typename... Args>
void PCRDevice::invokeOnConnection(const char* method, Args&&... args) const {
    if (m_connection) {
        QMetaObject::invokeMethod(m_connection, method, Qt::QueuedConnection,
                                  std::forward<Args>(args)...);
    }
}

void PCRDevice::deviceInit() {
    setIsConnecting(true);
    m_isDeviceInitialization = true;
    setProperty("isSelected", false);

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

    if (isV3Type(type)) {
        // A generation-3 device counts as busy writing its program memory until its
        // connection says otherwise.
        setEepromBusy(true);
    }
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
        m_stateController, &DeviceStateController::stateChangeRequested, connection,
        [connection](PCRConst::DeviceStatus state) { connection->setState(int(state)); }, queued);
    // The state controller filters the report before the device's own handler reads it.
    connect(
        connection, &Connection::currentStateChanged, this,
        [this, current](PCRConst::DeviceStatus state) {
            if (current()) {
                m_stateController->updateCurrentState(state);
                onCurrentStateUpdated(state);
            }
        },
        queued);
    connect(
        connection, &Connection::chartDataReceived, this,
        [this, current](ChartData point) {
            if (current()) {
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
    connect(
        connection, &Connection::messageNotSent, this,
        [this, current](int messageType) {
            if (current()) {
                onMessageNotSent(messageType);
            }
        },
        queued);
    connect(
        connection, &Connection::settingsChangeNotTaken, this,
        [this, current] {
            if (current()) {
                emit settingsNotChanged();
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
    disconnect(old, nullptr, this, nullptr);
    disconnect(m_stateController, nullptr, old, nullptr);

    QThread* oldThread = old->thread();
    const bool ownThread = oldThread != thread() && oldThread->isRunning();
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
    qInfo() << "DEVICE RECONNECT: " << m_deviceId;
    m_hidDeviceEntry = entry;
    m_connectionData.hid_path = entry.path;
    reconnect();
}

void PCRDevice::reconnect() {
    deviceInit();
}

void PCRDevice::setBleDevice(const QBluetoothDeviceInfo& info) {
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
    const QString initialized =
        m_connection ? boolText(m_connection->isDeviceInitialized()) : QStringLiteral("null");
    qInfo().noquote() << "DEVICE INIT FINISHED: " << m_deviceId << initialized << machineName()
                      << serialNumber();
}

void PCRDevice::onDeviceInitTimer() {
    m_isDeviceInitialization = false;
}

void PCRDevice::onIsHandleConnectedChanged(bool handleConnected) {
    if (!handleConnected) {
        setIsConnecting(false);
        setEepromBusy(false);
    }
}

void PCRDevice::onDeviceBusyChanged(bool busy) {
    setDeviceBusy(busy);
    if (busy) {
        setIsConnecting(false);
        setIsDisconnecting(false);
    }
}

void PCRDevice::onDeviceAvailableChanged(bool available) {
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
        m_deviceData.machineName = m_connection->machineName();
        m_deviceData.modelName = m_connection->modelName();
        m_deviceData.firmware = m_connection->firmwareVersion();
        m_deviceData.serialNumber = m_connection->serialNumber();
        m_deviceData.autoStartOn = m_connection->autoStartOn();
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
    m_deviceData.machineName = limited;
    if (isConnected()) {
        invokeOnConnection("setMachineName", Q_ARG(QString, limited));
    }
    emit dataUpdated();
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
    m_deviceData.autoStartOn = on;
    if (isConnected()) {
        invokeOnConnection("setAutoStartOn", Q_ARG(bool, on));
    }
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

// ---------------------------------------------------------------------------
// Programs and run commands

void PCRDevice::setProgram(const ProgramPtr& program) {
    m_chosenProgram = program;
    ProgramPtr clone = program;
    if (program && program->isValid()) {
        const QString firmware = program->minimumFirmwareVer();
        const PCRConst::ConnectionType type = connectionType();
        if (type == PCRConst::USB_CTP_V1 &&
            (firmware == QLatin1String("3.0") || firmware == QLatin1String("4.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV1 clone";
            clone = program->makeCloneV1(false);
        } else if (isV3Type(type) &&
                   (firmware == QLatin1String("1.0") || firmware == QLatin1String("4.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV3 clone";
            clone = program->makeCloneV3(false);
        } else if (isESP32Device() &&
                   (firmware == QLatin1String("1.0") || firmware == QLatin1String("3.0"))) {
            qCDebug(CTPLogs) << "Make ProgramV4 clone";
            clone = program->makeCloneV4(false);
        } else {
            qCDebug(CTPLogs) << "Make clone with the same version";
            clone = program->makeClone(false);
        }
    }
    // Queued like every later call, so the connection takes the program before it is
    // told to prepare a start or to send it.
    invokeOnConnection("setProgram", Q_ARG(ProgramPtr, clone));
    m_program = clone;
    m_cyclesData.update(m_program);
    emit dataUpdated();
}

void PCRDevice::setNullProgram() {
    switch (connectionType()) {
    case PCRConst::USB_CTP_V1:
        setProgram(ProgramPtr(new ProgramV1()));
        break;
    case PCRConst::USB_CTP_V3:
    case PCRConst::BLE_CTP_V3:
    case PCRConst::EMUL_CTP_V3:
        setProgram(ProgramPtr(new ProgramV3()));
        break;
    case PCRConst::USB_CTP_V4:
    case PCRConst::BLE_CTP_V4:
        setProgram(ProgramPtr(new ProgramV4()));
        break;
    default:
        setProgram(ProgramPtr());
        break;
    }
}

void PCRDevice::initProgram() {
    m_startDate = QDateTime();
    m_finishTime = -1;
    m_ranInSession = false;
    m_secStopCounter = 0;
    m_secPauseCounter = 0;
    m_initLidTemp = lidTemp();
    m_initBlockTemp = blockTemp();
    invokeOnConnection("initStartProgram");
    m_tempChartData.clear();
    m_dnaChartData.clear();
    m_flexCycle = 0;
    m_flexPartStart = 0;
    m_flexPartStartIndex = 0;
    m_flexPartType = Program::PT_INVALID;
    m_flexPartTypes.clear();
    if (m_durationEstimator) {
        m_durationEstimator->clear();
    }
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->updateCurrentState(PCRConst::DS_UNKNOWN);
}

void PCRDevice::setAndRunProgram(const ProgramPtr& program) {
    setProgram(program);
    if (!isConnected()) {
        return;
    }
    initProgram();
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->setRequestedState(PCRConst::DS_RESET);
    invokeOnConnection("sendCurrentProgram");
    emit dataUpdated();
}

void PCRDevice::playClicked() {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    qInfo() << "PLAY CLICKED" << int(state);
    if (m_chosenProgram) {
        m_chosenProgram->incParameters();
    }
    const bool fromStart = state == PCRConst::DS_STOPPED || state == PCRConst::DS_FINISHED;
    if (fromStart) {
        initProgram();
    }
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->requestState(fromStart ? PCRConst::DS_RESET : PCRConst::DS_START_UP);
    emit dataUpdated();
}

void PCRDevice::pauseClicked() {
    qInfo() << "PAUSE CLICKED";
    m_stateController->requestState(PCRConst::DS_PAUSED);
}

void PCRDevice::restartClicked() {
    qInfo() << "RESET CLICKED";
    if (m_chosenProgram) {
        m_chosenProgram->incParameters();
    }
    initProgram();
    m_stateController->updateCurrentState(PCRConst::DS_LOADING);
    m_stateController->requestState(PCRConst::DS_RESET);
    emit dataUpdated();
}

void PCRDevice::cancelClicked() {
    qInfo() << "CANCEL CLICKED";
    m_stateController->requestState(PCRConst::DS_STOPPED);
}

void PCRDevice::setActiveProgram(const ProgramPtr& program) {
    bool same = false;
    if (program && program == m_chosenProgram) {
        if (!m_connection || !m_connection->startDateReceived()) {
            m_pendingProgram = program;
            watchStartDate();
            qInfo() << "No start date known! Cannot compare protocols. Comparing delayed";
            return;
        }
        same = checkIfProgramIsTheSame(program);
    }
    qInfo().noquote() << "IS SAME PROTOCOL: " << boolText(same)
                      << " , IN CONTROLLER STATE: " << int(m_stateController->currentState());
    if (!same) {
        resetAfterForeignProgram();
    }
    setProgram(program);
}

void PCRDevice::watchStartDate() {
    // Once per connection: the watch stays for the connection's life.
    if (!m_connection || m_startDateWatchEpoch == m_connectionEpoch) {
        return;
    }
    m_startDateWatchEpoch = m_connectionEpoch;
    const quint64 epoch = m_connectionEpoch;
    connect(m_connection, &Connection::startDateChanged, this, [this, epoch] {
        if (epoch == m_connectionEpoch) {
            setProgramDelayed();
        }
    });
}

void PCRDevice::setProgramDelayed() {
    if (!m_pendingProgram) {
        return;
    }
    const bool same = checkIfProgramIsTheSame(m_pendingProgram);
    qInfo().noquote() << "[2] IS SAME PROTOCOL: " << boolText(same)
                      << " , IN CONTROLLER STATE: " << int(m_stateController->currentState());
    if (!same) {
        resetAfterForeignProgram();
    }
    const ProgramPtr program = m_pendingProgram;
    m_pendingProgram.clear();
    setProgram(program);
}

void PCRDevice::onMessageNotSent(int messageType) {
    // The program message has the same type number in every generation.
    constexpr int programMessage = ProtocolV4::PCR_PROTOCOL;
    static_assert(int(ProtocolV1::PCR_PROTOCOL) == programMessage &&
                  int(ProtocolV3::PCR_PROTOCOL) == programMessage);
    if (messageType == programMessage) {
        qWarning() << "The program did not reach device" << m_deviceId;
        emit protocolNotSent();
    }
}

void PCRDevice::resetAfterForeignProgram() {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    initProgram();
    if (state == PCRConst::DS_LOADING) {
        m_stateController->setRequestedState(PCRConst::DS_LOADING);
        emit protocolNotSent();
    }
}

bool PCRDevice::checkIfProgramIsTheSame(const ProgramPtr& program) const {
    Q_UNUSED(program)
    return true;
}

void PCRDevice::getProgramFromDevice() {
    invokeOnConnection("getProgramFromDevice");
}

void PCRDevice::markDeviceInitialized() const {
    invokeOnConnection("setIsDeviceInitialized", Q_ARG(bool, true));
}

bool PCRDevice::isLoading() const {
    return m_stateController->currentState() == PCRConst::DS_LOADING;
}

bool PCRDevice::isPaused() const {
    return m_stateController->currentState() == PCRConst::DS_PAUSED;
}

bool PCRDevice::isStopped() const {
    return m_stateController->currentState() == PCRConst::DS_STOPPED;
}

bool PCRDevice::isStartUp() const {
    return m_stateController->currentState() == PCRConst::DS_START_UP;
}

bool PCRDevice::isProtocolFinished() const {
    return m_stateController->currentState() == PCRConst::DS_FINISHED;
}

bool PCRDevice::isRunning() const {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    return state == PCRConst::DS_START_UP || state == PCRConst::DS_RUNNING;
}

bool PCRDevice::isProtocolInProgress() const {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    return isConnectionInitialized() &&
           (state == PCRConst::DS_START_UP || state == PCRConst::DS_RUNNING ||
            state == PCRConst::DS_PAUSED) &&
           isPowerSupply();
}

bool PCRDevice::isProtocolProcessing() const {
    return isLoading() || isProtocolInProgress() || m_stateController->isStateChanging();
}

bool PCRDevice::isFlexProtocol() const {
    return m_program && m_program->programType() == Program::PT_FLEX;
}

// ---------------------------------------------------------------------------
// Live run data

int PCRDevice::clampedStep() const {
    if (!m_connection || !m_program) {
        return 0;
    }
    return qBound(0, m_connection->step(), qMax(0, m_program->stepsSize()));
}

int PCRDevice::clampedCycle() const {
    return m_connection ? qBound(0, m_connection->cycle(), sc_maxDeviceCycle) : 0;
}

int PCRDevice::stepNumber() const {
    return isConnected() ? clampedStep() : 0;
}

PCRConst::StepNames PCRDevice::currentStepType(int step) const {
    if (!m_program) {
        return PCRConst::SN_OTHER;
    }
    const bool flex = isFlexProtocol();
    return PCR::stepType(step, flex ? m_flexPartType : m_program->programType(), flex,
                         m_program->finalCooling(), m_program->stepsSize(),
                         flex ? m_flexPartStartIndex : 0);
}

PCRConst::StepNames PCRDevice::stepType() const {
    const PCRConst::DeviceStatus status = currentStatusType();
    if (status == PCRConst::DS_LOADING || status == PCRConst::DS_START_UP) {
        return PCRConst::SN_OTHER;
    }
    return currentStepType(stepNumber());
}

QString PCRDevice::stepName() const {
    const Program::ProgramType type =
        isFlexProtocol() ? m_flexPartType
                         : (m_program ? m_program->programType() : Program::PT_INVALID);
    return PCR::complexStepString(stepType(), currentStatusType(), type);
}

int PCRDevice::stepTime() const {
    return isConnected() ? qMax(0, m_connection->stepTimeInSec()) : 0;
}

bool PCRDevice::isInitProtocolPhase() const {
    const PCRConst::StepNames step = currentStepType(clampedStep());
    const bool initialStep =
        step == PCRConst::SN_OTHER || step == PCRConst::SN_INITIAL_DENATURATION;
    return isOnline() ? (isLoading() || initialStep) : initialStep;
}

QString PCRDevice::flexStepName() const {
    return PCR::programTypeToString(m_flexPartType);
}

bool PCRDevice::hadPCRStyleStep() const {
    return m_flexPartTypes.contains(Program::PT_PCR) ||
           m_flexPartTypes.contains(Program::PT_TOUCHDOWN);
}

bool PCRDevice::isPCRStyleStep() const {
    if (!m_program) {
        return false;
    }
    if (isFlexProtocol()) {
        return m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN;
    }
    return m_program->programType() == Program::PT_PCR;
}

PCRConst::DeviceStatus PCRDevice::currentStatusType() const {
    const bool initialized = isConnectionInitialized();
    const bool reachable =
        (!isBleType(connectionType()) || initialized) && (isConnected() || initialized);
    if (!reachable) {
        return PCRConst::DS_OFFLINE;
    }
    if (m_connection->error() != 0) {
        return isPowerSupply() ? PCRConst::DS_UNKNOWN : PCRConst::DS_NO_POWER;
    }
    return m_stateController->currentState();
}

QString PCRDevice::currentStatusName() const {
    return PCR::complexStatusString(currentStatusType(), m_connection ? m_connection->error() : -1);
}

int PCRDevice::protocolTimeCount() const {
    return m_connection ? qMax(0, m_connection->timeInSec()) : 0;
}

int PCRDevice::protocolTime() const {
    if (isLoading()) {
        return 0;
    }
    return isProtocolFinished() ? m_finishTime : protocolTimeCount();
}

int PCRDevice::protocolEstimatedRunningTime() const {
    if (isProtocolFinished()) {
        return m_finishTime;
    }
    return protocolTimeCount() - m_secPauseCounter - m_secStopCounter;
}

int PCRDevice::protocolRemainingTime() {
    if (isProtocolFinished()) {
        return 0;
    }
    if (!isV1Connection()) {
        return m_connection ? qMax(0, m_connection->remainingTimeInSec()) : 0;
    }
    if (!m_durationEstimator) {
        return 0;
    }
    if (!m_durationEstimator->isEstimationReady()) {
        m_durationEstimator->setProgram(m_program);
        m_durationEstimator->estimate(lidTemp(), blockTemp());
    }
    const qint64 remaining =
        m_durationEstimator->estimatedDuration() - protocolEstimatedRunningTime();
    return int(qBound<qint64>(0, remaining, qint64(std::numeric_limits<int>::max())));
}

qint64 PCRDevice::tempChartTotalTime() {
    if (m_finishTime != -1) {
        return m_finishTime;
    }
    const qint64 seconds = qint64(protocolTime()) + protocolRemainingTime();
    const qint64 minutes = (seconds + 59) / 60;
    return (minutes + 4) / 5 * 300;
}

void PCRDevice::onCurrentStateUpdated(PCRConst::DeviceStatus state) {
    Q_UNUSED(state) // the filtered state of the controller counts
    updateCyclesData();
    if (isLoading()) {
        return;
    }
    if (m_startDate.isNull() && m_connection) {
        m_startDate = m_connection->getProgramStartDate();
    }
    emit dataUpdated();
    if (isFlexProtocol()) {
        updateFlexProtocolStep();
        if (m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN) {
            updateDnaChartData();
        }
    } else if (m_program && m_program->programType() == Program::PT_PCR) {
        updateDnaChartData();
    }
    if (!m_ranInSession && isProtocolInProgress()) {
        m_ranInSession = true;
    }
    if (isProtocolFinished()) {
        setFinishTime();
    }
    if (isPaused()) {
        ++m_secPauseCounter;
    }
    if (isStopped() || !isPowerSupply()) {
        ++m_secStopCounter;
    }
}

void PCRDevice::updateCyclesData() {
    CycleUpdateItem item;
    item.isFinished = isProtocolFinished();
    item.flexStepNumber = flexStepNumber();
    item.isInitProtocolPhase = isInitProtocolPhase();
    item.stepName = currentStepType(clampedStep());
    item.deviceCycle = clampedCycle();
    item.flexCycle = m_flexCycle;
    m_cyclesData.update(item);
}

void PCRDevice::setFinishTime() {
    if (m_finishTime != -1) {
        return;
    }
    m_finishTime = protocolTimeCount();
    if (m_ranInSession) {
        BellController::instance()->ring();
    }
}

void PCRDevice::onTempChartDataReceived(const ChartData& point) {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    if (state != PCRConst::DS_START_UP && state != PCRConst::DS_RUNNING &&
        state != PCRConst::DS_PAUSED) {
        return;
    }
    m_tempChartData.append(point);
    emit dataUpdated();
}

void PCRDevice::updateDnaChartData() {
    const PCRConst::StepNames step = currentStepType(clampedStep());
    if (step == PCRConst::SN_OTHER || step == PCRConst::SN_INITIAL_DENATURATION) {
        m_dnaChartData.clear();
        return;
    }
    if (m_dnaChartData.count() == 0) {
        m_dnaChartData.append(ChartData(0.0, 0.0));
    }
    // The chart never runs past the program's cycles, whatever the device reports.
    const int cycle = qBound(0, m_cyclesData.currentCycle(), qMax(0, m_cyclesData.totalCycle()));
    const double last = m_dnaChartData.xAt(m_dnaChartData.count() - 1);
    if (int(last + 0.10000000149011612) == cycle) {
        return;
    }
    for (int i = m_dnaChartData.count(); i <= cycle; ++i) {
        m_dnaChartData.append(ChartData(double(i), std::pow(2.0, i)));
    }
    emit dataUpdated();
}

void PCRDevice::updateFlexProtocolStep() {
    if (!m_program) {
        return;
    }
    const int stepsSize = m_program->stepsSize();
    int i = qMax(m_flexPartStart + PCR::flexPcrSteps(m_flexPartType), 1);
    int start = m_flexPartStart;
    Program::ProgramType type = m_flexPartType;
    int index = m_flexPartStartIndex;
    const int n = stepNumber();
    while (n >= i) {
        const Program::ProgramType partType = m_program->getStepProtocolType(i - 1);
        if (partType == Program::PT_INVALID) {
            ++i;
        } else if (i == stepsSize && m_program->finalCooling()) {
            // The last step is the final cooling, which is no part of its own.
            start = i;
            type = Program::PT_INVALID;
            index = 0;
            ++i;
        } else {
            start = i;
            type = partType;
            index = i - 1;
            m_flexPartTypes.append(partType);
            // A part is skipped whole; an unknown type still moves on by one step.
            i += qMax(1, PCR::flexPcrSteps(partType));
        }
    }
    if (start != m_flexPartStart) {
        m_flexPartStart = start;
        m_flexPartType = type;
        m_flexPartStartIndex = index;
        emit dataUpdated();
    }
    const int parts = int(m_flexPartTypes.size());
    if (isProtocolFinished()) {
        m_flexCycle = m_program->cycleSumToStep(parts);
    } else {
        const bool pcrStyle =
            m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN;
        m_flexCycle = m_program->cycleSumToStep(parts - 1) + (pcrStyle ? clampedCycle() : 0);
    }
}
