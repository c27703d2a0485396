import QtQuick

// A number field with one decimal, written in the "C" locale.
AbstractDialogNumberTextField {
    id: field

    property real fieldValue: 0
    property int decimals: 1

    function getParsedValue() {
        return text.trim().length > 0 ? Number(text) : NaN
    }

    function setValue(value) {
        const number = Number(value)
        if (isNaN(number) || number === fieldValue)
            return
        fieldValue = number
    }

    function formatted(value) {
        return Number(value).toFixed(decimals)
    }

    function polishValueFormat() {
        const written = formatted(fieldValue)
        if (text !== written)
            text = written
    }

    validator: DoubleValidator {
        bottom: field.minValue
        top: field.maxValue
        decimals: field.decimals
        notation: DoubleValidator.StandardNotation
        locale: "C"
    }

    Component.onCompleted: polishValueFormat()
    onFieldValueChanged: polishValueFormat()

    textInput.onEditingFinished: setValue(getParsedValue())
    textInput.onActiveFocusChanged: {
        if (text.length === 0)
            return
        setValue(getParsedValue())
        if (formatted(fieldValue).length !== text.length && !isNaN(getParsedValue()))
            polishValueFormat()
    }
    // A decimal comma becomes the point the validator takes.
    textInput.Keys.onPressed: (event) => {
        if (event.text === "," && textInput.cursorPosition === text.length && text.indexOf(".") < 0) {
            textInput.insert(textInput.cursorPosition, ".")
            event.accepted = true
        }
    }
}
