import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls

// A linear ramp part: from a start to an end temperature over whole minutes.
AbstractStep {
    id: stepView
    objectName: "LinearRampStep"

    property int time: PCRConst.defaultNonPCRHoldTime
    property real startTemp: PCRConst.defaultLinearRampStartTemp
    property real finalTemp: PCRConst.defaultLinearRampFinalTemp

    // A temperature outside the limits shows as the nearer limit.
    function clampTemp(value) {
        return Math.min(AppStyle.maxProtocolTemperature, Math.max(AppStyle.minProtocolTemperature, value))
    }

    function getJson() {
        return "[{ \"" + PCRConst.objectType + "\": \"" + PCRConst.objectTypeLinearRamp + "\","
                + "\"" + PCRConst.time + "\":" + time + ","
                + "\"" + PCRConst.startTemp + "\":" + startTemp + ","
                + "\"" + PCRConst.finalTemp + "\":" + finalTemp + " }]"
    }

    function fromJson(array) {
        const part = array && array.length > 0 ? array[0] : null
        if (!part)
            return
        if (part[PCRConst.time] !== undefined)
            time = part[PCRConst.time]
        if (part[PCRConst.startTemp] !== undefined)
            startTemp = part[PCRConst.startTemp]
        if (part[PCRConst.finalTemp] !== undefined)
            finalTemp = part[PCRConst.finalTemp]
    }

    keys: ["time", "startTemp", "finalTemp"]
    titleName: qsTr("Linear Ramp")
    titleShown: step > 0

    bodyComponent: StepBody {
        id: body

        readonly property alias startField: startField
        readonly property alias endField: endField
        readonly property alias minutesField: minutesField
        readonly property alias slider: slider

        fields: [startField, endField, minutesField]
        tempFields: [startField, endField]
        implicitHeight: content.height

        Column {
            id: content
            width: parent.width
            spacing: AppStyle.dialogDefaultSpacing

            Row {
                spacing: AppStyle.dialogDefaultSpacing
                DialogTempTextField {
                    id: startField
                    objectName: "startTemp"
                    width: 110
                    placeholderText: qsTr("Start temp")
                    fieldValue: stepView.clampTemp(stepView.startTemp)
                    onValueUpdated: (v) => stepView.put("startTemp", v)
                }
                DialogTempTextField {
                    id: endField
                    objectName: "finalTemp"
                    width: 110
                    placeholderText: qsTr("End temp")
                    fieldValue: stepView.clampTemp(stepView.finalTemp)
                    onValueUpdated: (v) => stepView.put("finalTemp", v)
                }
            }

            Row {
                spacing: AppStyle.dialogDefaultSpacing
                DialogIntTextField {
                    id: minutesField
                    objectName: "minutes"
                    width: 80
                    minValue: 10
                    maxValue: 9999
                    maximumLength: 4
                    hintText: qsTr("min")
                    fieldValue: Math.floor(stepView.time / 60)
                    onValueUpdated: (v) => {
                        if (isValidValue(v))
                            stepView.time = v * 60
                    }
                    // Valid minutes count as they are typed, so the slider follows at once.
                    onTextChanged: {
                        if (hasValidValue())
                            stepView.time = getParsedValue() * 60
                    }
                }
                DialogSlider {
                    id: slider
                    objectName: "slider"
                    width: 260
                    from: 10
                    to: 180
                    // Set, not bound: a move by hand must not cut the link to the time.
                    Component.onCompleted: value = Math.floor(stepView.time / 60)
                    Connections {
                        target: stepView
                        function onTimeChanged() {
                            slider.value = Math.floor(stepView.time / 60)
                        }
                    }
                    outOfRange: Math.floor(stepView.time / 60) > 180
                    onMoved: {
                        const minutes = Math.round(value)
                        if (minutes !== minutesField.fieldValue) {
                            stepView.time = minutes * 60
                            minutesField.setValue(minutes)
                        }
                    }
                }
            }
        }
    }
}
