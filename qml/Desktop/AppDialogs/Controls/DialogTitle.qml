import QtQuick
import Common.AppStyle
import Common.AppControls

// Title bar of the dialog frames: the title and a close button; only the top
// corners are rounded.
Item {
    id: root

    property string title
    property color panelColor: AppStyle.backgroundBlue

    signal close()

    height: AppStyle.dialogTitleHeight
    clip: true

    Rectangle {
        // Taller than the bar, so that only the top corners show rounded.
        width: parent.width
        height: parent.height + radius
        radius: AppStyle.dialogDefaultRounding
        color: root.panelColor
    }

    Text {
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: AppStyle.headerText
        color: AppStyle.textWhite
    }

    SimpleImageButton {
        id: closeButton
        objectName: "titleCloseButton"
        anchors.right: parent.right
        anchors.rightMargin: AppStyle.dialogDefaultSpacing
        anchors.verticalCenter: parent.verticalCenter
        width: parent.height * 0.5
        height: width
        focusPolicy: Qt.NoFocus
        upImg: "qrc:/resources/images/white_x_up.svg"
        downImg: "qrc:/resources/images/white_x_down.svg"
        hoverImg: "qrc:/resources/images/white_x_hover.svg"
        onClicked: root.close()
    }
}
