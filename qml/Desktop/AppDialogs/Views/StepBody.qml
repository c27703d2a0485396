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

    function validateFields() {
        fields.forEach(f => f.validateField())
    }

    function hasValidData() {
        return fields.every(f => f.hasValidValue())
    }

    function hasLessThanMinimumValue() {
        return tempFields.some(f => f.hasLessThanMinimumValue())
    }

    onActiveFocusChanged: validateFields()
}
