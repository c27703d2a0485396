import QtQuick
import Common.AppStyle
import Common.AppControls
import Desktop.AppDialogs.Controls

// A heat block part: one temperature (with presets) held for a duration.
AbstractStep {
    id: stepView
    objectName: "HeatBlockStep"

    property real startTemp: PCRConst.defaultHeatBlockTemp
    property int time: PCRConst.defaultHeatBlockTime
    property bool heatedLid: PCRConst.defaultHeatedLid
    readonly property var presets: [37, 42, 55, 65, 72, 95]

    keys: ["startTemp", "time", "heatedLid"]
    titleName: qsTr("Heat Block")

    bodyComponent: StepBody {
        id: body

        readonly property alias tempField: tempField
        readonly property alias durationField: durationField
        readonly property alias slider: slider
        readonly property alias lidSwitch: lidSwitch

        fields: [tempField, durationField]
        tempFields: [tempField]
        implicitHeight: content.height

        function validateFields() {
            tempField.validateField()
            durationField.validateField()
        }

        function pickPreset(value) {
            tempField.text = Number(value).toFixed(1)
            tempField.setValue(value)
            stepView.startTemp = value
        }

        Column {
            id: content
            width: parent.width
            spacing: AppStyle.dialogDefaultSpacing

            AppSwitch {
                id: lidSwitch
                objectName: "lidSwitch"
                visible: stepView.step === 1 && !stepView.flex
                text: qsTr("Heated lid")
                checked: stepView.heatedLid
                onToggled: stepView.heatedLid = checked
            }

            Row {
                spacing: AppStyle.dialogDefaultSpacing
                DialogTempTextField {
                    id: tempField
                    objectName: "startTemp"
                    width: AppStyle.pcrDialogGridItemWidth
                    // Set once: while typing, the temperature follows the text, not back.
                    Component.onCompleted: setValue(stepView.startTemp)
                    onValueUpdated: (v) => stepView.put("startTemp", v)
                    // While typing, a valid text sets the whole degrees and marks its preset.
                    onTextChanged: {
                        if (hasValidValue())
                            stepView.startTemp = Math.floor(getParsedValue())
                    }
                }
                Repeater {
                    model: stepView.presets
                    Rectangle {
                        objectName: "preset" + modelData
                        width: 52
                        height: AppStyle.dialogTextFieldHeight
                        radius: AppStyle.buttonRadius
                        color: stepView.startTemp === modelData ? AppStyle.backgroundBlue
                                                                 : presetArea.containsMouse ? AppStyle.backgroundGrey
                                                                                             : "transparent"
                        border.width: 1
                        border.color: AppStyle.backgroundBlue
                        Text {
                            anchors.centerIn: parent
                            text: modelData + " " + AppStyle.degreeSymbol
                            textFormat: Text.PlainText
                            color: AppStyle.textWhite
                            font.pixelSize: AppStyle.smallText
                        }
                        MouseArea {
                            id: presetArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: body.pickPreset(modelData)
                        }
                    }
                }
            }

            Row {
                spacing: AppStyle.dialogDefaultSpacing
                DialogFormattedTimeTextField {
                    id: durationField
                    objectName: "duration"
                    minTime: 1
                    maxTime: AppStyle.maxProtocolTimeInSec
                    time: stepView.time
                    onTimeChanged: {
                        if (hasValidValue())
                            stepView.time = time
                    }
                }
                DialogSlider {
                    id: slider
                    objectName: "slider"
                    width: 260
                    from: 1
                    to: 180
                    // Set, not bound: a move by hand must not cut the link to the time.
                    Component.onCompleted: value = Math.floor(stepView.time / 60)
                    Connections {
                        target: stepView
                        function onTimeChanged() {
                            slider.value = Math.floor(stepView.time / 60)
                        }
                    }
                    outOfRange: stepView.time > 180 * 60
                    onMoved: {
                        stepView.time = Math.round(value) * 60
                        durationField.time = stepView.time
                    }
                }
            }
        }
    }
}
