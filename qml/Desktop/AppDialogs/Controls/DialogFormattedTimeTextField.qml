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

    function hasValidValue() {
        return isValidValue(time)
    }

    function validateField() {
        forceActiveFocus()
        showTime()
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

    function takeFields() {
        const value = getParsedValue()
        if (!isNaN(value))
            time = value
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
            tabOverwrite: minutesField.textInput
            backTabOverwrite: secondsField.textInput
            onValueReported: field.takeFields()
            onTextChanged: field.textChanged()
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
            tabOverwrite: secondsField.textInput
            backTabOverwrite: hoursField.textInput
            onValueReported: field.takeFields()
            onTextChanged: field.textChanged()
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
            tabOverwrite: hoursField.textInput
            backTabOverwrite: minutesField.textInput
            onValueReported: field.takeFields()
            onTextChanged: field.textChanged()
        }
    }

    BottomBorder {
        color: AppStyle.lineEditBottomBorder
    }
}
