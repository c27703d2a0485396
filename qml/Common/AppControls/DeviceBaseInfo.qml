import QtQuick
import QtQuick.Layouts
import Common.AppStyle

// The details of a device row: model and connection, Bluetooth LE name and firmware.
GridLayout {
    id: info

    property string modelName
    property string connectionTypeName
    property string bleName
    property bool isBleDevice: false
    property string firmware

    columns: 4
    columnSpacing: 10
    rowSpacing: 2

    component Label: Text {
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.notificationsTextSize * 0.8
        color: AppStyle.textTitle
    }
    component Value: Text {
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.notificationsTextSize * 0.8
        color: AppStyle.textActive
        elide: Text.ElideRight
        Layout.fillWidth: true
    }

    Label { text: qsTr("Model:") }
    Value {
        objectName: "modelValue"
        text: info.connectionTypeName.length > 0
              ? info.modelName + " [" + info.connectionTypeName + "]" : info.modelName
    }
    Label { text: info.isBleDevice ? qsTr("BLE name:") : "" }
    Value { objectName: "bleValue"; text: info.isBleDevice ? info.bleName : "" }
    Label { text: qsTr("Firmware:") }
    Value { objectName: "firmwareValue"; text: info.firmware.length > 0 ? info.firmware : " " }
}
