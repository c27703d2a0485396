import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls

// A touchdown part: denaturation, annealing from a start to an end temperature,
// extension from a start to an end time, and at least two cycles.
AbstractStep {
    id: stepView
    objectName: "TouchdownStep"

    property real denaturationTemp: PCRConst.defaultDenatureTemp
    property int denaturationTime: PCRConst.defaultDenatureTime
    property real annealingTemp: PCRConst.defaultAnnealTemp
    property real annealingEndTemp: PCRConst.defaultAnnealTemp
    property int annealingTime: PCRConst.defaultAnnealTime
    property real extensionTemp: PCRConst.defaultExtensionTemp
    property int extensionTime: PCRConst.defaultExtentionTime
    property int extensionEndTime: PCRConst.defaultExtentionTime
    property int cyclesNum: PCRConst.defaultCycleNumber

    keys: ["denaturationTemp", "denaturationTime", "annealingTemp", "annealingEndTemp",
        "annealingTime", "extensionTemp", "extensionTime", "extensionEndTime", "cyclesNum"]
    titleName: qsTr("Touchdown")

    bodyComponent: StepBody {
        fields: [denTemp, denTime, annStart, annEnd, annTime, extTemp, extStart, extEnd, cycles.field]
        tempFields: [denTemp, annStart, annEnd, extTemp]
        implicitHeight: content.height

        Column {
            id: content
            width: parent.width
            spacing: AppStyle.dialogDefaultSpacing

            Grid {
                anchors.horizontalCenter: parent.horizontalCenter
                columns: 3
                columnSpacing: AppStyle.dialogDefaultSpacing
                rowSpacing: AppStyle.layoutSpacing
                verticalItemAlignment: Grid.AlignVCenter

                Item { width: 1; height: 1 }
                ColumnLabel { text: qsTr("Temperature"); width: 2 * AppStyle.pcrDialogGridItemWidth + AppStyle.layoutSpacing }
                ColumnLabel { text: qsTr("Time"); width: 2 * AppStyle.pcrDialogGridItemWidth + AppStyle.layoutSpacing }

                ColumnLabel { text: qsTr("Denaturation"); width: 110; horizontalAlignment: Text.AlignLeft }
                Row {
                    spacing: AppStyle.layoutSpacing
                    DialogTempTextField {
                        id: denTemp; objectName: "denaturationTemp"; width: AppStyle.pcrDialogGridItemWidth
                        fieldValue: stepView.denaturationTemp
                        onValueUpdated: (v) => stepView.put("denaturationTemp", v)
                    }
                }
                Row {
                    spacing: AppStyle.layoutSpacing
                    DialogTimeTextField {
                        id: denTime; objectName: "denaturationTime"; width: AppStyle.pcrDialogGridItemWidth
                        fieldValue: stepView.denaturationTime
                        onValueUpdated: (v) => stepView.put("denaturationTime", v)
                    }
                }

                ColumnLabel { text: qsTr("Annealing"); width: 110; horizontalAlignment: Text.AlignLeft }
                Row {
                    spacing: AppStyle.layoutSpacing
                    Column {
                        ColumnLabel { text: qsTr("Start"); width: AppStyle.pcrDialogGridItemWidth; font.pixelSize: AppStyle.smallText }
                        DialogTempTextField {
                            id: annStart; objectName: "annealingTemp"; width: AppStyle.pcrDialogGridItemWidth
                            fieldValue: stepView.annealingTemp
                            onValueUpdated: (v) => stepView.put("annealingTemp", v)
                        }
                    }
                    Column {
                        ColumnLabel { text: qsTr("End"); width: AppStyle.pcrDialogGridItemWidth; font.pixelSize: AppStyle.smallText }
                        DialogTempTextField {
                            id: annEnd; objectName: "annealingEndTemp"; width: AppStyle.pcrDialogGridItemWidth
                            fieldValue: stepView.annealingEndTemp
                            onValueUpdated: (v) => stepView.put("annealingEndTemp", v)
                        }
                    }
                }
                Row {
                    spacing: AppStyle.layoutSpacing
                    DialogTimeTextField {
                        id: annTime; objectName: "annealingTime"; width: AppStyle.pcrDialogGridItemWidth
                        fieldValue: stepView.annealingTime
                        onValueUpdated: (v) => stepView.put("annealingTime", v)
                    }
                }

                ColumnLabel { text: qsTr("Extension"); width: 110; horizontalAlignment: Text.AlignLeft }
                Row {
                    spacing: AppStyle.layoutSpacing
                    DialogTempTextField {
                        id: extTemp; objectName: "extensionTemp"; width: AppStyle.pcrDialogGridItemWidth
                        fieldValue: stepView.extensionTemp
                        onValueUpdated: (v) => stepView.put("extensionTemp", v)
                    }
                }
                Row {
                    spacing: AppStyle.layoutSpacing
                    Column {
                        ColumnLabel { text: qsTr("Start"); width: AppStyle.pcrDialogGridItemWidth; font.pixelSize: AppStyle.smallText }
                        DialogTimeTextField {
                            id: extStart; objectName: "extensionTime"; width: AppStyle.pcrDialogGridItemWidth
                            fieldValue: stepView.extensionTime
                            onValueUpdated: (v) => stepView.put("extensionTime", v)
                        }
                    }
                    Column {
                        ColumnLabel { text: qsTr("End"); width: AppStyle.pcrDialogGridItemWidth; font.pixelSize: AppStyle.smallText }
                        DialogTimeTextField {
                            id: extEnd; objectName: "extensionEndTime"; width: AppStyle.pcrDialogGridItemWidth
                            fieldValue: stepView.extensionEndTime
                            onValueUpdated: (v) => stepView.put("extensionEndTime", v)
                        }
                    }
                }
            }

            CyclesRow {
                id: cycles
                anchors.horizontalCenter: parent.horizontalCenter
                minCycles: 2
                cycles: stepView.cyclesNum
                onValueUpdated: (v) => stepView.put("cyclesNum", v)
            }
        }
    }
}
