import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Common.AppStyle

// "Loading..." for a while; then the host shows the dialog it was asked for.
Rectangle {
    id: dialog

    property int interval: 2000
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 768

    signal finished()

    objectName: "waitDialog"
    width: windowWidth * 0.3
    height: windowHeight * 0.15
    radius: 10
    color: AppStyle.backgroundLight

    Timer {
        objectName: "waitTimer"
        interval: dialog.interval
        running: true
        onTriggered: dialog.finished()
    }

    Row {
        anchors.centerIn: parent
        spacing: AppStyle.dialogDefaultSpacing * 2

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            running: true
            palette.dark: AppStyle.buttonNormal
            width: dialog.height * 0.45
            height: width
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Loading...")
            textFormat: Text.PlainText
            font.pixelSize: AppStyle.bigText
            color: AppStyle.textWhite
        }
    }
}
