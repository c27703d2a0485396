import QtQuick
import QtTest
import PCR.Program
import Common.AppStyle
import "textfit.js" as TextFit

// In each of the five languages, every shown text of the Library page, the program
// editors, the run dialog, the Monitor page and the controller's notices and questions
// keeps to the place its layout gives it. The Monitor page follows runs of simulated
// cyclers loading, running, paused, finished and gone.
Item {
    id: scene

    TextFitCase {
        id: check
        name: "TextFitViews"

        property var cyclers: ({})
        property int programId: -1
        property var added: []

        readonly property var pcr: ({ objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120,
                                      denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60,
                                      annealingTime: 30, extensionTemp: 72, extensionTime: 30, cyclesNum: 3,
                                      finalTemp: 72, finalTime: 60 })

        function initTestCase() {
            openWindow()
            // The step animations stay still, so that nothing moves between two states.
            if (PcrCore.showAnimationGifs)
                PcrCore.toggleAnimationGifsButton()
        }

        function cleanupTestCase() {
            closeWindow()
        }

        // A test function that fails leaves the next one the window as it found it: what
        // stays open (a notice, a question, an editor) is closed as a person closes it, so
        // that the next notices are not queued behind it, in the first language and size.
        function cleanup() {
            for (let i = 0; i < 5 && window.dialogItem; ++i) {
                const open = window.dialogItem
                keyClick(Qt.Key_Escape)
                if (open.confirmWindow && open.confirmWindow.visible)
                    mouseClick(child(open.confirmWindow, "yesButton"))
                tryVerify(() => window.dialogItem !== open, timeout, "what is left open closes")
            }
            verify(TestLanguage.use(""))
            resize(sizes()[0])
        }

        // These two take the place of TextFitCase's, which look at the window alone.
        // The faults of the texts under the window (and the items extra() gives) in every
        // language; prepare(), when given, brings the state up again in the language.
        // The faults of the texts under the items that items() gives once the views have
        // settled: a layout that animates into place is looked at once it stays still, an
        // editor's parts once their rows have their height, which the layout of a language
        // drawn anew may change after the language is put in force.
        function settledFaults(items) {
            settle(items)
            // Then each elided text under the window, with the mouse resting on it.
            return [].concat(...items().map(item => TextFit.faults(item)), TextFit.hoverFaults(check, items()[0]))
        }

        function settle(items) {
            tryVerify(() => TextFit.partsStill(items()[0]), timeout, "the editor's parts stand still")
            const layout = () => items().map(item => TextFit.layout(item)).join()
            let before = layout()
            for (let waited = 0; waited < settleTime; waited += 100) {
                wait(100)
                const now = layout()
                if (now === before)
                    break
                before = now
            }
        }

        // The window sizes to look at default to both; a state that only the smallest
        // window shows differently is looked at in that one.
        function checkEveryLanguage(what, prepare, extra, only) {
            const found = []
            for (const size of only || sizes()) {
                resize(size)
                for (const code of languages) {
                    verify(TestLanguage.use(code), "the catalogue " + code)
                    if (prepare)
                        prepare()
                    window.update()
                    waitForRendering(window.contentItem)
                    const roots = () => [window.contentItem.parent].concat(extra ? extra() : [])
                    const where = size.width + "x" + size.height + " " + (code || "en") + ": "
                    found.push(...settledFaults(roots).map(f => where + f))
                }
            }
            resize(sizes()[0])
            verify(TestLanguage.use(""))
            for (const fault of found)
                console.warn(what + ": " + fault)
            verify(found.length === 0, what + ": " + found.length + " texts out of their place")
        }

        // The longest name a program keeps, 24 bytes, in the widest letter Lato has.
        readonly property string longestName: "W".repeat(24)

        // The Library's programs, the last one added with the longest name.
        function addPrograms() {
            const block = { objectType: "Heat Block", startTemp: 37, time: 1800, heatedLid: true }
            const ramp = { objectType: "Linear Ramp", time: 3600, startTemp: 27, finalTemp: 99 }
            PcrCore.addProgram("Lysis 37", JSON.stringify([block]), ProgramType.PT_HEAT_BLOCK)
            PcrCore.addProgram("Ramp 27-99", JSON.stringify([ramp]), ProgramType.PT_LINEAR_RAMP)
            PcrCore.addProgram("Two-step flex", JSON.stringify([pcr, ramp]), ProgramType.PT_FLEX)
            programId = PcrCore.addProgram("Colony PCR", JSON.stringify([pcr]), ProgramType.PT_PCR)
            verify(programId >= 0)
            verify(PcrCore.addProgram(longestName, JSON.stringify([pcr, ramp]), ProgramType.PT_FLEX) >= 0)
        }

        function libraryRow(list, name) {
            for (let i = 0; i < list.count; ++i) {
                const row = list.listView.itemAtIndex(i)
                if (row && row.model.protocolName === name)
                    return row
            }
            return null
        }

        // Picks the program's row with a click on its name, as a person does.
        function pick(list, name) {
            const row = libraryRow(list, name)
            verify(row, "the Library lists " + name)
            mouseClick(child(row, "name"))
            tryVerify(() => child(libraryRow(list, name), "buttons").visible, timeout, name + " is picked")
        }

        function test_1_library() {
            // The language switch puts the language in force as a start does, with the
            // font sizes the views take from it.
            for (const code of languages) {
                verify(TestLanguage.use(code), "the language " + code)
                compare(PcrCore.isLanguageRussian, code === "ru", "Russian in force with " + code)
                compare(PcrCore.isLanguageSpanish, code === "es", "Spanish in force with " + code)
            }
            verify(TestLanguage.use(""))
            window.showPage("library")
            const page = window.pageLoader.item
            const list = child(page, "libraryList")
            // The empty Library, as every person meets it at the first start.
            tryVerify(() => child(page, "emptyText").visible, timeout, "the Library is empty")
            checkEveryLanguage("the empty Library")
            addPrograms()
            tryVerify(() => list.count === 5 && libraryRow(list, longestName) !== null, timeout)
            waitForRendering(list)
            // The longest name on a row not picked, at the top where the add button lies
            // over the rows, then on the picked row.
            pick(list, "Colony PCR")
            const top = libraryRow(list, longestName)
            const addButton = child(page, "addButton")
            verify(addButton.mapToItem(top, 0, 0).y < top.height, "the add button lies over the longest name's row")
            checkEveryLanguage("the Library page with the longest name not picked")
            pick(list, longestName)
            checkEveryLanguage("the Library page with the longest name picked")
            // The sort menu opened, with the mouse resting on the sort box.
            const sort = child(page, "sortCombo")
            mouseClick(sort)
            tryVerify(() => sort.popup.opened, timeout, "the sort menu opens")
            checkEveryLanguage("the Library page's sort menu")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !sort.popup.visible, timeout, "the sort menu closes")
            mouseClick(child(page, "addButton"))
            tryVerify(() => child(page, "addMenu").visible)
            checkEveryLanguage("the Library page's add menu")
            mouseClick(child(page, "addButton"))
            mouseClick(child(page, "menuButton"))
            const menu = child(page, "pageMenu")
            tryVerify(() => menu.opened)
            checkEveryLanguage("the Library page's menu")
            mouseClick(child(menu.contentItem, "pageMenu_language"))
            tryVerify(() => window.languageWindow.visible)
            checkEveryLanguage("the language window")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !window.languageWindow.visible)
            mouseClick(child(libraryRow(list, longestName), "deleteButton"))
            const confirm = child(page, "deleteConfirm")
            tryVerify(() => confirm.visible)
            checkEveryLanguage("the question before a program is deleted")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !confirm.visible)
        }

        function chooseSort(page, text) {
            const combo = child(page, "sortCombo")
            mouseClick(combo)
            tryVerify(() => combo.popup.opened, timeout, "the sort menu opens")
            const entries = combo.popup.contentItem
            waitForRendering(entries)
            let entry = null
            for (let i = 0; i < entries.count; ++i) {
                const item = entries.itemAtIndex(i)
                if (item && item.contentItem.text === text)
                    entry = item
            }
            verify(entry, "the sort entry " + text)
            mouseClick(entry)
            tryVerify(() => !combo.popup.visible, timeout, "the sort menu closes")
        }

        // A picked row of each kind with a name of 24 bytes on the first line, where the
        // add button lies over the list, at the smallest window and a few widths above it:
        // the row shows its tag whole and some letters of its name, clear of its buttons
        // and of the add button, both where the window was narrowed under the row and
        // where the list made the row at that width (the Library opened anew).
        function test_1_libraryPickedRow_data() {
            const kinds = [{ tag: "PCR", name: "W".repeat(23) + "M", type: ProgramType.PT_PCR, parts: [pcr] },
                           { tag: "flex", name: "Flex " + "W".repeat(19), type: ProgramType.PT_FLEX, parts: [pcr, pcr] }]
            const ways = [{ way: "the window narrowed", reopened: false },
                          { way: "the Library opened at each width", reopened: true }]
            return [].concat(...kinds.map(kind => ways.map(way => Object.assign({ kind: kind.tag }, kind, way, {
                tag: kind.tag + ", " + way.way
            }))))
        }

        function libraryList() {
            return window.pageLoader.item ? findChild(window.pageLoader.item, "libraryList") : null
        }

        // The Library opened from the main menu, as a person opens it again.
        function openLibrary() {
            mouseClick(child(window.mainMenu, "menu_devices"))
            tryVerify(() => window.pageLoader.item && findChild(window.pageLoader.item, "devicesList"), timeout,
                      "the Devices page shows")
            mouseClick(child(window.mainMenu, "menu_library"))
            tryVerify(() => libraryList() !== null, timeout, "the Library shows")
        }

        function test_1_libraryPickedRow(data) {
            window.showPage("library")
            // Added once for both ways the row comes to the narrow window.
            if (added.indexOf(data.name) < 0) {
                verify(PcrCore.addProgram(data.name, JSON.stringify(data.parts), data.type) >= 0)
                added.push(data.name)
            }
            const list = () => libraryList()
            const view = () => list().listView
            const row = () => libraryRow(list(), data.name)
            tryVerify(() => {
                for (let i = 0; i < list().count && !row(); ++i)
                    view().positionViewAtIndex(i, ListView.Contain)
                return row() !== null
            }, timeout, "the Library lists " + data.name)
            waitForRendering(view())
            // The only favourite, first in the order of favourites, picked at the top.
            for (let i = 0; i < list().count; ++i) {
                const other = view().itemAtIndex(i)
                if (other && other !== row() && other.model.isFavorite) {
                    mouseClick(child(other, "star"))
                    tryVerify(() => !other.model.isFavorite, timeout, other.model.protocolName + " is no favourite")
                }
            }
            if (!row().model.isFavorite)
                mouseClick(child(row(), "star"))
            tryVerify(() => row() && row().model.isFavorite, timeout, data.name + " is a favourite")
            chooseSort(window.pageLoader.item, "Favorites")
            view().positionViewAtBeginning()
            tryVerify(() => row() && row().index === 0, timeout, data.name + " is first")
            waitForRendering(view())
            mouseClick(child(row(), "name"))
            const picked = () => row() && list().pickedProgramId === row().model.programId
                                 && child(row(), "buttons").visible
            tryVerify(picked, timeout, data.name + " is picked")
            const besideAdd = () => {
                const add = window.pageLoader.item.addButton
                const addTop = add.mapToItem(row(), 0, 0).y
                return row().mapToItem(view(), 0, 0).y === 0 && addTop < row().height && addTop + add.height > 0
            }
            const narrow = [0, 20, 40, 60].map(more => ({ width: window.minimumWidth + more,
                                                          height: window.minimumHeight }))
            // The letters of its name that the row shows.
            const metrics = Qt.createQmlObject("import QtQuick; TextMetrics { elide: Text.ElideRight }", check)
            const lettersShown = () => {
                const name = child(row(), "name")
                metrics.font = name.font
                metrics.text = name.text
                metrics.elideWidth = name.width
                return metrics.elidedText.replace("\u2026", "").length
            }
            const scant = []
            let states = 0
            checkEveryLanguage("the picked " + data.kind + " row beside the add button, " + data.way, () => {
                if (data.reopened)
                    openLibrary()
                tryVerify(() => picked() && besideAdd(), timeout,
                          "the picked row lies on the first line, beside the add button")
                // The row's buttons laid out in the language in force.
                window.update()
                waitForRendering(window.contentItem)
                const where = window.width + "x" + window.height + " " + (languages[states++ % languages.length] || "en")
                const tag = findChild(row(), "flexTag")
                if (lettersShown() < 3)
                    scant.push(where + ": " + lettersShown() + " letters of the name")
                if (tag.visible && tag.truncated)
                    scant.push(where + ": the tag elided")
                // The end of the name or tag stands apart from the first button.
                const last = tag.visible ? tag : child(row(), "name")
                const gap = child(row(), "runButton").mapToItem(last, 0, 0).x - last.contentWidth
                if (gap < AppStyle.layoutSpacing)
                    scant.push(where + ": " + Math.round(gap) + " px before the first button")
            }, null, narrow)
            metrics.destroy()
            verify(scant.length === 0, "the picked row shows too little: " + scant.join("; "))
            mouseClick(child(row(), "star"))
            tryVerify(() => !row().model.isFavorite, timeout, data.name + " is no longer a favourite")
        }

        function test_2_editors_data() {
            return [{ tag: "PCR", file: "PcrDialog.qml", parts: [] },
                    { tag: "heat block", file: "HeatBlockDialog.qml", parts: [] },
                    { tag: "linear ramp", file: "LinearRampDialog.qml", parts: [] },
                    { tag: "flex", file: "FlexDialog.qml", parts: ["PCR", "Touchdown", "HeatBlock", "LinearRamp"] }]
        }

        function test_2_editors(data) {
            window.showDialog(data.file, {})
            const editor = window.dialogItem
            verify(editor)
            waitForRendering(editor)
            for (const kind of data.parts)
                mouseClick(child(editor, "add" + kind))
            checkEveryLanguage("the " + data.tag + " editor")
            keyClick(Qt.Key_Escape)
            if (editor.confirmWindow && editor.confirmWindow.visible)
                mouseClick(child(editor.confirmWindow, "yesButton"))
            tryVerify(() => !window.dialogItem, timeout, "the editor closes")
        }

        // The column labels of the PCR editor's part and of the flex editor's PCR and
        // Touchdown parts, in every language at both window sizes: a word that fits its
        // label's box stays whole, whether its part is in view or scrolled away; and the
        // part area shows its scroll bar only where the parts miss its height by more than
        // a pixel or two, and shows the parts whole where it shows none.
        function test_2_editorColumns_data() {
            return [{ tag: "PCR", file: "PcrDialog.qml", parts: [] },
                    { tag: "flex", file: "FlexDialog.qml", parts: ["PCR", "Touchdown"] }]
        }

        function test_2_editorColumns(data) {
            window.showDialog(data.file, {})
            const editor = window.dialogItem
            verify(editor)
            waitForRendering(editor)
            for (const kind of data.parts)
                mouseClick(child(editor, "add" + kind))
            const list = child(editor, "stepList")
            const found = []
            for (const size of sizes()) {
                resize(size)
                for (const code of languages) {
                    verify(TestLanguage.use(code), "the catalogue " + code)
                    window.update()
                    waitForRendering(window.contentItem)
                    settle(() => [window.contentItem.parent])
                    const where = size.width + "x" + size.height + " " + (code || "en") + ": "
                    found.push(...TextFit.brokenWords(editor).map(fault => where + fault))
                    const over = list.contentHeight - list.height
                    const bar = TextFit.shownScrollBar(list.listView, Qt.Vertical) !== null
                    if (bar && over <= 2)
                        found.push(where + "the part area shows a scroll bar for " + over + " px")
                    if (!bar && list.listView.height < list.contentHeight)
                        found.push(where + "the part area cuts " + (list.contentHeight - list.listView.height)
                                   + " px of its parts off without a scroll bar")
                }
            }
            resize(sizes()[0])
            verify(TestLanguage.use(""))
            keyClick(Qt.Key_Escape)
            if (editor.confirmWindow && editor.confirmWindow.visible)
                mouseClick(child(editor.confirmWindow, "yesButton"))
            tryVerify(() => !window.dialogItem, timeout, "the editor closes")
            verify(found.length === 0, found.join("\n"))
        }

        function plugAndWait(kind, name) {
            const online = OnlineDevicesModel.count
            const cycler = TestCyclers.plug(kind, name)
            tryCompare(OnlineDevicesModel, "count", online + 1, timeout)
            return cycler
        }

        // The tab button of the named device in the Monitor tab bar.
        function tabButtonOf(name) {
            const bar = window.runningPage.tabBar
            for (let i = 0; i < bar.count; ++i) {
                if (bar.itemAt(i).model.deviceName === name)
                    return bar.itemAt(i)
            }
            return null
        }

        function tabOf(name) {
            const button = tabButtonOf(name)
            const tabs = window.runningPage.tabs.children
            for (let i = 0; button && i < tabs.length; ++i) {
                if (tabs[i].row !== undefined && tabs[i].row && tabs[i].row.deviceId === button.deviceId)
                    return tabs[i]
            }
            return null
        }

        function statusName(name) {
            const tab = tabOf(name)
            return tab ? child(tab.status, "statusName").text : ""
        }

        // The run dialog lists the online devices; the program runs on the named one.
        function runOn(name, beforeUpload) {
            window.showDialog("RunDialog.qml", { protocolId: programId })
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === OnlineDevicesModel.count
                      && list.itemAtIndex(list.count - 1) !== null, timeout)
            waitForRendering(list)
            let row = null
            for (let i = 0; i < list.count; ++i) {
                if (list.itemAtIndex(i).model.deviceName === name)
                    row = list.itemAtIndex(i)
            }
            verify(row, "the run dialog offers " + name)
            mouseClick(row)
            if (beforeUpload)
                beforeUpload()
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryVerify(() => tabOf(name) !== null, timeout, "a Monitor tab for " + name)
        }

        function test_3_runDialog() {
            cyclers.first = plugAndWait("usb 4", "First USB cycler")
            cyclers.second = plugAndWait("usb 3", "Second USB cycler")
            runOn("First USB cycler", () => checkEveryLanguage("the run dialog with two devices"))
            tryVerify(() => statusName("First USB cycler") === "Running", timeout, "the program runs")
            // A third tab, so that the smallest window has more tabs than its bar shows.
            cyclers.third = plugAndWait("usb 4", "Third USB cycler")
            runOn("Third USB cycler")
            tryVerify(() => statusName("Third USB cycler") === "Running", timeout, "the third program runs")
        }

        // Each device's Monitor tab, shown as a person picks it. The names of states come
        // from the rows, which a cycler that still talks brings to the language in force
        // with its next state.
        function checkTab(name, cycler, what) {
            mouseClick(tabButtonOf(name))
            tryVerify(() => tabOf(name).visible, timeout)
            checkEveryLanguage("the Monitor page, " + what, cycler === undefined ? null : () => {
                const updates = scene.rowUpdates
                TestCyclers.advance(cycler, 0)
                tryVerify(() => scene.rowUpdates > updates, timeout, "the row follows the cycler")
            })
        }

        // Scrolls a Monitor tab with the mouse wheel, downwards until reached() holds or the
        // tab's end, or upwards to its beginning, as a person brings what lies under the
        // details into view.
        function scrollTab(tab, down, reached) {
            const there = () => down ? reached() || tab.atYEnd || tab.contentHeight <= tab.height : tab.atYBeginning
            for (let i = 0; i < 40 && !there(); ++i) {
                mouseWheel(tab, 5, tab.height / 2, 0, down ? -120 : 120)
                tryVerify(() => !tab.moving, timeout, "the Monitor tab stops")
            }
            tryVerify(there, timeout, "the Monitor tab is scrolled " + (down ? "down" : "to its beginning"))
        }

        function test_4_monitor() {
            window.showPage("running")
            const first = "First USB cycler"
            tryVerify(() => tabOf(first) !== null, timeout)
            mouseClick(tabButtonOf(first))
            TestCyclers.advance(cyclers.first, 150)
            tryVerify(() => child(tabOf(first), "cycleLine").visible, timeout, "into the cycles")
            checkTab(first, cyclers.first, "a run in its cycles")
            // A narrow window puts the charts under the details, where a person scrolls to
            // see them: first the temperature chart, then the end of the DNA chart.
            const charts = [{ what: "its charts", reached: tab => tab.tempChart.mapToItem(tab, 0, 0).y <= tab.height / 3 },
                            { what: "its end", reached: tab => false }]
            for (const part of charts) {
                checkEveryLanguage("the Monitor page scrolled to " + part.what + ", a run in its cycles", () => {
                    const updates = scene.rowUpdates
                    TestCyclers.advance(cyclers.first, 0)
                    tryVerify(() => scene.rowUpdates > updates, timeout, "the row follows the cycler")
                    const tab = tabOf(first)
                    scrollTab(tab, true, () => part.reached(tab))
                }, null, [sizes()[1]])
            }
            resize(sizes()[1])
            scrollTab(tabOf(first), false)
            resize(sizes()[0])
            mouseClick(child(tabOf(first).status, "playPauseButton"))
            tryVerify(() => TestCyclers.status(cyclers.first) === "PAUSED", timeout)
            tryVerify(() => tabOf(first).status.status === DeviceStatus.DS_PAUSED, timeout)
            checkTab(first, cyclers.first, "a paused run")
            tryVerify(() => tabOf(first).status.enabled, timeout)
            mouseClick(child(tabOf(first).status, "playPauseButton"))
            tryVerify(() => TestCyclers.status(cyclers.first) === "RUNNING", timeout)
            TestCyclers.finish(cyclers.first)
            tryVerify(() => tabOf(first).status.status === DeviceStatus.DS_FINISHED, timeout)
            checkTab(first, cyclers.first, "a finished run")
            // The program sent to a cycler that hears nothing more stays loading. The cycler
            // never takes it, and the person is told once the upload's attempts are over:
            // the notice is awaited in English, before any language or size is walked, and
            // the loading tab is looked at once nothing more is on its way.
            const second = "Second USB cycler"
            runOn(second, () => TestCyclers.silence(cyclers.second))
            tryVerify(() => tabOf(second).status.status === DeviceStatus.DS_LOADING, timeout)
            tryVerify(() => window.dialogItem !== null, 60000, "the notice of the program not sent")
            compare(window.dialogItem.title, "Protocol not sent")
            checkEveryLanguage("the notice of a program not sent")
            mouseClick(child(window.dialogItem, "okButton"))
            tryVerify(() => !window.dialogItem, timeout)
            compare(tabOf(second).status.status, DeviceStatus.DS_LOADING)
            checkTab(second, undefined, "a program loading")
            TestCyclers.unplug(cyclers.first)
            tryVerify(() => tabOf(first).status.status === DeviceStatus.DS_OFFLINE, timeout)
            checkTab(first, undefined, "a cycler gone")
        }

        // The controller's notices and questions, with the longest texts it has and the
        // longest names they hold: 22 bytes of a cycler's name and 24 of a program's, in
        // "W", the widest letter of the application's font.
        function test_5_notices_data() {
            const file = "/home/laboratory/Documents/QuorvinData/settings.ini-2026-12-16_01-57-12"
            const device = "W".repeat(22)
            const program = "W".repeat(24)
            const busyTitle = { context: "PCR::InfoMessages", text: "Device is busy" }
            const busyText = { context: "PCR::InfoMessages", text: "The %1 device is busy, try again in a moment.",
                               args: [device] }
            const running = { text: "%1 is running", args: [device] }
            return [
                { tag: "busy", kind: "info", title: busyTitle, text: busyText },
                { tag: "opened elsewhere", kind: "info", title: { context: "AppStyle", text: "Device is busy" },
                  text: { context: "AppStyle", text: "The device is connected via a different communication channel or with other Quorvin application." } },
                { tag: "cannot remove", kind: "info", title: { text: "Protocol cannot be removed" },
                  text: { text: "Device is not powered. Device must be disconnected or protocol must be stopped before closing tab." } },
                { tag: "cannot delete", kind: "info", title: { text: "Protocol cannot be deleted" },
                  text: { text: "Protocol is now running. Please stop protocol before deleting." } },
                { tag: "unavailable", kind: "warning", title: { text: "Device unavailable" },
                  text: { prefix: device + ": ", text: "Connect to device failed. Please check in system settings if bluetooth is on and if device is paired and powered." } },
                { tag: "not sent", kind: "warning", title: { text: "Protocol not sent" },
                  text: { prefix: device + ": ", text: "Due to connection problem, previously chosen protocol was not sent to the device. Application will show protocol currently running on the device." } },
                { tag: "left out", kind: "warning", title: { text: "Protocol not sent" },
                  text: { text: "The protocol was not sent to these devices:", lines: [
                          busyText, { text: "%1 is no longer connected.", args: [device] },
                          { text: "%1: the protocol was deleted before it could be sent.", args: [device] },
                          { prefix: device + " ", text: "does not support this type of protocol." }] } },
                { tag: "not supported", kind: "warning", title: { text: "Protocol not supported" },
                  text: { prefix: device + " ", text: "does not support this type of protocol." } },
                { tag: "command not sent", kind: "warning", title: { text: "Command not sent" },
                  text: { prefix: device + ": ", text: "The restart command did not reach the device." } },
                { tag: "parsing", kind: "warning", title: { text: "Protocol parsing issue" },
                  text: { text: "It is not possible to read a protocol from the %1 device - please run a new protocol.", args: [device] } },
                { tag: "settings", kind: "warning", title: { text: "Settings not loaded" },
                  text: { text: "The settings file %1 could not be read and could not be set aside. The default settings are used, and changed settings are not kept.", args: [file] } },
                { tag: "rename", kind: "warning", title: { text: "Settings not changed" },
                  text: { text: "The device %1 did not take the new name or auto start setting; it keeps its own.", args: [device] } },
                { tag: "restart", kind: "question", title: running,
                  text: { text: "Do you want to restart the current protocol \"%1\"?", args: [program] } },
                { tag: "stop and start", kind: "question", title: running,
                  text: { text: "Do you want to stop the current protocol \"%1\" and start the new protocol \"%2\"?",
                          args: [program, "W".repeat(23) + "M"] } },
            ]
        }

        // The entry's text in the language in force, with its names, after the name that
        // the controller puts before it, and with the lines it lists under it.
        function translated(entry) {
            let text = qsTranslate(entry.context || "PcrCore", entry.text)
            for (const arg of entry.args || [])
                text = text.arg(arg)
            return [(entry.prefix || "") + text].concat((entry.lines || []).map(translated)).join("\n")
        }

        function test_5_notices(data) {
            let shown = null
            const show = () => {
                if (shown) {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !window.dialogItem, timeout, "the notice closes")
                }
                const title = translated(data.title)
                const text = translated(data.text)
                if (data.kind === "info")
                    PcrCore.showInfoDialog(title, text)
                else if (data.kind === "warning")
                    PcrCore.showWarningDialog(title, text)
                else
                    PcrCore.showRunningProtocolDialog(title, text, programId, -1, true)
                tryVerify(() => window.dialogItem && window.dialogItem.title === title, timeout, "the notice shows")
                shown = window.dialogItem
                waitForRendering(shown)
            }
            checkEveryLanguage("the notice " + data.tag, show)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !window.dialogItem, timeout, "the notice closes")
        }
    }

    // Counts the changes of the Monitor rows, which follow every state of a cycler.
    property int rowUpdates: 0
    Connections {
        target: NowRunningModel
        function onDataChanged() { scene.rowUpdates += 1 }
    }
}
