import QtQuick
import Common.AppStyle
import Common.AppControls

// The title bar of a part view: "STEP n", the part's name, a line, the
// hide/show triangle and the delete button.
Item {
    id: title

    property int step: 1
    property string name
    property bool bodyShown: true
    property bool textsVisible: true
    readonly property alias hideButton: hideButton
    readonly property alias deleteButton: deleteButton
    readonly property alias toggleArea: toggleArea

    signal toggleClicked()
    signal deleteClicked()

    implicitHeight: AppStyle.dialogStepTitleHeight

    Row {
        id: texts
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppStyle.layoutSpacing
        visible: title.textsVisible
        Text {
            text: qsTr("STEP ") + title.step
            textFormat: Text.PlainText
            color: AppStyle.textWhite
            font.pixelSize: AppStyle.desktopNormalText
            font.bold: true
        }
        Text {
            text: title.name
            textFormat: Text.PlainText
            color: AppStyle.textTitle
            font.pixelSize: AppStyle.desktopNormalText
        }
    }

    Rectangle {
        anchors.left: texts.right
        anchors.right: hideButton.left
        anchors.leftMargin: AppStyle.dialogDefaultSpacing
        anchors.rightMargin: AppStyle.dialogDefaultSpacing
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        visible: title.textsVisible
        color: AppStyle.textGrey
    }

    // A click on the title left of the delete button toggles the body.
    MouseArea {
        id: toggleArea
        objectName: "toggleArea"
        anchors.left: parent.left
        anchors.right: hideButton.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        hoverEnabled: true
        enabled: title.textsVisible
        onClicked: title.toggleClicked()
    }

    StepHideButton {
        id: hideButton
        objectName: "hideButton"
        anchors.right: deleteButton.left
        anchors.rightMargin: AppStyle.dialogDefaultSpacing
        anchors.verticalCenter: parent.verticalCenter
        visible: title.textsVisible
        bodyShown: title.bodyShown
        hovered: toggleArea.containsMouse && toggleArea.mouseX >= x
        // The keyboard reaches the triangle with Tab; Space or Return toggles the body.
        activeFocusOnTab: true
        Keys.onSpacePressed: title.toggleClicked()
        Keys.onReturnPressed: title.toggleClicked()
        Keys.onEnterPressed: title.toggleClicked()
    }

    SimpleImageButton {
        id: deleteButton
        objectName: "deleteButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: parent.height * 0.7
        height: width
        // Tab reaches it too; Space (as for every button) or Return asks to delete.
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: title.deleteClicked()
        Keys.onEnterPressed: title.deleteClicked()
        visible: title.textsVisible
        upImg: "qrc:/resources/images/red_x_down.svg"
        downImg: "qrc:/resources/images/red_x_up.svg"
        hoverImg: "qrc:/resources/images/red_x_hover.svg"
        onClicked: title.deleteClicked()
    }
}
