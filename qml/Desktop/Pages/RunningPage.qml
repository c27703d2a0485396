import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls
import Desktop.AppViews

// The Monitor page: one tab per device that holds a program, and the header
// extras at the right.
Item {
    id: page

    readonly property var runs: NowRunningModel
    readonly property var commands: typeof rootItem !== "undefined" && rootItem && rootItem.controller
                                    ? rootItem.controller : PcrCore
    readonly property alias tabBar: tabBar
    readonly property alias tabs: contents
    property int currentDeviceId: tabBar.currentItem ? tabBar.currentItem.deviceId : PCRConst.nullID
    readonly property bool hasCurrentTab: currentDeviceId !== PCRConst.nullID
    // Tabs narrow down to this width to share the bar up to the bell and menu; more
    // tabs than fit at it scroll within the bar, which keeps the current one in view.
    readonly property real tabMinWidth: 130

    signal menuItemSelected(string item)

    // The device whose tab is to come to the front once its button is in the bar.
    property int pendingFront: PCRConst.nullID

    function closeTab(deviceId) {
        if (commands.canRemoveNowRunning(deviceId))
            commands.removeNowRunning(deviceId)
    }

    // A tab's content and its button come from two repeaters, in either order, so the
    // tab comes to the front as soon as both are there.
    function bringToFront(deviceId) {
        for (let i = 0; i < tabBar.count; ++i) {
            if (tabBar.itemAt(i).deviceId === deviceId) {
                tabBar.currentIndex = i
                pendingFront = PCRConst.nullID
                return
            }
        }
        pendingFront = deviceId
    }

    // One run request can hand the program to several devices: the first of them
    // comes to the front, the others of the same request stay behind it. The request
    // ends when control returns to the event loop, unless it waits for the user's
    // answer about a busy device (runFrontHeld, set by the main window while that
    // question is open) and goes on after it.
    property bool runFrontChosen: false
    property bool runFrontHeld: false
    onRunFrontHeldChanged: if (!runFrontHeld) Qt.callLater(page.releaseRunFront)

    function bringRunToFront(deviceId) {
        if (runFrontChosen)
            return
        runFrontChosen = true
        bringToFront(deviceId)
        Qt.callLater(page.releaseRunFront)
    }

    function releaseRunFront() {
        if (!runFrontHeld)
            runFrontChosen = false
    }

    Connections {
        target: page.commands
        ignoreUnknownSignals: true
        function onRunHandedOver(deviceId) {
            page.bringRunToFront(deviceId)
        }
    }

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: AppStyle.tabHeight

        TabBar {
            id: tabBar
            objectName: "tabBar"
            anchors.left: parent.left
            anchors.right: extra.left
            height: parent.height
            // The buttons take the bar's whole height, their titles have three lines.
            contentHeight: height
            background: Item {}
            // Tabs scrolled past the bar's ends are not drawn under the bell and menu.
            Binding {
                target: tabBar.contentItem
                property: "clip"
                value: true
            }

            Repeater {
                id: tabButtons
                model: page.runs
                onItemAdded: (index, item) => {
                    if (item.deviceId === page.pendingFront)
                        page.bringToFront(item.deviceId)
                }
                onItemRemoved: {
                    // Shows a content again after a tab has gone.
                    const index = tabBar.currentIndex
                    tabBar.currentIndex = -1
                    tabBar.currentIndex = Math.min(index, tabBar.count - 1)
                }

                TabButton {
                    id: tabButton
                    required property var model
                    required property int index
                    readonly property int deviceId: model.deviceId
                    readonly property bool current: TabBar.index === tabBar.currentIndex
                    width: Math.max(page.tabMinWidth,
                                    Math.min(AppStyle.tabWidth, tabBar.width / Math.max(1, tabBar.count)))
                    height: tabBar.height
                    background: Rectangle {
                        color: tabButton.current ? AppStyle.tabviewTabActive : AppStyle.tabviewTabInactive
                        Rectangle {
                            width: 4
                            height: parent.height
                            color: AppStyle.selection
                            visible: tabButton.current
                        }
                    }
                    contentItem: RunningTabTitle {
                        row: tabButton.model
                        current: tabButton.current
                        onCloseClicked: page.closeTab(tabButton.model.deviceId)
                    }
                }
            }
        }

        TopPageExtra {
            id: extra
            anchors.right: parent.right
            anchors.rightMargin: AppStyle.runningItemMargin / 2
            height: parent.height
            onMenuClicked: pageMenu.open()
        }

        BottomBorder {}
    }

    StackLayout {
        id: contents
        objectName: "tabContents"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: tabBar.currentIndex

        Repeater {
            model: page.runs
            RunningTab {
                required property var model
                required property int index
                row: model
                Component.onCompleted: {
                    if (page.commands.checkTabActivation(model.deviceId))
                        page.bringRunToFront(model.deviceId)
                }
            }
        }
    }

    PageMenu {
        id: pageMenu
        objectName: "pageMenu"
        x: page.width - width - AppStyle.runningItemMargin
        y: header.height
        disableActions: page.hasCurrentTab ? ["library_share", "library_import", "library_export"]
                                           : ["library_share", "library_import", "library_export", "run_data_export"]
        onItemSelected: (item) => page.menuItemSelected(item)
    }
}
