import QtQuick
import QtQuick.Controls
import QtQml.Models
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
    readonly property real secondColumnWidth: widestNeeds.valueWidth
    // The width the widest row needs for its details, buttons and state side by side.
    // A narrower list puts the buttons and state of each row under its details, and
    // scrolls the rows sideways where even that is too wide, instead of squeezing them.
    // They follow every device the list holds, made into a row or not, so that the
    // layout stays as it is while the list scrolls.
    readonly property real sideBySideWidthNeeded: 2 * AppStyle.dialogDefaultMargin + secondColumnWidth
                                                  + widestNeeds.sideBySideWidth
    readonly property real stackedWidthNeeded: 2 * AppStyle.dialogDefaultMargin
                                               + Math.max(secondColumnWidth + widestNeeds.detailsWidth,
                                                          widestNeeds.controlsWidth)
    // The widest of every device's needs, taken again after any of them changes (see
    // takeWidestNeeds).
    property var widestNeeds: ({ valueWidth: 0, detailsWidth: 0, controlsWidth: 0, sideBySideWidth: 0 })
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
    // The room between a row's buttons, and the narrowest a button is.
    readonly property real controlsSpacing: 6
    readonly property real buttonMinimumWidth: 70
    // The room a button's caption keeps from its sides, and a switch's label and knob
    // from the switch's edges.
    readonly property real captionMargins: 8
    readonly property real switchPadding: 6
    // The room between the details' columns, and the least width of the Bluetooth LE name.
    readonly property real detailsSpacing: 10
    readonly property real detailsMinimumValueWidth: 60
    // The captions of the buttons, in the language in force.
    readonly property string connectLabel: qsTr("CONNECT")
    readonly property string disconnectLabel: qsTr("DISCONNECT")
    readonly property string editLabel: qsTr("EDIT")
    readonly property string deleteLabel: qsTr("DELETE")
    readonly property string infoLabel: qsTr("INFO")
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

    // Shows its auto-start switch.
    function showsSwitch(device) {
        return device ? device.isAutoStartSupported : false
    }

    // Its connect button disconnects it.
    function disconnects(device) {
        return device ? device.connectionInitialized || device.deviceBusy : false
    }

    function switchText(on) {
        return qsTr("Auto start\n") + (on ? qsTr("ON") : qsTr("OFF"))
    }

    // The model and connection of a device, as its details show them.
    function modelText(device) {
        if (!device)
            return ""
        return device.connectionTypeName.length > 0 ? device.modelName + " [" + device.connectionTypeName + "]"
                                                    : device.modelName
    }

    function firmwareText(device) {
        return device && device.firmware.length > 0 ? device.firmware : " "
    }

    // ---- What a row needs, from the texts it shows in the fonts they are drawn in ----

    readonly property var measuredWidths: new Map()

    // The width of the widest line of a text, whole pixels. The widths are kept by font
    // and text, as the devices' values repeat from one row to the next.
    function textWidth(metrics, text) {
        // Read so that a binding measuring with the font follows it.
        const key = metrics.font.family + " " + metrics.font.pixelSize + " " + text
        let found = measuredWidths.get(key)
        if (found === undefined) {
            found = 0
            for (const line of text.split("\n"))
                found = Math.max(found, metrics.advanceWidth(line))
            found = Math.ceil(found)
            measuredWidths.set(key, found)
        }
        return found
    }

    // A button is as wide as its caption where a translation is longer than the usual width.
    function buttonWidth(label) {
        return Math.max(buttonMinimumWidth, textWidth(captionFont, label) + captionMargins)
    }

    // A switch holds its label and, at its right, its knob's track (AppSwitch).
    function switchWidth(text) {
        return 2 * switchPadding + textWidth(switchFont, text) + 2 * AppStyle.layoutSpacing + 4 * AppStyle.element
    }

    // The width of the values of a device's details, with room for a longer value of the
    // same kind, which the value column of every row takes from the widest.
    function valueWidthOf(device) {
        return Math.max(textWidth(detailsFont, modelText(device)), textWidth(detailsFont, firmwareText(device))) * 1.2
    }

    // The width of a device's details beside the value column: its labels whole and the
    // Bluetooth LE name elided to no less than a few letters.
    function detailsWidthOf(device) {
        return alike.labels + (isBle(device) ? alike.bleLabel : 0) + 3 * detailsSpacing + detailsMinimumValueWidth
    }

    // The width of the controls a device's row shows in its state, with the room before
    // them and its state after them.
    function controlsWidthOf(device) {
        const widths = []
        if (showsSwitch(device))
            widths.push(device.autoStartOn ? alike.switchOn : alike.switchOff)
        if (isBle(device))
            widths.push(disconnects(device) ? alike.disconnectButton : alike.connectButton)
        widths.push(isActive(device) ? alike.editButton : alike.deleteButton)
        widths.push(alike.infoButton)
        const buttons = widths.reduce((sum, width) => sum + width, 0) + controlsSpacing * (widths.length - 1)
        return controlsMargin + buttons + statusWidth
    }

    // Takes the widest of every device's needs in one pass over them. It is called once
    // after any number of needs have come, gone or changed, and not by a binding, which
    // would follow every need of every device and be taken again for each device listed.
    function takeWidestNeeds() {
        let value = 0, details = 0, controls = 0, sideBySide = 0
        for (let i = 0; i < needs.count; ++i) {
            const need = needs.objectAt(i)
            if (!need)
                continue
            value = Math.max(value, need.valueWidth)
            details = Math.max(details, need.detailsWidth)
            controls = Math.max(controls, need.controlsWidth)
            sideBySide = Math.max(sideBySide, need.sideBySideWidth)
        }
        const was = widestNeeds
        if (value !== was.valueWidth || details !== was.detailsWidth || controls !== was.controlsWidth
                || sideBySide !== was.sideBySideWidth)
            widestNeeds = { valueWidth: value, detailsWidth: details, controlsWidth: controls,
                            sideBySideWidth: sideBySide }
    }

    function needsChanged() {
        Qt.callLater(takeWidestNeeds)
    }

    // The widths that the row of the device at index needs, beside the value column
    // that the rows share or under its details.
    function measureOf(index) {
        const need = needs.objectAt(index)
        if (!need)
            return null
        const details = secondColumnWidth + need.detailsWidth
        return {
            valueWidth: need.valueWidth,
            controlsWidth: need.controlsWidth,
            sideBySideWidth: 2 * AppStyle.dialogDefaultMargin + details + need.controlsWidth,
            stackedWidth: 2 * AppStyle.dialogDefaultMargin + Math.max(details, need.controlsWidth)
        }
    }

    // The device of a row, whether the view has made the row or not.
    function deviceAt(row) {
        const need = needs.objectAt(row)
        return need ? need.model : null
    }

    // Tab through the rows' switches, and the keyboard kept with the device whose switch
    // has it while the rows change.
    DevicesKeyboard {
        id: keyboard
        list: list
    }

    // The list shows that it has the keyboard itself.
    ListFocusFrame {
        parent: list
        target: list
    }

    function showBusy() {
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.showInfoDialog(AppStyle.deviceBusyTitle, AppStyle.openedSessionMessage)
    }

    // The person is told each time a device turns busy while it connects, whether the
    // list has made its row or not.
    Connections {
        target: list.devices
        function onDeviceBusyWhileConnecting() { list.showBusy() }
    }

    clip: true
    model: DevicesProxyModel
    // Tab reaches the list; the arrow keys then move the selected row.
    activeFocusOnTab: true
    // The selected row is currentRow. The view's own current row stays unset, as it
    // would take the keyboard the list is given.
    currentIndex: -1
    Keys.onTabPressed: (event) => event.accepted = keyboard.tab(true)
    Keys.onBacktabPressed: (event) => event.accepted = keyboard.tab(false)
    Keys.onUpPressed: selectRow(currentRow < 0 ? 0 : currentRow - 1)
    Keys.onDownPressed: selectRow(currentRow < 0 ? 0 : currentRow + 1)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    contentWidth: Math.max(width, rowWidthNeeded + (scrollBar.visible ? scrollBar.width : 0))
    // The last row stays above the sideways scroll bar.
    bottomMargin: sideScrollBar.visible ? sideScrollBar.height : 0
    readonly property alias verticalBar: scrollBar
    readonly property alias sideBar: sideScrollBar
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

    Component.onCompleted: {
        // The rows are laid out for the devices listed from the first frame on.
        takeWidestNeeds()
        if (scanner)
            scanner.startScan()
    }
    Component.onDestruction: if (scanner) scanner.stopScan()

    component RowButton: Item {
        id: button
        property string label
        property url image
        property bool selected: false
        signal clicked()
        width: list.buttonWidth(label)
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
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.label
                font.pixelSize: captionFont.font.pixelSize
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
        modelText: list.modelText(device)
        bleName: device ? device.bleName : ""
        isBleDevice: list.isBle(device)
        firmware: device ? device.firmware : ""
        valueColumnWidth: list.secondColumnWidth
        textPixelSize: detailsFont.font.pixelSize
        columnSpacing: list.detailsSpacing
        minimumValueWidth: list.detailsMinimumValueWidth
    }

    // A device's buttons, from its row of the model: auto start, connect, rename,
    // delete and details, each shown where the device's state allows it.
    component RowControls: Row {
        id: controls
        property var device: null
        property bool selected: false
        // The row's index in the list.
        property int index: -1
        readonly property bool active: list.isActive(device)
        readonly property alias autoStartSwitch: autoStart
        signal editClicked()
        spacing: list.controlsSpacing

        AppSwitch {
            id: autoStart
            objectName: "autoStartSwitch"
            anchors.verticalCenter: parent.verticalCenter
            visible: list.showsSwitch(controls.device)
            // A switch whose write goes on keeps the keyboard and shows it is busy; a
            // press meanwhile changes nothing.
            enabled: controls.active
            busy: controls.device ? controls.device.eepromBusy : false
            checked: shownOn()
            textColor: controls.selected ? AppStyle.textOnSelection : AppStyle.textWhite
            text: list.switchText(checked)
            padding: list.switchPadding
            width: list.switchWidth(text)
            onToggled: {
                // A key reaches only the device whose switch the person gave it to.
                // The toggle set checked itself; the binding is put back so that the switch
                // goes on showing whichever device its row holds.
                if (!activeFocus || keyboard.deviceId === PCRConst.nullID || deviceId === keyboard.deviceId)
                    controls.device.autoStartOn = checked
                checked = Qt.binding(shownOn)
            }
            function shownOn() {
                return controls.device ? controls.device.autoStartOn : false
            }
            // The list leads Tab through its rows' switches (DevicesKeyboard); a click
            // gives one the keyboard for Space.
            focusPolicy: Qt.ClickFocus
            readonly property var device: controls.device
            readonly property int deviceId: controls.device ? controls.device.deviceId : PCRConst.nullID
            readonly property int rowIndex: controls.index
            onActiveFocusChanged: keyboard.switchFocusChanged(this)
            onDeviceIdChanged: keyboard.switchChanged(this)
            onRowIndexChanged: keyboard.switchChanged(this)
            onVisibleChanged: keyboard.switchChanged(this)
            onEnabledChanged: keyboard.switchChanged(this)
            Component.onDestruction: keyboard.switchGoes(this)
        }
        RowButton {
            selected: controls.selected
            objectName: "connectButton"
            readonly property bool disconnectMode: list.disconnects(controls.device)
            visible: list.isBle(controls.device)
            enabled: controls.device !== null && !controls.device.isConnecting && !controls.device.isDisconnecting
            label: disconnectMode ? list.disconnectLabel : list.connectLabel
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
            label: list.editLabel
            image: "qrc:/resources/images/edit.svg"
            onClicked: controls.editClicked()
        }
        RowButton {
            selected: controls.selected
            objectName: "deleteButton"
            visible: !controls.active
            enabled: controls.device !== null && !controls.device.eepromBusy
            label: list.deleteLabel
            image: "qrc:/resources/images/delete.svg"
            onClicked: list.askDelete(controls.device.deviceId, controls.device.deviceName)
        }
        RowButton {
            selected: controls.selected
            objectName: "infoButton"
            enabled: controls.device !== null && !controls.device.isConnecting && !controls.device.isDisconnecting
            label: list.infoLabel
            image: "qrc:/resources/images/info.svg"
            onClicked: list.showDetails(controls.device.serialNumber,
                                        list.isBle(controls.device) ? controls.device.bleId : "-")
        }
    }

    // The fonts of the details, the buttons' captions and the switch's label (AppSwitch's).
    FontMetrics {
        id: detailsFont
        font.pixelSize: AppStyle.notificationsTextSize * 0.8
    }
    FontMetrics {
        id: captionFont
        font.pixelSize: AppStyle.notificationsTextSize * 0.75
    }
    FontMetrics {
        id: switchFont
        font.pixelSize: AppStyle.appText
    }

    // The widths of what the rows show alike, in the language in force.
    QtObject {
        id: alike
        readonly property real labels: Math.max(list.textWidth(detailsFont, qsTranslate("DeviceBaseInfo", "Model:")),
                                                list.textWidth(detailsFont, qsTranslate("DeviceBaseInfo", "Firmware:")))
        readonly property real bleLabel: list.textWidth(detailsFont, qsTranslate("DeviceBaseInfo", "BLE name:"))
        readonly property real connectButton: list.buttonWidth(list.connectLabel)
        readonly property real disconnectButton: list.buttonWidth(list.disconnectLabel)
        readonly property real editButton: list.buttonWidth(list.editLabel)
        readonly property real deleteButton: list.buttonWidth(list.deleteLabel)
        readonly property real infoButton: list.buttonWidth(list.infoLabel)
        readonly property real switchOn: list.switchWidth(list.switchText(true))
        readonly property real switchOff: list.switchWidth(list.switchText(false))
    }

    // What each device's row needs, for every device the list holds, whether the view
    // has made its row or not, computed from the texts the row shows in the device's
    // state: the width of its details' values, of its details beside the value column,
    // and of its controls and state. They are plain objects, which nothing shows.
    Instantiator {
        id: needs
        model: list.model ? list.model : null
        onObjectAdded: list.needsChanged()
        onObjectRemoved: list.needsChanged()
        delegate: QtObject {
            required property var model
            readonly property real valueWidth: list.valueWidthOf(model)
            readonly property real detailsWidth: list.detailsWidthOf(model)
            readonly property real controlsWidth: list.controlsWidthOf(model)
            readonly property real sideBySideWidth: detailsWidth + controlsWidth
            onValueWidthChanged: list.needsChanged()
            onDetailsWidthChanged: list.needsChanged()
            onControlsWidthChanged: list.needsChanged()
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
        readonly property bool editing: list.editingDeviceId !== PCRConst.nullID
                                        && list.editingDeviceId === model.deviceId
        readonly property alias autoStartSwitch: controls.autoStartSwitch

        // Rows end where the scroll bar begins while it is shown, and are never narrower
        // than their content needs.
        width: Math.max(ListView.view.width - (scrollBar.visible ? scrollBar.width : 0), list.rowWidthNeeded)
        height: AppStyle.devicesListItemHeight + (list.stacked ? list.controlsLineHeight : 0)
        color: isCurrent ? AppStyle.selection : "transparent"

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
                    keyboard.toList(Qt.MouseFocusReason)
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
                index: row.index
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
            id: editor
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
            onVisibleChanged: if (!visible) keyboard.editorClosed(editor)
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
