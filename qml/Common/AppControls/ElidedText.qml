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
    // the text) lies over the texts outside it, whose tool tips would cover it. Looked
    // for only while the text's tool tip could show, elided under the mouse: a binding
    // returns before it reads the pop-ups, so that a pop-up shown or hidden anywhere
    // does not evaluate it again in every text of the window.
    readonly property bool menuOpenElsewhere: {
        if (!hover.hovered || !elided.truncated)
            return false
        const overlay = Overlay.overlay
        if (!overlay)
            return false
        const tip = ToolTip.toolTip && ToolTip.toolTip.contentItem ? ToolTip.toolTip.contentItem.parent : null
        const popups = overlay.children
        for (let i = 0; i < popups.length; ++i) {
            const popup = popups[i]
            // The text's own tool tip is left before anything of it is read, as it
            // opens and closes by this very binding.
            if (popup === tip || !popup.visible)
                continue
            let holds = false
            for (let node = elided.parent; node && !holds; node = node.parent)
                holds = node === popup
            if (!holds)
                return true
        }
        return false
    }

    // The tool tip follows a step behind, as its closing takes it out of the pop-ups
    // that menuOpenElsewhere has just looked through.
    Binding {
        target: elided.ToolTip
        property: "visible"
        value: hover.hovered && elided.truncated && !elided.menuOpenElsewhere
        delayed: true
    }
    ToolTip.text: elided.text
    ToolTip.delay: 500
}
