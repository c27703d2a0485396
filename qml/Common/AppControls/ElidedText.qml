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

    ToolTip.visible: hover.hovered && elided.truncated
    ToolTip.text: elided.text
    ToolTip.delay: 500
}
