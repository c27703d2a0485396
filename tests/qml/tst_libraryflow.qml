import QtQuick
import QtTest
import PCR.Program
import Desktop.Pages
import "warnings.js" as Warnings

// The Library page and the editors with the real controller and models: every
// change is looked up in the library file on disk afterwards.
Item {
    id: scene
    width: 1280
    height: 768

    // The root window as the page and the editors see it: dialogs open in this scene.
    Item {
        id: rootItem
        property var controller: PcrCore
        property var dialogs: []
        property var editor: null
        property Item windowLayer: null
        function showWindowCover() {}
        function hideWindowCover() {}
        function showDialog(url, properties) {
            dialogs = dialogs.concat([url])
            if (url === "RunDialog.qml")
                return
            const component = Qt.createComponent("qrc:/qml/Desktop/AppDialogs/" + url)
            editor = component.createObject(scene, properties)
        }
        function showWaitDialog(url, properties, interval) {
            dialogs = dialogs.concat(["wait:" + url])
        }
    }

    Component {
        id: pageComponent
        LibraryPage { width: scene.width; height: scene.height }
    }

    TestCase {
        name: "LibraryFlow"
        when: windowShown

        property var page: null

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(["Name of protocols file is empty",
                                                      "RPR_NO_DEVICE_SELECTED"]))

        function init() {
            // The controller logs each write of the library file and a run without a device.
            rootItem.dialogs = []
            page = createTemporaryObject(pageComponent, scene)
        }

        function cleanup() {
            if (rootItem.editor)
                rootItem.editor.destroy()
            rootItem.editor = null
        }

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function stored(name) {
            return testFiles.programs().filter(p => p.name === name)
        }

        // The library is written on the storage thread: the file holds a change once that
        // thread has written it, so each check waits for it.
        function storedOnce(name) {
            tryVerify(() => stored(name).length === 1, 5000, "\"" + name + "\" is stored once")
            return stored(name)
        }

        function storedNone(name) {
            tryVerify(() => stored(name).length === 0, 5000, "\"" + name + "\" is gone from the file")
        }

        function storedCount(count) {
            tryVerify(() => testFiles.programs().length === count, 5000, count + " programs are stored")
        }

        function currentName() {
            const item = page.list.listView.currentItem
            return item ? item.model.protocolName : ""
        }

        function createProgram(file, name) {
            page.addButton.active = true
            page.openEditor(file)
            const editor = rootItem.editor
            verify(editor !== null)
            editor.nameField.text = name
            const id = editor.save()
            verify(id > -1)
            editor.close()
            return id
        }

        function test_1_newProgramsStoredAndSelected_data() {
            return [
                { tag: "pcr", file: "PcrDialog.qml", name: "Flow PCR", type: ProgramType.PT_PCR, part: "PCR" },
                { tag: "heat block", file: "HeatBlockDialog.qml", name: "Flow Heat", type: ProgramType.PT_HEAT_BLOCK,
                  part: "Heat Block" },
                { tag: "linear ramp", file: "LinearRampDialog.qml", name: "Flow Ramp", type: ProgramType.PT_LINEAR_RAMP,
                  part: "Linear Ramp" },
                { tag: "non-ASCII name", file: "PcrDialog.qml", name: "Ąć–é Ąć–é Ąć–é Ąć–é", type: ProgramType.PT_PCR,
                  part: "PCR", storedName: "Ąć–é Ąć–é Ąć" },
                { tag: "markup name", file: "HeatBlockDialog.qml", name: "<b>bold</b>", type: ProgramType.PT_HEAT_BLOCK,
                  part: "Heat Block" }
            ]
        }

        function test_1_newProgramsStoredAndSelected(data) {
            createProgram(data.file, data.name)
            const name = data.storedName || data.name
            const records = storedOnce(name)
            compare(records[0].type, data.type)
            compare(records[0].protocol_array[0].objectType, data.part)
            compare(currentName(), name)
            const nameText = findNamed(page.list.listView.currentItem, "name")
            compare(nameText.text, name)
            compare(nameText.textFormat, Text.PlainText)
        }

        function test_2_flexStored() {
            page.openEditor("FlexDialog.qml")
            const editor = rootItem.editor
            editor.nameField.text = "Flow Flex"
            editor.addPart("PCR")
            editor.addPart("LinearRamp")
            editor.coolingSwitch.checked = false
            verify(editor.save() > -1)
            editor.close()
            const records = storedOnce("Flow Flex")
            compare(records[0].type, ProgramType.PT_FLEX)
            compare(records[0].finalCooling, false)
            compare(records[0].protocol_array.length, 2)
        }

        function test_3_editStored() {
            const row = page.list.model.protocolIndex(idOf("Flow Heat"))
            verify(row >= 0)
            page.edit(idOf("Flow Heat"))
            const editor = rootItem.editor
            compare(editor.title, "Edit Heat Block protocol")
            compare(editor.nameField.text, "Flow Heat")
            editor.stepList.views()[0].body.item.tempField.text = "65"
            editor.nameField.text = "Flow Heat 65"
            editor.saveAndClose()
            storedNone("Flow Heat")
            compare(storedOnce("Flow Heat 65")[0].protocol_array[0].startTemp, 65)
        }

        // The program id of a name, through the rows of the sorted list.
        function idOf(name) {
            const list = page.list.listView
            for (let r = 0; r < list.count; ++r) {
                page.list.currentIndex = r
                const item = list.currentItem
                if (item && item.model.protocolName === name)
                    return item.model.programId
            }
            return -1
        }

        function test_4_copyStoredAndSelected() {
            const id = idOf("Flow PCR")
            page.copy(id)
            compare(currentName(), "Flow PCR (2)")
            storedOnce("Flow PCR (2)")
        }

        function test_5_favouriteStored() {
            const id = idOf("Flow Ramp")
            const star = findNamed(page.list.listView.currentItem, "star")
            mouseClick(star)
            tryVerify(() => stored("Flow Ramp")[0].isFavorite === true, 2000, "the favourite flag reaches the file")
            page.sortType = "favorite"
            page.list.currentIndex = 0
            compare(page.list.listView.currentItem.model.isFavorite, true)
            verify(id > -1)
        }

        function test_6_sortOrders() {
            page.sortType = "az"
            const list = page.list.listView
            const names = []
            for (let r = 0; r < list.count; ++r) {
                page.list.currentIndex = r
                names.push(list.currentItem.model.protocolName.toUpperCase())
            }
            const sorted = names.slice().sort()
            compare(names, sorted)
        }

        // Picks a sort order in the head bar's combo box with the mouse.
        function chooseSort(text) {
            const combo = findNamed(page, "sortCombo")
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

        // The program clicked stays current, with the row buttons, in every order.
        function test_6b_sortKeepsCurrentProgram() {
            const list = page.list.listView
            waitForRendering(list)
            const last = list.itemAtIndex(list.count - 1)
            mouseClick(last)
            const name = last.model.protocolName
            const rows = [list.count - 1]
            for (const order of ["A-Z", "Most used", "Favorites", "Recent"]) {
                chooseSort(order)
                compare(currentName(), name, order)
                verify(findNamed(list.currentItem, "runButton").visible)
                rows.push(list.currentIndex)
            }
            verify(rows.some(r => r !== rows[0]), "a sort moves the program: " + rows)
        }

        function test_7_runWithoutDeviceAsksForOne() {
            page.run(idOf("Flow PCR"))
            compare(rootItem.dialogs[rootItem.dialogs.length - 1], "RunDialog.qml")
        }

        // The next test file shares this HOME: it finds the library empty again.
        function cleanupTestCase() {
            const list = createTemporaryObject(pageComponent, scene).list
            const ids = []
            for (let r = 0; r < list.count; ++r) {
                list.currentIndex = r
                ids.push(list.listView.currentItem.model.programId)
            }
            ids.forEach(id => PcrCore.deleteProgram(id))
            storedCount(0)
        }

        function test_8_deleteStored() {
            const before = testFiles.programs().length
            page.remove(idOf("Flow Ramp"))
            const confirm = findNamed(page, "deleteConfirm")
            verify(confirm.visible)
            confirm.accepted()
            storedNone("Flow Ramp")
            storedCount(before - 1)
        }
    }
}
