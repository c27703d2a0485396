import QtQuick
import Common.AppStyle
import Common.AppControls

// A question with "No" at the left and "Yes" at the right.
WarningWindow {
    id: window

    readonly property alias yesButton: yes
    readonly property alias noButton: no

    buttons: [
        AppButton {
            id: no
            objectName: "noButton"
            anchors.left: parent.left
            anchors.leftMargin: AppStyle.dialogDefaultMargin
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            text: qsTr("No")
            onClicked: window.rejected()
        },
        AppButton {
            id: yes
            objectName: "yesButton"
            anchors.right: parent.right
            anchors.rightMargin: AppStyle.dialogDefaultMargin
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            text: qsTr("Yes")
            onClicked: window.accepted()
        }
    ]
}
