/*
 * Reads a device from a flat JSON record, and writes it back, using field names from roleNames
 * and, for the connection block and chart points, from subRoles. The constructor sets defaults
 * first. It then walks roleNames in ascending key order and fills the matching field, taking a
 * missing field as a null JSON value. validateDeviceJson checks that every field is present.
 * toJsonObject writes the same layout back, and toJson renders it as indented UTF-8 text.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QTimer>

#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "core/pcrdevice_p.h"
#include "utils/helpers.h"

// The device record kept in the devices file: reading it back and writing it.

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

// Indexes 0 to 2 name fields inside the connection object; 3 and 4 are the x and y keys of
// temperature points, and 5 and 6 those of DNA points.
const QMap<int, QString> PCRDevice::subRoles = {
    {0, QStringLiteral("connectionType")},
    {1, QStringLiteral("ble_unique_string")},
    {2, QStringLiteral("hid_serial_number")},
    {3, QStringLiteral("time")},
    {4, QStringLiteral("temp")},
    {5, QStringLiteral("cycle")},
    {6, QStringLiteral("dnaSamples")},
};

using PcrDeviceDetail::isBleType;
using PcrDeviceDetail::isUsbType;

namespace {
QJsonArray pointsToJson(const ChartDataContainer& points, const QString& xKey,
                        const QString& yKey) {
    QJsonArray array;
    for (int i = 0; i < points.count(); ++i) {
        array.append(QJsonObject{{xKey, points.xAt(i)}, {yKey, points.yAt(i)}});
    }
    return array;
}

// Appends without clearing; a non-array value adds nothing, and a missing coordinate reads as 0.
void pointsFromJson(const QJsonValue& value, ChartDataContainer& points, const QString& xKey,
                    const QString& yKey) {
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject point = element.toObject();
        points.append(ChartData(point.value(xKey).toDouble(), point.value(yKey).toDouble()));
    }
}
} // namespace

PCRDevice::PCRDevice(const QJsonObject& json, QObject* parent)
    : QObject(parent)
    , m_deviceId(m_idIncrement++)
    , m_initTimer(new QTimer(this))
    , m_stateController(new DeviceStateController(this)) {
    // Keeps a QML engine from deleting the device when script code drops its last reference.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Runs before the record is read, so it uses the connection type the object starts with, not
    // the saved one.
    setNullProgram();
    prepareDeviceInitTimeoutTimer();
    connect(m_stateController, &DeviceStateController::currentStateChanged, this,
            &PCRDevice::dataUpdated, Qt::UniqueConnection);

    // Key 0, the saved id, falls to the default branch; m_deviceId comes from the m_idIncrement
    // counter instead.
    for (auto key = roleNames.cbegin(); key != roleNames.cend(); ++key) {
        const QJsonValue value = json.value(key.value());
        switch (key.key()) {
        case 1: {
            const QJsonObject connection = value.toObject();
            // Kept as read: a type this build does not know never gets a connection.
            const int type = connection.value(subRoles.value(0)).toInt();
            m_connectionData.connectionType = static_cast<PCRConst::ConnectionType>(type);
            // Only the id field matching the type is read; for example, a BLE_CTP_V4 record takes
            // ble_unique_string and ignores hid_serial_number.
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
            // JSON keeps numbers as doubles, so the counters are brought back to int here.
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
    // Runs after the loop because the connection type is known only once the record has been read.
    if (connectionType() == PCRConst::USB_CTP_V1) {
        createProgramDurationEstimator();
    }
}

// Every roleNames field must be present, and a USB or BLE record must also hold its own id field
// in the connection object. For example, a USB_CTP_V1 connection without hid_serial_number fails.
// Any other type passes on the field check alone.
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

// Mirrors the constructor: the connection object gets only the id field its type uses, and chart
// points are written with the same subRoles keys pointsFromJson reads.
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
