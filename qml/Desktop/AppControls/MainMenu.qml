import QtQuick
import Common.AppStyle

// The main menu at the left: Library, Monitor and Devices.
Item {
    id: menu

    property int currentIndex: 0
    readonly property string currentItem: entries.get(currentIndex).item
    property int runningCount: 0
    readonly property alias entries: entries

    signal menuItemClicked(string item, string page)

    function indexOfItem(item) {
        for (let i = 0; i < entries.count; ++i) {
            if (entries.get(i).item === item)
                return i
        }
        return -1
    }

    function select(index) {
        const entry = entries.get(index)
        menuItemClicked(entry.item, entry.page)
        currentIndex = index
    }

    function switchPage(item) {
        const index = indexOfItem(item)
        if (index >= 0)
            select(index)
    }

    ListModel {
        id: entries
        ListElement { item: "library"; icon: "library"; page: "qrc:/qml/Desktop/Pages/LibraryPage.qml" }
        ListElement { item: "running"; icon: "nowruning"; page: "qrc:/qml/Desktop/Pages/RunningPage.qml" }
        ListElement { item: "devices"; icon: "devices"; page: "qrc:/qml/Desktop/Pages/DevicesPage.qml" }
    }

    function entryText(item) {
        switch (item) {
        case "library": return qsTr("Library")
        case "running": return qsTr("Monitor")
        case "devices": return qsTr("Devices")
        }
        return ""
    }

    Column {
        anchors.fill: parent

        Repeater {
            model: entries

            delegate: Rectangle {
                id: row

                required property int index
                required property string item
                required property string icon
                readonly property bool current: index === menu.currentIndex
                readonly property bool hovered: mouseArea.containsMouse

                objectName: "menu_" + item
                width: menu.width
                height: AppStyle.leftMenuItemHeight
                color: current ? AppStyle.highlight : "transparent"

                Rectangle {
                    visible: row.current
                    width: 4
                    height: parent.height
                    color: AppStyle.textLinkActive
                }

                Image {
                    id: iconImage
                    anchors.left: parent.left
                    anchors.leftMargin: parent.width * 0.1
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height * 0.3
                    width: height
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "qrc:/resources/images/" + row.icon
                            + (row.hovered ? "_hover" : row.current ? "_down" : "_up") + ".svg"

                    AppIndicator {
                        visible: row.item === "running"
                        value: menu.runningCount
                        x: parent.width - width / 2
                        y: -height / 2
                    }
                }

                Text {
                    anchors.left: iconImage.right
                    anchors.leftMargin: row.width * 0.08
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: menu.entryText(row.item)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: AppStyle.bigText
                    color: row.hovered ? AppStyle.textLinkHovered
                                       : row.current ? AppStyle.textLinkActive : AppStyle.textActive
                }

                MouseArea {
                    id: mouseArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: menu.select(row.index)
                }
            }
        }
    }
}
