import QtQuick

// A dialog field holding a number between minValue and maxValue (both
// inclusive). validateField is the one path by which a typed value reaches the
// part view: it colours the field and reports the parsed value, valid or not.
DialogTextField {
    id: field

    property real minValue: 0
    property real maxValue: 0

    signal valueUpdated(real value)

    // Each derived field parses its text its own way.
    function getParsedValue() {
        return NaN
    }

    function isValidValue(value) {
        return !isNaN(value) && value >= minValue && value <= maxValue
    }

    function hasValidValue() {
        return isValidValue(getParsedValue())
    }

    function validate() {
        isValid = hasValidValue()
    }

    function validateField() {
        validate()
        valueUpdated(getParsedValue())
    }

    textInput.onActiveFocusChanged: {
        if (textInput.activeFocus)
            textInput.selectAll()
    }
}
