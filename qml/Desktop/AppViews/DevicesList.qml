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
    readonly property real secondColumnWidth: widest("valueWidthNeeded")
    // The width the widest row needs for its details, buttons and state side by side.
    // A narrower list puts the buttons and state of each row under its details, and
    // scrolls the rows sideways where even that is too wide, instead of squeezing them.
    // They follow every device the list holds, made into a row or not, so that the
    // layout stays as it is while the list scrolls.
    readonly property real sideBySideWidthNeeded: widest("sideBySideWidth")
    readonly property real stackedWidthNeeded: widest("stackedWidth")
    // Decided from the list's size alone, never from the scroll bar the layout brings:
    // the rows side by side keep room for the bar where their height needs one.
    readonly property bool sideBySideScrolls: count * AppStyle.devicesListItemHeight > height
    readonly property bool stacked: width - (sideBySideScrolls ? scrollBar.width : 0) < sideBySideWidthNeeded
    readonly property real rowWidthNeeded: stacked ? stackedWidthNeeded : 0
    // The height of the line of buttons under the details.
    readonly property real controlsLineHeight: 60
    // The room between a row's buttons and its state, and the state's width.
    readonly property real controlsMargin: 20
    readonly property real statusWidth: 170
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

    function isBle(device) {
        return device ? device.connectionType === ConnectionType.BLE_CTP_V3
                        || device.connectionType === ConnectionType.BLE_CTP_V4 : false
    }

    // Connected, initialised and neither connecting nor going.
    function isActive(device) {
        return device ? !device.isConnecting && !device.isDisconnecting && device.isConnected
                        && device.connectionInitialized : false
    }

    // The widest of every device's measure of the given name.
    function widest(name) {
        let found = 0
        for (let i = 0; i < measures.count; ++i) {
            const measure = measures.itemAt(i)
            if (measure)
                found = Math.max(found, measure[name])
        }
        return found
    }

    // The widths that a device's row needs, one for each device the list holds.
    function measureOf(index) {
        return measures.itemAt(index)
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

    // A device's details, from its row of the model.
    component RowInfo: DeviceBaseInfo {
        property var device: null
        modelName: device ? device.modelName : ""
        connectionTypeName: device ? device.connectionTypeName : ""
        bleName: device ? device.bleName : ""
        isBleDevice: list.isBle(device)
        firmware: device ? device.firmware : ""
        valueColumnWidth: list.secondColumnWidth
    }

    // A device's buttons, from its row of the model: auto start, connect, rename,
    // delete and details, each shown where the device's state allows it.
    component RowControls: Row {
        id: controls
        property var device: null
        property bool selected: false
        readonly property bool active: list.isActive(device)
        signal editClicked()
        spacing: 6

        AppSwitch {
            objectName: "autoStartSwitch"
            anchors.verticalCenter: parent.verticalCenter
            visible: controls.device ? controls.device.isAutoStartSupported : false
            enabled: controls.active && !controls.device.eepromBusy
            checked: controls.device ? controls.device.autoStartOn : false
            textColor: controls.selected ? AppStyle.textOnSelection : AppStyle.textWhite
            text: qsTr("Auto start\n") + (checked ? qsTr("ON") : qsTr("OFF"))
            onToggled: controls.device.autoStartOn = checked
        }
        RowButton {
            selected: controls.selected
            objectName: "connectButton"
            readonly property bool disconnectMode: controls.device !== null
                                                   && (controls.device.connectionInitialized || controls.device.deviceBusy)
            visible: list.isBle(controls.device)
            enabled: controls.device !== null && !controls.device.isConnecting && !controls.device.isDisconnecting
            label: disconnectMode ? qsTr("DISCONNECT") : qsTr("CONNECT")
            image: disconnectMode ? "qrc:/resources/images/ble_disconnect.svg"
                                  : "qrc:/resources/images/ble_connect.svg"
            onClicked: disconnectMode ? list.devices.disconnectDevice(controls.device.deviceId)
                                      : list.devices.connectDevice(controls.device.deviceId)
        }
        RowButton {
            selected: controls.selected
            objectName: "editButton"
            visible: controls.active
            enabled: controls.device !== null && !controls.device.eepromBusy
            label: qsTr("EDIT")
            image: "qrc:/resources/images/edit.svg"
            onClicked: controls.editClicked()
        }
        RowButton {
            selected: controls.selected
            objectName: "deleteButton"
            visible: !controls.active
            enabled: controls.device !== null && !controls.device.eepromBusy
            label: qsTr("DELETE")
            image: "qrc:/resources/images/delete.svg"
            onClicked: list.askDelete(controls.device.deviceId, controls.device.deviceName)
        }
        RowButton {
            selected: controls.selected
            objectName: "infoButton"
            enabled: controls.device !== null && !controls.device.isConnecting && !controls.device.isDisconnecting
            label: qsTr("INFO")
            image: "qrc:/resources/images/info.svg"
            onClicked: list.showDetails(controls.device.serialNumber,
                                        list.isBle(controls.device) ? controls.device.bleId : "-")
        }
    }

    // What each device's row needs, measured from the model for every device the list
    // holds, whether the view has made its row or not: the width of its details' values
    // and its width with the buttons and state beside the details or under them. The
    // measures are laid out as the rows are, which needs them shown, but they are never
    // seen and take no input.
    Item {
        opacity: 0
        enabled: false

        Repeater {
            id: measures
            model: list.model ? list.model : null
            delegate: Item {
                required property var model
                readonly property real valueWidthNeeded: info.valueWidthNeeded
                readonly property real controlsWidth: list.controlsMargin + controls.width + list.statusWidth
                readonly property real sideBySideWidth: 2 * AppStyle.dialogDefaultMargin + info.minimumWidth
                                                        + controlsWidth
                readonly property real stackedWidth: 2 * AppStyle.dialogDefaultMargin
                                                     + Math.max(info.minimumWidth, controlsWidth)
                RowInfo { id: info; device: model }
                RowControls { id: controls; device: model }
            }
        }
    }

    delegate: Rectangle {
        id: row
        objectName: "deviceRow"

        required property var model
        required property int index
        readonly property bool isBle: list.isBle(model)
        readonly property bool active: list.isActive(model)
        readonly property bool isCurrent: list.currentRow === index
        readonly property bool busyWhileConnecting: model.deviceBusy && model.isConnecting
        readonly property bool editing: list.editingDeviceId !== PCRConst.nullID
                                        && list.editingDeviceId === model.deviceId

        // Rows end where the scroll bar begins while it is shown, and are never narrower
        // than their content needs.
        width: Math.max(ListView.view.width - (scrollBar.visible ? scrollBar.width : 0), list.rowWidthNeeded)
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
                RowInfo {
                    width: parent.width
                    device: row.model
                    selected: row.isCurrent
                }
            }

            RowControls {
                id: controls
                anchors.right: status.left
                anchors.rightMargin: list.controlsMargin
                anchors.bottom: parent.bottom
                height: list.stacked ? list.controlsLineHeight : parent.height
                device: row.model
                selected: row.isCurrent
                onEditClicked: {
                    keeper.pickKey(row.model.deviceId)
                    list.editingText = row.model.deviceName
                    list.editingCursor = -1
                    list.currentRow = row.index
                    list.editingDeviceId = row.model.deviceId
                }
            }

            DeviceStatusText {
                id: status
                objectName: "statusText"
                anchors.right: parent.right
                anchors.verticalCenter: controls.verticalCenter
                width: list.statusWidth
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
