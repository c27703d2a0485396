import QtQuick
import QtTest
import Common.AppStyle
import Desktop.Pages
import "contrast.js" as Contrast
import "warnings.js" as Warnings

// The Devices page against the real controller and its emulated devices: one
// online (connected and initialised), one offline.
Item {
    id: rootItem
    width: 1280
    height: 768

    property Item windowLayer: layer
    property var infos: []

    function showWindowCover() {}
    function hideWindowCover() {}

    function showInfoDialog(title, text) {
        infos.push(title)
    }

    Item {
        id: layer
        anchors.fill: parent
        z: 100
    }

    Component {
        id: page
        DevicesPage { anchors.fill: parent }
    }

    Component {
        id: sizedPage
        DevicesPage {}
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

    TestCase {
        name: "DevicesPage"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat(Warnings.cyclerUnanswered, [
                Warnings.librarySaved, Warnings.emulatedStateUnnamed,
                // A cycler busy while it connects refuses the steps of its initialisation.
                "Message of type \\d+ not sent: not confirmed by the device$",
                "Initialisation step not answered ", "The device did not answer its initialisation "])))

        function test_1_rows() {
            TestDevices.emulate()
            verify(!BleDevicesProvider.scanActive)
            const devicesPage = createTemporaryObject(page, rootItem)
            verify(BleDevicesProvider.scanActive)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).some(r => r.active) && rows(list).some(r => !r.active), 10000)
            const online = rows(list).find(r => r.active)
            const offline = rows(list).find(r => !r.active)
            verify(online && offline)
            tryCompare(findChild(online, "statusText"), "text", "Connected")
            compare(findChild(offline, "statusText").text, "Offline")
            verify(findChild(online, "editButton").visible)
            verify(!findChild(online, "deleteButton").visible)
            verify(findChild(offline, "deleteButton").visible)
            verify(!findChild(offline, "editButton").visible)
            verify(findChild(offline, "infoButton").visible)
            devicesPage.destroy()
            tryVerify(() => !BleDevicesProvider.scanActive)
        }

        function test_2_renameCutsAndKeepsMarkup() {
            const devicesPage = createTemporaryObject(page, rootItem)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).some(r => r.active), 10000)
            const online = rows(list).find(r => r.active)
            waitForRendering(list)
            mouseClick(findChild(online, "editButton"))
            const editor = findChild(online, "nameEditor")
            verify(editor.visible)
            verify(!findChild(online, "statusText").visible)
            editor.textInput.text = ""
            editor.apply()
            verify(editor.visible)
            const name = "<b>Cycler</b> with a long name"
            editor.textInput.text = name
            editor.apply()
            verify(!editor.visible)
            tryVerify(() => online.model.deviceName.startsWith("<b>Cycler</b>"), 10000)
            verify(online.model.deviceName.length <= 22)
            compare(findChild(online, "deviceName").textFormat, Text.PlainText)
        }

        function test_3_detailsOfEmulatedDevice() {
            const devicesPage = createTemporaryObject(page, rootItem)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).length === 2, 10000)
            const row = rows(list)[0]
            list.showDetails(row.model.serialNumber, row.isBle ? row.model.bleId : "-")
            const details = findChild(list, "detailsWindow")
            verify(details.msg.startsWith("Serial number: "))
            verify(details.msg.endsWith("\nBLE id: -"))
        }

        function test_5_selectedRowLegible_data() {
            return [{ tag: "online", active: true }, { tag: "offline", active: false }]
        }

        // Every text of the row clicked can be read on the selection colour.
        function test_5_selectedRowLegible(data) {
            const devicesPage = createTemporaryObject(page, rootItem)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).some(r => r.active === data.active), 10000)
            const row = rows(list).find(r => r.active === data.active)
            waitForRendering(list)
            mouseClick(row, 5, 5)
            verify(row.isCurrent)
            const texts = Contrast.textsOn(row, AppStyle.selection)
            for (const name of ["deviceName", "statusText"])
                verify(texts.some(t => t.text === findChild(row, name).text), name)
            verify(texts.some(t => t.text === "Model:") && texts.some(t => t.text === "Firmware:"))
            for (const t of texts)
                verify(t.ratio >= 4.5, "\"" + t.text + "\" has a contrast of " + t.ratio.toFixed(2))
        }

        // The keyboard alone reaches the list and moves the selected row.
        function test_6_keyboardMovesSelection() {
            const devicesPage = createTemporaryObject(page, rootItem)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).length === 2, 10000)
            waitForRendering(list)
            for (let i = 0; i < 6 && !list.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus, "Tab reaches the device list")
            keyClick(Qt.Key_Down)
            verify(list.itemAtIndex(0).isCurrent)
            keyClick(Qt.Key_Down)
            verify(list.itemAtIndex(1).isCurrent)
            keyClick(Qt.Key_Down)
            verify(list.itemAtIndex(1).isCurrent)
            keyClick(Qt.Key_Up)
            verify(list.itemAtIndex(0).isCurrent)
        }

        // In a window 640 px wide and 480 high the rows scroll both ways. Tab brings the
        // switch it reaches whole into view, clear of both scroll bars, scrolled down from
        // the top and back up from the bottom; the list that has the keyboard itself is
        // framed, and the frame goes with the keyboard.
        function test_9t_tabShowsTheSwitchWhole_data() {
            return [{ tag: "row below", at: "below" }, { tag: "row under the bar", at: "underBar" },
                    { tag: "row above", at: "above" }]
        }

        function test_9t_tabShowsTheSwitchWhole(data) {
            const list = pageWithMany(640 - AppStyle.leftMenuWidth, 480).list
            const side = findChild(list, "sideScrollBar")
            const bar = findChild(list, "scrollBar")
            verify(side.visible && bar.visible, "the rows scroll both ways")
            const frame = findChild(list, "listFocusFrame")
            // The scroll set by the test: the switch's row below what is shown, its lower
            // part under the sideways scroll bar, or above what is shown.
            let row = -1
            for (let i = 0; i < list.count; ++i) {
                if (list.deviceAt(i).deviceName === "USB four")
                    row = i
            }
            verify(row >= 0)
            const rowHeight = list.contentHeight / list.count
            const top = list.originY + row * rowHeight
            const wanted = data.at === "below" ? top - list.height - rowHeight
                         : data.at === "underBar" ? top + rowHeight - list.height + side.height / 2
                         : top + 2 * rowHeight
            list.contentY = Math.max(list.originY, Math.min(wanted, list.originY + list.contentHeight
                                                                    + list.bottomMargin - list.height))
            list.contentX = 0
            waitForRendering(list)
            for (let i = 0; i < 30 && !list.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus && rootItem.Window.activeFocusItem === list, "Tab reaches the device list")
            verify(frame.visible, "the list shows that it has the keyboard")
            keyClick(Qt.Key_Tab)
            const holder = rootItem.Window.activeFocusItem
            compare(holder.objectName, "autoStartSwitch", "Tab reaches the switch of USB four")
            compare(holder.device.deviceName, "USB four")
            verify(!frame.visible, "the list's frame goes with the keyboard")
            tryVerify(() => !list.moving && !list.flicking, 5000, "the list has settled")
            waitForRendering(list)
            const place = holder.mapToItem(list, 0, 0)
            const shownWidth = list.width - bar.width
            const shownHeight = list.height - side.height
            verify(place.x >= 0 && place.y >= 0 && place.x + holder.width <= shownWidth
                   && place.y + holder.height <= shownHeight,
                   "the switch at " + JSON.stringify(place) + ", " + holder.width + "x" + holder.height
                   + " lies whole in the " + shownWidth + "x" + shownHeight + " clear of the scroll bars")
        }

        function test_4_scrollBarOnlyWhenRowsOverflow() {
            const devicesPage = createTemporaryObject(page, rootItem)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rows(list).length === 2, 10000)
            const bar = findChild(list, "scrollBar")
            verify(!bar.visible)
            compare(rows(list)[0].width, list.width)
            devicesPage.anchors.fill = undefined
            devicesPage.width = rootItem.width
            devicesPage.height = list.mapToItem(devicesPage, 0, 0).y + AppStyle.devicesListItemHeight * 1.5
            tryVerify(() => bar.visible)
            // The rows, and so their status texts, end where the bar begins.
            const row = rows(list)[0]
            const status = findChild(row, "statusText")
            verify(status.mapToItem(list, status.width, 0).x < bar.x)
            compare(row.width, bar.x)
        }

        // Ten first-generation USB cyclers, a fourth-generation USB and a fourth-generation
        // Bluetooth LE one, whose details are the widest, listed and settled (plugged in
        // once, for the tests that follow).
        readonly property var manyNames: [...Array(10).keys()].map(i => "USB one " + i).concat(["USB four", "BLE four"])
        property bool manyPlugged: false

        function pageWithMany(width, height) {
            if (!manyPlugged) {
                manyNames.forEach(name => TestCyclers.plug(name.startsWith("BLE") ? "ble 4"
                                                           : name === "USB four" ? "usb 4" : "usb 1", name))
                manyPlugged = true
            }
            // Tall enough for every row at first, so that the test sees each one settle.
            const devicesPage = createTemporaryObject(sizedPage, rootItem, { width: width, height: 4000 })
            const list = findChild(devicesPage, "devicesList")
            const ours = () => rows(list).filter(r => manyNames.includes(r.model.deviceName)
                                                      || manyNames.includes(r.model.bleName))
            tryVerify(() => ours().length === manyNames.length
                      && ours().every(r => r.isBle || (r.active && r.model.firmware.length > 0)), 20000,
                      "the cyclers are listed and settled")
            devicesPage.height = height
            waitForRendering(list)
            return { page: devicesPage, list: list }
        }

        // How each row made is laid out, by device: its height (one line or two) and the
        // width of its details' value column.
        function layoutOf(list, seen) {
            for (const row of rows(list)) {
                const value = findChild(row, "modelValue")
                const key = row.model.deviceId
                const now = row.height + " px high, values " + Math.round(value.width) + " px wide"
                if (!(key in seen))
                    seen[key] = now
                else if (seen[key] !== now)
                    return "the row of " + row.model.deviceName + " was " + seen[key] + ", now " + now
            }
            return ""
        }

        // The mouse wheel over the list, once, as far as the list goes that way.
        function wheelOnce(list, down) {
            const before = list.contentY
            mouseWheel(list, list.width / 2, list.height / 2, 0, down ? -120 : 120)
            tryVerify(() => list.contentY !== before && !list.moving, 5000, "the list scrolls")
        }

        function test_7_layoutKeptWhileScrolled_data() {
            // The Devices page in windows 480 px high, less the main menu's width.
            return [875, 950, 1000, 1030].map(w => ({ tag: w + "x480", width: w - AppStyle.leftMenuWidth }))
        }

        // Every row keeps its layout while the list is scrolled down and back with the wheel:
        // the rows it has not made, or no longer, count as much as those it shows.
        function test_7_layoutKeptWhileScrolled(data) {
            const list = pageWithMany(data.width, 480).list
            verify(findChild(list, "scrollBar").visible, "the list scrolls")
            const seen = {}
            compare(layoutOf(list, seen), "")
            for (const down of [true, false]) {
                for (let i = 0; i < 100 && !(down ? list.atYEnd : list.atYBeginning); ++i) {
                    wheelOnce(list, down)
                    compare(layoutOf(list, seen), "", (down ? "down" : "back up") + " at " + list.contentY)
                }
                verify(down ? list.atYEnd : list.atYBeginning, "the wheel scrolls the list to its end")
            }
        }

        // The list of rows that fit side by side without a scroll bar, but not stacked, in
        // a band one scroll bar wide above the width the rows need side by side.
        function bandPage(offset) {
            const shown = pageWithMany(rootItem.width, 4000)
            const list = shown.list
            const header = list.mapToItem(shown.page, 0, 0).y
            shown.page.height = header + list.count * AppStyle.devicesListItemHeight + 10
            return { page: shown.page, list: list, width: list.sideBySideWidthNeeded + offset }
        }

        function shape(list) {
            return rows(list).map(r => r.height).join() + (findChild(list, "scrollBar").visible ? " bar" : "")
        }

        function test_8_layoutFromTheSizeAlone_data() {
            return [2, 10, 18].map(o => ({ tag: "need + " + o, offset: o }))
        }

        // Widened or narrowed to the same size, the list has the same layout.
        function test_8_layoutFromTheSizeAlone(data) {
            const band = bandPage(data.offset)
            verify(data.offset < findChild(band.list, "scrollBar").width)
            band.page.width = band.width - 150
            tryVerify(() => rows(band.list)[0].height > AppStyle.devicesListItemHeight, 5000, "stacked")
            band.page.width = band.width
            waitForRendering(band.list)
            const widened = shape(band.list)
            band.page.width = band.width + 150
            tryCompare(rows(band.list)[0], "height", AppStyle.devicesListItemHeight)
            band.page.width = band.width
            waitForRendering(band.list)
            compare(shape(band.list), widened, "narrowed as widened")
        }

        // A row that comes and goes leaves the layout as it was.
        function test_9_layoutBackOnceARowGoes() {
            const band = bandPage(0)
            const list = band.list
            band.width += findChild(list, "scrollBar").width / 2
            band.page.width = band.width
            waitForRendering(list)
            const before = shape(list)
            const count = list.count
            const extra = TestCyclers.plug("usb 1", "USB extra")
            // Its row, the list scrolled to it as a person scrolls to it.
            const row = () => {
                const named = () => rows(list).find(r => r.model.deviceName === "USB extra")
                for (let i = 0; i < list.count && !named(); ++i)
                    list.positionViewAtIndex(i, ListView.Contain)
                return named()
            }
            tryVerify(() => row() && row().active, 20000, "the cycler is listed and connected")
            TestCyclers.unplug(extra)
            tryVerify(() => row() && findChild(row(), "statusText").text === "Offline", 20000, "the cycler is offline")
            list.positionViewAtIndex(row().index, ListView.Contain)
            waitForRendering(list)
            mouseClick(findChild(row(), "deleteButton"))
            const confirm = findChild(list, "deleteWindow")
            tryVerify(() => confirm.visible)
            mouseClick(findChild(confirm, "yesButton"))
            tryCompare(list, "count", count, 20000, "the cycler is deleted")
            list.positionViewAtBeginning()
            waitForRendering(list)
            compare(shape(list), before)
        }

        // A cycler that turns busy while it connects, listed in the smallest window below
        // so many others that the list has not made its row, brings its notice, once.
        function test_a_busyNoticeOutOfView() {
            const list = pageWithMany(640 - AppStyle.leftMenuWidth, 480).list
            const busyNotices = () => infos.filter(title => title === AppStyle.deviceBusyTitle).length
            const before = busyNotices()
            const busy = TestCyclers.plug("usb 4", "USB busy")
            TestCyclers.refuse(busy, true)
            tryVerify(() => busyNotices() > before, 20000, "the notice of the busy cycler")
            verify(rows(list).every(r => !r.model.deviceBusy), "the busy cycler's row is out of view")
            TestCyclers.refuse(busy, false)
            // Its row, the list scrolled to it as a person scrolls to it, once it connects.
            const row = () => {
                const named = () => rows(list).find(r => r.model.deviceName === "USB busy")
                for (let i = 0; i < list.count && !named(); ++i)
                    list.positionViewAtIndex(i, ListView.Contain)
                return named()
            }
            tryVerify(() => row() && row().active, 20000, "the cycler connects once it takes transfers")
            compare(busyNotices(), before + 1, "one notice")
            TestCyclers.unplug(busy)
            tryVerify(() => row() && findChild(row(), "statusText").text === "Offline", 20000, "the cycler is offline")
        }
    }
}
