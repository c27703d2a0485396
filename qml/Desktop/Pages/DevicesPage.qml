import QtQuick
import Common.AppStyle
import Desktop.AppControls
import Desktop.AppViews

// The Devices page: header and page menu; the device list fills the rest.
Item {
    id: page

    signal menuItemSelected(string item)

    TopPageBar {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Devices")
        onMenuClicked: pageMenu.open()
    }

    PageMenu {
        id: pageMenu
        objectName: "pageMenu"
        x: page.width - width - AppStyle.runningItemMargin
        y: header.height
        disableActions: ["library_share", "library_import", "library_export", "run_data_export"]
        onItemSelected: (item) => page.menuItemSelected(item)
    }
}
