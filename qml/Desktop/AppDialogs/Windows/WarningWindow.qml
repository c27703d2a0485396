import QtQuick
import QtQuick.Window
import Common.AppStyle
import Common.AppControls
import "../Controls/dialogkeys.js" as DialogKeys

// A warning with a message and a row of buttons. Enter or Return accepts it and
// Escape rejects it while it has the keyboard focus; either hides it.
AbstractWindowFrame {
    id: window

    property string msg
    property int msgAlignment: Text.AlignHCenter
    property alias buttons: buttonArea.data

    signal accepted()
    signal rejected()

    title: qsTr("Warning")
    titleColor: AppStyle.redButtonNormal
    frameWidth: AppStyle.defaultDialogWidth
    frameHeight: titleHeight + content.implicitHeight

    function pressOrAccept() {
        if (!DialogKeys.pressFocusedButton(window, Window.activeFocusItem))
            accepted()
    }

    onAccepted: hide()
    onRejected: hide()
    // Return presses the button that holds the keyboard, else accepts.
    Keys.onReturnPressed: pressOrAccept()
    Keys.onEnterPressed: pressOrAccept()
    Keys.onEscapePressed: rejected()

    Column {
        id: content
        width: parent.width

        Text {
            objectName: "message"
            width: parent.width
            topPadding: AppStyle.dialogDefaultMargin
            bottomPadding: AppStyle.dialogDefaultMargin
            leftPadding: AppStyle.dialogDefaultMargin
            rightPadding: AppStyle.dialogDefaultMargin
            text: window.msg
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: window.msgAlignment
            font.pixelSize: AppStyle.notificationsTextSize
            color: AppStyle.textWhite
        }

        Rectangle {
            width: parent.width
            height: AppStyle.point + 1
            color: AppStyle.backgroundDark
        }

        Item {
            id: buttonArea
            width: parent.width
            height: AppStyle.dialogButtonSectionHeight
        }
    }
}
