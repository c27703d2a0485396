import QtQuick
import Common.AppStyle

// The circular add button. Only points inside the circle count; a click
// toggles active, which turns the plus into a cross and the button red.
Item {
    id: button

    property bool active: false
    readonly property bool containsPoint: mouseArea.containsMouse && inside(mouseArea.mouseX, mouseArea.mouseY)
    readonly property bool pressed: mouseArea.pressed && containsPoint

    signal clicked()

    function inside(x, y) {
        const r = width / 2
        const dx = x - r
        const dy = y - r
        return dx * dx + dy * dy <= r * r
    }

    width: AppStyle.roundButtonHeight
    height: AppStyle.roundButtonHeight

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.active ? (button.pressed ? AppStyle.redButtonPressed
                                               : button.containsPoint ? AppStyle.redButtonHover : AppStyle.redButtonNormal)
                             : (button.pressed ? AppStyle.buttonPressed
                                               : button.containsPoint ? AppStyle.buttonHover : AppStyle.buttonNormal)
    }

    Item {
        anchors.centerIn: parent
        width: parent.height * 0.25
        height: width
        rotation: button.active ? 45 : 0
        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: Math.max(1, button.height * 0.02)
            color: AppStyle.textWhite
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.max(1, button.height * 0.02)
            height: parent.height
            color: AppStyle.textWhite
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => mouse.accepted = button.inside(mouse.x, mouse.y)
        onClicked: (mouse) => {
            if (!button.inside(mouse.x, mouse.y))
                return
            button.active = !button.active
            button.clicked()
        }
    }
}
