import QtQuick
import Common.AppStyle
import Common.AppControls
import Common.Utility
import PCR.Program

// The run's status with play/pause, restart and cancel, the progress and the
// remaining time. A press disables the panel until the device reports a new status,
// or until it tells that the command did not reach the cycler: then no new status
// comes, and the same command can be given again.
Rectangle {
    id: panel

    property var row: null
    readonly property int status: row ? row.deviceStatus : DeviceStatus.DS_UNKNOWN
    readonly property bool running: status === DeviceStatus.DS_RUNNING || status === DeviceStatus.DS_START_UP
    readonly property bool finished: [DeviceStatus.DS_PAUSED, DeviceStatus.DS_RUNNING, DeviceStatus.DS_START_UP,
                                      DeviceStatus.DS_RESET, DeviceStatus.DS_LOADING].indexOf(status) < 0
    readonly property bool readOnly: [DeviceStatus.DS_NO_POWER, DeviceStatus.DS_OFFLINE, DeviceStatus.DS_LOADING,
                                      DeviceStatus.DS_RESET, DeviceStatus.DS_UNKNOWN].indexOf(status) >= 0
    property bool changePending: false

    function send(command) {
        changePending = true
        row.deviceObject[command]()
    }

    onStatusChanged: changePending = false
    Connections {
        target: panel.row ? panel.row.deviceObject : null
        function onCommandNotSent() { panel.changePending = false }
    }
    enabled: !readOnly && !changePending
    color: AppStyle.backgroundGrey
    height: 150

    component RoundButton: Rectangle {
        id: button
        property string images
        signal clicked()
        width: 48
        height: 48
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: !enabled ? AppStyle.runBtnBorderDisabled
                      : area.pressed ? AppStyle.runBtnBorderPressed
                      : area.containsMouse ? AppStyle.runBtnBorderHover : AppStyle.runBtnBorderNormal
        Image {
            anchors.fill: parent
            anchors.margins: 8
            sourceSize: Qt.size(width, height)
            source: "qrc:/resources/images/" + button.images
                    + (!button.enabled ? "_disabled" : area.containsMouse ? "_hover" : "_down") + ".svg"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: button.clicked()
        }
    }

    Row {
        id: buttons
        x: 15
        y: 15
        spacing: 12
        RoundButton {
            objectName: "playPauseButton"
            images: panel.running ? "pause" : "nowruning"
            onClicked: panel.send(panel.finished || !panel.running ? "playClicked" : "pauseClicked")
        }
        Text {
            objectName: "statusName"
            width: 120
            height: 48
            verticalAlignment: Text.AlignVCenter
            text: panel.row ? panel.row.deviceStatusName : ""
            textFormat: Text.PlainText
            fontSizeMode: Text.Fit
            font.pixelSize: AppStyle.notificationsTextSize
            color: AppStyle.textWhite
        }
        RoundButton {
            objectName: "restartButton"
            images: "repeat"
            onClicked: panel.send("restartClicked")
        }
        RoundButton {
            objectName: "cancelButton"
            images: "cancel"
            enabled: !panel.finished
            onClicked: panel.send("cancelClicked")
        }
    }

    RunningProgressBar {
        objectName: "progressBar"
        anchors.left: parent.left
        anchors.right: remaining.left
        anchors.margins: 15
        anchors.verticalCenter: remaining.verticalCenter
        height: 8
        to: panel.row ? panel.row.protocolTime + panel.row.protocolRemainingTime : 0
        value: panel.running && panel.row ? Math.min(panel.row.protocolTime, to) : 0
    }

    Text {
        id: remaining
        objectName: "remainingTime"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        readonly property real seconds: panel.row ? panel.row.protocolRemainingTime : 0
        text: (panel.running && seconds > 0 ? "- " : "") + Utility.secondsToString(seconds)
        font.pixelSize: AppStyle.notificationsTextSize
        color: AppStyle.textWhite
    }
}
