import QtQuick
import Common.AppStyle

// Action button of the library and device rows: an image with an optional
// text below it.
Item {
    id: root

    property string upImageSource
    property string downImageSource
    property string hoverImageSource
    property string bottomText
    property color textColor: AppStyle.textWhite

    signal clicked()

    height: parent ? parent.height * 0.65 : 0
    width: Math.max(height, label.implicitWidth)

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: root.bottomText === "" ? parent.verticalCenter : undefined
        anchors.top: root.bottomText === "" ? undefined : parent.top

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
            visible: root.bottomText !== ""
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
}
