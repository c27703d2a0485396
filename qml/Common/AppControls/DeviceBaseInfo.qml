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
    // On the selection colour every text is drawn dark enough to be read there.
    property bool selected: false
    // The width of the value column, which the rows of a list share so that their grids
    // line up; each grid tells its own need in valueWidthNeeded.
    property real valueColumnWidth: 0
    readonly property real valueWidthNeeded: Math.max(modelValue.implicitWidth, firmwareValue.implicitWidth) * 1.2
    // The narrowest the grid lays out without a text out of its place: the labels whole,
    // the value column as wide as the rows share, and the Bluetooth LE name elided to no
    // less than a few letters.
    readonly property real minimumWidth: Math.max(modelLabel.implicitWidth, firmwareLabel.implicitWidth)
                                         + (valueColumnWidth > 0 ? valueColumnWidth : valueWidthNeeded)
                                         + bleLabel.implicitWidth + 3 * columnSpacing + minimumValueWidth
    readonly property real minimumValueWidth: 60

    columns: 4
    columnSpacing: 10
    rowSpacing: 2

    component Label: Text {
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.notificationsTextSize * 0.8
        color: info.selected ? AppStyle.textOnSelection : AppStyle.textTitle
    }
    component Value: ElidedText {
        font.pixelSize: AppStyle.notificationsTextSize * 0.8
        Layout.minimumWidth: Math.min(implicitWidth, info.minimumValueWidth)
        color: info.selected ? AppStyle.textOnSelection : AppStyle.textActive
        Layout.fillWidth: true
    }
    component ColumnValue: Value {
        Layout.fillWidth: false
        Layout.preferredWidth: info.valueColumnWidth > 0 ? info.valueColumnWidth : implicitWidth
    }

    Label { id: modelLabel; text: qsTr("Model:") }
    ColumnValue {
        id: modelValue
        objectName: "modelValue"
        text: info.connectionTypeName.length > 0
              ? info.modelName + " [" + info.connectionTypeName + "]" : info.modelName
    }
    Label { id: bleLabel; objectName: "bleLabel"; text: info.isBleDevice ? qsTr("BLE name:") : "" }
    Value { objectName: "bleValue"; text: info.isBleDevice ? info.bleName : "" }
    Label { id: firmwareLabel; text: qsTr("Firmware:") }
    ColumnValue {
        id: firmwareValue
        objectName: "firmwareValue"
        text: info.firmware.length > 0 ? info.firmware : " "
    }
}
