#include "pcrdevice.h"

#include "utils/pcrconst.h"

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

PCRDevice::PCRDevice(QObject* parent)
    : QObject(parent) {}

bool PCRDevice::validateDeviceJson(const QJsonObject& json) {
    if (json.isEmpty())
        return false;
    for (const QString& key : roleNames)
        if (!json.contains(key))
            return false;

    const QJsonObject connection = json.value(roleNames.value(1)).toObject();
    switch (connection.value(subRoles.value(0)).toInt()) {
    case PCRConst::USB_CTP_V1:
    case PCRConst::USB_CTP_V3:
    case PCRConst::USB_CTP_V4:
        return connection.contains(subRoles.value(2));
    case PCRConst::BLE_CTP_V3:
    case PCRConst::BLE_CTP_V4:
        return connection.contains(subRoles.value(1));
    default:
        return true;
    }
}
