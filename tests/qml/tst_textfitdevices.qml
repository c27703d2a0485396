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
