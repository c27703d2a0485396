import QtQuick
import Common.AppStyle
import Common.AppControls

// The title of a Monitor tab: program, device and status, with a close button. A
// narrow tab elides them, with the whole text on hover.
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
        ElidedText {
            objectName: "programName"
            width: parent.width
            text: title.row ? title.row.protocolName : ""
            wrapMode: Text.NoWrap
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.pixelSize: AppStyle.notificationsTextSize
            font.bold: title.current
            color: AppStyle.tabviewHeaderText
        }
        ElidedText {
            objectName: "deviceName"
            width: parent.width
            text: title.row ? title.row.deviceName : ""
            font.pixelSize: AppStyle.notificationsTextSize * 0.8
            color: title.current ? AppStyle.textWhite : AppStyle.textDisabled
        }
        ElidedText {
            objectName: "statusName"
            width: parent.width
            text: title.row ? title.row.deviceStatusName : ""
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
