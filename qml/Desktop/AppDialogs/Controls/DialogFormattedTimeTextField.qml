import QtQuick
import Common.AppStyle
import Common.AppControls

// A time in seconds, typed as hours:minutes:seconds.
Rectangle {
    id: field

    property int time: -1
    property int minTime: 0
    property int maxTime: AppStyle.maxProtocolTimeInSec
    property string separatorText: ":"
    readonly property alias hoursField: hoursField
    readonly property alias minutesField: minutesField
    readonly property alias secondsField: secondsField

    signal textChanged()

    function getParsedValue() {
        const h = hoursField.getParsedValue()
        const m = minutesField.getParsedValue()
        const s = secondsField.getParsedValue()
        return s + 60 * m + 3600 * h
    }

    function isValidValue(value) {
        return !isNaN(value) && value >= minTime && value <= maxTime
    }

    // Each of hours, minutes and seconds within its own limits.
    function hasValidFields() {
        return hoursField.hasValidValue() && minutesField.hasValidValue() && secondsField.hasValidValue()
    }

    // Valid is what the sub-fields show: an hour, minute or second out of its
    // limits is never read as another duration.
    function hasValidValue() {
        return hasValidFields() && isValidValue(getParsedValue())
    }

    // The sub-field to mend: the first out of its limits, else the hours.
    function invalidInput() {
        const invalid = [hoursField, minutesField, secondsField].find(f => !f.hasValidValue())
        return (invalid || hoursField).textInput
    }

    // Takes what the sub-fields show into time and colours the frame; the
    // keyboard focus stays where it is.
    function validateField() {
        takeFields()
        if (hasValidFields())
            polishFields()
        updateBackgroundColor()
    }

    function polishFields() {
        hoursField.polish()
        minutesField.polish()
        secondsField.polish()
    }

    function updateBackgroundColor() {
        color = hasValidValue() ? "transparent" : AppStyle.redButtonNormal
    }

    function showTime() {
        const t = Math.max(0, time)
        hoursField.fieldValue = Math.floor(t / 3600)
        minutesField.fieldValue = Math.floor((t % 3600) / 60)
        secondsField.fieldValue = t % 60
        polishFields()
    }

    // While typing, the frame shows at once whether the duration is valid.
    function subTextChanged() {
        updateBackgroundColor()
        textChanged()
    }

    // The sub-fields' duration becomes time only while all three are valid.
    function takeFields() {
        if (hasValidFields())
            time = getParsedValue()
    }

    implicitWidth: 120
    implicitHeight: AppStyle.dialogTextFieldHeight
    color: "transparent"

    onTimeChanged: {
        showTime()
        updateBackgroundColor()
    }
    Component.onCompleted: {
        showTime()
        updateBackgroundColor()
    }

    Behavior on color {
        ColorAnimation { duration: AppStyle.animationTextfieldColorDuration }
    }

    Row {
        anchors.centerIn: parent

        DialogFormattedTimeSubTextField {
            id: hoursField
            objectName: "hoursField"
            hours: true
            width: 40
            placeholderText: qsTr("hh")
            onValueReported: field.takeFields()
            onTextChanged: field.subTextChanged()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: field.separatorText
            textFormat: Text.PlainText
            color: AppStyle.textWhite
            font.pixelSize: AppStyle.desktopNormalText
        }
        DialogFormattedTimeSubTextField {
            id: minutesField
            objectName: "minutesField"
            width: 30
            placeholderText: qsTr("mm")
            onValueReported: field.takeFields()
            onTextChanged: field.subTextChanged()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: field.separatorText
            textFormat: Text.PlainText
            color: AppStyle.textWhite
            font.pixelSize: AppStyle.desktopNormalText
        }
        DialogFormattedTimeSubTextField {
            id: secondsField
            objectName: "secondsField"
            width: 30
            placeholderText: qsTr("ss")
            onValueReported: field.takeFields()
            onTextChanged: field.subTextChanged()
        }
    }

    BottomBorder {
        color: AppStyle.lineEditBottomBorder
    }
}
