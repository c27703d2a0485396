import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls

// A labelled column of one temperature field over one time field.
Column {
    id: column

    property alias label: label.text
    property bool labelVisible: true
    property real temp: 0
    property int time: 0
    property string timeHint: qsTr("s")
    readonly property alias tempField: tempField
    readonly property alias timeField: timeField

    signal tempUpdated(real value)
    signal timeUpdated(real value)

    spacing: AppStyle.layoutSpacing
    width: AppStyle.pcrDialogGridItemWidth

    ColumnLabel {
        id: label
        width: parent.width
        visible: column.labelVisible
    }
    DialogTempTextField {
        id: tempField
        width: parent.width
        fieldValue: column.temp
        onValueUpdated: (v) => column.tempUpdated(v)
    }
    DialogTimeTextField {
        id: timeField
        width: parent.width
        hintText: column.timeHint
        fieldValue: column.time
        onValueUpdated: (v) => column.timeUpdated(v)
    }
}
