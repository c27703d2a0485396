import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Views
import PCR.Program

// The editor of a linear ramp program: one linear ramp part without title bar.
ProtocolEditor {
    id: editor

    readonly property alias rampStep: rampStep

    function stepsText() { return rampStep.getJson() }
    function validateParts() { rampStep.validateFields() }
    function partsValid() { return rampStep.hasValidData() }
    function partsBelowMinimum() { return rampStep.hasLessThanMinimumValue() }
    function firstInvalidPartField() { return rampStep.firstInvalidField() }
    function loadParts() { rampStep.fromJson(library ? library.getProgramById(protocolId) : []) }
    function addDefaultParts() {
        rampStep.time = PCRConst.defaultNonPCRHoldTime
        rampStep.startTemp = PCRConst.defaultLinearRampStartTemp
        rampStep.finalTemp = PCRConst.defaultLinearRampFinalTemp
    }

    objectName: "LinearRampDialog"
    newTitle: qsTr("New Linear Ramp protocol")
    editTitle: qsTr("Edit Linear Ramp protocol")
    programType: ProgramType.PT_LINEAR_RAMP
    frameWidth: AppStyle.linearRampDialogWidth
    frameHeight: AppStyle.linearRampDialogHeight

    Component.onCompleted: open()

    LinearRampStep {
        id: rampStep
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: editor.nameField.height / 2
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        step: 0
    }
}
