import QtQuick
import Common.AppStyle
import Common.AppControls

// A notice with one button. The text is plain unless the caller asks for
// styled text for a text of its own.
AbstractDialogFrame {
    id: dialog

    property string text
    property string buttonText: qsTr("Close")
    property int textFormat: Text.PlainText

    signal rejected()

    function dismiss() {
        rejected()
        close()
    }

    title: qsTr("Info")
    frameWidth: AppStyle.heatBlockDialogWidth
    frameHeight: AppStyle.heatBlockDialogInitHeight

    // Closing from the title bar or with Escape answers like the button.
    onAboutToClose: rejected()

    Text {
        objectName: "infoText"
        anchors.top: parent.top
        anchors.bottom: border.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppStyle.dialogDefaultMargin
        text: dialog.text
        textFormat: dialog.textFormat
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: AppStyle.notificationsTextSize
        color: AppStyle.textWhite
    }

    Item {
        id: border
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttonArea.top
        height: AppStyle.point + 1
        BottomBorder {}
    }

    Item {
        id: buttonArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: AppStyle.dialogButtonSectionHeight

        AppButton {
            objectName: "infoButton"
            anchors.right: parent.right
            anchors.rightMargin: AppStyle.dialogDefaultMargin
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            text: dialog.buttonText
            onClicked: dialog.dismiss()
        }
    }
}
