import QtQuick
import Common.AppStyle
import Common.AppControls

// Title bar of the dialog frames: the title and a close button; only the top
// corners are rounded. A title wider than the bar, such as one that names a device by
// its longest name, goes on a second line and the bar grows to hold it; past two lines
// it is elided and shown whole on hover.
Item {
    id: root

    property string title
    property color panelColor: AppStyle.backgroundBlue

    signal close()

    height: Math.max(AppStyle.dialogTitleHeight, titleText.height + 2 * AppStyle.dialogDefaultSpacing)
    clip: true

    Rectangle {
        // Taller than the bar, so that only the top corners show rounded.
        width: parent.width
        height: parent.height + radius
        radius: AppStyle.dialogDefaultRounding
        color: root.panelColor
    }

    ElidedText {
        id: titleText
        objectName: "titleText"
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.rightMargin: AppStyle.layoutSpacing
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        // At a blank where there is one, else within a name longer than the line.
        wrapMode: Text.Wrap
        maximumLineCount: 2
        font.pixelSize: AppStyle.headerText
        color: AppStyle.textWhite
    }

    SimpleImageButton {
        id: closeButton
        objectName: "titleCloseButton"
        anchors.right: parent.right
        anchors.rightMargin: AppStyle.dialogDefaultSpacing
        anchors.verticalCenter: parent.verticalCenter
        width: AppStyle.dialogTitleHeight * 0.5
        height: width
        focusPolicy: Qt.NoFocus
        upImg: "qrc:/resources/images/white_x_up.svg"
        downImg: "qrc:/resources/images/white_x_down.svg"
        hoverImg: "qrc:/resources/images/white_x_hover.svg"
        onClicked: root.close()
    }
}
