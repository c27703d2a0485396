import QtQuick
import Common.AppControls

WarningWindow {
    id: window

    buttons: AppButton {
        objectName: "okButton"
        anchors.centerIn: parent
        width: 120
        text: qsTr("OK")
        onClicked: window.accepted()
    }
}
