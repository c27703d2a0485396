import QtQuick
import QtTest
import Common.AppStyle
import "warnings.js" as Warnings

// The flex editor: its parts added, shown, hidden and deleted, the keyboard through
// them and its add buttons, with the controller's commands and the library's answers
// recorded by stand-ins.
EditorScene {
    id: scene

    EditorTestCase {
        name: "FlexEditor"
        scene: scene
        recorder: scene.recorder

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function init() {
            recorder.calls = []
            libraryStub.programs = {}
        }

        // Heat block parts let the name and every other part be typed into, in a
        // new program and in a saved one.
        function test_heatBlockPartsLeaveTheFocus_data() {
            return [{ tag: "new program" }, { tag: "saved program", id: 5 }]
        }

        function test_heatBlockPartsLeaveTheFocus(data) {
            libraryStub.programs = { 5: { name: "Saved flex", finalCooling: true, steps: [
                { objectType: "Heat Block", startTemp: 37, time: 1800, heatedLid: true, hidden: false },
                { objectType: "PCR", denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60,
                  annealingTime: 30, extensionTemp: 72, extensionTime: 30, cyclesNum: 30, heatedLid: true,
                  hidden: false },
                { objectType: "Heat Block", startTemp: 37, time: 1800, heatedLid: true, hidden: false }] } }
            const editor = open(flexComponent, data.id ? { protocolId: data.id } : {})
            if (!data.id)
                ["HeatBlock", "PCR", "HeatBlock"].forEach(k => clickAdd(editor, k))
            typeInto(editor.nameField, "Flex lysis")
            typeInto(partField(editor, 1, "cyclesField"), "40")
            typeInto(partField(editor, 2, "startTemp"), "65")
            typeInto(partField(editor, 0, "duration.minutesField"), "45")
            compare(editor.nameField.text, "Flex lysis")
            mouseClick(editor.buttons.saveButton)
            compare(recorder.calls.length, 1)
            const call = recorder.calls[0]
            compare(call[0], data.id ? "editProgram" : "addProgram")
            const steps = data.id ? call[3] : call[2]
            compare(data.id ? call[2] : call[1], "Flex lysis")
            compare(steps[1].cyclesNum, 40)
            compare(steps[2].startTemp, 65)
            compare(steps[0].time, 2700)
        }

        // Tab reaches each add button, and the button shows it as every other
        // button does: it is drawn with the focus opacity.
        function test_addButtonsShowTheFocus() {
            const editor = open(flexComponent)
            mouseClick(editor.nameField.textInput)
            for (const kind of ["PCR", "Touchdown", "HeatBlock", "LinearRamp"]) {
                const button = findNamed(editor, "add" + kind)
                const spot = button.mapToItem(editor, button.width / 2, 2)
                const before = grabImage(editor).pixel(spot.x, spot.y)
                for (let i = 0; i < 30 && focusLabel() !== "add" + kind; ++i)
                    keyClick(Qt.Key_Tab)
                compare(focusLabel(), "add" + kind)
                compare(button.opacity, AppStyle.activeFocusOpacity, kind)
                verify(!Qt.colorEqual(grabImage(editor).pixel(spot.x, spot.y), before),
                       kind + " looks different with the keyboard focus")
            }
        }

        // Where a translated title is long, the add buttons make room for it
        // instead of drawing it smaller than its size.
        function test_addButtonTitlesKeepTheirSize_data() {
            return ["fr", "ru", "es", "pl"].map(code => ({ tag: code, code: code }))
        }

        function test_addButtonTitlesKeepTheirSize(data) {
            verify(TestLanguage.use(data.code))
            const editor = open(flexComponent, { russian: data.code === "ru" })
            const label = findNamed(editor, "addLabel")
            ;["PCR", "Touchdown", "HeatBlock", "LinearRamp"].forEach(kind => {
                const button = findNamed(editor, "add" + kind)
                const title = findNamed(button, "title")
                compare(title.fontInfo.pixelSize, title.font.pixelSize, kind + " drawn at its size")
                verify(!title.truncated, kind + " shown whole")
                const place = button.mapToItem(label, 0, 0)
                verify(place.x >= label.width || place.y >= label.height, kind + " clear of the label")
                verify(button.mapToItem(editor, 0, 0).x + button.width <= editor.width, kind + " inside the editor")
            })
        }

        function cleanup() {
            TestLanguage.use("")
        }

        // A saved program opens on its first part.
        function test_savedProgramOpensAtItsStart() {
            const pcr = { objectType: "PCR", denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60,
                          annealingTime: 30, extensionTemp: 72, extensionTime: 30, cyclesNum: 30, heatedLid: true,
                          hidden: false }
            libraryStub.programs = { 6: { name: "Long flex", finalCooling: true, steps: [pcr, pcr, pcr, pcr] } }
            const editor = open(flexComponent, { protocolId: 6 })
            const flick = editor.stepList.listView
            verify(flick.contentHeight > flick.height + 1, "the parts do not fit")
            compare(view(editor, 0).mapToItem(flick, 0, 0).y, 0)
        }

        // A part's title bar answers the keyboard: Space hides and shows the body,
        // and deletes the part after the question; the keyboard is not lost after it.
        function test_titleButtonsByKeyboard_data() {
            return [{ tag: "kept", key: Qt.Key_Escape, count: 2, after: "2:deleteButton" },
                    { tag: "deleted", key: Qt.Key_Return, count: 1, after: "nameField" }]
        }

        function test_titleButtonsByKeyboard(data) {
            const editor = open(flexComponent)
            clickAdd(editor, "PCR")
            clickAdd(editor, "HeatBlock")
            mouseClick(editor.nameField.textInput)
            for (let i = 0; i < 30 && focusLabel() !== "2:hideButton"; ++i)
                keyClick(Qt.Key_Tab)
            compare(focusLabel(), "2:hideButton")
            keyClick(Qt.Key_Space)
            verify(!view(editor, 1).bodyVisible)
            keyClick(Qt.Key_Space)
            verify(view(editor, 1).bodyVisible)
            keyClick(Qt.Key_Tab)
            compare(focusLabel(), "2:deleteButton")
            keyClick(Qt.Key_Space)
            verify(editor.deleteConfirm.visible)
            keyClick(data.key)
            verify(!editor.deleteConfirm.visible)
            compare(editor.stepList.stepCount, data.count)
            compare(focusLabel(), data.after)
        }

        // Tab and Backtab run round the delete question's buttons, outlined, and
        // never reach the editor behind it; Return presses the outlined button and
        // Escape answers "No".
        function test_deleteQuestionKeepsTheKeyboard_data() {
            return [{ tag: "round to No", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab], press: Qt.Key_Return,
                      count: 2 },
                    { tag: "Yes", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab], press: Qt.Key_Return,
                      count: 1 },
                    { tag: "back round to Yes", keys: [Qt.Key_Backtab], press: Qt.Key_Return, count: 1 },
                    { tag: "escape", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Backtab], press: Qt.Key_Escape,
                      count: 2 }]
        }

        function test_deleteQuestionKeepsTheKeyboard(data) {
            const editor = open(flexComponent)
            clickAdd(editor, "PCR")
            clickAdd(editor, "HeatBlock")
            const question = editor.deleteConfirm
            mouseClick(view(editor, 1).titleItem.deleteButton)
            verify(question.visible)
            for (const key of data.keys) {
                keyClick(key, key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
                tryVerify(() => focusItem() === question.noButton || focusItem() === question.yesButton, 2000,
                          "the keyboard stays on the question's buttons")
                verify(focusItem().background.border.width > 0, "the focused button is outlined")
            }
            keyClick(data.press)
            verify(!question.visible)
            compare(editor.stepList.stepCount, data.count)
        }

        // The warning of a refused save keeps the keyboard on its button until
        // Return closes it.
        function test_warningKeepsTheKeyboard() {
            const editor = open(flexComponent)
            mouseClick(findNamed(editor, "saveButton"))
            const ok = warningButton(editor)
            verify(ok !== null)
            for (const key of [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Backtab]) {
                keyClick(key, key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
                tryVerify(() => focusItem() === ok, 2000, "the keyboard stays on the OK button")
            }
            keyClick(Qt.Key_Return)
            verify(warningButton(editor) === null)
            compare(recorder.calls.length, 0)
        }

        // The collapse-all button is a Tab stop that Space and Return press.
        function test_collapseAllByKeyboard() {
            const editor = open(flexComponent)
            clickAdd(editor, "PCR")
            clickAdd(editor, "HeatBlock")
            mouseClick(editor.nameField.textInput)
            for (let i = 0; i < 10 && focusLabel() !== "collapseButton"; ++i)
                keyClick(Qt.Key_Tab)
            compare(focusLabel(), "collapseButton")
            keyClick(Qt.Key_Space)
            compare(editor.collapsedAmount, 2)
            keyClick(Qt.Key_Return)
            compare(editor.collapsedAmount, 0)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            keyClick(Qt.Key_Tab)
            compare(focusLabel(), "collapseButton")
        }

        // A part added is scrolled into view and its first field takes the focus.
        function test_addedPartShownAndFocused_data() {
            return [
                { tag: "PCR", kind: "PCR", first: "denaturationTemp" },
                { tag: "touchdown", kind: "Touchdown", first: "denaturationTemp" },
                { tag: "heat block", kind: "HeatBlock", first: "startTemp" },
                { tag: "linear ramp", kind: "LinearRamp", first: "startTemp" }
            ]
        }

        function test_addedPartShownAndFocused(data) {
            const editor = open(flexComponent)
            const flick = editor.stepList.listView
            ;["PCR", "Touchdown", "PCR"].forEach(k => clickAdd(editor, k))
            clickAdd(editor, data.kind)
            const added = view(editor, 3)
            const inView = () => {
                const top = added.mapToItem(flick, 0, 0).y
                return top >= -1 && top + Math.min(added.height, flick.height) <= flick.height + 1
            }
            verify(flick.contentHeight > flick.height + 1, "the parts do not fit")
            tryVerify(inView, 10000, "the new part is in view once the parts are laid out")
            verify(partField(editor, 3, data.first).textInput.activeFocus, "its first field has the focus")
        }
    }
}
