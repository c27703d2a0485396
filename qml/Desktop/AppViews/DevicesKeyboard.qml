import QtQuick

// The keyboard between the Devices list and the auto-start switches of its rows.
//
// Tab reaches the list, then the auto-start switches that work, row after row, and goes
// on past the last one; Backtab goes the same way back. The list leads Tab through its
// rows itself: the window's chain would follow the order the rows were made in, not the
// one they are shown in. And the list is a focus scope: given the keyboard, it hands it on
// to the child it holds as its focus, and takes nothing while that child has the keyboard
// already. So a switch gives up that place once the keyboard has gone elsewhere in the
// window, and the list takes the keyboard from a switch itself where Backtab or a click on
// a row comes back to it.
//
// The keyboard belongs to a device, not to a row: the list re-orders itself as devices
// come, go, connect and initialise, and a row then shows another device. The device whose
// switch has the keyboard is kept (deviceId), and the keyboard follows it to its new row,
// or goes to the list where its switch is gone, hidden or no longer works.
Item {
    id: keyboard

    // The list whose rows this leads: a DevicesList.
    property ListView list: null
    // The device whose auto-start switch has the keyboard; nullID while none has.
    property int deviceId: PCRConst.nullID
    // Why that switch got the keyboard (Tab, Backtab or a click), kept so that a switch
    // the keyboard follows the device to is outlined as the one it left.
    property int reason: Qt.OtherFocusReason

    visible: false

    // Whether the device's auto-start switch is shown and works; one whose write goes on
    // keeps the keyboard, but Tab passes it by.
    function switchWorks(device) {
        return switchUsable(device) && !device.eepromBusy
    }

    function switchUsable(device) {
        return list.showsSwitch(device) && list.isActive(device)
    }

    // Gives the keyboard to the list itself, never to a control of a row.
    function toList(reason) {
        deviceId = PCRConst.nullID
        list.forceActiveFocus(reason)
        const holder = list.Window.activeFocusItem
        if (holder && holder !== list)
            holder.focus = false
    }

    function isAncestorOf(ancestor, item) {
        for (let parent = item ? item.parent : null; parent; parent = parent.parent) {
            if (parent === ancestor)
                return true
        }
        return false
    }

    // Whether the item and every item it lies in are shown.
    function isShown(item) {
        for (let it = item; it && it !== list; it = it.parent) {
            if (!it.visible)
                return false
        }
        return true
    }

    // The window's next item after the list, or before it, that is not the list or in it;
    // null where the list is the window's only stop.
    function windowStopBeside(forward) {
        const next = list.nextItemInFocusChain(forward)
        return next && next !== list && !isAncestorOf(list, next) && !isAncestorOf(next, list) ? next : null
    }

    function isRowSwitch(item) {
        return !!item && item.objectName === "autoStartSwitch" && isAncestorOf(list, item)
    }

    function rowOf(id) {
        for (let i = 0; i < list.count; ++i) {
            const device = list.deviceAt(i)
            if (device && device.deviceId === id)
                return i
        }
        return -1
    }

    // Gives the keyboard to the switch of the row, brought whole into view.
    function focusSwitchAt(row, reason) {
        list.positionViewAtIndex(row, ListView.Contain)
        const item = list.itemAtIndex(row)
        if (!item)
            return false
        item.autoStartSwitch.forceActiveFocus(reason)
        showWhole(item.autoStartSwitch)
        return true
    }

    // Tab or Backtab while the list or a switch of a row has the keyboard: on to the next
    // row's switch that works, brought into view; past the last switch on to the window's
    // next item, and before the first back to the list. Backtab from the list goes to the
    // window's item before it, or, where the window has none, round to the last switch.
    // False for a key left to the item that has the keyboard: the name editor shown.
    function tab(forward) {
        const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        const holder = list.Window.activeFocusItem
        const onSwitch = isRowSwitch(holder)
        if (holder && holder !== list && !onSwitch && isShown(holder))
            return false
        const fromList = !onSwitch
        const before = fromList && !forward ? windowStopBeside(false) : null
        if (before) {
            before.forceActiveFocus(reason)
            return true
        }
        const step = forward ? 1 : -1
        const first = fromList ? (forward ? 0 : list.count - 1) : rowOf(holder.deviceId) + step
        for (let i = first; i >= 0 && i < list.count; i += step) {
            if (switchWorks(list.deviceAt(i)) && focusSwitchAt(i, reason))
                return true
        }
        const after = forward ? windowStopBeside(true) : null
        if (after)
            after.forceActiveFocus(reason)
        else
            toList(reason)
        return true
    }

    // Scrolls the list, down and sideways, so that the item is seen whole, clear of both
    // scroll bars.
    function showWhole(item) {
        const place = item.mapToItem(list.contentItem, 0, 0)
        const shownWidth = list.width - (list.verticalBar.visible ? list.verticalBar.width : 0)
        const shownHeight = list.height - (list.sideBar.visible ? list.sideBar.height : 0)
        if (place.x < list.contentX)
            list.contentX = place.x
        else if (place.x + item.width > list.contentX + shownWidth)
            list.contentX = Math.min(place.x + item.width - shownWidth, list.contentWidth - list.width)
        if (place.y < list.contentY)
            list.contentY = place.y
        else if (place.y + item.height > list.contentY + shownHeight)
            list.contentY = Math.min(place.y + item.height - shownHeight,
                                     list.originY + list.contentHeight + list.bottomMargin - list.height)
    }

    // A switch that gets the keyboard keeps its device; one that has lost it to another
    // item of the window is no longer the list's focus. (The window itself losing the
    // keyboard leaves no item with it, and the switch keeps its place for when the window
    // comes back.)
    function switchFocusChanged(control) {
        if (control.activeFocus) {
            deviceId = control.deviceId
            reason = control.focusReason
            showWhole(control)
        } else if (list.Window.activeFocusItem) {
            control.focus = false
            // Taken by the list itself, not by a key or click of the person's (which let
            // the device go first): the switch was greyed, hidden or went with its row,
            // or its row was handed to another device.
            if (list.Window.activeFocusItem === list && deviceId !== PCRConst.nullID)
                Qt.callLater(follow)
        }
    }

    // The switch that has the keyboard shows another device, moved, was hidden or stopped
    // working: the keyboard leaves it at once, so that no key reaches a device the person
    // did not choose, and goes to the device's switch where that still works, else stays
    // with the list.
    function switchChanged(control) {
        if (!control.activeFocus)
            return
        if (control.deviceId === deviceId && control.visible && switchUsable(control.device)) {
            Qt.callLater(showWhole, control)
            return
        }
        leave(control)
    }

    // Takes the keyboard from a switch to the list at once and hands it on to the kept
    // device's switch once the list has settled, with the reason it came to the switch
    // for, so that it is outlined as before.
    function leave(control) {
        const kept = deviceId
        toList(Qt.OtherFocusReason)
        deviceId = kept
        Qt.callLater(follow)
    }

    function follow() {
        const kept = deviceId
        const holder = list.Window.activeFocusItem
        if (holder !== list) {
            // The keyboard has moved on meanwhile (Tab, a click): it stays where it is and
            // belongs to that switch's device, if it is one of the rows' switches.
            deviceId = isRowSwitch(holder) ? holder.deviceId : PCRConst.nullID
            return
        }
        deviceId = PCRConst.nullID
        if (kept === PCRConst.nullID)
            return
        list.forceLayout()
        const row = rowOf(kept)
        if (row >= 0 && switchUsable(list.deviceAt(row)))
            focusSwitchAt(row, reason)
    }

    // A switch whose row goes while it has the keyboard: the list takes it.
    function switchGoes(control) {
        if (control.activeFocus)
            leave(control)
    }

    // A row's name editor that closes hands the keyboard back to the list.
    function editorClosed(editor) {
        const holder = list.Window.activeFocusItem
        if (holder && (holder === editor || isAncestorOf(editor, holder)))
            toList(Qt.OtherFocusReason)
    }
}
