import QtQuick
import QtQuick.Controls
import Common.AppStyle

// Action button of the library rows: an image with an optional text below it. A
// compact button shows the image alone and its text in a tool tip while the mouse
// rests on it, where a row leaves too little room for the text.
Item {
    id: root

    property string upImageSource
    property string downImageSource
    property string hoverImageSource
    property string bottomText
    property color textColor: AppStyle.textWhite
    property bool compact: false

    // The width the button takes with its text below the image.
    readonly property real captionedWidth: Math.max(height, label.implicitWidth)
    readonly property bool captioned: bottomText !== "" && !compact

    signal clicked()

    height: parent ? parent.height * 0.65 : 0
    width: compact ? height * 0.75 : captionedWidth

    // At the top with the text below the image, in the middle without it.
    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: root.captioned ? (height - root.height) / 2 : 0

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.height * 0.6
            height: width
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            source: mouseArea.containsMouse && root.hoverImageSource !== "" ? root.hoverImageSource
                                                                            : root.upImageSource
        }

        Text {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.captioned
            text: root.bottomText
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, root.height * 0.2)
            color: root.textColor
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    ToolTip.visible: root.compact && root.bottomText !== "" && mouseArea.containsMouse
    ToolTip.text: root.bottomText
    ToolTip.delay: 500
}
