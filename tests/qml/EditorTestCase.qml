import QtQuick
import QtTest
import Common.AppStyle
import "pointer.js" as Pointer

// A test case of the program editors that reaches them only as a person does:
// clicks into fields, typed keys, Tab and Backtab, clicks on buttons.
TestCase {
    id: testCase

    // The item the editors are created in, and the stand-in of the controller.
    property Item scene
    property var recorder

    when: windowShown

    function open(component, properties) {
        const editor = createTemporaryObject(component, scene, properties || {})
        verify(editor !== null)
        settle(editor)
        return editor
    }

    // Whether every part stands at its full height: a part grows into place over its
    // height animation, and the editor grows with its parts.
    function laidOut(editor) {
        const list = editor.stepList
        if (!list)
            return true
        const views = list.views()
        return views.length === list.stepCount
               && list.contentHeight === views.reduce((sum, v) => sum + v.implicitHeight, 0)
    }

    // Waits for the parts' height animations to end and the editor's items to be laid
    // out, as a person waits for the editor to stand still before clicking into it; a
    // loaded machine runs them late.
    function settle(editor) {
        tryVerify(() => laidOut(editor) && !Pointer.layoutPending(editor, isPolishScheduled), 10000,
                  "the editor is laid out")
    }

    // Clicks a button once nothing lies over its middle, as a person clicks what they see.
    function clickOnTop(button) {
        tryVerify(() => Pointer.reaches(button), 10000, button.objectName + " lies on top where it is clicked")
        mouseClick(button)
    }

    function findNamed(item, name) {
        if (!item)
            return null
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

    function view(editor, index) {
        return editor.stepList ? editor.stepList.views()[index] : editor.rampStep
    }

    // A field of a part view by its name; a duration's hours, minutes and seconds
    // are named "duration.hoursField" and so on.
    function partField(editor, index, name) {
        const names = name.split(".")
        let found = findNamed(view(editor, index).body.item, names[0])
        for (let i = 1; found && i < names.length; ++i)
            found = findNamed(found, names[i])
        verify(found !== null, "no field " + name + " in part " + index)
        return found
    }

    function focusItem() {
        return scene.Window.activeFocusItem
    }

    // Turns the mouse wheel over the editor's list of parts until the item is
    // in view.
    function scrollIntoView(item) {
        let list = item
        while (list && list.objectName !== "stepList")
            list = list.parent
        if (!list)
            return
        const flick = list.listView
        for (let turns = 0; turns < 50; ++turns) {
            const top = item.mapToItem(flick, 0, 0).y
            if (top >= 0 && top + item.height <= flick.height)
                return
            mouseWheel(flick, flick.width / 2, flick.height / 2, 0, top < 0 ? 120 : -120)
            wait(20)
        }
        fail("the list does not scroll to " + item.objectName)
    }

    // Clicks into a field, selects what it holds and types the text over it.
    function typeInto(field, text) {
        const input = field.textInput || field
        scrollIntoView(input)
        mouseClick(input)
        verify(input.activeFocus, "a click into " + field.objectName + " gives it the focus")
        keySequence(StandardKey.SelectAll)
        keyClick(Qt.Key_Delete)
        for (const ch of String(text))
            keyClick(ch)
    }

    function clickAdd(editor, kind) {
        const button = findNamed(editor, "add" + kind)
        verify(button !== null && button.enabled, "the add button of " + kind)
        mouseClick(button)
        settle(editor)
    }

    function findAll(item, name) {
        let found = item.objectName === name ? [item] : []
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            found = found.concat(findAll(kids[i], name))
        return found
    }

    function shown(item) {
        for (let i = item; i; i = i.parent)
            if (!i.visible)
                return false
        return true
    }

    // The OK button of the warning that the editor shows, or null.
    function warningButton(editor) {
        return findAll(editor, "okButton").find(b => shown(b)) || null
    }

    function closeWarning(editor) {
        const ok = warningButton(editor)
        verify(ok !== null, "a warning is shown")
        mouseClick(ok)
        verify(warningButton(editor) === null)
    }

    function isRed(item) {
        return Qt.colorEqual(item.color, AppStyle.redButtonNormal)
    }

    // What holds the keyboard focus, as "part:field" inside a part view and by its
    // own name outside; a Tab-focus item passes the focus on at once, so the
    // name is read once it has done so.
    function focusLabel() {
        tryVerify(() => focusItem() && focusItem().objectName !== "navigator", 2000,
                  "the focus passes the Tab-focus item")
        let name = ""
        let part = ""
        for (let i = focusItem(); i; i = i.parent) {
            if (name === "" && i.objectName !== "" && i.objectName !== "textInput")
                name = i.objectName
            if (i.keys !== undefined && i.step !== undefined && i.bodyComponent !== undefined) {
                part = (i.step > 0 ? i.step : 1) + ":"
                break
            }
        }
        if (["hoursField", "minutesField", "secondsField"].indexOf(name) >= 0)
            name = "duration." + name
        return part + name
    }
}
