import QtQuick
import Common.AppStyle
import Desktop.AppControls
import Desktop.AppViews

// The Library page: header with sorting and the page menu; the program list
// fills the rest.
Item {
    id: page

    readonly property int programCount: ProtocolsModel ? ProtocolsModel.count : 0
    property alias sortType: header.sortType

    signal menuItemSelected(string item)

    TopPageBar {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Library")
        sortEnabled: page.programCount > 0
        sortType: AppStyle.sortTypeRecent
        onMenuClicked: pageMenu.open()
    }

    Text {
        objectName: "emptyText"
        visible: page.programCount === 0
        anchors.centerIn: parent
        text: qsTr("THERE ARE NO PROTOCOLS IN THE LIBRARY.")
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.bigText
        color: AppStyle.textGrey
    }

    PageMenu {
        id: pageMenu
        objectName: "pageMenu"
        x: page.width - width - AppStyle.runningItemMargin
        y: header.height
        disableActions: page.programCount > 0 ? ["library_share", "run_data_export"]
                                              : ["library_share", "run_data_export", "library_export"]
        onItemSelected: (item) => page.menuItemSelected(item)
    }
}
