import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Views
import PCR.Program

// The editor of a heat block program: heat block parts.
ProtocolEditor {
    id: editor

    readonly property alias stepList: stepList
    readonly property alias deleteConfirm: deleteConfirm

    function stepsText() { return JSON.stringify(stepList.getStepsJson()) }
    function validateParts() { stepList.validateDisplayedStepsFields() }
    function partsValid() { return stepList.hasValidData() }
    function partsBelowMinimum() { return stepList.hasLessThanMinimumValue() }
    function loadParts() { stepList.loadSteps(library ? library.getProgramById(protocolId) : []) }
    function addDefaultParts() { stepList.addHeatBlockStep() }
    function scrollToInvalid() { stepList.scrollToFirstInvalidInput() }
    function firstInvalidPartField() { return stepList.firstInvalidField() }

    objectName: "HeatBlockDialog"
    newTitle: qsTr("New Heat Block protocol")
    editTitle: qsTr("Edit Heat Block protocol")
    programType: ProgramType.PT_HEAT_BLOCK
    frameWidth: AppStyle.heatBlockDialogWidth
    frameHeight: Math.min(AppStyle.heatBlockDialogInitHeight + stepList.contentHeight, AppStyle.heatBlockDialogMaxHeight)

    Component.onCompleted: open()

    StepList {
        id: stepList
        objectName: "stepList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: AppStyle.dialogDefaultSpacing
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        scrollBarAlwaysOn: true
        // A part after the first (from an imported program) has a delete button.
        onDeleteStepClicked: (index) => deleteConfirm.ask(index)
    }

    StepDeleteQuestion {
        id: deleteConfirm
        stepList: stepList
        fallbackFocus: editor.nameField.textInput
    }
}
