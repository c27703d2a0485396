import QtQuick
import Common.AppStyle
import Common.AppControls

// The controller's question before a run. Each answer remembers the dialog id
// it was shown under and closes only that one, so that a question the answer
// raised for the next device stays open.
AbstractDialogFrame {
    id: dialog

    property string text
    property int assignedItemId: PCRConst.nullID
    property int deviceItemId: PCRConst.nullID
    property bool multiUpload: false

    signal rejected()
    signal acceptedOne(int protocolID, int deviceId)
    signal acceptedAll(int protocolID, int deviceId)

    function currentDialogId() {
        return typeof rootItem !== "undefined" && rootItem ? rootItem.dialogId : -1
    }

    function closeOwn(id) {
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.closeDialog(id)
    }

    function answerNo() {
        const id = currentDialogId()
        rejected()
        closeOwn(id)
    }

    function answerYes() {
        const id = currentDialogId()
        acceptedOne(assignedItemId, deviceItemId)
        closeOwn(id)
    }

    function answerYesToAll() {
        const id = currentDialogId()
        acceptedAll(assignedItemId, deviceItemId)
        closeOwn(id)
    }

    title: ""
    frameWidth: AppStyle.heatBlockDialogWidth
    // Tall enough for the whole question, which names programs by their longest names.
    frameHeight: Math.max(AppStyle.heatBlockDialogInitHeight,
                          titleHeight + questionText.implicitHeight + 2 * AppStyle.dialogDefaultMargin
                          + buttonArea.height)

    // Closing from the title bar or with Escape answers "No".
    onAboutToClose: answerNo()

    Text {
        id: questionText
        objectName: "questionText"
        anchors.top: parent.top
        anchors.bottom: buttonArea.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: AppStyle.dialogDefaultMargin
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: AppStyle.notificationsTextSize
        color: AppStyle.textWhite
    }

    Item {
        id: buttonArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: AppStyle.dialogButtonSectionHeight

        BottomBorder {
            anchors.top: parent.top
            anchors.bottom: undefined
        }

        AppButton {
            objectName: "noButton"
            anchors.left: parent.left
            anchors.leftMargin: AppStyle.dialogDefaultMargin
            anchors.verticalCenter: parent.verticalCenter
            width: 110
            text: qsTr("No")
            onClicked: dialog.answerNo()
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: AppStyle.dialogDefaultMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppStyle.dialogDefaultSpacing

            AppButton {
                objectName: "yesButton"
                width: 110
                text: qsTr("Yes")
                onClicked: dialog.answerYes()
            }

            AppButton {
                objectName: "yesToAllButton"
                visible: dialog.multiUpload
                // Wider where the translated answer needs it.
                width: Math.max(110, implicitWidth)
                text: qsTr("Yes to All")
                onClicked: dialog.answerYesToAll()
            }
        }
    }
}
