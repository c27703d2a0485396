import QtQuick
import Common.AppStyle
import Desktop.AppControls

// The editors' button row: "Save" and "Save and run" at the right.
Item {
    id: buttons

    property Item tabOverwrite: null
    readonly property alias saveButton: saveButton
    readonly property alias saveRunButton: saveRunButton
    readonly property bool spanish: typeof PcrCore !== "undefined" && PcrCore
                                    && PcrCore.isLanguageSpanish === true

    // Both buttons are as wide as the longer title needs, at least 130.
    readonly property real buttonWidth: Math.max(130, saveButton.fittedWidth, saveRunButton.fittedWidth)

    signal saveClicked()
    signal saveRunClicked()

    implicitHeight: AppStyle.dialogButtonSectionHeight

    Row {
        anchors.right: parent.right
        anchors.rightMargin: AppStyle.dialogDefaultMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppStyle.dialogDefaultSpacing

        TextShapeButton {
            id: saveButton
            objectName: "saveButton"
            width: buttons.buttonWidth
            height: 40
            title: qsTr("Save")
            titlePixelSize: height * (buttons.spanish ? 0.35 : 0.4)
            activeFocusOnTab: true
            onClicked: buttons.saveClicked()
        }
        TextShapeButton {
            id: saveRunButton
            objectName: "saveRunButton"
            width: buttons.buttonWidth
            height: 40
            title: qsTr("Save and run")
            titlePixelSize: height * (buttons.spanish ? 0.35 : 0.4)
            activeFocusOnTab: true
            onClicked: buttons.saveRunClicked()
            Keys.onTabPressed: (event) => {
                if (buttons.tabOverwrite) {
                    buttons.tabOverwrite.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
        }
    }
}
