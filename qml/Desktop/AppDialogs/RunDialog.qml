import QtQuick
import QtQuick.Controls
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls

// Picks the online devices that are to receive the program `protocolId`. With
// no device online it leads the user to the Devices page instead.
AbstractDialogFrame {
    id: dialog

    property int protocolId: PCRConst.nullID
    readonly property var devices: OnlineDevicesModel
    readonly property bool hasDevices: devices !== null && devices.count > 0
    readonly property var commands: typeof rootItem !== "undefined" && rootItem ? rootItem.controller
                                                                                : PcrCore

    function clearSelection() {
        if (devices)
            devices.clearSelection()
    }

    function upload() {
        commands.startMultiUpload(protocolId)
        close()
    }

    function showDevicesPage() {
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.showPage("devices")
        close()
    }

    objectName: "runDialog"
    title: hasDevices ? qsTr("Select PCR machine") : qsTr("No PCR machine connected")
    // The user's choice of devices is kept: a notice opens above it.
    holdsUserInput: true
    frameWidth: AppStyle.runDialogWidth
    frameHeight: AppStyle.runDialogHeight

    onCloseFromTitle: clearSelection()
    Component.onCompleted: clearSelection()

    Item {
        id: deviceBody
        objectName: "deviceBody"
        anchors.fill: parent
        visible: dialog.hasDevices

        ListView {
            id: list
            objectName: "deviceList"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: uploadArea.top
            clip: true
            model: dialog.devices
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            delegate: Item {
                id: row
                objectName: "deviceRow"
                required property string deviceName
                required property bool isSelected
                required property var model
                width: ListView.view.width
                height: AppStyle.runDialogItemHeight

                // A name wider than its place, up to the longest a cycler keeps, goes on a
                // second line, so that it is read whole.
                ElidedText {
                    objectName: "deviceName"
                    anchors.left: parent.left
                    anchors.leftMargin: AppStyle.dialogDefaultMargin
                    anchors.right: mark.left
                    anchors.rightMargin: AppStyle.layoutSpacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.deviceName
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    font.pixelSize: AppStyle.notificationsTextSize
                    color: area.containsMouse ? AppStyle.textLinkHovered : AppStyle.textWhite
                }

                Image {
                    id: mark
                    objectName: "selectionMark"
                    anchors.right: parent.right
                    anchors.rightMargin: AppStyle.dialogDefaultMargin
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height * 0.5
                    width: height
                    sourceSize: Qt.size(width, height)
                    source: row.isSelected ? "qrc:/resources/images/approved_button_down.svg"
                                           : "qrc:/resources/images/approved_button_hover.svg"
                }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: row.model.isSelected = !row.isSelected
                }

                BottomBorder {}
            }
        }

        Item {
            id: uploadArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: AppStyle.dialogButtonSectionHeight

            AppButton {
                objectName: "uploadButton"
                anchors.centerIn: parent
                width: 140
                text: qsTr("Upload")
                enabled: dialog.devices !== null && dialog.devices.selectedCount !== 0
                onClicked: dialog.upload()
            }
        }
    }

    Item {
        objectName: "emptyBody"
        anchors.fill: parent
        visible: !dialog.hasDevices

        AppText {
            anchors.top: parent.top
            anchors.bottom: okArea.top
            anchors.left: parent.left
            anchors.right: parent.right
            text: qsTr("Click OK to connect a Quorvin")
            font.pixelSize: AppStyle.notificationsTextSize
        }

        Item {
            id: okArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: AppStyle.dialogButtonSectionHeight

            AppButton {
                objectName: "okButton"
                anchors.centerIn: parent
                width: 120
                text: qsTr("OK")
                onClicked: dialog.showDevicesPage()
            }
        }
    }
}
