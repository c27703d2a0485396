import QtQuick
import Common.AppControls

// The header's right end: the menu's three dots and the bell switch.
Row {
    id: extra

    readonly property bool bellOn: Bell ? Bell.activeForAll : true

    signal menuClicked()

    layoutDirection: Qt.RightToLeft
    spacing: 0

    PageImageButton {
        objectName: "menuButton"
        height: extra.height * 0.6
        upImageSource: "qrc:/resources/images/Tree_dots_down.svg"
        downImageSource: "qrc:/resources/images/Tree_dots_down.svg"
        hoverImageSource: "qrc:/resources/images/Tree_dots_hover.svg"
        anchors.verticalCenter: parent.verticalCenter
        onClicked: extra.menuClicked()
    }

    PageImageButton {
        objectName: "bellButton"
        height: extra.height * 0.6
        anchors.verticalCenter: parent.verticalCenter
        upImageSource: extra.bellOn ? "qrc:/resources/images/bell_enabled_down.svg"
                                    : "qrc:/resources/images/bell_grey.svg"
        downImageSource: upImageSource
        hoverImageSource: extra.bellOn ? "qrc:/resources/images/bell_enabled_hover.svg"
                                       : "qrc:/resources/images/bell_disabled_hover.svg"
        onClicked: {
            if (Bell)
                Bell.activeForAll = !Bell.activeForAll
        }
    }
}
