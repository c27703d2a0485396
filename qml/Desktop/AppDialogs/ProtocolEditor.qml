import QtQuick
import Common.AppStyle
import Desktop.AppDialogs.Controls
import PCR.Program

// What the four program editors share: the name field, the opening, the save
// and the close check. An editor supplies its parts through the functions
// stepsText, validateParts, partsValid and partsBelowMinimum, and places its
// own items between the name field and the buttons, in partsArea: the Tab
// chain runs as the items stand, so from the name through the parts to the
// buttons.
AbstractDialogFrame {
    id: editor

    default property alias parts: partsArea.data

    property int protocolId: PCRConst.nullID
    property string initialProtocolData
    property bool protocolDataChanged: false
    property int programType: ProgramType.PT_PCR
    property string newTitle
    property string editTitle
    // The flex editor sends its final-cooling switch; the others send true.
    property bool sendsFinalCooling: false
    property bool finalCooling: true
    readonly property bool isNew: protocolId <= PCRConst.nullID
    property var controller: typeof rootItem !== "undefined" && rootItem && rootItem.controller
                             ? rootItem.controller : PcrCore
    property var library: ProtocolsModel
    property alias nameField: nameField
    property alias buttons: buttons
    property real contentTop: nameField.y + nameField.height

    signal saved(int programId)

    function stepsText() { return "[]" }
    function validateParts() {}
    function partsValid() { return true }
    function partsBelowMinimum() { return false }
    function loadParts() {}
    function addDefaultParts() {}
    // The flex editor refuses a program without parts, with its own warning.
    function refusedForNoParts() { return false }
    function scrollToInvalid() {}
    // The input of the first invalid field of the parts, made visible, or null.
    function firstInvalidPartField() { return null }

    function uniqueName(name) {
        if (library && library.getUniqueProtocolName)
            return library.getUniqueProtocolName(name, protocolId)
        const trimmed = name.trim()
        return trimmed.length > 0 ? trimmed : qsTr("New Protocol")
    }

    function programName() {
        if (library && library.getProgramNameById)
            return library.getProgramNameById(protocolId)
        return qsTr("New Protocol")
    }

    function stateText() {
        return uniqueName(nameField.text) + stepsText() + (sendsFinalCooling ? String(finalCooling) : "")
    }

    function save() {
        nameField.text = uniqueName(nameField.text)
        if (refusedForNoParts())
            return PCRConst.nullID
        if (nameField.isEmpty() || !partsValid()) {
            // Once the warning is closed, the first field to mend has the focus.
            focusAfterWarning = nameField.isEmpty() ? nameField.textInput : firstInvalidPartField()
            if (partsBelowMinimum())
                showLessThanMinTempWarning()
            else
                showInvalidDataWarning()
            scrollToInvalid()
            return PCRConst.nullID
        }
        validateParts()
        if (!checkFields())
            return PCRConst.nullID
        const steps = stepsText()
        if (!isNew) {
            if (sendsFinalCooling)
                controller.editProgram(protocolId, nameField.text, steps, finalCooling)
            else
                controller.editProgram(protocolId, nameField.text, steps)
        } else {
            const id = sendsFinalCooling ? controller.addProgram(nameField.text, steps, programType, finalCooling)
                                         : controller.addProgram(nameField.text, steps, programType)
            if (id === undefined || id === null || id <= PCRConst.nullID)
                return PCRConst.nullID
            protocolId = id
        }
        saved(protocolId)
        return protocolId
    }

    // The flex editor looks for unset values; the others have none.
    function checkFields() { return true }

    function saveAndClose() {
        if (save() !== PCRConst.nullID)
            close()
    }

    function saveAndRun() {
        const id = save()
        if (id === PCRConst.nullID)
            return
        const result = controller.runProgram(id, false)
        if (result === RunResult.RPR_NO_DEVICE_SELECTED && typeof rootItem !== "undefined" && rootItem) {
            // The waiting dialog takes this editor's place in the dialog host.
            rootItem.showWaitDialog("RunDialog.qml", { "protocolId": id }, 2000)
            return
        }
        close()
    }

    function checkChanges() {
        if (protocolDataChanged && isNew)
            return
        validateParts()
        protocolDataChanged = stateText() !== initialProtocolData || !partsValid()
    }

    function open() {
        nameField.text = uniqueName(programName())
        if (!isNew) {
            loadParts()
        } else {
            addDefaultParts()
            nameField.textInput.selectAll()
        }
        validateParts()
        initialProtocolData = stateText()
        nameField.textInput.forceActiveFocus()
        if (isNew)
            nameField.textInput.selectAll()
    }

    title: isNew ? newTitle : editTitle
    holdsUserInput: true
    closeConfirm: protocolDataChanged
    onAboutToClose: checkChanges()

    DialogTextField {
        id: nameField
        objectName: "nameField"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: AppStyle.dialogDefaultMargin
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        placeholderText: qsTr("Protocol name")
        maximumLength: PCRConst.protocolNameMaxLength
        fontPixelSize: AppStyle.normalText
        backTabOverwrite: buttons.saveRunButton
        textInput.onActiveFocusChanged: {
            const unique = editor.uniqueName(nameField.text)
            if (unique !== nameField.text)
                nameField.text = unique
        }
    }

    // The editor's own items, between the name and the buttons.
    Item {
        id: partsArea
        objectName: "partsArea"
        anchors.top: nameField.bottom
        anchors.bottom: buttons.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ProtocolButtons {
        id: buttons
        objectName: "protocolButtons"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        tabOverwrite: nameField.textInput
        onSaveClicked: editor.saveAndClose()
        onSaveRunClicked: editor.saveAndRun()
    }
}
