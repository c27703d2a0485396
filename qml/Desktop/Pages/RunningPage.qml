import QtQuick
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls
import Desktop.AppViews

// The Monitor page: one tab per device that holds a program, and the header
// extras at the right.
Item {
    id: page

    property int currentDeviceId: PCRConst.nullID
    readonly property bool hasCurrentTab: currentDeviceId !== PCRConst.nullID

    signal menuItemSelected(string item)

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: AppStyle.tabHeight

        TopPageExtra {
            anchors.right: parent.right
            anchors.rightMargin: AppStyle.runningItemMargin / 2
            height: parent.height
            onMenuClicked: pageMenu.open()
        }

        BottomBorder {}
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
