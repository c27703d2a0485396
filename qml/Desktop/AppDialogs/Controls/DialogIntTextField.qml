import QtQuick

// A whole-number field.
AbstractDialogNumberTextField {
    id: field

    property int fieldValue: 0
    // A value of 0 or less shows as an empty text when set.
    property bool hideNonPositive: false

    function getParsedValue() {
        return /^[0-9]+$/.test(text) ? parseInt(text, 10) : NaN
    }

    function setValue(value) {
        const number = parseInt(value, 10)
        if (isNaN(number) || number === fieldValue)
            return
        fieldValue = number
    }

    function showValue() {
        const written = hideNonPositive && fieldValue <= 0 ? "" : String(fieldValue)
        if (text !== written)
            text = written
    }

    validator: RegularExpressionValidator { regularExpression: /([0-9]+)/ }

    Component.onCompleted: showValue()
    onFieldValueChanged: showValue()
    onValueUpdated: (value) => {
        if (isValidValue(value))
            setValue(value)
    }
    textInput.onEditingFinished: setValue(getParsedValue())
}
