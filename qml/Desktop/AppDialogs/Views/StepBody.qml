import QtQuick

// The body of a part view: the checks over its fields. fields lists every
// input field in Tab order; tempFields the temperature fields among them.
FocusScope {
    id: body

    property var fields: []
    property var tempFields: []

    function focusFirst() {
        if (fields.length > 0) {
            const first = fields[0]
            if (first.textInput)
                first.textInput.forceActiveFocus(Qt.TabFocusReason)
            else
                first.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // The input to mend in the first invalid field, or null when all are valid.
    function firstInvalidField() {
        const invalid = fields.find(f => !f.hasValidValue())
        if (!invalid)
            return null
        return invalid.invalidInput ? invalid.invalidInput() : invalid.textInput
    }

    function validateFields() {
        fields.forEach(f => f.validateField())
    }

    function hasValidData() {
        return fields.every(f => f.hasValidValue())
    }

    function hasLessThanMinimumValue() {
        return tempFields.some(f => f.hasLessThanMinimumValue())
    }

    // The values reach the part when the focus enters or leaves it; the focus
    // itself stays where the user put it.
    onActiveFocusChanged: validateFields()
}
