import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls

// A PCR part of a flex program: denaturation, annealing and extension, and
// the number of cycles.
AbstractStep {
    id: stepView
    objectName: "PcrStep"

    property real denaturationTemp: PCRConst.defaultDenatureTemp
    property int denaturationTime: PCRConst.defaultDenatureTime
    property real annealingTemp: PCRConst.defaultAnnealTemp
    property int annealingTime: PCRConst.defaultAnnealTime
    property real extensionTemp: PCRConst.defaultExtensionTemp
    property int extensionTime: PCRConst.defaultExtentionTime
    property int cyclesNum: PCRConst.defaultCycleNumber

    keys: ["denaturationTemp", "denaturationTime", "annealingTemp", "annealingTime",
        "extensionTemp", "extensionTime", "cyclesNum"]
    titleName: qsTr("PCR")

    bodyComponent: StepBody {
        fields: [den.tempField, den.timeField, ann.tempField, ann.timeField, ext.tempField, ext.timeField,
            cycles.field]
        tempFields: [den.tempField, ann.tempField, ext.tempField]
        implicitHeight: content.height

        Column {
            id: content
            width: parent.width
            spacing: AppStyle.dialogDefaultSpacing

            Row {
                id: columns
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: AppStyle.dialogTextFieldHeight * (stepView.flex ? 2.5 : 0.7)

                TempTimeColumn {
                    id: den
                    label: qsTr("Denaturation")
                    labelVisible: stepView.flex
                    temp: stepView.denaturationTemp
                    time: stepView.denaturationTime
                    tempField.objectName: "denaturationTemp"
                    timeField.objectName: "denaturationTime"
                    onTempUpdated: (v) => stepView.put("denaturationTemp", v)
                    onTimeUpdated: (v) => stepView.put("denaturationTime", v)
                }
                TempTimeColumn {
                    id: ann
                    label: qsTr("Annealing")
                    labelVisible: stepView.flex
                    temp: stepView.annealingTemp
                    time: stepView.annealingTime
                    tempField.objectName: "annealingTemp"
                    timeField.objectName: "annealingTime"
                    onTempUpdated: (v) => stepView.put("annealingTemp", v)
                    onTimeUpdated: (v) => stepView.put("annealingTime", v)
                }
                TempTimeColumn {
                    id: ext
                    label: qsTr("Extension")
                    labelVisible: stepView.flex
                    temp: stepView.extensionTemp
                    time: stepView.extensionTime
                    tempField.objectName: "extensionTemp"
                    timeField.objectName: "extensionTime"
                    onTempUpdated: (v) => stepView.put("extensionTemp", v)
                    onTimeUpdated: (v) => stepView.put("extensionTime", v)
                }
            }

            CyclesRow {
                id: cycles
                anchors.horizontalCenter: parent.horizontalCenter
                cycles: stepView.cyclesNum
                onValueUpdated: (v) => stepView.put("cyclesNum", v)
            }
        }

    }
}
