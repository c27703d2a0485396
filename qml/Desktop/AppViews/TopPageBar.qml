import QtQuick
import Common.AppStyle
import Common.AppControls

// Header of the Library and Devices pages: the title, the sort box when
// sorting applies, and the header extras at the right.
Item {
    id: bar

    property string title
    property bool sortEnabled: false
    property string sortType: AppStyle.sortTypeRecent
    property alias additionalControls: additional.data

    signal menuClicked()

    height: AppStyle.leftMenuItemHeight

    Text {
        id: titleText
        anchors.left: parent.left
        anchors.leftMargin: AppStyle.runningItemMargin
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.headerText
        color: AppStyle.textTitle
    }

    SortComboBox {
        id: sort
        // Where the room between the title and the header extras holds the whole sort
        // box, it keeps further from the title; a narrower header gives the chosen
        // order the room of the gaps at its sides.
        readonly property bool roomy: extras.x - titleText.x - titleText.width - 3 * AppStyle.runningItemMargin
                                      >= neededWidth
        readonly property real gap: roomy ? AppStyle.runningItemMargin : AppStyle.runningItemMargin / 2
        visible: bar.sortEnabled
        anchors.left: titleText.right
        anchors.leftMargin: roomy ? 2 * gap : gap
        anchors.verticalCenter: parent.verticalCenter
        // Up to the header extras; a narrow window elides the chosen order.
        availableWidth: extras.x - x - gap
        sortType: bar.sortType
        onSortSelected: (type) => bar.sortType = type
    }

    Row {
        id: extras
        anchors.right: parent.right
        anchors.rightMargin: AppStyle.runningItemMargin / 2
        height: parent.height
        layoutDirection: Qt.RightToLeft

        TopPageExtra {
            height: parent.height
            onMenuClicked: bar.menuClicked()
        }

        Row {
            id: additional
            height: parent.height
        }
    }

    BottomBorder {}
}
