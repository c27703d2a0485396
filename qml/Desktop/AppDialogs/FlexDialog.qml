import QtQuick
import QtQuick.Window
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls
import Desktop.AppDialogs.Views
import Desktop.AppDialogs.Windows
import PCR.Program

// The editor of a flex program: a chain of PCR, touchdown, heat block and
// linear ramp parts within the device's step budget.
ProtocolEditor {
    id: editor

    readonly property alias stepList: stepList
    readonly property alias lidSwitch: lidSwitch
    readonly property alias coolingSwitch: coolingSwitch
    readonly property alias collapseButton: collapseButton
    readonly property alias deleteConfirm: deleteConfirm
    readonly property alias noPartsWarning: noPartsWarning
    property int usedDeviceSteps: 0
    property int collapsedAmount: 0
    property bool loading: false
    readonly property var addKinds: [
        { name: "PCR", title: qsTr("PCR"), cost: PCRConst.pcrFlexPcrSteps },
        { name: "Touchdown", title: qsTr("Touchdown"), cost: PCRConst.touchdownFlexPcrSteps },
        { name: "HeatBlock", title: qsTr("Heat Block"), cost: PCRConst.heatBlockFlexPcrSteps },
        { name: "LinearRamp", title: qsTr("Linear Ramp"), cost: PCRConst.linearRampFlexPcrSteps }
    ]
    // Russian titles take smaller add buttons' titles (the language is chosen at start).
    property bool russian: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageRussian === true

    function stepsText() { return JSON.stringify(stepList.getStepsJson()) }
    function validateParts() { stepList.validateDisplayedStepsFields() }
    function partsValid() { return stepList.hasValidData() }
    function partsBelowMinimum() { return stepList.hasLessThanMinimumValue() }
    function scrollToInvalid() { stepList.scrollToFirstInvalidInput() }
    function firstInvalidPartField() { return stepList.firstInvalidField() }
    function checkFields() { return stepList.checkStepsFields(true) }
    function refusedForNoParts() {
        if (stepList.stepCount > 0)
            return false
        noPartsWarning.show()
        return true
    }

    function loadParts() {
        loading = true
        stepList.loadSteps(library ? library.getProgramById(protocolId) : [])
        for (let i = 0; i < stepList.stepCount; ++i) {
            const type = stepList.getStepProperty(i, PCRConst.objectType)
            if (type !== PCRConst.objectTypeLinearRamp) {
                const lid = stepList.getStepProperty(i, PCRConst.heatedLid)
                if (lid !== PCRConst.nullValue)
                    lidSwitch.checked = lid
                break
            }
        }
        loading = false
        updateAfterChange()
    }

    // The parts in order take the lid switch's state; a linear ramp part turns it on.
    function applyHeatedLid() {
        for (let i = 0; i < stepList.stepCount; ++i) {
            if (stepList.getStepProperty(i, PCRConst.objectType) === PCRConst.objectTypeLinearRamp)
                lidSwitch.checked = true
            stepList.setStepProperty(i, PCRConst.heatedLid, lidSwitch.checked)
        }
    }

    function hasKind(type) {
        for (let i = 0; i < stepList.stepCount; ++i)
            if (stepList.getStepProperty(i, PCRConst.objectType) === type)
                return true
        return false
    }

    function updateAfterChange() {
        const count = controller && controller.countFlexPcrSteps ? controller.countFlexPcrSteps(stepsText()) : 0
        usedDeviceSteps = count === undefined ? 0 : count
        lidSwitchEnabled = (hasKind(PCRConst.objectTypePCR) || hasKind(PCRConst.objectTypeHeatBlock)
                            || hasKind(PCRConst.objectTypeTouchdown)) && !hasKind(PCRConst.objectTypeLinearRamp)
        if (stepList.stepCount === 1) {
            const only = stepList.views()[0]
            if (only)
                only.showStep()
        }
    }

    function addPart(name) {
        let added = false
        switch (name) {
        case "PCR": added = stepList.addPcrStep(); break
        case "Touchdown": added = stepList.addTouchdownStep(); break
        case "HeatBlock": added = stepList.addHeatBlockStep(); break
        case "LinearRamp": added = stepList.addLinearRampStep(); break
        }
        if (!added)
            return
        applyHeatedLid()
        updateAfterChange()
        const views = stepList.views()
        if (views.length > 0)
            views[views.length - 1].focusFirst()
    }

    objectName: "FlexDialog"
    newTitle: qsTr("New Flex protocol")
    editTitle: qsTr("Edit Flex protocol")
    programType: ProgramType.PT_FLEX
    sendsFinalCooling: true
    finalCooling: coolingSwitch.checked
    frameWidth: AppStyle.flexDialogWidth
    // A label on a line of its own above the add buttons takes its height from
    // the dialog, not from the parts.
    frameHeight: Math.min(AppStyle.flexDialogInitHeight + stepList.contentHeight + 2 * AppStyle.dialogDefaultMargin
                          + (stepList.stepCount === 0 ? AppStyle.dialogDefaultSpacing : 0)
                          + addSection.height - AppStyle.dialogAddStepSectionHeight,
                          AppStyle.flexDialogMaxHeight)

    Component.onCompleted: {
        coolingSwitch.checked = library && library.getFinalCoolingById ? library.getFinalCoolingById(protocolId) : true
        open()
        updateAfterChange()
    }

    Row {
        id: switches
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: AppStyle.dialogDefaultSpacing
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        spacing: AppStyle.dialogDefaultMargin

        AppSwitch {
            id: lidSwitch
            objectName: "lidSwitch"
            text: qsTr("Heated lid")
            checked: PCRConst.defaultHeatedLid
            enabled: editor.lidSwitchEnabled
            onToggled: {
                if (!editor.loading)
                    editor.applyHeatedLid()
            }
        }
        AppSwitch {
            id: coolingSwitch
            objectName: "coolingSwitch"
            text: qsTr("Final cooling")
            checked: true
        }
    }

    property bool lidSwitchEnabled: false

    Item {
        id: collapseButton
        objectName: "collapseButton"
        anchors.left: parent.left
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.top: switches.bottom
        width: 24
        height: 24
        visible: stepList.stepCount > 1
        rotation: editor.collapsedAmount > 0 ? 90 : -90
        // Tab reaches it as it reaches the part triangles; Space or Return presses it.
        activeFocusOnTab: true
        opacity: activeFocus ? AppStyle.activeFocusOpacity : 1
        Keys.onSpacePressed: click()
        Keys.onReturnPressed: click()
        Keys.onEnterPressed: click()

        function click() {
            if (editor.collapsedAmount > 0)
                stepList.expandSteps()
            else
                stepList.collapseSteps()
        }

        Text {
            anchors.centerIn: parent
            text: "\u276F"
            color: AppStyle.textTitle
            font.pixelSize: 18
        }
        MouseArea {
            anchors.fill: parent
            onClicked: collapseButton.click()
        }
    }

    StepList {
        id: stepList
        objectName: "stepList"
        flex: true
        anchors.top: collapseButton.bottom
        anchors.bottom: addSection.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: AppStyle.dialogDefaultSpacing
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        scrollBarAlwaysOn: true
        onCollapsedStepsAmountChanged: (amount) => editor.collapsedAmount = amount
        onDeleteStepClicked: (index) => deleteConfirm.ask(index)
        onStepRemoved: editor.updateAfterChange()
    }

    // "Add step:" and the four add buttons, each as wide as the longest title
    // needs (at least 102). The label stands left of the buttons where they fit
    // beside it, else on a line of its own above them, so that no title is drawn
    // smaller than its size.
    Item {
        id: addSection
        readonly property bool labelAbove: addLabel.implicitWidth + 2 * AppStyle.layoutSpacing
                                           + addButtons.width > width
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        height: AppStyle.dialogAddStepSectionHeight + (labelAbove ? addLabel.height : 0)

        Text {
            id: addLabel
            objectName: "addLabel"
            anchors.left: parent.left
            y: addSection.labelAbove ? 0 : (AppStyle.dialogAddStepSectionHeight - height) / 2
            text: qsTr("Add step:")
            textFormat: Text.PlainText
            color: AppStyle.textTitle
            font.pixelSize: AppStyle.appText
        }
        Row {
            id: addButtons
            readonly property real buttonWidth: {
                let widest = 102
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].fittedWidth !== undefined)
                        widest = Math.max(widest, children[i].fittedWidth)
                }
                return Math.min(widest, (addSection.width - 3 * spacing) / 4)
            }
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: (AppStyle.dialogAddStepSectionHeight - height) / 2
            spacing: AppStyle.layoutSpacing
            Repeater {
                model: editor.addKinds
                TextShapeButton {
                    objectName: "add" + modelData.name
                    width: addButtons.buttonWidth
                    height: 30
                    // Only a title longer than the whole section allows is made smaller.
                    fitTitle: true
                    title: modelData.title
                    normalColor: "#1C77C3"
                    hoverColor: "#2888C1"
                    titlePixelSize: height * (editor.russian ? 0.35 : 0.45)
                    // A button that would pass the device's step limit is disabled,
                    // which its greyed title shows; its opacity stays the button's
                    // own, which marks the keyboard focus.
                    enabled: editor.usedDeviceSteps + modelData.cost < PCRConst.maxFlexPcrSteps
                    onClicked: {
                        if (enabled)
                            editor.addPart(modelData.name)
                    }
                }
            }
        }
    }

    StepDeleteQuestion {
        id: deleteConfirm
        stepList: stepList
        fallbackFocus: editor.nameField.textInput
    }

    OkWarningWindow {
        id: noPartsWarning
        msg: qsTr("At least one step must be added.")
    }
}
