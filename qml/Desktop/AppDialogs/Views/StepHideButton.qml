import QtQuick
import Common.AppStyle

// The triangle of a part's title bar: up while the body is shown.
Item {
    id: button

    property bool bodyShown: true
    property bool hovered: false

    implicitWidth: 14
    implicitHeight: 10
    opacity: hovered ? 0.5 : activeFocus ? AppStyle.activeFocusOpacity : 1

    Canvas {
        id: canvas
        anchors.fill: parent
        rotation: button.bodyShown ? 0 : 180
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = AppStyle.textTitle
            ctx.beginPath()
            ctx.moveTo(0, height)
            ctx.lineTo(width / 2, 0)
            ctx.lineTo(width, height)
            ctx.closePath()
            ctx.fill()
        }
    }
}
