import QtQuick
import QtQuick.Controls
import Common.AppStyle
import Common.AppControls

// Combo box of the page headers. Its model is a list of objects with "item"
// (the key) and "text"; choosing an entry emits itemSelected with the key.
ComboBox {
    id: control

    property real menuItemWidth: 0
    property real menuItemHeight: 0

    signal itemSelected(string item)

    textRole: "text"
    valueRole: "item"
    font.pixelSize: AppStyle.desktopNormalText

    onActivated: (index) => control.itemSelected(control.valueAt(index))

    background: Item {}

    contentItem: ElidedText {
        leftPadding: 0
        rightPadding: control.indicator.width + control.spacing
        text: control.displayText
        font.pixelSize: control.font.pixelSize
        font.family: control.font.family
        // Underlined while the keyboard is on the box.
        font.underline: control.visualFocus
        verticalAlignment: Text.AlignVCenter
        color: control.popup.visible ? AppStyle.textWhite : AppStyle.textLinkActive
    }

    indicator: Canvas {
        id: triangle
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 10
        height: 6
        contextType: "2d"
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width / 2, height)
            ctx.closePath()
            ctx.fillStyle = control.popup.visible ? AppStyle.textWhite : AppStyle.textLinkActive
            ctx.fill()
        }
        Connections {
            target: control.popup
            function onVisibleChanged() {
                triangle.requestPaint()
            }
        }
    }

    delegate: ItemDelegate {
        required property int index
        required property var modelData
        width: control.menuItemWidth
        height: 2 * control.menuItemHeight
        padding: 0
        leftPadding: AppStyle.buttonMargin
        background: Item {}
        contentItem: Text {
            text: modelData.text
            textFormat: Text.PlainText
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: index === control.currentIndex ? AppStyle.textLinkActive : AppStyle.textActive
        }
    }

    popup: Popup {
        y: control.height * 1.2
        // Moved left from under the box where the window ends before the list does.
        margins: AppStyle.layoutSpacing
        width: control.menuItemWidth
        padding: 1
        contentItem: ListView {
            clip: true
            interactive: false
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            color: AppStyle.backgroundGrey
            border.color: AppStyle.backgroundDark
            radius: 5
        }
    }
}
