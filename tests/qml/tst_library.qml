import QtQuick
import QtTest
import QtQuick.Controls
import PCR.Program
import Common.AppStyle
import Desktop.Pages
import Desktop.AppViews
import "contrast.js" as Contrast
import "warnings.js" as Warnings

// The Library page over a stand-in of the library and its sort proxy, with the
// controller's commands and the root window's dialog requests recorded.
Item {
    id: scene
    width: 1000
    height: 600

    Item {
        id: rootItem
        property var controller: recorder
        property var dialogs: []
        property Item windowLayer: null
        function showWindowCover() {}
        function hideWindowCover() {}
        function showDialog(url, properties) {
            dialogs = dialogs.concat([[url, properties.protocolId]])
        }
    }

    QtObject {
        id: recorder
        property var calls: []
        property int runResult: RunResult.RPR_SUCCESS
        property int copyId: 7
        signal newProgramAdded(int programId)
        function runProgram(id, force) {
            calls = calls.concat([["runProgram", id, force]])
            return runResult
        }
        function copyProgram(id) {
            calls = calls.concat([["copyProgram", id]])
            if (copyId !== -1)
                programs.append({ programId: copyId, programType: 1, protocolName: "Copy", isFavorite: false,
                                  nowRunning: false })
            return copyId
        }
        function deleteProgram(id) { calls = calls.concat([["deleteProgram", id]]) }
    }

    QtObject {
        id: libraryStub
        property int count: programs.count
        function getProgramNameById(id) {
            const row = programs.protocolIndex(id)
            return row >= 0 ? programs.get(row).protocolName : "New Protocol"
        }
        function protocolType(id) {
            for (let i = 0; i < programs.count; ++i)
                if (programs.get(i).programId === id)
                    return programs.get(i).programType
            return ProgramType.PT_INVALID
        }
    }

    ListModel {
        id: programs
        property var sortRoles: []
        function setSortRole(role) { sortRoles = sortRoles.concat([role]) }
        function protocolIndex(id) {
            for (let i = 0; i < count; ++i)
                if (get(i).programId === id)
                    return i
            return -1
        }
    }

    Component {
        id: pageComponent
        LibraryPage {
            width: scene.width
            height: scene.height
            library: libraryStub
            sortModel: programs
        }
    }

    Component {
        id: editRowComponent
        Item {
            width: 300
            height: 60
            property alias row: row
            EditListItemView { id: row; editText: "Cycler"; maximumLength: 22 }
        }
    }

    TestCase {
        name: "Library"
        when: windowShown

        property var page: null

        function fill(rows) {
            programs.clear()
            rows.forEach(r => programs.append(r))
        }

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function init() {
            recorder.calls = []
            recorder.runResult = RunResult.RPR_SUCCESS
            recorder.copyId = 7
            rootItem.dialogs = []
            programs.sortRoles = []
            fill([
                { programId: 1, programType: ProgramType.PT_PCR, protocolName: "PCR", isFavorite: false, nowRunning: false },
                { programId: 2, programType: ProgramType.PT_FLEX, protocolName: "<b>Flex</b>", isFavorite: true, nowRunning: true },
                { programId: 3, programType: ProgramType.PT_TOUCHDOWN, protocolName: "Touch", isFavorite: false, nowRunning: false },
                { programId: 4, programType: ProgramType.PT_HEAT_BLOCK, protocolName: "Heat", isFavorite: false, nowRunning: false }
            ])
            page = createTemporaryObject(pageComponent, scene)
            verify(page !== null)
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

        function row(index) {
            return page.list.listView.itemAtIndex(index)
        }

        function test_emptyLibrary() {
            programs.clear()
            verify(findNamed(page, "emptyText").visible)
            compare(page.pageMenu.disableActions.indexOf("library_export") >= 0, true)
            compare(page.pageMenu.disableActions.indexOf("library_import"), -1)
        }

        function test_sortOrders_data() {
            return [
                { tag: "az", type: "az", role: 1 },
                { tag: "favorite", type: "favorite", role: 2 },
                { tag: "recent", type: "recent", role: 3 },
                { tag: "used", type: "used", role: 4 }
            ]
        }

        function test_startsWithRecent() {
            compare(findNamed(page, "sortCombo").currentText, "Recent")
            compare(page.sortType, "recent")
        }

        function test_sortOrders(data) {
            compare(programs.sortRoles[programs.sortRoles.length - 1], 3)
            verify(!findNamed(page, "emptyText").visible)
            page.sortType = data.type
            compare(programs.sortRoles[programs.sortRoles.length - 1], data.role)
        }

        function test_rowTexts() {
            tryVerify(() => row(1) !== null)
            compare(findNamed(row(1), "name").text, "<b>Flex</b> (Running...)")
            compare(findNamed(row(1), "name").textFormat, Text.PlainText)
            verify(findNamed(row(1), "flexTag").visible)
            verify(!findNamed(row(0), "flexTag").visible)
        }

        function test_starTogglesOnlyItsRow() {
            tryVerify(() => row(2) !== null)
            page.list.currentIndex = 0
            mouseClick(findNamed(row(2), "star"))
            compare(programs.get(2).isFavorite, true)
            compare(programs.get(0).isFavorite, false)
            compare(page.list.currentIndex, 0)
        }

        function test_actions_data() {
            return [
                { tag: "run", button: "runButton", index: 0, calls: [["runProgram", 1, false]], dialogs: [] },
                { tag: "run without device", button: "runButton", index: 0, runResult: RunResult.RPR_NO_DEVICE_SELECTED,
                  calls: [["runProgram", 1, false]], dialogs: [["RunDialog.qml", 1]] },
                { tag: "edit pcr", button: "editButton", index: 0, calls: [], dialogs: [["PcrDialog.qml", 1]] },
                { tag: "edit flex", button: "editButton", index: 1, calls: [], dialogs: [["FlexDialog.qml", 2]] },
                { tag: "edit touchdown", button: "editButton", index: 2, calls: [], dialogs: [] },
                { tag: "edit heat block", button: "editButton", index: 3, calls: [], dialogs: [["HeatBlockDialog.qml", 4]] },
                { tag: "delete asks", button: "deleteButton", index: 3, calls: [], dialogs: [] }
            ]
        }

        function test_actions(data) {
            if (data.runResult !== undefined)
                recorder.runResult = data.runResult
            tryVerify(() => row(data.index) !== null)
            mouseClick(row(data.index), 200, 10)
            compare(page.list.currentIndex, data.index)
            const button = findNamed(row(data.index), data.button)
            verify(button.visible)
            mouseClick(button)
            compare(recorder.calls, data.calls)
            compare(rootItem.dialogs, data.dialogs)
        }

        function test_deleteAfterConfirmation() {
            const confirm = findNamed(page, "deleteConfirm")
            page.remove(2)
            verify(confirm.visible)
            compare(confirm.msg, "Do you want to delete the '<b>Flex</b>' protocol?")
            confirm.rejected()
            compare(recorder.calls, [])
            page.remove(4)
            confirm.accepted()
            verify(!confirm.visible)
            compare(recorder.calls, [["deleteProgram", 4]])
        }

        function test_copySelectsCopy() {
            page.list.currentIndex = 0
            page.copy(1)
            compare(page.list.currentIndex, 4)
            recorder.copyId = -1
            page.copy(1)
            compare(page.list.currentIndex, 4)
        }

        function test_newProgramSelected() {
            recorder.newProgramAdded(3)
            compare(page.list.currentIndex, 2)
        }

        function test_addMenu() {
            const add = page.addButton
            mouseClick(add, add.width / 2, add.height / 2)
            verify(add.active)
            verify(findNamed(page, "addMenu").visible)
            // A click on the list closes the menu and selects nothing.
            mouseClick(page.list, 100, 20)
            verify(!add.active)
            compare(page.list.currentIndex, -1)
            // Corners of the square lie outside the circle.
            mouseClick(add, 2, 2)
            verify(!add.active)
            mouseClick(add, add.width / 2, add.height / 2)
            mouseClick(findNamed(page, "addLinearRamp"))
            verify(!add.active)
            compare(rootItem.dialogs, [["LinearRampDialog.qml", undefined]])
        }

        function test_buttonsClearOfAddButton() {
            tryVerify(() => row(0) !== null)
            page.list.currentIndex = 0
            // No button, label included, reaches under the add button.
            const buttons = findNamed(row(0), "buttons")
            const buttonsRight = buttons.mapToItem(null, buttons.width, 0).x
            const addLeft = page.addButton.mapToItem(null, 0, 0).x
            verify(buttonsRight + 5 <= addLeft, buttonsRight + " against " + addLeft)
        }

        // Where a narrow page leaves the picked row little room, its buttons give their
        // captions up before the name gives up its letters: the images alone, each caption
        // in a tool tip while the mouse rests on the button, which does what it did.
        function test_buttonsGiveWayToName_data() {
            return [{ tag: "wide", width: 1000, compact: false }, { tag: "narrow", width: 420, compact: true }]
        }

        function test_buttonsGiveWayToName(data) {
            programs.setProperty(0, "protocolName", "W".repeat(24))
            page.width = data.width
            tryVerify(() => row(0) !== null)
            mouseClick(row(0), 100, 5)
            compare(page.list.currentIndex, 0)
            const run = findNamed(row(0), "runButton")
            tryVerify(() => run.visible && run.compact === data.compact)
            waitForRendering(page.list.listView)
            const name = findNamed(row(0), "name")
            verify(name.width >= 4 * name.font.pixelSize, "the name keeps " + name.width + " px")
            verify(name.mapToItem(run, name.width, 0).x <= 0, "the name ends before the buttons")
            mouseMove(run, run.width / 2, run.height / 2)
            if (data.compact)
                tryVerify(() => run.ToolTip.toolTip.visible && run.ToolTip.toolTip.text === "RUN", 5000,
                          "the caption shows in a tool tip")
            mouseClick(run)
            compare(recorder.calls, [["runProgram", 1, false]])
            mouseMove(scene, scene.width - 1, scene.height - 1)
        }

        function test_favouriteStarStandsOutOnCurrentRow() {
            tryVerify(() => row(1) !== null)
            page.list.currentIndex = 1
            mouseMove(scene, scene.width - 1, scene.height - 1)
            const star = findNamed(row(1), "star")
            tryCompare(star, "shownImage", "qrc:/resources/images/star_selected_down.svg")
            waitForRendering(star)
            // The middle of the filled star against the blue of the current row.
            const at = star.mapToItem(scene, star.width / 2, star.height / 2)
            const middle = grabImage(scene).pixel(at.x, at.y)
            const background = Qt.color(AppStyle.backgroundBlue)
            const distance = Math.abs(middle.r - background.r) + Math.abs(middle.g - background.g)
                             + Math.abs(middle.b - background.b)
            verify(distance > 0.5, "star colour " + middle + " on " + background)
        }

        // Every text of the row clicked, its buttons' labels too, can be read on the blue.
        function test_currentRowLegible() {
            tryVerify(() => row(1) !== null)
            waitForRendering(page.list.listView)
            mouseClick(row(1), row(1).width / 2, 5)
            compare(page.list.currentIndex, 1)
            const texts = Contrast.textsOn(row(1), AppStyle.backgroundBlue)
            for (const label of ["RUN", "EDIT", "COPY", "DELETE", "[FLEX]"])
                verify(texts.some(t => t.text === label), label)
            for (const t of texts)
                verify(t.ratio >= 4.5, "\"" + t.text + "\" has a contrast of " + t.ratio.toFixed(2))
        }

        // The keyboard alone reaches the list and moves the current row; after a click
        // the arrows go on from the row clicked.
        function test_keyboardMovesCurrentRow() {
            const view = page.list.listView
            tryVerify(() => row(3) !== null)
            for (let i = 0; i < 6 && !view.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(view.activeFocus, "Tab reaches the program list")
            keyClick(Qt.Key_Down)
            compare(page.list.currentIndex, 0)
            waitForRendering(view)
            mouseClick(row(2), row(2).width / 2, 5)
            keyClick(Qt.Key_Down)
            compare(page.list.currentIndex, 3)
            verify(findNamed(row(3), "buttons").visible)
            keyClick(Qt.Key_Up)
            compare(page.list.currentIndex, 2)
        }

        // The sort box shows that the keyboard is on it, and the arrows change the order.
        function test_sortBoxByKeyboard() {
            const combo = findNamed(page, "sortCombo")
            for (let i = 0; i < 6 && !combo.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(combo.activeFocus, "Tab reaches the sort box")
            verify(combo.contentItem.font.underline, "the sort box shows the keyboard focus")
            keyClick(Qt.Key_Down)
            compare(page.sortType, "favorite")
            keyClick(Qt.Key_Tab)
            verify(!combo.contentItem.font.underline)
        }

        // The sort box is three times as wide as its label, its pop-up too.
        function test_sortBoxWidth() {
            const combo = findNamed(page, "sortCombo")
            const label = combo.parent.children[0]
            compare(label.text, "Sort by: ")
            verify(label.paintedWidth > 0)
            fuzzyCompare(combo.width, 3 * label.paintedWidth, 0.5)
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            fuzzyCompare(combo.popup.width, combo.width, 0.5)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !combo.popup.visible)
        }

        function test_editRow() {
            const holder = createTemporaryObject(editRowComponent, scene)
            const editRow = holder.row
            let applied = []
            let canceled = 0
            editRow.applyClicked.connect(t => applied.push(t))
            editRow.canceled.connect(() => canceled += 1)
            compare(editRow.textInput.text, "Cycler")
            editRow.textInput.forceActiveFocus()
            editRow.textInput.text = ""
            keyClick(Qt.Key_Return)
            mouseClick(findNamed(holder, "approveButton"))
            compare(applied, [])
            editRow.textInput.text = "ĄĄĄĄĄĄĄĄĄĄĄĄ"
            compare(editRow.textInput.text, "ĄĄĄĄĄĄĄĄĄĄĄ")
            keyClick(Qt.Key_Return)
            compare(applied, ["ĄĄĄĄĄĄĄĄĄĄĄ"])
            keyClick(Qt.Key_Escape)
            compare(canceled, 1)
        }
    }
}
