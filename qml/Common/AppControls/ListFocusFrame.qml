import QtQuick
import Common.AppStyle

// The frame round a list that has the keyboard itself, not a control of its rows: the
// arrow keys then move its picked row. Laid over the list, it takes no input.
Rectangle {
    id: frame

    // The list framed.
    property Item target: null

    objectName: "listFocusFrame"
    anchors.fill: target
    z: 1000
    visible: target !== null && target.activeFocus && Window.activeFocusItem === target
    color: "transparent"
    border.color: AppStyle.selectionActive
    border.width: 2
}
