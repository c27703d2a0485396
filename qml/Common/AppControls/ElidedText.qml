import QtQuick
import QtQuick.Controls

// A text that elides where its place is too short for it and then shows the whole
// text in a tool tip while the mouse rests on it. Plain text unless a view asks
// otherwise, so names from devices and files never turn into markup.
Text {
    id: elided

    // Tells the views' checks that the whole text stays within reach when elided.
    readonly property bool wholeTextOnHover: true

    textFormat: Text.PlainText
    elide: Text.ElideRight

    HoverHandler {
        id: hover
        enabled: elided.truncated
    }

    // A menu open in the window (a pop-up other than the tool tip, which does not hold
    // the text) lies over the texts outside it, whose tool tips would cover it.
    readonly property bool menuOpenElsewhere: {
        const overlay = Overlay.overlay
        if (!overlay)
            return false
        const tip = ToolTip.toolTip && ToolTip.toolTip.contentItem ? ToolTip.toolTip.contentItem.parent : null
        const popups = overlay.children
        for (let i = 0; i < popups.length; ++i) {
            const popup = popups[i]
            let holds = false
            for (let node = elided.parent; node && !holds; node = node.parent)
                holds = node === popup
            if (popup.visible && popup !== tip && !holds)
                return true
        }
        return false
    }

    ToolTip.visible: hover.hovered && elided.truncated && !menuOpenElsewhere
    ToolTip.text: elided.text
    ToolTip.delay: 500
}
