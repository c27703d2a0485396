import QtQuick
import Common.AppStyle

// A list row drawn as a circular selection mark with its text; marked while its
// row is the list's current row.
Item {
    id: root

    property string text: "CheckBox"
    property bool checked: ListView.isCurrentItem
    property int rowIndex: -1

    signal clicked()

    height: 60

    Rectangle {
        id: outer
        anchors.left: parent.left
        anchors.leftMargin: AppStyle.dialogDefaultMargin
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: AppStyle.backgroundBlue

        Rectangle {
            anchors.centerIn: parent
            visible: root.checked
            width: 18
            height: 18
            radius: width / 2
            color: AppStyle.backgroundBlue
        }
    }

    Text {
        anchors.left: outer.right
        anchors.leftMargin: AppStyle.dialogDefaultSpacing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "Lato"
        font.pixelSize: AppStyle.notificationsTextSize
        color: AppStyle.textWhite
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (root.ListView.view && root.rowIndex >= 0)
                root.ListView.view.currentIndex = root.rowIndex
            root.clicked()
        }
    }
}
