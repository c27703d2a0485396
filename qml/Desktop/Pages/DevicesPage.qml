import QtQuick
import Common.AppStyle
import Desktop.AppControls
import Desktop.AppViews

// The Devices page: header and page menu above the list of every known device.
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

    Rectangle {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: AppStyle.backgroundLight

        DevicesList {
            objectName: "devicesList"
            anchors.fill: parent
        }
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
