import QtQuick

// Square image button of the page headers, 60 % of its parent's height.
Item {
    id: root

    property bool active: false
    property string upImageSource
    property string downImageSource
    property string hoverImageSource
    property string disabledImageSource
    readonly property string shownImageSource: {
        if (!enabled && disabledImageSource !== "")
            return disabledImageSource
        if (mouseArea.containsMouse && hoverImageSource !== "")
            return hoverImageSource
        return active ? downImageSource : upImageSource
    }

    signal clicked()

    height: parent ? parent.height * 0.6 : 0
    width: height

    Image {
        anchors.fill: parent
        anchors.margins: root.width * 0.2
        source: root.shownImageSource
        sourceSize.width: width
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
