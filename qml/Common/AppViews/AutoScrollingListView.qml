import QtQuick
import QtQuick.Controls
import Common.AppControls

// A list that keeps its current row fully visible, also when that row grows.
Item {
    id: root

    property alias model: list.model
    property alias delegate: list.delegate
    property alias currentIndex: list.currentIndex
    readonly property alias count: list.count
    property alias snapMode: list.snapMode
    readonly property alias listView: list

    function showCurrentRow() {
        if (list.currentIndex < 0 || list.currentIndex >= list.count)
            return
        list.forceLayout()
        const row = list.currentItem
        if (!row)
            return
        // The bottom first, then the top, so the row's top shows when it is
        // higher than the list.
        const bottom = row.y + row.height
        if (bottom > list.contentY + list.height)
            list.contentY = bottom - list.height
        if (row.y < list.contentY)
            list.contentY = row.y
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        currentIndex: -1
        snapMode: ListView.SnapToItem
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: false
        // Tab reaches the list; the arrow keys then move the current row.
        activeFocusOnTab: true
        ScrollBar.vertical: ScrollBar {}

        onCurrentIndexChanged: root.showCurrentRow()

        Connections {
            target: list.currentItem
            ignoreUnknownSignals: true
            function onHeightChanged() {
                root.showCurrentRow()
            }
        }
    }

    // The list shows that it has the keyboard.
    ListFocusFrame {
        target: list
    }
}
