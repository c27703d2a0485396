import QtQuick
import QtQuick.Layouts
import Common.AppStyle

// The details of a device row: model and connection, Bluetooth LE name and firmware.
GridLayout {
    id: info

    // The model and its connection, as the row shows them: "model [connection]".
    property string modelText
    property string bleName
    property bool isBleDevice: false
    property string firmware
    // On the selection colour every text is drawn dark enough to be read there.
    property bool selected: false
    // The width of the value column, which the rows of a list share so that their grids
    // line up; the list measures it from every row's values.
    property real valueColumnWidth: 0
    // The least width the Bluetooth LE name is elided to: a few letters.
    property real minimumValueWidth: 60
    // The size of every text of the details.
    property int textPixelSize: AppStyle.notificationsTextSize * 0.8

    columns: 4
    columnSpacing: 10
    rowSpacing: 2

    component Label: Text {
        textFormat: Text.PlainText
        font.pixelSize: info.textPixelSize
        color: info.selected ? AppStyle.textOnSelection : AppStyle.textTitle
    }
    component Value: ElidedText {
        font.pixelSize: info.textPixelSize
        Layout.minimumWidth: Math.min(implicitWidth, info.minimumValueWidth)
        color: info.selected ? AppStyle.textOnSelection : AppStyle.textActive
        Layout.fillWidth: true
    }
    component ColumnValue: Value {
        Layout.fillWidth: false
        Layout.preferredWidth: info.valueColumnWidth > 0 ? info.valueColumnWidth : implicitWidth
    }

    Label { text: qsTr("Model:") }
    ColumnValue {
        objectName: "modelValue"
        text: info.modelText
    }
    Label { objectName: "bleLabel"; text: info.isBleDevice ? qsTr("BLE name:") : "" }
    Value { objectName: "bleValue"; text: info.isBleDevice ? info.bleName : "" }
    Label { text: qsTr("Firmware:") }
    ColumnValue {
        objectName: "firmwareValue"
        text: info.firmware.length > 0 ? info.firmware : " "
    }
}
