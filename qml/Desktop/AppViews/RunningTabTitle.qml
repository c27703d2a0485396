import QtQuick
import Common.AppStyle

// The title of a Monitor tab: program, device and status, with a close button.
Item {
    id: title

    property var row: null
    property bool current: false

    signal closeClicked()

    Column {
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "programName"
            width: parent.width
            text: title.row ? title.row.protocolName : ""
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.pixelSize: AppStyle.notificationsTextSize
            font.bold: title.current
            color: AppStyle.tabviewHeaderText
        }
        Text {
            objectName: "deviceName"
            width: parent.width
            text: title.row ? title.row.deviceName : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: AppStyle.notificationsTextSize * 0.8
            color: title.current ? AppStyle.textWhite : AppStyle.textDisabled
        }
        Text {
            objectName: "statusName"
            width: parent.width
            text: title.row ? title.row.deviceStatusName : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: AppStyle.notificationsTextSize * 0.8
            color: title.current ? AppStyle.textWhite : AppStyle.textDisabled
        }
    }

    Image {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 18
        height: 18
        sourceSize: Qt.size(width, height)
        source: area.containsMouse ? "qrc:/resources/images/cancel_hover.svg"
                : title.current ? "qrc:/resources/images/cancel_down.svg"
                                : "qrc:/resources/images/cancel_disabled.svg"
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: title.closeClicked()
        }
    }
}
