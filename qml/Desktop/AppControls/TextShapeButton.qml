import QtQuick
import Common.AppStyle

// Rounded text button that takes part in Tab focus; Enter and Return click it
// while it has the keyboard focus.
Item {
    id: root

    property color normalColor: AppStyle.buttonNormal
    property color pressedColor: AppStyle.buttonPressed
    property color hoverColor: AppStyle.buttonHover
    property real radius: height / 2
    property string title
    property real titlePixelSize: height * 0.2
    // Kept for the views that set it; the button draws no shadow.
    property bool dropshadowEnabled: true
    property bool textBold: false
    // The width at which the whole title shows, for rows whose translated
    // titles may be longer than the button.
    readonly property real fittedWidth: Math.ceil(titleText.implicitWidth + radius + 2)
    // Shrinks the title's font (down to 8 pixels) where the title is wider than
    // the button, instead of cutting it.
    property bool fitTitle: false

    signal clicked()

    implicitWidth: AppStyle.shapeButtonWidth
    implicitHeight: AppStyle.shapeButtonHeight
    activeFocusOnTab: true
    opacity: activeFocus ? AppStyle.activeFocusOpacity : 1

    Keys.onEnterPressed: root.clicked()
    Keys.onReturnPressed: root.clicked()

    Rectangle {
        objectName: "shape"
        anchors.fill: parent
        radius: root.radius
        color: mouseArea.pressed ? root.pressedColor
                                 : mouseArea.containsMouse ? root.hoverColor : root.normalColor
    }

    Text {
        id: titleText
        objectName: "title"
        anchors.fill: parent
        anchors.leftMargin: root.radius / 2
        anchors.rightMargin: root.radius / 2
        text: root.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        fontSizeMode: root.fitTitle ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 8
        font.pixelSize: Math.max(1, root.titlePixelSize)
        font.bold: root.textBold
        color: root.enabled ? AppStyle.textWhite : AppStyle.textDisabled
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
