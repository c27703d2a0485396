import QtQuick
import Common.AppStyle

// The frame of a part view: a title bar above the part's body. The body lists
// its fields (fields, tempFields) so the checks here can walk them.
FocusScope {
    id: stepView

    property int step: 1
    property bool flex: false
    property bool bodyVisible: true
    property string titleName
    // Whether the title bar is drawn at all.
    property bool titleShown: flex || step > 1
    // The part's keys; the step list reads and writes these properties.
    property var keys: []
    property alias bodyComponent: body.sourceComponent
    readonly property alias body: body
    readonly property alias titleItem: titleItem

    signal deleteStep()
    signal stepShowed()
    signal stepHided()

    function bodyFields() {
        return body.item && body.item.fields ? body.item.fields : []
    }

    // Takes a value that a field reports; a text that is no number keeps the old value.
    function put(key, value) {
        if (!isNaN(value))
            stepView[key] = value
    }

    function focusFirst() {
        if (body.item && body.item.focusFirst)
            body.item.focusFirst()
    }

    // The input of the part's first invalid field, its body shown, or null.
    function firstInvalidField() {
        const input = body.item && body.item.firstInvalidField ? body.item.firstInvalidField() : null
        if (input)
            showStep()
        return input
    }

    function validateFields() {
        if (body.item && body.item.validateFields)
            body.item.validateFields()
    }

    function hasLessThanMinimumValue() {
        return body.item ? body.item.hasLessThanMinimumValue() : false
    }

    function hasValidData() {
        return body.item ? body.item.hasValidData() : true
    }

    function showStep() {
        if (bodyVisible)
            return
        bodyVisible = true
        stepShowed()
    }

    function hideStep() {
        if (!bodyVisible)
            return
        bodyVisible = false
        stepHided()
    }

    function setStepTitleVisible(visible) {
        titleItem.textsVisible = visible
    }

    implicitWidth: 500
    implicitHeight: column.height

    Component.onDestruction: validateFields()

    Column {
        id: column
        width: parent.width
        spacing: stepView.bodyVisible ? AppStyle.dialogDefaultSpacing : 0

        StepTitle {
            id: titleItem
            width: parent.width
            height: stepView.titleShown ? AppStyle.dialogStepTitleHeight : 0
            visible: stepView.titleShown
            step: stepView.step
            name: stepView.flex ? stepView.titleName : ""
            bodyShown: stepView.bodyVisible
            onToggleClicked: stepView.bodyVisible ? stepView.hideStep() : stepView.showStep()
            onDeleteClicked: stepView.deleteStep()
        }

        Loader {
            id: body
            width: parent.width
            visible: stepView.bodyVisible
            height: stepView.bodyVisible && item ? item.implicitHeight : 0
            focus: true
        }

        Item {
            width: 1
            height: stepView.flex && stepView.bodyVisible ? AppStyle.dialogDefaultSpacing : 0
        }
    }
}
