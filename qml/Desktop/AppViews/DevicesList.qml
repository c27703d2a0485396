import QtQuick
import QtQuick.Controls
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls
import Desktop.AppDialogs.Windows
import PCR
import Utils

// Every device the application knows, one row each: name, details, auto start,
// connect, rename, delete and details. Bluetooth LE scanning runs while the list exists.
ListView {
    id: list

    readonly property var scanner: BleDevicesProvider
    readonly property var devices: DevicesModel
    property int currentRow: PCRConst.nullValue
    // The width of the details' value column, which the rows share.
    property real secondColumnWidth: 0
    // The width the widest row needs for its details, buttons and state side by side.
    // A narrower list puts the buttons and state of each row under its details, and
    // scrolls the rows sideways where even that is too wide, instead of squeezing them.
    // They follow the rows the list has, measured again as rows come, go and change.
    property real sideBySideWidthNeeded: 0
    property real stackedWidthNeeded: 0
    readonly property bool stacked: width - (scrollBar.visible ? scrollBar.width : 0) < sideBySideWidthNeeded
    readonly property real rowWidthNeeded: stacked ? stackedWidthNeeded : 0
    // The height of the line of buttons under the details.
    readonly property real controlsLineHeight: 60
    property int deleteDeviceId: PCRConst.nullID
    // The device whose name is being edited, which keeps its editor wherever the
    // list moves it.
    property int editingDeviceId: PCRConst.nullID
    // The name being typed for it and the cursor in it, kept here while the rows and
    // their editors come and go.
    property string editingText
    property int editingCursor: -1

    function askDelete(deviceId, name) {
        deleteDeviceId = deviceId
        deleteWindow.msg = qsTr("Do you want to delete the '%1' device?").arg(name.length > 0 ? name : qsTr("Unknown"))
        deleteWindow.show()
    }

    function showDetails(serialNumber, bleId) {
        detailsWindow.msg = qsTr("Serial number: %1\nBLE id: %2").arg(serialNumber).arg(bleId)
        detailsWindow.show()
    }

    // Selects a row from the keyboard, kept within the list and in view; not while
    // the selected row's name is being edited.
    function selectRow(row) {
        const current = currentRow >= 0 ? itemAtIndex(currentRow) : null
        if (row < 0 || row >= count || (current && current.editing))
            return
        currentRow = row
        positionViewAtIndex(row, ListView.Contain)
    }

    // A row picked by the arrow keys.
    onCurrentRowChanged: keeper.pickRow(currentRow)
    // A row gone no longer needs its width.
    onCountChanged: Qt.callLater(measureRows)

    // The list re-orders itself as devices connect, initialise and go; the
    // highlight stays on the device the person picked.
    RowKeeper {
        id: keeper
        // A list without a model yet (undefined) gives the keeper none.
        model: list.model ? list.model : null
        keyRole: "deviceId"
        onSettled: (row) => {
            if (row >= 0) {
                list.currentRow = row
                list.positionViewAtIndex(row, ListView.Contain)
            } else {
                // The picked device has gone: the row stays highlighted, now with
                // the device that took its place, or the row before when it was
                // the last one, as in the Library.
                list.forceLayout()
                const kept = Math.min(list.currentRow, list.count - 1)
                list.currentRow = kept
                pickRow(kept)
            }
        }
    }

    function measureRows() {
        let column = 0
        let sideBySide = 0
        let stacked = 0
        for (let i = 0; i < contentItem.children.length; ++i) {
            const row = contentItem.children[i]
            if (row.objectName !== "deviceRow" || row.index < 0 || row.index >= count)
                continue
            column = Math.max(column, row.valueWidthNeeded)
            sideBySide = Math.max(sideBySide, row.sideBySideWidth)
            stacked = Math.max(stacked, row.stackedWidth)
        }
        secondColumnWidth = column
        sideBySideWidthNeeded = sideBySide
        stackedWidthNeeded = stacked
    }

    function showBusy() {
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.showInfoDialog(AppStyle.deviceBusyTitle, AppStyle.openedSessionMessage)
    }

    clip: true
    model: DevicesProxyModel
    // Tab reaches the list; the arrow keys then move the selected row.
    activeFocusOnTab: true
    Keys.onUpPressed: selectRow(currentRow < 0 ? 0 : currentRow - 1)
    Keys.onDownPressed: selectRow(currentRow < 0 ? 0 : currentRow + 1)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    contentWidth: Math.max(width, rowWidthNeeded + (scrollBar.visible ? scrollBar.width : 0))
    // The last row stays above the sideways scroll bar.
    bottomMargin: sideScrollBar.visible ? sideScrollBar.height : 0
    ScrollBar.vertical: AppScrollBar {
        id: scrollBar
        objectName: "scrollBar"
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    ScrollBar.horizontal: AppScrollBar {
        id: sideScrollBar
        objectName: "sideScrollBar"
        policy: list.contentWidth > list.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    Component.onCompleted: if (scanner) scanner.startScan()
    Component.onDestruction: if (scanner) scanner.stopScan()

    component RowButton: Item {
        id: button
        property string label
        property url image
        property bool selected: false
        signal clicked()
        // As wide as its label where a translation is longer than the usual width.
        width: Math.max(70, caption.implicitWidth + 8)
        height: parent ? parent.height : 0
        opacity: enabled ? 1 : AppStyle.disabledOpacity
        Column {
            anchors.centerIn: parent
            spacing: 4
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 28
                height: 28
                sourceSize: Qt.size(width, height)
                source: button.image
            }
            Text {
                id: caption
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.label
                font.pixelSize: AppStyle.notificationsTextSize * 0.75
                color: button.selected ? AppStyle.textOnSelection : AppStyle.textActive
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    delegate: Rectangle {
        id: row
        objectName: "deviceRow"

        required property var model
        required property int index
        readonly property bool isBle: model.connectionType === ConnectionType.BLE_CTP_V3
                                      || model.connectionType === ConnectionType.BLE_CTP_V4
        readonly property bool active: !model.isConnecting && !model.isDisconnecting
                                       && model.isConnected && model.connectionInitialized
        readonly property bool isCurrent: list.currentRow === index
        readonly property bool busyWhileConnecting: model.deviceBusy && model.isConnecting
        readonly property bool editing: list.editingDeviceId !== PCRConst.nullID
                                        && list.editingDeviceId === model.deviceId

        // Rows end where the scroll bar begins while it is shown, and are never narrower
        // than their content needs.
        width: Math.max(ListView.view.width - (scrollBar.visible ? scrollBar.width : 0), list.rowWidthNeeded)
        readonly property real controlsWidth: controls.anchors.rightMargin + controls.width + status.width
        readonly property real sideBySideWidth: 2 * AppStyle.dialogDefaultMargin + info.minimumWidth + controlsWidth
        readonly property real stackedWidth: 2 * AppStyle.dialogDefaultMargin + Math.max(info.minimumWidth, controlsWidth)
        readonly property real valueWidthNeeded: info.valueWidthNeeded
        onSideBySideWidthChanged: Qt.callLater(list.measureRows)
        onStackedWidthChanged: Qt.callLater(list.measureRows)
        onValueWidthNeededChanged: Qt.callLater(list.measureRows)
        Component.onCompleted: Qt.callLater(list.measureRows)
        height: AppStyle.devicesListItemHeight + (list.stacked ? list.controlsLineHeight : 0)
        color: isCurrent ? AppStyle.selection : "transparent"

        onBusyWhileConnectingChanged: if (busyWhileConnecting) list.showBusy()

        MouseArea {
            anchors.fill: parent
            onClicked: {
                // The device drawn on the row, whatever the list's rows do meanwhile.
                keeper.pickKey(row.model.deviceId)
                if (!row.isCurrent) {
                    list.currentRow = row.index
                    list.editingDeviceId = PCRConst.nullID
                }
                if (!row.editing)
                    list.forceActiveFocus(Qt.MouseFocusReason)
            }
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: AppStyle.dialogDefaultMargin
            anchors.rightMargin: AppStyle.dialogDefaultMargin
            visible: !row.editing

            Column {
                anchors.left: parent.left
                anchors.right: list.stacked ? parent.right : controls.left
                // Centred in the row, or in the row's first line above the buttons.
                y: (AppStyle.devicesListItemHeight - height) / 2
                spacing: 6
                ElidedText {
                    objectName: "deviceName"
                    width: parent.width
                    text: row.model.deviceName
                    font.pixelSize: AppStyle.notificationsTextSize * 1.2
                    // The status colour, which is dark on the selection.
                    color: status.color
                }
                DeviceBaseInfo {
                    id: info
                    width: parent.width
                    modelName: row.model.modelName
                    connectionTypeName: row.model.connectionTypeName
                    bleName: row.model.bleName
                    isBleDevice: row.isBle
                    firmware: row.model.firmware
                    selected: row.isCurrent
                    valueColumnWidth: list.secondColumnWidth
                }
            }

            Row {
                id: controls
                anchors.right: status.left
                anchors.rightMargin: 20
                anchors.bottom: parent.bottom
                height: list.stacked ? list.controlsLineHeight : parent.height
                spacing: 6

                AppSwitch {
                    objectName: "autoStartSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.model.isAutoStartSupported
                    enabled: row.active && !row.model.eepromBusy
                    checked: row.model.autoStartOn
                    textColor: row.isCurrent ? AppStyle.textOnSelection : AppStyle.textWhite
                    text: qsTr("Auto start\n") + (checked ? qsTr("ON") : qsTr("OFF"))
                    onToggled: row.model.autoStartOn = checked
                }
                RowButton {
                    selected: row.isCurrent
                    objectName: "connectButton"
                    readonly property bool disconnectMode: row.model.connectionInitialized || row.model.deviceBusy
                    visible: row.isBle
                    enabled: !row.model.isConnecting && !row.model.isDisconnecting
                    label: disconnectMode ? qsTr("DISCONNECT") : qsTr("CONNECT")
                    image: disconnectMode ? "qrc:/resources/images/ble_disconnect.svg"
                                          : "qrc:/resources/images/ble_connect.svg"
                    onClicked: disconnectMode ? list.devices.disconnectDevice(row.model.deviceId)
                                              : list.devices.connectDevice(row.model.deviceId)
                }
                RowButton {
                    selected: row.isCurrent
                    objectName: "editButton"
                    visible: row.active
                    enabled: !row.model.eepromBusy
                    label: qsTr("EDIT")
                    image: "qrc:/resources/images/edit.svg"
                    onClicked: {
                        keeper.pickKey(row.model.deviceId)
                        list.editingText = row.model.deviceName
                        list.editingCursor = -1
                        list.currentRow = row.index
                        list.editingDeviceId = row.model.deviceId
                    }
                }
                RowButton {
                    selected: row.isCurrent
                    objectName: "deleteButton"
                    visible: !row.active
                    enabled: !row.model.eepromBusy
                    label: qsTr("DELETE")
                    image: "qrc:/resources/images/delete.svg"
                    onClicked: list.askDelete(row.model.deviceId, row.model.deviceName)
                }
                RowButton {
                    selected: row.isCurrent
                    objectName: "infoButton"
                    enabled: !row.model.isConnecting && !row.model.isDisconnecting
                    label: qsTr("INFO")
                    image: "qrc:/resources/images/info.svg"
                    onClicked: list.showDetails(row.model.serialNumber, row.isBle ? row.model.bleId : "-")
                }
            }

            DeviceStatusText {
                id: status
                objectName: "statusText"
                anchors.right: parent.right
                anchors.verticalCenter: controls.verticalCenter
                width: 170
                horizontalAlignment: Text.AlignRight
                deviceBusy: row.model.deviceBusy
                isConnected: row.model.isConnected
                connectionInitialized: row.model.connectionInitialized
                isConnecting: row.model.isConnecting
                connectionType: row.model.connectionType
                selected: row.isCurrent
            }
        }

        EditListItemView {
            objectName: "nameEditor"
            // Shown on the device's row even while the highlight catches up with a
            // re-ordered list, so that the typing goes on in it.
            visible: row.editing
            editText: list.editingText
            editCursor: list.editingCursor
            maximumLength: PCRConst.machineNameMaxLength
            onEdited: (text, cursor) => {
                list.editingText = text
                list.editingCursor = cursor
            }
            onApplyClicked: (text) => {
                row.model.deviceName = text
                list.editingDeviceId = PCRConst.nullID
            }
            onCanceled: list.editingDeviceId = PCRConst.nullID
        }

        BottomBorder {}
    }

    ConfirmWindow {
        id: deleteWindow
        objectName: "deleteWindow"
        title: qsTr("Warning")
        yesButton.text: qsTr("OK")
        noButton.text: qsTr("Cancel")
        onAccepted: {
            list.devices.deleteDevice(list.deleteDeviceId)
            hide()
        }
        onRejected: hide()
    }

    OkWarningWindow {
        id: detailsWindow
        objectName: "detailsWindow"
        title: qsTr("Device details")
        msgAlignment: Text.AlignLeft
    }
}
