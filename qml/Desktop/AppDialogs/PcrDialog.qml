import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Views
import PCR.Program

// The editor of a PCR program: one PCR part.
ProtocolEditor {
    id: editor

    readonly property alias stepList: stepList
    readonly property alias deleteConfirm: deleteConfirm

    function stepsText() { return JSON.stringify(stepList.getStepsJson()) }
    function validateParts() { stepList.validateDisplayedStepsFields() }
    function partsValid() { return stepList.hasValidData() }
    function partsBelowMinimum() { return stepList.hasLessThanMinimumValue() }
    function loadParts() { stepList.loadSteps(library ? library.getProgramById(protocolId) : []) }
    function addDefaultParts() { stepList.addPcrStep() }
    function scrollToInvalid() { stepList.scrollToFirstInvalidInput() }
    function firstInvalidPartField() { return stepList.firstInvalidField() }

    objectName: "PcrDialog"
    newTitle: qsTr("New PCR protocol")
    editTitle: qsTr("Edit PCR protocol")
    programType: ProgramType.PT_PCR
    frameWidth: AppStyle.pcrDialogWidth
    frameHeight: Math.min(AppStyle.pcrDialogInitHeight + stepList.contentHeight, AppStyle.pcrDialogMaxHeight)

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
