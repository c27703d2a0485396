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

        function init() {
            failOnWarning(Warnings.ours([Warnings.librarySaved]))
        }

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
    }
}
