import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls

// "Number of cycles " and its field.
Row {
    id: row

    readonly property alias field: cyclesField
    property int cycles: 0
    property int minCycles: AppStyle.minPcrCycle
    property Item tabOverwrite: null
    property Item backTabOverwrite: null

    signal valueUpdated(real value)

    spacing: AppStyle.layoutSpacing

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Number of cycles ")
        textFormat: Text.PlainText
        color: AppStyle.textTitle
        font.pixelSize: AppStyle.appText
    }
    DialogIntTextField {
        id: cyclesField
        objectName: "cyclesField"
        width: 40
        minValue: row.minCycles
        maxValue: AppStyle.maxPcrCycle
        maximumLength: 2
        horizontalAlignment: TextInput.AlignHCenter
        fieldValue: row.cycles
        tabOverwrite: row.tabOverwrite
        backTabOverwrite: row.backTabOverwrite
        onValueUpdated: (v) => row.valueUpdated(v)
    }
}
