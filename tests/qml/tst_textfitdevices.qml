import QtQuick
import QtTest
import PCR.Program
import "textfit.js" as TextFit

// In each of the five languages, every shown text of the Devices page keeps to the place
// its layout gives it, with rows of simulated cyclers in the states a person meets:
// USB and Bluetooth LE cyclers offline, to be connected, connecting, connected and busy,
// with the row's question, details window and name editor.
Item {
    id: scene

    TextFitCase {
        id: check
        name: "TextFitDevices"

        function initTestCase() {
            openWindow()
        }

        function cleanupTestCase() {
            closeWindow()
        }

        // Closes the notice shown and those queued behind it, as a person does: each once it
        // is shown and holds the keyboard, for Escape reaches only the item that holds it,
        // and the next once the window has taken it from the queue.
        function closeNotices() {
            const waiting = () => window.dialogItem !== null || window.pendingNotices.length > 0
            for (let i = 0; i < 20 && waiting(); ++i) {
                tryVerify(() => window.dialogItem !== null, timeout, "the notice queued is shown")
                const open = window.dialogItem
                tryVerify(() => window.active && (window.dialogItem !== open || open.activeFocus), timeout,
                          "the notice holds the keyboard")
                if (window.dialogItem !== open)
                    continue
                keyClick(Qt.Key_Escape)
                tryVerify(() => window.dialogItem !== open, timeout, "the notice closes")
            }
            verify(!waiting(), "the notices are closed")
        }

        // A test function that fails leaves the next one no notice open, in the first
        // language and size.
        function cleanup() {
            closeNotices()
            verify(TestLanguage.use(""))
            resize(sizes()[0])
        }

        function rows(list) {
            const found = []
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row)
                    found.push(row)
            }
            return found
        }

        function named(name) {
            return row => row.model.deviceName === name || row.model.bleName === name
        }

        function rowOf(list, name) {
            return rows(list).find(named(name))
        }

        function devicesList() {
            window.showPage("devices")
            return child(window.pageLoader.item, "devicesList")
        }

        // These two take the place of TextFitCase's, which look at the window alone.
        // The faults of the texts under the items that items() gives, in every language;
        // each row of a list is walked on its own too, wherever the list has scrolled it.
        // The faults of the texts under the items that items() gives once the views have
        // settled: a layout that animates into place is looked at once it stays still.
        function settledFaults(items) {
            const layout = () => items().map(item => TextFit.layout(item)).join()
            let before = layout()
            for (let waited = 0; waited < settleTime; waited += 100) {
                wait(100)
                const now = layout()
                if (now === before)
                    break
                before = now
            }
            // Then each elided text under the window, with the mouse resting on it.
            return [].concat(...items().map(item => TextFit.faults(item)), TextFit.hoverFaults(check, items()[0]))
        }

        // A state that a timer ends and brings again is awaited by prepare(), when given, in
        // each language before the texts are looked at.
        function checkEveryLanguage(what, items, prepare) {
            const found = []
            for (const size of sizes()) {
                resize(size)
                for (const code of languages) {
                    verify(TestLanguage.use(code), "the catalogue " + code)
                    if (prepare)
                        prepare()
                    window.update()
                    waitForRendering(window.contentItem)
                    const where = size.width + "x" + size.height + " " + (code || "en") + ": "
                    found.push(...settledFaults(items).map(f => where + f))
                }
            }
            resize(sizes()[0])
            verify(TestLanguage.use(""))
            for (const fault of found)
                console.warn(what + ": " + fault)
            verify(found.length === 0, what + ": " + found.length + " texts out of their place")
        }

        function statusOf(row) {
            return child(row, "statusText").text
        }

        // The longest names a cycler may send, 22 bytes, in the widest letters Lato has:
        // Latin and, for a Bluetooth LE name, Cyrillic.
        readonly property string longestName: "W".repeat(22)
        readonly property string longestCyrillicName: "Ш".repeat(11)

        // The page without devices, as at the first start.
        function test_0_empty() {
            compare(devicesList().count, 0)
            checkEveryLanguage("the Devices page without devices", () => [window.contentItem])
        }

        // The shown controls of a row: its buttons and its auto-start switch.
        function controlsOf(row) {
            return TextFit.shownItems(row, node => node.objectName === "autoStartSwitch"
                                                   || String(node.objectName).endsWith("Button"))
        }

        // The faults of the rows made, as sentences: the width measured for a row is that of
        // what it shows; no text of a row lies under a control it does not belong to; every
        // text and control lies within its row, which the list shows whole or, wider than
        // the list, scrolls sideways with its scroll bar shown.
        function rowFaults(list) {
            const top = window.contentItem.parent
            const bar = child(list, "scrollBar")
            const side = child(list, "sideScrollBar")
            const shownWidth = list.width - (bar.visible ? bar.width : 0)
            const found = []
            for (const row of rows(list)) {
                const name = "the row of " + row.model.deviceName + " (" + row.model.bleName + ")"
                const controls = controlsOf(row)
                const shownControls = child(row, "infoButton").parent
                const measured = list.measureOf(row.index).controlsWidth
                const drawn = list.controlsMargin + shownControls.width + list.statusWidth
                if (Math.abs(measured - drawn) > TextFit.slack)
                    found.push(name + " is measured with controls " + measured + " px wide, shown " + drawn)
                for (const item of controls.concat(TextFit.shownTexts(row))) {
                    const area = item.text !== undefined && item.font !== undefined
                                 ? TextFit.mapArea(item, TextFit.paintedArea(item), row) : TextFit.box(item, row)
                    if (area.x < -TextFit.slack || area.x + area.w > row.width + TextFit.slack)
                        found.push(name + ": " + TextFit.describe(item) + " lies at " + TextFit.round(area)
                                   + ", past the row's edge " + Math.round(row.width))
                }
                for (const text of TextFit.shownTexts(row)) {
                    const area = TextFit.mapArea(text, TextFit.paintedArea(text), top)
                    for (const control of controls) {
                        if (!TextFit.isAncestor(control, text) && TextFit.overlaps(area, TextFit.box(control, top)))
                            found.push(name + ": \"" + text.text + "\" is painted under " + TextFit.describe(control))
                    }
                }
                if (row.width > shownWidth + TextFit.slack && !side.visible)
                    found.push(name + " is " + Math.round(row.width) + " px wide in a list showing "
                               + Math.round(shownWidth) + " px, without a sideways scroll bar")
            }
            return found
        }

        // The switches a screen reader is offered on the page: every switch or check box
        // that is shown, whatever its opacity, as the accessibility tree holds it.
        function offeredSwitches(root) {
            const found = []
            const visit = node => {
                if (!node.visible)
                    return
                if (node.toggle !== undefined && node.checkable !== undefined && node.indicator !== undefined)
                    found.push(node)
                const kids = node.children || []
                for (let i = 0; i < kids.length; ++i)
                    visit(kids[i])
            }
            visit(root)
            return found
        }

        function switchFaults(list) {
            const page = window.pageLoader.item
            const offered = offeredSwitches(page)
            const showing = rows(list).filter(r => r.model.isAutoStartSupported)
            const found = offered.filter(s => !showing.some(r => TextFit.isAncestor(r, s)))
                                 .map(s => TextFit.describe(s) + " is offered as a switch outside the rows showing one")
            if (offered.length !== showing.length)
                found.push(offered.length + " switches offered for " + showing.length + " rows showing one")
            return found
        }

        // The rows of the list at every window width from the smallest to the one it opens
        // with, in 20 px steps, in every language.
        function checkEveryWidth(what, list) {
            const found = []
            for (const code of languages) {
                verify(TestLanguage.use(code), "the catalogue " + code)
                for (let width = window.minimumWidth; width <= sizes()[0].width; width += 20) {
                    resize({ width: width, height: sizes()[0].height })
                    window.update()
                    waitForRendering(window.contentItem)
                    compare(rows(list).length, list.count, "every row is made")
                    const where = width + " px " + (code || "en") + ": "
                    found.push(...rowFaults(list).concat(switchFaults(list)).map(f => where + f))
                }
            }
            resize(sizes()[0])
            verify(TestLanguage.use(""))
            for (const fault of found)
                console.info(what + ": " + fault)
            verify(found.length === 0, what + ": " + found.length + " faults")
        }

        // Generation-1 cyclers show neither an auto-start switch nor, like a Bluetooth LE
        // cycler not connected yet, the buttons of the others; a Bluetooth LE cycler once
        // connected shows its switch. Each list is laid out for what its rows show.
        function test_0_firstGenerationRows() {
            const list = devicesList()
            const names = ["vela one", "vela two", "vela three"]
            const usb = names.map(name => TestCyclers.plug("usb 1", name))
            tryVerify(() => names.every(name => rowOf(list, name) && rowOf(list, name).active
                                                && rowOf(list, name).model.firmware.length > 0), timeout,
                      "the generation-1 cyclers are listed and settled")
            checkEveryWidth("generation-1 cyclers", list)
            const ble = TestCyclers.plug("ble 3", "BLE far")
            tryVerify(() => rowOf(list, "BLE far") && child(rowOf(list, "BLE far"), "connectButton").visible,
                      timeout, "the Bluetooth LE cycler is listed, to be connected")
            checkEveryWidth("generation-1 cyclers and a Bluetooth LE cycler not connected", list)
            click(list, "BLE far", "connectButton")
            tryVerify(() => rowOf(list, "BLE far").active && rowOf(list, "BLE far").model.isAutoStartSupported,
                      timeout, "the Bluetooth LE cycler is connected")
            compare(switchFaults(list), [])
            // Gone, each row is measured for what it shows now, whatever it showed before.
            usb.concat([ble]).forEach(cycler => TestCyclers.unplug(cycler))
            const all = names.concat(["BLE far"])
            tryVerify(() => all.every(name => rowOf(list, name) && !rowOf(list, name).active), timeout,
                      "the cyclers are gone")
            waitForRendering(list)
            compare(rowFaults(list).concat(switchFaults(list)), [])
            // The list left as it was found, for the checks that follow.
            for (const name of all) {
                click(list, name, "deleteButton")
                const confirm = child(list, "deleteWindow")
                tryVerify(() => confirm.visible)
                mouseClick(child(confirm, "yesButton"))
                tryVerify(() => !rowOf(list, name), timeout, name + " is deleted")
            }
            compare(list.count, 0)
        }

        // A row that needs more width than the others decides the rows' layout only while
        // it is listed.
        function test_0_widestRowGone() {
            const list = devicesList()
            TestCyclers.plug("usb 1", "USB narrow")
            const wide = TestCyclers.plug("ble 4", "BLE wide")
            tryVerify(() => rowOf(list, "USB narrow") && rowOf(list, "USB narrow").active && rowOf(list, "BLE wide"),
                      timeout, "both cyclers are listed")
            click(list, "BLE wide", "connectButton")
            tryVerify(() => rowOf(list, "BLE wide").active, timeout, "the Bluetooth LE cycler is connected")
            const needOf = name => list.measureOf(rowOf(list, name).index).sideBySideWidth
            const narrowWidth = needOf("USB narrow")
            const wideWidth = needOf("BLE wide")
            verify(wideWidth > narrowWidth + 2, "the Bluetooth LE row needs more width")
            // A list between the two widths.
            const width = Math.round(window.width - list.width + (narrowWidth + wideWidth) / 2)
            resize({ width: width, height: sizes()[0].height })
            tryVerify(() => list.stacked, timeout, "the rows go on two lines")
            TestCyclers.unplug(wide)
            tryVerify(() => !rowOf(list, "BLE wide").active, timeout, "the Bluetooth LE cycler is gone")
            click(list, "BLE wide", "deleteButton")
            const confirm = child(list, "deleteWindow")
            tryVerify(() => confirm.visible)
            mouseClick(child(confirm, "yesButton"))
            tryVerify(() => !rowOf(list, "BLE wide"), timeout, "the Bluetooth LE cycler is deleted")
            tryVerify(() => !list.stacked, timeout, "the rows left go on one line")
            resize(sizes()[0])
        }

        function test_1_deviceRows() {
            const list = devicesList()
            TestCyclers.plug("usb 4", longestName)
            TestCyclers.plug("ble 3", longestCyrillicName)
            const usb = TestCyclers.plug("usb 4", "USB connected")
            const gone = TestCyclers.plug("usb 1", "USB gone")
            const idle = TestCyclers.plug("ble 3", "BLE idle")
            const lost = TestCyclers.plug("ble 4", "BLE lost")
            const live = TestCyclers.plug("ble 3", "BLE live")
            tryVerify(() => rowOf(list, "USB connected") && rowOf(list, "USB connected").active
                      && rowOf(list, "USB gone") && rowOf(list, "USB gone").active, timeout,
                      "the USB cyclers are listed and connected")
            TestCyclers.unplug(gone)
            tryVerify(() => rowOf(list, "BLE lost") && rowOf(list, "BLE live") && rowOf(list, longestCyrillicName),
                      timeout, "the Bluetooth LE cyclers are listed")
            waitForRendering(list)
            for (const name of ["BLE lost", "BLE live", longestCyrillicName])
                click(list, name, "connectButton")
            tryVerify(() => rowOf(list, "BLE lost").active && rowOf(list, "BLE live").active
                      && rowOf(list, longestCyrillicName).active && rowOf(list, longestName).active, timeout,
                      "the Bluetooth LE cyclers are connected")
            TestCyclers.unplug(lost)
            tryVerify(() => rowOf(list, "BLE lost") && statusOf(rowOf(list, "BLE lost")) === "Click icon to connect",
                      timeout, "the lost cycler is to be connected")
            tryVerify(() => rowOf(list, "USB gone") && statusOf(rowOf(list, "USB gone")) === "Offline", timeout)
            compare(statusOf(rowOf(list, "BLE idle")), "Offline")
            checkEveryLanguage("the device rows", () => [window.contentItem].concat(rows(list)))
        }

        // The row that accepts() takes, or null, the list scrolled down to it as a person
        // scrolls to it: a list makes only the rows it shows and a few beside them, fewer in
        // a small window, and a row moves as the list sorts its rows again.
        function findRow(list, accepts) {
            for (let i = 0; i < list.count && !rows(list).some(accepts); ++i)
                list.positionViewAtIndex(i, ListView.Contain)
            return rows(list).find(accepts) || null
        }

        // The row that accepts() takes, shown whole.
        function showRow(list, accepts) {
            verify(findRow(list, accepts), "the row is in the list")
            list.positionViewAtIndex(findRow(list, accepts).index, ListView.Contain)
            waitForRendering(list)
            return findRow(list, accepts)
        }

        function click(list, name, button) {
            mouseClick(child(showRow(list, named(name)), button))
        }

        // The row's questions and windows: delete, details and the name editor.
        function test_2_rowWindows() {
            const list = devicesList()
            tryVerify(() => rowOf(list, "USB gone") && rowOf(list, "USB connected"), timeout)
            click(list, "USB gone", "deleteButton")
            const confirm = child(list, "deleteWindow")
            tryVerify(() => confirm.visible)
            checkEveryLanguage("the question before a device is deleted", () => [window.contentItem])
            keyClick(Qt.Key_Escape)
            tryVerify(() => !confirm.visible)
            click(list, "BLE live", "infoButton")
            const details = child(list, "detailsWindow")
            tryVerify(() => details.visible)
            checkEveryLanguage("the device details", () => [window.contentItem])
            keyClick(Qt.Key_Escape)
            tryVerify(() => !details.visible)
            click(list, "USB connected", "editButton")
            tryVerify(() => rowOf(list, "USB connected").editing)
            checkEveryLanguage("the name editor", () => [window.contentItem].concat(rows(list)))
            keyClick(Qt.Key_Escape)
            tryVerify(() => !rowOf(list, "USB connected").editing)
        }

        // A USB cycler that never answers is connecting while its attempts go on, and the
        // person is told once the first is over. The notice is awaited before any language
        // or size is walked and stays open meanwhile, so that the same notice is not made
        // again in another language; the row is looked at connecting in each language.
        function test_3_connecting() {
            const list = devicesList()
            const silent = TestCyclers.plug("usb 3", "USB silent")
            TestCyclers.silence(silent)
            const connecting = () => rows(list).some(r => !r.isBle && r.model.isConnecting)
            tryVerify(() => rows(list).some(r => !r.isBle && statusOf(r) === "Connecting..."), timeout,
                      "the silent cycler is connecting")
            const silentId = rows(list).find(r => !r.isBle && statusOf(r) === "Connecting...").model.deviceId
            tryVerify(() => window.dialogItem && window.dialogItem.title === "Device unavailable", 60000,
                      "the notice of the cycler that does not answer")
            checkEveryLanguage("a USB cycler connecting", () => [window.contentItem].concat(rows(list)),
                               () => {
                                   showRow(list, row => row.model.deviceId === silentId)
                                   tryVerify(connecting, timeout, "the silent cycler is connecting again")
                               })
            // Gone, it brings no more notices.
            TestCyclers.unplug(silent)
            tryVerify(() => !connecting(), timeout, "the silent cycler is gone")
            closeNotices()
        }

        // A cycler that refuses every transfer while it connects is busy, and the person is
        // told as it becomes so. The notice is awaited before any language or size is
        // walked; the cycler's attempts start over meanwhile, so the row is looked at once
        // it is busy again in each language, and the notices made again are closed after.
        function test_4_busy() {
            const list = devicesList()
            const busy = TestCyclers.plug("usb 4", "USB busy")
            TestCyclers.refuse(busy, true)
            tryVerify(() => rows(list).some(r => statusOf(r) === "Busy"), timeout, "the cycler is busy")
            const busyId = rows(list).find(r => statusOf(r) === "Busy").model.deviceId
            tryVerify(() => window.dialogItem && window.dialogItem.title === "Device is busy", timeout,
                      "the notice of the busy cycler")
            checkEveryLanguage("a busy cycler", () => [window.contentItem].concat(rows(list)),
                               () => {
                                   // Its row is looked for anew at each try: the list sorts
                                   // it elsewhere as its link closes and opens again.
                                   const isBusy = row => row.model.deviceId === busyId && row.model.deviceBusy
                                   tryVerify(() => findRow(list, isBusy) !== null, 3 * timeout,
                                             "the cycler is busy again")
                                   showRow(list, row => row.model.deviceId === busyId)
                               })
            TestCyclers.refuse(busy, false)
            tryVerify(() => findRow(list, row => row.model.deviceId === busyId && row.active), timeout,
                      "the cycler connects once it takes transfers")
            compare(findRow(list, row => row.model.deviceId === busyId).model.deviceName, "USB busy")
            closeNotices()
        }
    }
}
