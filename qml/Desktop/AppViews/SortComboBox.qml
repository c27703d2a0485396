import QtQuick
import Common.AppStyle
import Desktop.AppControls

// "Sort by:" and the library's sort orders.
Row {
    id: sortBox

    property string sortType: AppStyle.sortTypeRecent
    // The width the header leaves the label and the box.
    property real availableWidth: Infinity
    // Three times the label, so that the longest entry fits in every language.
    readonly property real naturalBoxWidth: 3 * label.implicitWidth
    // The width of the box with the chosen order whole.
    readonly property real orderWidth: combo.contentItem.implicitWidth + combo.leftPadding + combo.rightPadding
    // The width of the label and the box with the chosen order whole.
    readonly property real neededWidth: label.implicitWidth + spacing + Math.min(naturalBoxWidth, orderWidth)
    // A header too narrow for both gives the room to the chosen order: the list that
    // the box opens tells what it sorts.
    readonly property bool labelShown: availableWidth >= neededWidth

    signal sortSelected(string sortType)

    spacing: AppStyle.layoutSpacing

    Text {
        id: label
        objectName: "sortLabel"
        anchors.verticalCenter: parent.verticalCenter
        visible: sortBox.labelShown
        text: qsTr("Sort by: ")
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.desktopNormalText
        color: AppStyle.textTitle
    }

    TopPageComboBox {
        id: combo
        anchors.verticalCenter: parent.verticalCenter
        readonly property real labelSpace: sortBox.labelShown ? label.implicitWidth + sortBox.spacing : 0
        width: Math.max(0, Math.min(sortBox.naturalBoxWidth, sortBox.availableWidth - labelSpace))
        // The entries keep their whole width below a box the header has narrowed.
        menuItemWidth: sortBox.naturalBoxWidth
        menuItemHeight: 2 * AppStyle.sortMenuItemHeight
        model: [
            { item: AppStyle.sortTypeUsed, text: qsTr("Most used") },
            { item: AppStyle.sortTypeAZ, text: qsTr("A-Z") },
            { item: AppStyle.sortTypeRecent, text: qsTr("Recent") },
            { item: AppStyle.sortTypeFavorite, text: qsTr("Favorites") },
        ]
        // count makes the binding run again once the entries exist.
        currentIndex: count > 0 ? Math.max(0, indexOfValue(sortBox.sortType)) : -1
        objectName: "sortCombo"
        onItemSelected: (item) => {
            sortBox.sortType = item
            sortBox.sortSelected(item)
        }
    }
}
