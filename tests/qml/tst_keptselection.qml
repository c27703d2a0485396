import QtQuick
import QtTest
import Qt.labs.platform as Platform
import PCR.Program
import Desktop.Pages
import "warnings.js" as Warnings

// The program or device a person picks stays highlighted, and the row buttons act
// on it, while the list re-orders itself under it: a star, a rename in the editor,
// a run's restart on a simulated cycler and an import in the Library under each
// order; devices that go in the Devices page. The real controller drives both.
Item {
    id: scene
    width: 1280
    height: 768

    // The root window as the pages and the editors see it: editors open in this
    // scene, the run dialog is only recorded with the program it was given.
    Item {
        id: rootItem
        property var controller: PcrCore
        property var runDialogs: []
        property var editor: null
        property Item windowLayer: layer
        function showWindowCover() {}
        function hideWindowCover() {}
        function showInfoDialog(title, text) {}
        function showDialog(url, properties) {
            if (url === "RunDialog.qml") {
                runDialogs = runDialogs.concat([properties.protocolId])
                return
            }
            const component = Qt.createComponent("qrc:/qml/Desktop/AppDialogs/" + url)
            editor = component.createObject(scene, properties)
        }
        function showWaitDialog(url, properties, interval) {}
    }

    Item {
        id: layer
        anchors.fill: parent
        z: 100
    }

    Component {
        id: libraryComponent
        LibraryPage { width: scene.width; height: scene.height }
    }

    Component {
        id: devicesComponent
        DevicesPage { anchors.fill: parent }
    }

    // The device objects of the controller, for the restart that the Monitor page
    // would send.
    Instantiator {
        id: deviceObjects
        model: DevicesModel
        delegate: QtObject {
            required property var model
            readonly property var device: model.deviceObject
            readonly property bool online: model.isConnected && model.connectionInitialized
            readonly property int status: model.deviceStatus
            readonly property int time: model.protocolTime
        }
    }

    TestCase {
        name: "LibraryKeepsThePickedProgram"
        when: windowShown

        property var page: null
        readonly property int timeout: 20000
        readonly property string home: Platform.StandardPaths.writableLocation(
                                           Platform.StandardPaths.HomeLocation).toString()
        readonly property string steps: JSON.stringify([{
            objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120,
            denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60, annealingTime: 30,
            extensionTemp: 72, extensionTime: 30, cyclesNum: 30, finalTemp: 72, finalTime: 60 }])

        // Three programs and nothing else, such as a program a cycler held.
        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat([
                Warnings.librarySaved, Warnings.noDevicePicked])))

        function init() {
            rootItem.runDialogs = []
            page = createTemporaryObject(libraryComponent, scene)
            removeAll()
            for (const name of ["Bravo", "Charlie", "Delta"])
                verify(PcrCore.addProgram(name, steps, ProgramType.PT_PCR) >= 0)
            waitForRendering(page.list.listView)
        }

        function removeAll() {
            while (list().count > 0) {
                list().positionViewAtBeginning()
                PcrCore.deleteProgram(list().itemAtIndex(0).model.programId)
            }
            compare(testFiles.programs().length, 0)
        }

        // The next test file shares this HOME: it finds the library empty again.
        function cleanup() {
            if (rootItem.editor)
                rootItem.editor.destroy()
            rootItem.editor = null
            removeAll()
        }

        // The page's list view, with every change of the model laid out.
        function list() {
            page.list.listView.forceLayout()
            return page.list.listView
        }

        function rowOf(name) {
            for (let r = 0; r < list().count; ++r) {
                const item = list().itemAtIndex(r)
                if (item && item.model.protocolName === name)
                    return item
            }
            return null
        }

        function shownRow(name) {
            const row = rowOf(name)
            return row && row.y >= list().contentY && row.y + row.height <= list().contentY + list().height
        }

        function namesInOrder() {
            const names = []
            for (let r = 0; r < list().count; ++r)
                names.push(list().itemAtIndex(r).model.protocolName)
            return names
        }

        // Picks a sort order in the head bar's combo box with the mouse.
        function chooseSort(text) {
            const combo = findChild(page, "sortCombo")
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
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
            tryVerify(() => !combo.popup.visible)
            compare(combo.currentText, text)
        }

        // Clicks the row of the program on its name, as a person picks it; answers
        // the program's id.
        function pick(name) {
            // The mouse wheel brings the row into view first, from wherever the
            // list stands.
            for (let turns = 0; turns < 20 && !shownRow(name); ++turns) {
                mouseWheel(list(), list().width / 2, list().height / 2, 0, 120)
                tryVerify(() => !list().moving, 5000)
            }
            const row = rowOf(name)
            verify(row, "a row for " + name)
            mouseClick(findChild(row, "name"))
            compare(list().currentItem, row)
            return row.model.programId
        }

        function highlighted() {
            const item = list().currentItem
            return item ? item.model.protocolName : ""
        }

        // The highlighted row is the program's, in view, and its RUN button hands
        // on that program's id.
        function verifyPicked(name, programId, what) {
            tryCompare(page.list.listView, "currentIndex", namesInOrder().indexOf(name), 5000,
                       what + ": the highlight follows " + name + " in " + namesInOrder())
            compare(highlighted(), name, what)
            const row = list().currentItem
            verify(row.y >= list().contentY && row.y + row.height <= list().contentY + list().height,
                   what + ": the row is in view")
            const before = rootItem.runDialogs.length
            mouseClick(findChild(row, "runButton"))
            compare(rootItem.runDialogs.length, before + 1, what + ": RUN asks for a device")
            compare(rootItem.runDialogs[before], programId, what + ": RUN hands on " + name)
        }

        function orders() {
            return ["A-Z", "Favorites", "Recent", "Most used"]
        }

        function tableOf(trigger) {
            return orders().map(order => ({ tag: order, order: order, trigger: trigger }))
        }

        // Another program's star moves it to the top of "Favorites".
        function test_star_data() { return tableOf("star") }
        function test_star(data) {
            chooseSort(data.order)
            const first = namesInOrder()[0]
            const last = namesInOrder()[2]
            const id = pick(first)
            mouseClick(findChild(rowOf(last), "star"))
            tryVerify(() => testFiles.programs().some(p => p.name === last && p.isFavorite), timeout,
                      "the star reaches the library")
            verifyPicked(first, id, data.order)
        }

        // The picked program renamed through EDIT moves to the end of "A-Z".
        function test_renameInEditor_data() { return tableOf("rename") }
        function test_renameInEditor(data) {
            chooseSort(data.order)
            const first = namesInOrder()[0]
            const id = pick(first)
            renameCurrent("Zulu")
            verifyPicked("Zulu", id, data.order)
        }

        // Renamed to the end of a list longer than the page, the program is
        // scrolled into view.
        function test_renamedOutOfView() {
            for (let i = 10; i < 30; ++i)
                verify(PcrCore.addProgram("Mike " + i, steps, ProgramType.PT_PCR) >= 0)
            chooseSort("A-Z")
            verify(list().contentHeight > 2 * list().height, "the list is longer than the page")
            const id = pick("Bravo")
            renameCurrent("Zulu")
            tryVerify(() => highlighted() === "Zulu", 5000, "the highlight follows Zulu")
            compare(list().currentIndex, list().count - 1)
            const row = list().currentItem
            tryVerify(() => row.y >= list().contentY && row.y + row.height <= list().contentY + list().height,
                      5000, "the row is in view")
            mouseClick(findChild(row, "runButton"))
            compare(rootItem.runDialogs, [id])
        }

        // Types the new name over the current program's in its editor, opened with
        // EDIT, and saves it.
        function renameCurrent(name) {
            mouseClick(findChild(list().currentItem, "editButton"))
            const editor = rootItem.editor
            verify(editor, "EDIT opens the editor")
            tryVerify(() => editor.visible && editor.width > 0)
            waitForRendering(editor)
            mouseClick(editor.nameField.textInput)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Delete)
            for (const ch of name)
                keyClick(ch)
            mouseClick(editor.buttons.saveButton)
            tryVerify(() => testFiles.programs().some(p => p.name === name), timeout,
                      "the new name reaches the library")
            editor.destroy()
            rootItem.editor = null
        }

        // The picked program runs on a simulated cycler; the restart of its run makes
        // it the most recent and the most used.
        function test_runRestarted_data() { return tableOf("run") }
        function test_runRestarted(data) {
            chooseSort(data.order)
            const last = namesInOrder()[2]
            const id = pick(last)
            const cycler = TestCyclers.plug("usb 4", "Runner " + data.order)
            tryCompare(OnlineDevicesModel, "count", 1, timeout)
            mouseClick(findChild(list().currentItem, "runButton"))
            tryVerify(() => TestCyclers.programsReceived(cycler) === 1, timeout, "the program reaches the cycler")
            tryVerify(() => TestCyclers.status(cycler) === "RUNNING", timeout, "the run starts")
            let row = null
            for (let i = 0; i < deviceObjects.count; ++i) {
                if (deviceObjects.objectAt(i).online)
                    row = deviceObjects.objectAt(i)
            }
            verify(row, "the cycler's device object")
            // The Monitor page's restart button answers once the run shows as running.
            tryCompare(row, "status", DeviceStatus.DS_RUNNING, timeout)
            // The run goes on a good way, so that the cycler's time shows its restart.
            TestCyclers.advance(cycler, 60)
            tryVerify(() => row.time >= 60, timeout, "the run goes on")
            row.device.restartClicked()
            tryVerify(() => testFiles.programs().some(p => p.name === last && p.usedCount > 0), timeout,
                      "the restart counts as a use")
            // Unplugged only once the restart is known to have reached the cycler (its
            // states come after its answer), which is not what is tested here: a restart
            // that is not is told in a warning.
            tryVerify(() => row.status === DeviceStatus.DS_RUNNING && row.time < 60, timeout,
                      "the run shows again from the start")
            TestCyclers.unplug(cycler)
            tryCompare(OnlineDevicesModel, "count", 0, timeout)
            verifyPicked(last, id, data.order)
        }

        // An imported program comes in above the picked one in every order.
        function test_import_data() { return tableOf("import") }
        function test_import(data) {
            const extra = PcrCore.addProgram("Aaa import", steps, ProgramType.PT_PCR)
            const file = home + "/import-" + data.order.replace(/ /g, "") + ".plfx"
            PcrCore.exportProtocols(file)
            PcrCore.deleteProgram(extra)
            chooseSort(data.order)
            const last = namesInOrder()[2]
            const id = pick(last)
            const count = list().count
            PcrCore.importProtocols(file)
            tryCompare(list(), "count", count + 1, timeout)
            verifyPicked(last, id, data.order)
        }
    }

    TestCase {
        name: "DevicesKeepThePickedDevice"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat([Warnings.librarySaved])))

        readonly property int timeout: 20000

        function rowNamed(list, name) {
            list.forceLayout()
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row && row.model.deviceName === name)
                    return row
            }
            return null
        }

        function highlightedName(list) {
            list.forceLayout()
            const row = list.currentRow >= 0 ? list.itemAtIndex(list.currentRow) : null
            return row && row.isCurrent ? row.model.deviceName : ""
        }

        // The picked device stays highlighted when another one goes and when a new
        // one comes in above it.
        function test_pickedDeviceStaysHighlighted() {
            const online = OnlineDevicesModel.count
            const cyclers = { "Left": TestCyclers.plug("usb 4", "Left"), "Right": TestCyclers.plug("usb 3", "Right") }
            tryCompare(OnlineDevicesModel, "count", online + 2, timeout)
            const devicesPage = createTemporaryObject(devicesComponent, scene)
            const list = findChild(devicesPage, "devicesList")
            tryVerify(() => rowNamed(list, "Left") && rowNamed(list, "Left").active
                      && rowNamed(list, "Right") && rowNamed(list, "Right").active, timeout)
            waitForRendering(list)
            const top = list.itemAtIndex(0).model.deviceName
            const picked = list.itemAtIndex(1).model.deviceName
            verify(cyclers[top] !== undefined && cyclers[picked] !== undefined, top + ", " + picked)
            mouseClick(findChild(rowNamed(list, picked), "deviceName"))
            compare(highlightedName(list), picked)

            TestCyclers.unplug(cyclers[top])
            tryVerify(() => rowNamed(list, top) && !rowNamed(list, top).active
                      && rowNamed(list, picked).index === 0, timeout, "the device that went moves down")
            tryCompare(list, "currentRow", 0, 5000, "the highlight follows " + picked)
            compare(highlightedName(list), picked)

            const later = TestCyclers.plug("usb 4", "Later")
            tryVerify(() => rowNamed(list, "Later") && rowNamed(list, "Later").active, timeout)
            tryCompare(list, "currentRow", rowNamed(list, picked).index, 5000, "the highlight follows " + picked)
            compare(highlightedName(list), picked)
            TestCyclers.unplug(later)
            TestCyclers.unplug(cyclers[picked])
            tryCompare(OnlineDevicesModel, "count", online, timeout)
        }
    }
}
