import QtQuick

// One of the hours, minutes and seconds of a time field, written with two
// digits (hours up to three).
DialogIntTextField {
    id: sub

    property bool hours: false

    signal valueReported(int value)

    function report() {
        if (!hasValidValue())
            return
        const value = getParsedValue()
        fieldValue = value
        polish()
        valueReported(value)
    }

    function polish() {
        const written = fieldValue < 10 ? "0" + fieldValue : String(fieldValue)
        if (text !== written)
            text = written
    }

    minValue: 0
    maxValue: hours ? 166 : 59
    maximumLength: hours ? 3 : 2
    showBottomBorder: false
    horizontalAlignment: TextInput.AlignHCenter
    text: "00"

    onFieldValueChanged: polish()
    Component.onCompleted: polish()
    textInput.onEditingFinished: report()
    textInput.onActiveFocusChanged: report()
}
