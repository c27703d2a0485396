import QtQuick
import QtTest
import Common.AppStyle
import PCR.Program
import "warnings.js" as Warnings
import "pointer.js" as Pointer

// The Devices page and the run dialog in the main window, against the real controller
// and simulated cyclers of generations 4 and 1 on USB and of generation 3 over
// Bluetooth LE, found through the controller's own USB poller and scanner.
Item {
    id: scene

    TestCase {
        name: "SimDevices"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat([
                Warnings.librarySaved, Warnings.noDevicePicked, "The new name did not reach device ",
                // The Bluetooth LE cycler that is never found, and the attempts to reach it.
                "\".*\" Error occured: QLowEnergyController::UnknownRemoteDeviceError",
                "BLE re_connecting timeout$", "Reinitialize timer has expired!$"])))

        property var window: null
        property var cyclers: ({})
        readonly property int timeout: 20000

        function initTestCase() {
            const component = Qt.createComponent("qrc:/main")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null)
            verify(window !== null)
            window.requestActivate()
            tryVerify(() => window.active, 5000, "the main window becomes active")
        }

        function cleanupTestCase() {
            window.destroy()
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, "no child " + name)
            return found
        }

        // The rows of the device list that are shown now.
        function rows(list) {
            const found = []
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row)
                    found.push(row)
            }
            return found
        }

        // The row of the named device. A row the list has not made (scrolled out of its
        // view) is looked for as a person does: by scrolling the list to each row in turn.
        function rowOf(list, name) {
            const shown = rows(list).find(r => r.model.deviceName === name)
            if (shown)
                return shown
            for (let i = 0; i < list.count; ++i) {
                if (list.itemAtIndex(i))
                    continue
                list.positionViewAtIndex(i, ListView.Contain)
                list.forceLayout()
                const row = list.itemAtIndex(i)
                if (row && row.model.deviceName === name)
                    return row
            }
            return undefined
        }

        // Clicks a button on the row of the named device once the list shows the whole row
        // laid out and the button works there: shown, enabled and with nothing over it, as
        // a person scrolls to the row and waits for the button.
        function clickOnRow(list, deviceName, name) {
            let button = null
            const ready = () => {
                const row = rowOf(list, deviceName)
                if (!row)
                    return false
                list.positionViewAtIndex(row.index, ListView.Contain)
                button = findChild(row, name)
                return button !== null && button.visible && button.enabled && !list.moving
                       && !Pointer.layoutPending(list, isPolishScheduled) && Pointer.reaches(button)
            }
            for (const start = Date.now(); !ready() && Date.now() - start < timeout;)
                wait(50)
            verify(ready(), name + " of " + deviceName + " can be clicked"
                   + (button ? "; at its middle lies " + Pointer.targetAt(button) : ""))
            mouseClick(button)
        }

        function devicesList() {
            window.showPage("devices")
            return child(window.pageLoader.item, "devicesList")
        }

        function programSteps(cycles) {
            return JSON.stringify([{ objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120,
                                     denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60,
                                     annealingTime: 30, extensionTemp: 72, extensionTime: 30,
                                     cyclesNum: cycles, finalTemp: 72, finalTime: 60 }])
        }

        function test_1_discoveredDevicesAppear() {
            const list = devicesList()
            verify(BleDevicesProvider.scanActive, "the Devices page scans")
            cyclers.four = TestCyclers.plug("usb 4", "Gen4 USB")
            cyclers.one = TestCyclers.plug("usb 1", "Gen1 USB")
            cyclers.three = TestCyclers.plug("ble 3", "Gen3 BLE")
            tryVerify(() => rows(list).length === 3, timeout, "three devices listed")
            tryVerify(() => rowOf(list, "Gen4 USB") !== undefined, timeout,
                      "the generation-4 cycler is listed by its machine name")
            const four = rowOf(list, "Gen4 USB")
            tryCompare(child(four, "statusText"), "text", "Connected", timeout)
            verify(!child(four, "connectButton").visible)
            verify(child(four, "editButton").visible)
            verify(!child(four, "deleteButton").visible)
            tryVerify(() => {
                const one = rowOf(list, "Gen1 USB")
                return one !== undefined && findChild(one, "statusText").text === "Connected"
            }, timeout, "the generation-1 cycler is listed and connected")

            // A Bluetooth LE cycler is listed with its advertised name; the user connects it.
            const ble = rows(list).find(r => r.isBle)
            verify(ble, "the Bluetooth LE cycler is listed")
            compare(ble.model.bleName, "Gen3 BLE")
            compare(child(ble, "statusText").text, "Offline")
            const connect = child(ble, "connectButton")
            verify(connect.visible)
            compare(connect.label, "CONNECT")
            waitForRendering(list)
            mouseClick(connect)
            tryCompare(child(ble, "statusText"), "text", "Connected", timeout)
            compare(ble.model.deviceName, "Gen3 BLE")
            verify(ble.active)
            compare(connect.label, "DISCONNECT")
            tryCompare(OnlineDevicesModel, "count", 3, timeout)
            compare(PcrCore.activeFirmware, ActiveFirmware.AF_ver_1_AND_ver_3)
        }

        // The details grids of the rows share their value column, so that their columns
        // line up; the details window reads from the left.
        function test_1b_detailsLineUpAndReadFromTheLeft() {
            const list = devicesList()
            tryVerify(() => rows(list).length === 3, timeout)
            waitForRendering(list)
            // The third column, "BLE name:", starts right of the value column.
            const third = row => child(row, "modelValue").parent.children[2].mapToItem(list, 0, 0).x
            const first = rows(list)[0]
            for (const row of rows(list).slice(1)) {
                compare(third(row), third(first))
                compare(child(row, "modelValue").width, child(first, "modelValue").width)
            }
            for (const row of rows(list)) {
                const value = child(row, "modelValue")
                verify(!value.truncated, value.text)
            }
            mouseClick(child(first, "infoButton"))
            const details = child(list, "detailsWindow")
            verify(details.visible)
            compare(child(details, "message").horizontalAlignment, Text.AlignLeft)
            mouseClick(child(details, "okButton"))
            verify(!details.visible)
        }

        // What holds the keyboard, named for the messages.
        function focusLabel(item) {
            if (!item)
                return "nothing"
            const row = rows(child(window.pageLoader.item, "devicesList")).find(r => isAncestor(r, item))
            return (item.objectName || String(item)) + (row ? " of " + row.model.deviceName : "")
        }

        function isAncestor(ancestor, item) {
            for (let parent = item ? item.parent : null; parent; parent = parent.parent) {
                if (parent === ancestor)
                    return true
            }
            return false
        }

        // Drawn where it can be seen: visible, with a size, and inside the area that shows
        // it, the list for what is on its rows (which it clips), else the window.
        function shownIn(item, area) {
            if (!item.visible || item.opacity <= 0 || item.width <= 0 || item.height <= 0)
                return false
            const place = item.mapToItem(area, 0, 0)
            return place.x >= 0 && place.y >= 0 && place.x + item.width <= area.width
                   && place.y + item.height <= area.height
        }

        // Presses the key and waits until the keyboard has settled on an item that is
        // not the one it left.
        function pressTab(key) {
            const before = window.activeFocusItem
            keyClick(key)
            tryVerify(() => window.activeFocusItem !== null && window.activeFocusItem !== before
                      && !String(window.activeFocusItem).startsWith("FocusNavigator"), 5000,
                      (key === Qt.Key_Tab ? "Tab" : "Backtab") + " moves the keyboard on from "
                      + focusLabel(before))
            return window.activeFocusItem
        }

        // Tab and Backtab pass through the Devices page as through the rest of the window:
        // from the list through the auto-start switches shown, on to the rest of the window
        // and round to the list again, and back the same way. Nothing hidden takes the
        // keyboard, and the switch that has it shows it.
        function test_1c_tabPassesThroughTheDevicesPage() {
            const list = devicesList()
            const switches = () => rows(list).map(r => child(r, "autoStartSwitch")).filter(s => s.visible)
            tryVerify(() => rows(list).length === 3 && switches().length === 2
                      && switches().every(s => s.enabled), timeout,
                      "three cyclers listed, two of them with a working auto-start switch")
            waitForRendering(list)
            const shownSwitches = switches().sort((a, b) => a.mapToItem(list, 0, 0).y - b.mapToItem(list, 0, 0).y)
            const autoStart = shownSwitches.map(s => s.checked)
            // The colour at the middle of a switch's top edge, first as drawn without the
            // keyboard. The window is grabbed whole, its content item at its origin.
            const edgeColour = s => {
                const middle = s.mapToItem(null, s.width / 2, 0)
                return grabImage(window.contentItem).pixel(middle.x, middle.y)
            }
            const unfocusedEdges = shownSwitches.map(edgeColour)
            for (let i = 0; i < 30 && !list.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus, "Tab reaches the device list")

            const round = [list]
            for (let i = 0; i < 40; ++i) {
                const item = pressTab(Qt.Key_Tab)
                if (item === list)
                    break
                verify(!round.includes(item), focusLabel(item) + " comes twice in one round of Tab")
                verify(shownIn(item, isAncestor(list, item) ? list : window.contentItem),
                       "Tab gives the keyboard to " + focusLabel(item) + ", which is not shown")
                round.push(item)
                const index = shownSwitches.indexOf(item)
                if (index >= 0) {
                    verify(child(item, "focusFrame").visible, focusLabel(item) + " is outlined")
                    verify(!Qt.colorEqual(edgeColour(item), unfocusedEdges[index]),
                           focusLabel(item) + " looks different with the keyboard")
                }
            }
            verify(list.activeFocus, "Tab comes round to the device list; the round was "
                   + round.map(focusLabel).join(", "))
            const at = shownSwitches.map(s => round.indexOf(s))
            verify(at[0] > 0 && at[1] === at[0] + 1, "Tab passes through the switches in their order: "
                   + round.map(focusLabel).join(", "))
            const afterSwitches = at[1] + 1 < round.length ? round[at[1] + 1] : list
            verify(!isAncestor(list, afterSwitches), "Tab goes on from the last switch out of the rows, not to "
                   + focusLabel(afterSwitches))

            for (let i = round.length - 1; i >= 0; --i) {
                const item = pressTab(Qt.Key_Backtab)
                verify(item === round[i], "Backtab goes back to " + focusLabel(round[i]) + ", not to "
                       + focusLabel(item))
            }
            compare(shownSwitches.map(s => s.checked), autoStart, "passing the switches changes nothing")
        }

        // Tabs from the list to the auto-start switch of the device, as a person does.
        function tabToSwitchOf(list, deviceId) {
            for (let i = 0; i < 30 && !list.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(list.activeFocus, "Tab reaches the device list")
            for (let i = 0; i < 20; ++i) {
                const item = pressTab(Qt.Key_Tab)
                if (item.objectName === "autoStartSwitch" && item.deviceId === deviceId)
                    return item
            }
            fail("Tab never reaches the switch of device " + deviceId)
        }

        function autoStartOf(list) {
            const states = {}
            for (let i = 0; i < list.count; ++i)
                states[list.deviceAt(i).deviceId] = list.deviceAt(i).autoStartOn
            return states
        }

        // The keyboard stays with the cycler whose switch has it while the rows change
        // order under it: a cycler plugged in comes above it, or another cycler goes below
        // it; a cycler whose switch has it and goes leaves the keyboard to the list. A
        // Space then changes only the device the person chose, or none.
        function test_9a_keyboardStaysWithItsCycler_data() {
            return [{ tag: "a cycler plugs in", change: "plug" }, { tag: "another cycler goes", change: "other" },
                    { tag: "its cycler goes", change: "own" }]
        }

        function test_9a_keyboardStaysWithItsCycler(data) {
            closeEditorLeftOpen()
            const list = devicesList()
            const online = OnlineDevicesModel.count
            const chosen = TestCyclers.plug("usb 4", "Keyed " + data.change)
            tryVerify(() => rowOf(list, "Keyed " + data.change) && rowOf(list, "Keyed " + data.change).active,
                      timeout, "the chosen cycler is listed and initialised")
            const other = TestCyclers.plug("usb 3", "Beside " + data.change)
            tryVerify(() => rowOf(list, "Beside " + data.change) && rowOf(list, "Beside " + data.change).active,
                      timeout, "the other cycler is listed and initialised")
            const chosenId = rowOf(list, "Keyed " + data.change).model.deviceId
            waitForRendering(list)
            tabToSwitchOf(list, chosenId)
            const rowsBefore = JSON.stringify([...Array(list.count).keys()].map(i => list.deviceAt(i).deviceId))
            let later = -1
            if (data.change === "plug") {
                later = TestCyclers.plug("usb 4", "Newcomer")
                tryVerify(() => rowOf(list, "Newcomer") && rowOf(list, "Newcomer").active, timeout,
                          "the new cycler is listed and initialised")
            } else {
                TestCyclers.unplug(data.change === "own" ? chosen : other)
                const gone = data.change === "own" ? "Keyed own" : "Beside other"
                tryVerify(() => !rowOf(list, gone) || !rowOf(list, gone).active, timeout, "the cycler is shown gone")
            }
            tryVerify(() => JSON.stringify([...Array(list.count).keys()].map(i => list.deviceAt(i).deviceId))
                      !== rowsBefore, timeout, "the rows have moved")
            const before = autoStartOf(list)
            if (data.change === "own") {
                tryVerify(() => window.activeFocusItem === list, 5000,
                          "the list takes the keyboard from the gone cycler's switch, not "
                          + focusLabel(window.activeFocusItem))
            } else {
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "autoStartSwitch"
                          && window.activeFocusItem.deviceId === chosenId, 5000,
                          "the keyboard stays with the chosen cycler's switch, not " + focusLabel(window.activeFocusItem))
                verify(child(window.activeFocusItem, "focusFrame").visible, "the switch is outlined")
                verify(shownIn(window.activeFocusItem, list), "the switch is shown")
            }
            const expected = Object.assign({}, before)
            if (data.change !== "own")
                expected[chosenId] = !before[chosenId]
            // A key that comes while the rows still move under it is dropped, never sent to
            // another device: the person presses again once the switch shows the keyboard.
            for (let i = 0; i < 5; ++i) {
                if (data.change !== "own")
                    tryVerify(() => window.activeFocusItem && window.activeFocusItem.deviceId === chosenId,
                              timeout, "the chosen cycler's switch has the keyboard")
                keyClick(Qt.Key_Space)
                const start = Date.now()
                while (Date.now() - start < 1000 && autoStartOf(list)[chosenId] === before[chosenId])
                    wait(20)
                if (data.change === "own" || autoStartOf(list)[chosenId] !== before[chosenId])
                    break
            }
            tryVerify(() => JSON.stringify(autoStartOf(list)) === JSON.stringify(expected), timeout,
                      "Space changes only the chosen cycler: " + JSON.stringify(autoStartOf(list)))
            if (data.change !== "own")
                tryVerify(() => TestCyclers.autoStartOn(chosen) === expected[chosenId]
                          && rowOf(list, "Keyed " + data.change).model.deviceObject.reportedAutoStart()
                             === expected[chosenId], timeout, "the chosen cycler holds the change")
            if (later !== -1)
                compare(TestCyclers.autoStartOn(later), before[rowOf(list, "Newcomer").model.deviceId])
            for (const cycler of [chosen, other, later]) {
                if (cycler !== -1)
                    TestCyclers.unplug(cycler)
            }
            tryCompare(OnlineDevicesModel, "count", online, timeout)
            verify(!window.dialogItem, "nothing to tell")
        }

        // A switch keeps the keyboard through the write its Space started, generation 3
        // whose write makes the device busy included: a second Space turns it back.
        function test_9b_switchKeepsTheKeyboardThroughItsWrite_data() {
            return [{ tag: "generation 3", kind: "usb 3" }, { tag: "generation 4", kind: "usb 4" }]
        }

        function test_9b_switchKeepsTheKeyboardThroughItsWrite(data) {
            closeEditorLeftOpen()
            const list = devicesList()
            const online = OnlineDevicesModel.count
            const name = "Written " + data.kind
            const cycler = TestCyclers.plug(data.kind, name)
            tryVerify(() => rowOf(list, name) && rowOf(list, name).active, timeout, "the cycler is initialised")
            const id = rowOf(list, name).model.deviceId
            // The device itself, not the model of a row the list may hand on or let go.
            const device = () => {
                for (let i = 0; i < list.count; ++i) {
                    if (list.deviceAt(i).deviceId === id)
                        return list.deviceAt(i)
                }
                return null
            }
            waitForRendering(list)
            const first = device().autoStartOn
            tabToSwitchOf(list, id)
            for (const expected of [!first, first]) {
                // As a person waits for a greyed switch to come back.
                tryVerify(() => !device().eepromBusy && window.activeFocusItem
                          && window.activeFocusItem.objectName === "autoStartSwitch"
                          && window.activeFocusItem.deviceId === id, 3 * timeout,
                          "the cycler's switch has the keyboard and is not busy")
                keyClick(Qt.Key_Space)
                // The press is taken once and reaches the cycler; a generation-3 cycler's
                // program memory may stay busy up to its guard's bound after each write.
                tryVerify(() => device().autoStartOn === expected && !device().eepromBusy
                          && device().deviceObject.reportedAutoStart() === expected
                          && TestCyclers.autoStartOn(cycler) === expected, 3 * timeout,
                          "the cycler takes auto start " + expected)
                const holder = window.activeFocusItem
                verify(holder && holder.objectName === "autoStartSwitch" && holder.deviceId === id,
                       "the switch keeps the keyboard, not " + focusLabel(holder))
                verify(child(holder, "focusFrame").visible, "the switch stays outlined")
            }
            TestCyclers.unplug(cycler)
            tryCompare(OnlineDevicesModel, "count", online, timeout)
        }

        // A row's name editor that closes hands the keyboard to the list: Tab goes on from
        // there to the switches.
        function test_9c_tabAfterTheNameEditorCloses_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Escape", key: Qt.Key_Escape }]
        }

        function test_9c_tabAfterTheNameEditorCloses(data) {
            closeEditorLeftOpen()
            const list = devicesList()
            const online = OnlineDevicesModel.count
            const cycler = TestCyclers.plug("usb 4", "Renamed " + data.tag)
            tryVerify(() => rowOf(list, "Renamed " + data.tag) && rowOf(list, "Renamed " + data.tag).active, timeout,
                      "the cycler is initialised")
            clickOnRow(list, "Renamed " + data.tag, "editButton")
            const editor = openEditor(list, "opened")
            keyClick(Qt.Key_End)
            keyClick(data.key)
            tryVerify(() => !editor.visible, 5000, "the editor closes")
            tryVerify(() => window.activeFocusItem === list, 5000,
                      "the list has the keyboard, not " + focusLabel(window.activeFocusItem))
            const item = pressTab(Qt.Key_Tab)
            verify(item !== list, "Tab moves on")
            pressTab(Qt.Key_Backtab)
            TestCyclers.unplug(cycler)
            tryCompare(OnlineDevicesModel, "count", online, timeout)
        }

        // The name reaches the cycler cut to 22 bytes, and the view shows markup as text.
        function test_2_renameReachesTheCycler() {
            const list = devicesList()
            tryVerify(() => rowOf(list, "Gen4 USB") !== undefined, timeout)
            const row = rowOf(list, "Gen4 USB")
            waitForRendering(list)
            mouseClick(child(row, "editButton"))
            const editor = child(row, "nameEditor")
            verify(editor.visible)
            // 23 bytes: the last character does not fit.
            editor.textInput.text = "<b>Cycler</b> 123ÄÖÜ"
            compare(editor.textInput.text, "<b>Cycler</b> 123ÄÖ")
            editor.apply()
            verify(!editor.visible)
            tryVerify(() => TestCyclers.machineName(cyclers.four) === "<b>Cycler</b> 123ÄÖ", timeout,
                      "the cycler keeps the new name")
            tryCompare(row.model, "deviceName", "<b>Cycler</b> 123ÄÖ", timeout)
            const shown = child(row, "deviceName")
            compare(shown.textFormat, Text.PlainText)
            compare(shown.text, "<b>Cycler</b> 123ÄÖ")
        }

        function test_3_selectAndUploadToSeveralDevices() {
            const id = PcrCore.addProgram("Sim PCR", programSteps(3), ProgramType.PT_PCR)
            verify(id >= 0)
            tryCompare(OnlineDevicesModel, "count", 3, timeout)
            window.showPage("library")
            window.pageLoader.item.run(id)
            const dialog = window.dialogItem
            verify(dialog, "several online devices: the run dialog asks which")
            compare(dialog.title, "Select PCR machine")
            const list = child(dialog, "deviceList")
            tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null, timeout)
            const received = [cyclers.four, cyclers.one, cyclers.three].map(c => TestCyclers.programsReceived(c))
            waitForRendering(list)
            const chosen = []
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row.model.deviceName !== "Gen1 USB") {
                    mouseClick(row)
                    chosen.push(row.model.deviceName)
                }
            }
            compare(chosen.length, 2)
            compare(OnlineDevicesModel.selectedCount, 2)
            mouseClick(child(dialog, "uploadButton"))
            tryVerify(() => TestCyclers.programsReceived(cyclers.four) > received[0], timeout,
                      "the generation-4 cycler receives the program")
            tryVerify(() => TestCyclers.programsReceived(cyclers.three) > received[2], timeout,
                      "the generation-3 cycler receives the program")
            compare(TestCyclers.programsReceived(cyclers.one), received[1])
            compare(OnlineDevicesModel.selectedCount, 0)
            compare(window.mainMenu.currentItem, "running")
            // Every device holds a program, so each has its tab; the renamed one's title
            // shows its name as text.
            const bar = window.runningPage.tabBar
            tryCompare(bar, "count", 3, timeout)
            let title = null
            for (let i = 0; i < bar.count; ++i) {
                if (bar.itemAt(i).model.deviceName === "<b>Cycler</b> 123ÄÖ")
                    title = bar.itemAt(i).contentItem
            }
            verify(title, "a tab for the renamed device")
            compare(child(title, "deviceName").text, "<b>Cycler</b> 123ÄÖ")
            compare(child(title, "deviceName").textFormat, Text.PlainText)
        }

        // Both chosen devices run the program: the first is asked about, Escape answers
        // "No", and the upload goes on to ask about the second.
        function test_4_escapeGoesOnWithTheNextDevice() {
            tryCompare(NowRunningModel, "countRunning", 2, timeout)
            const id = PcrCore.addProgram("Second PCR", programSteps(2), ProgramType.PT_PCR)
            const received = [TestCyclers.programsReceived(cyclers.four),
                              TestCyclers.programsReceived(cyclers.three)]
            window.showDialog("RunDialog.qml", { protocolId: id })
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null, timeout)
            waitForRendering(list)
            for (let i = 0; i < list.count; ++i) {
                if (list.itemAtIndex(i).model.deviceName !== "Gen1 USB")
                    mouseClick(list.itemAtIndex(i))
            }
            mouseClick(child(window.dialogItem, "uploadButton"))
            const first = window.dialogItem
            verify(first && first.text.indexOf("Second PCR") >= 0, "a question about the running device")
            verify(child(first, "yesToAllButton").visible)
            keyClick(Qt.Key_Escape)
            const second = window.dialogItem
            verify(second && second !== first && second.deviceItemId !== first.deviceItemId,
                   "the next device is asked about")
            mouseClick(child(second, "yesButton"))
            tryVerify(() => TestCyclers.programsReceived(cyclers.four) + TestCyclers.programsReceived(cyclers.three)
                      === received[0] + received[1] + 1, timeout, "only the device answered Yes receives it")
            tryVerify(() => !window.dialogItem, timeout)
        }

        // The Bluetooth LE cycler goes out of range; the user asks to connect it again and
        // opens an editor meanwhile: the controller's warning about the failed connection
        // opens above the editor, which stays with its input.
        function test_5_failedConnectionKeepsOpenEditor() {
            const online = OnlineDevicesModel.count
            TestCyclers.unplug(cyclers.three)
            tryCompare(OnlineDevicesModel, "count", online - 1, timeout)
            const list = devicesList()
            tryVerify(() => rows(list).length === 3, timeout)
            const ble = rows(list).find(r => r.isBle)
            tryCompare(child(ble, "statusText"), "text", "Click icon to connect", timeout)
            verify(!ble.active)
            verify(child(ble, "deleteButton").visible)
            const connect = child(ble, "connectButton")
            tryCompare(connect, "label", "CONNECT", timeout)

            waitForRendering(list)
            mouseClick(connect)
            window.showDialog("PcrDialog.qml", {})
            const editor = window.dialogItem
            verify(editor && editor.holdsUserInput)
            tryVerify(() => window.noticeWindow.visible, timeout, "the controller's warning shows")
            compare(window.noticeWindow.title, "Device unavailable")
            compare(window.dialogItem, editor)
            mouseClick(child(window.noticeWindow, "okButton"))
            verify(!window.noticeWindow.visible)
            compare(window.dialogItem, editor)
            compare(OnlineDevicesModel.count, online - 1)
        }

        // The program editor the previous test left open is closed as a person does.
        function closeEditorLeftOpen() {
            if (!window.dialogItem)
                return
            waitForRendering(window.dialogItem)
            mouseClick(window.dialogItem.nameField)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !window.dialogItem, timeout, "the editor left open closes")
        }

        // The editor open on a row, wherever the list has put it.
        function openEditor(list, what) {
            list.forceLayout()
            const editor = rows(list).map(r => findChild(r, "nameEditor")).find(e => e && e.visible)
            verify(editor, what + ": a name editor is open on row " + list.currentRow + " of "
                   + rows(list).map(r => r.model.deviceName + (r.editing ? " (editing)" : "")))
            return editor
        }

        // A name typed while the list changes under the editor (a cycler plugs in and
        // initialises, or goes) is kept whole and goes to the cycler the editor was opened for.
        function test_6_nameTypedWhileTheListChanges_data() {
            return [{ tag: "a cycler plugs in", change: "plug" }, { tag: "a cycler goes", change: "unplug" }]
        }

        function test_6_nameTypedWhileTheListChanges(data) {
            closeEditorLeftOpen()
            const list = devicesList()
            const online = OnlineDevicesModel.count
            const name = "Typed " + data.change
            // Listed one after the other, the other cycler is shown above the typed one: it
            // moves below it when it goes, the new one comes above both.
            const typed = TestCyclers.plug("usb 4", name)
            tryVerify(() => rowOf(list, name) && rowOf(list, name).active, timeout,
                      "the typed cycler is listed and initialised")
            const other = TestCyclers.plug("usb 3", "Other " + data.change)
            tryVerify(() => rowOf(list, "Other " + data.change) && rowOf(list, "Other " + data.change).active,
                      timeout, "the other cycler is listed and initialised")
            compare(rowOf(list, "Other " + data.change).index, rowOf(list, name).index - 1,
                    "the other cycler is shown right above the typed one")
            clickOnRow(list, name, "editButton")
            keySequence(StandardKey.SelectAll)
            for (const ch of "new")
                keyClick(ch)
            compare(openEditor(list, "typed").textInput.text, "new")
            const rowsBefore = rows(list).map(r => r.model.deviceId)
            let later = -1
            if (data.change === "plug") {
                later = TestCyclers.plug("usb 4", "Later")
                tryVerify(() => rowOf(list, "Later") && rowOf(list, "Later").active, timeout,
                          "the new cycler is listed and initialised")
            } else {
                TestCyclers.unplug(other)
                tryVerify(() => rowOf(list, "Other unplug") && !rowOf(list, "Other unplug").active,
                          timeout, "the other cycler is shown gone")
            }
            tryVerify(() => {
                list.forceLayout()
                return JSON.stringify(rows(list).map(r => r.model.deviceId)) !== JSON.stringify(rowsBefore)
            }, timeout, "the rows have moved")
            tryCompare(list, "currentRow", rowOf(list, name).index, 5000, "the highlight follows " + name)
            compare(openEditor(list, "after the change").textInput.text, "new")
            keyClick("x")
            keyClick(Qt.Key_Return)
            tryVerify(() => TestCyclers.machineName(typed) === "newx", timeout,
                      "the cycler takes the typed name, not " + TestCyclers.machineName(typed))
            tryVerify(() => rowOf(list, "newx") !== undefined, timeout)
            // Unplugged before the device heard that the cycler took the name, the change
            // would rightly be told as not made.
            tryVerify(() => rowOf(list, "newx").model.deviceObject.reportedName() === "newx",
                      timeout, "the device has the cycler's word for the new name")
            compare(TestCyclers.machineName(other), "Other " + data.change)
            if (later !== -1) {
                compare(TestCyclers.machineName(later), "Later")
                TestCyclers.unplug(later)
            }
            TestCyclers.unplug(typed)
            if (data.change === "plug")
                TestCyclers.unplug(other)
            tryCompare(OnlineDevicesModel, "count", online, timeout)
            verify(!window.dialogItem, "nothing to tell")
        }

        // A name typed for a cycler that goes meanwhile does not reach it, and the person
        // is told so; the device keeps its name.
        function test_7_nameForAGoneCyclerIsTold() {
            const list = devicesList()
            const cycler = TestCyclers.plug("usb 4", "Going USB")
            tryVerify(() => rowOf(list, "Going USB") && rowOf(list, "Going USB").active, timeout)
            clickOnRow(list, "Going USB", "editButton")
            keySequence(StandardKey.SelectAll)
            for (const ch of "Late")
                keyClick(ch)
            TestCyclers.unplug(cycler)
            tryVerify(() => rowOf(list, "Going USB") && !rowOf(list, "Going USB").active, timeout,
                      "the cycler is shown gone")
            compare(openEditor(list, "gone").textInput.text, "Late")
            keyClick(Qt.Key_Return)
            tryVerify(() => window.dialogItem !== null, timeout, "the person is told")
            compare(window.dialogItem.title, "Command not sent")
            compare(window.dialogItem.msg, "Going USB: The rename command did not reach the device.")
            mouseClick(child(window.dialogItem, "okButton"))
            tryVerify(() => !window.dialogItem, timeout)
            compare(TestCyclers.machineName(cycler), "Going USB")
            verify(rowOf(list, "Going USB") !== undefined, "the device keeps its name")
        }

        // Deleting the picked device in the last row highlights the row before, as the
        // Library does.
        function test_8_deletingTheLastRowPicksTheRowBefore() {
            const list = devicesList()
            list.forceLayout()
            tryVerify(() => list.count >= 3, timeout)
            waitForRendering(list)
            // The mouse wheel brings the last row into view; the list makes the rows it shows.
            for (let turns = 0; turns < 20 && !list.atYEnd; ++turns) {
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
                tryVerify(() => !list.moving, 5000)
            }
            const last = list.itemAtIndex(list.count - 1)
            verify(last !== null, "the last row is shown")
            verify(!last.active, "the last row is a device that can be deleted")
            verify(last.y + last.height <= list.contentY + list.height, "the last row is in view")
            const before = list.itemAtIndex(list.count - 2).model.deviceId
            const count = list.count
            mouseClick(child(last, "deviceName"))
            compare(list.currentRow, count - 1)
            mouseClick(child(last, "deleteButton"))
            const confirm = child(list, "deleteWindow")
            verify(confirm.visible)
            mouseClick(child(confirm, "yesButton"))
            tryCompare(list, "count", count - 1, timeout)
            tryCompare(list, "currentRow", count - 2, 5000, "the row before is picked")
            list.forceLayout()
            const picked = list.itemAtIndex(list.currentRow)
            compare(picked.model.deviceId, before)
            verify(picked.isCurrent)
        }
    }
}
