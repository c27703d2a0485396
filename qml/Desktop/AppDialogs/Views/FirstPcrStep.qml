import QtQuick
import Common.AppStyle
import Common.AppControls
import Desktop.AppDialogs.Controls
import Utils

// The part of a PCR program: diagram, heated lid, five temperature and time
// columns and the number of cycles.
AbstractStep {
    id: stepView
    objectName: "FirstPcrStep"

    property real initTemp: PCRConst.defaultInitializationTemp
    property int initTime: PCRConst.defaultInitializationTime
    property real denaturationTemp: PCRConst.defaultDenatureTemp
    property int denaturationTime: PCRConst.defaultDenatureTime
    property real annealingTemp: PCRConst.defaultAnnealTemp
    property int annealingTime: PCRConst.defaultAnnealTime
    property real extensionTemp: PCRConst.defaultExtensionTemp
    property int extensionTime: PCRConst.defaultExtentionTime
    property real finalTemp: PCRConst.defaultFinalExtensionTemp
    property int finalTime: PCRConst.defaultFinalExtensionTime
    property int cyclesNum: PCRConst.defaultCycleNumber
    property bool heatedLid: PCRConst.defaultHeatedLid

    keys: ["initTemp", "initTime", "denaturationTemp", "denaturationTime", "annealingTemp",
        "annealingTime", "extensionTemp", "extensionTime", "finalTemp", "finalTime", "cyclesNum",
        "heatedLid"]
    titleName: qsTr("PCR")

    bodyComponent: StepBody {
        id: body

        readonly property alias lidSwitch: lidSwitch
        readonly property alias navigator: navigator
        readonly property alias cyclesField: cycles.field
        // The seconds unit, set apart from the value by three spaces.
        readonly property string secondsHint: "   " + qsTr("s")

        fields: [initTemp, initTime, denTemp, denTime, annTemp, annTime, extTemp, extTime,
            cycles.field, finalTemp, finalTime]
        tempFields: [initTemp, denTemp, annTemp, extTemp, finalTemp]
        implicitHeight: content.height

        Column {
            id: content
            width: parent.width
            spacing: AppStyle.dialogDefaultSpacing

            AppSwitch {
                id: lidSwitch
                objectName: "lidSwitch"
                anchors.right: parent.right
                text: qsTr("Heated lid")
                checked: stepView.heatedLid
                onToggled: stepView.heatedLid = checked
            }

            PcrGraph {
                width: parent.width
                height: AppStyle.pcrGraphHeight
            }

            Row {
                width: parent.width
                readonly property real columnWidth: width / 5

                Repeater {
                    model: [qsTr("Initial denaturation"), qsTr("Denaturation"), qsTr("Annealing"),
                        qsTr("Extension"), qsTr("Final extension")]
                    ColumnLabel {
                        width: parent.columnWidth
                        text: modelData
                    }
                }
            }

            Grid {
                id: grid
                columns: 5
                flow: Grid.TopToBottom
                rows: 2
                width: parent.width
                columnSpacing: (width - 5 * AppStyle.pcrDialogGridItemWidth) / 5
                rowSpacing: AppStyle.layoutSpacing
                leftPadding: columnSpacing / 2

                DialogTempTextField {
                    id: initTemp; objectName: "initTemp"; width: AppStyle.pcrDialogGridItemWidth
                    fieldValue: stepView.initTemp
                    onValueUpdated: (v) => stepView.put("initTemp", v)
                }
                DialogTimeTextField {
                    id: initTime; objectName: "initTime"; width: AppStyle.pcrDialogGridItemWidth
                    hintText: body.secondsHint
                    fieldValue: stepView.initTime
                    onValueUpdated: (v) => stepView.put("initTime", v)
                }
                DialogTempTextField {
                    id: denTemp; objectName: "denaturationTemp"; width: AppStyle.pcrDialogGridItemWidth
                    fieldValue: stepView.denaturationTemp
                    onValueUpdated: (v) => stepView.put("denaturationTemp", v)
                }
                DialogTimeTextField {
                    id: denTime; objectName: "denaturationTime"; width: AppStyle.pcrDialogGridItemWidth
                    hintText: body.secondsHint
                    fieldValue: stepView.denaturationTime
                    onValueUpdated: (v) => stepView.put("denaturationTime", v)
                }
                DialogTempTextField {
                    id: annTemp; objectName: "annealingTemp"; width: AppStyle.pcrDialogGridItemWidth
                    fieldValue: stepView.annealingTemp
                    onValueUpdated: (v) => stepView.put("annealingTemp", v)
                }
                DialogTimeTextField {
                    id: annTime; objectName: "annealingTime"; width: AppStyle.pcrDialogGridItemWidth
                    hintText: body.secondsHint
                    fieldValue: stepView.annealingTime
                    onValueUpdated: (v) => stepView.put("annealingTime", v)
                }
                DialogTempTextField {
                    id: extTemp; objectName: "extensionTemp"; width: AppStyle.pcrDialogGridItemWidth
                    fieldValue: stepView.extensionTemp
                    onValueUpdated: (v) => stepView.put("extensionTemp", v)
                }
                DialogTimeTextField {
                    id: extTime; objectName: "extensionTime"; width: AppStyle.pcrDialogGridItemWidth
                    hintText: body.secondsHint
                    fieldValue: stepView.extensionTime
                    tabOverwrite: cycles.field.textInput
                    onValueUpdated: (v) => stepView.put("extensionTime", v)
                }
                DialogTempTextField {
                    id: finalTemp; objectName: "finalTemp"; width: AppStyle.pcrDialogGridItemWidth
                    fieldValue: stepView.finalTemp
                    backTabOverwrite: cycles.field.textInput
                    onValueUpdated: (v) => stepView.put("finalTemp", v)
                }
                DialogTimeTextField {
                    id: finalTime; objectName: "finalTime"; width: AppStyle.pcrDialogGridItemWidth
                    hintText: body.secondsHint
                    fieldValue: stepView.finalTime
                    tabOverwrite: navigator
                    onValueUpdated: (v) => stepView.put("finalTime", v)
                }
            }

            CyclesRow {
                id: cycles
                anchors.horizontalCenter: parent.horizontalCenter
                cycles: stepView.cyclesNum
                tabOverwrite: finalTemp.textInput
                backTabOverwrite: extTime.textInput
                onValueUpdated: (v) => stepView.put("cyclesNum", v)
            }
        }

        // Tab from the final extension time lands here and leaves the part.
        FocusNavigator {
            id: navigator
            objectName: "navigator"
            backtabItem: finalTime.textInput
        }
    }
}
