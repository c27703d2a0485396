import QtQuick
import QtTest
import PCR.Program
import Desktop.AppDialogs
import Desktop.AppDialogs.Views
import Common.AppStyle
import "warnings.js" as Warnings

// The program editors and their part views, with the controller's commands and
// the library's answers recorded by stand-ins.
EditorScene {
    id: scene

    TestCase {
        id: testCase
        name: "Editors"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function init() {
            recorder.calls = []
            recorder.runResult = RunResult.RPR_SUCCESS
            rootItem.waitCalls = []
            libraryStub.programs = {}
        }

        function open(component, properties) {
            const editor = createTemporaryObject(component, scene, properties || {})
            verify(editor !== null)
            return editor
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

        function findAll(item, name) {
            let found = item.objectName === name ? [item] : []
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                found = found.concat(findAll(kids[i], name))
            return found
        }

        function visibleUp(item) {
            for (let i = item; i; i = i.parent)
                if (!i.visible)
                    return false
            return true
        }

        function view(editor, index) {
            return editor.stepList.views()[index]
        }

        function field(stepView, name) {
            return findNamed(stepView.body.item, name)
        }

        function test_newPcrSavedUnchanged() {
            const editor = open(pcrComponent)
            compare(editor.title, "New PCR protocol")
            compare(editor.nameField.text, "New Protocol")
            verify(editor.holdsUserInput)
            compare(editor.save(), 10)
            const call = recorder.calls[0]
            compare(call[0], "addProgram")
            compare(call[1], "New Protocol")
            compare(call[3], ProgramType.PT_PCR)
            compare(call[4], undefined)
            compare(JSON.stringify(call[2]), JSON.stringify([{
                objectType: "PCR", initTemp: 94, initTime: 120, denaturationTemp: 94, denaturationTime: 30,
                annealingTemp: 60, annealingTime: 30, extensionTemp: 72, extensionTime: 30, finalTemp: 72,
                finalTime: 60, cyclesNum: 30, heatedLid: true, hidden: false }]))
        }

        function test_nameMadeUniqueOnFocusChange() {
            libraryStub.programs = { 3: { name: "PCR", steps: [], finalCooling: true } }
            const editor = open(pcrComponent)
            editor.nameField.textInput.forceActiveFocus()
            editor.nameField.text = "  PCR  "
            editor.nameField.textInput.focus = false
            compare(editor.nameField.text, "PCR (2)")
        }

        function test_nonAsciiNameSentAsTyped() {
            const editor = open(pcrComponent)
            editor.nameField.text = "Ąć–é Ąć–é Ąć–é Ąć–é"
            compare(editor.nameField.text, "Ąć–é Ąć–é Ąć")
            editor.save()
            compare(recorder.calls[0][1], "Ąć–é Ąć–é Ąć")
        }

        function test_refusedSave_data() {
            return [
                { tag: "below 27", field: "annealingTemp", text: "26.9", warning: "Temperatures below 27" },
                { tag: "empty time", field: "denaturationTime", text: "", warning: "The form is filled incorrectly" },
                { tag: "no cycles", field: "cyclesField", text: "0", warning: "The form is filled incorrectly" }
            ]
        }

        function test_refusedSave(data) {
            const editor = open(pcrComponent)
            field(view(editor, 0), data.field).text = data.text
            compare(editor.save(), -1)
            compare(recorder.calls.length, 0)
            const shown = findAll(editor, "message").filter(m => m.parent && visibleUp(m))
            compare(shown.length, 1)
            verify(shown[0].text.indexOf(data.warning) === 0, shown[0].text)
        }

        function test_editLoadsAndSends() {
            libraryStub.programs = { 4: { name: "Mine", finalCooling: true, steps: [{
                objectType: "PCR", initTemp: 95, initTime: 100, denaturationTemp: 94, denaturationTime: 20,
                annealingTemp: 55.5, annealingTime: 25, extensionTemp: 72, extensionTime: 40, finalTemp: 72,
                finalTime: 50, cyclesNum: 35, heatedLid: false }] } }
            const editor = open(pcrComponent, { protocolId: 4 })
            compare(editor.title, "Edit PCR protocol")
            compare(editor.nameField.text, "Mine")
            compare(field(view(editor, 0), "annealingTemp").text, "55.5")
            field(view(editor, 0), "cyclesField").text = "40"
            editor.save()
            const call = recorder.calls[0]
            compare(call[0], "editProgram")
            compare(call[1], 4)
            compare(call[3][0].cyclesNum, 40)
            compare(call[3][0].annealingTemp, 55.5)
            compare(call[3][0].heatedLid, false)
        }

        function test_closeCheck() {
            libraryStub.programs = { 4: { name: "Mine", finalCooling: true, steps: [{ objectType: "Heat Block",
                startTemp: 37, time: 1800, heatedLid: true }] } }
            const editor = open(heatComponent, { protocolId: 4 })
            editor.checkChanges()
            verify(!editor.closeConfirm)
            const temp = field(view(editor, 0), "startTemp")
            temp.text = "55"
            editor.checkChanges()
            verify(editor.closeConfirm)
            temp.text = "37.0"
            editor.checkChanges()
            verify(!editor.closeConfirm)
        }

        function test_newProgramAsksOnceChanged() {
            const editor = open(heatComponent)
            editor.checkChanges()
            verify(!editor.closeConfirm)
            editor.nameField.text = "Other"
            editor.checkChanges()
            verify(editor.closeConfirm)
            editor.nameField.text = "New Protocol"
            editor.checkChanges()
            verify(editor.closeConfirm)
        }

        function test_freshLinearRampAsksNothing() {
            const editor = open(rampComponent)
            editor.checkChanges()
            verify(!editor.closeConfirm)
            compare(editor.rampStep.startTemp, 27)
            editor.save()
            compare(JSON.stringify(recorder.calls[0][2]),
                    JSON.stringify([{ objectType: "Linear Ramp", time: 3600, startTemp: 27, finalTemp: 99 }]))
        }

        function test_saveAndRun_data() {
            return [
                { tag: "device chosen", result: RunResult.RPR_SUCCESS, waits: 0 },
                { tag: "no device chosen", result: RunResult.RPR_NO_DEVICE_SELECTED, waits: 1 }
            ]
        }

        function test_saveAndRun(data) {
            recorder.runResult = data.result
            const editor = open(pcrComponent)
            let closed = 0
            editor.finished.connect(() => closed += 1)
            editor.saveAndRun()
            compare(recorder.calls.map(c => c[0]), ["addProgram", "runProgram"])
            compare(recorder.calls[1][1], 10)
            compare(recorder.calls[1][2], false)
            compare(rootItem.waitCalls.length, data.waits)
            if (data.waits > 0)
                compare(rootItem.waitCalls[0], ["RunDialog.qml", 10, 2000])
            compare(closed, data.waits > 0 ? 0 : 1)
        }

        function test_saveClosesOnlyWhenSaved() {
            const editor = open(pcrComponent)
            let closed = 0
            editor.finished.connect(() => closed += 1)
            recorder.nextId = -1
            editor.saveAndClose()
            compare(closed, 0)
            recorder.nextId = 10
            editor.saveAndClose()
            compare(closed, 1)
        }

        function test_flexBudget_data() {
            return [
                { tag: "8 PCR", kind: "PCR", count: 8, enabled: [true, true, true, true] },
                { tag: "9 PCR", kind: "PCR", count: 9, enabled: [false, false, true, true] },
                { tag: "20 heat block", kind: "HeatBlock", count: 21, enabled: [true, true, true, true] }
            ]
        }

        function test_flexBudget(data) {
            const editor = open(flexComponent)
            for (let i = 0; i < data.count; ++i)
                editor.addPart(data.kind)
            compare(editor.stepList.stepCount, Math.min(data.count, 20))
            const names = ["addPCR", "addTouchdown", "addHeatBlock", "addLinearRamp"]
            compare(names.map(n => findNamed(editor, n).enabled), data.enabled)
        }

        function test_flexWithoutPartsRefused() {
            const editor = open(flexComponent)
            compare(editor.save(), -1)
            verify(editor.noPartsWarning.visible)
            compare(recorder.calls.length, 0)
        }

        function test_flexLinearRampForcesLid() {
            const editor = open(flexComponent)
            editor.addPart("PCR")
            verify(editor.lidSwitch.enabled)
            editor.lidSwitch.toggle()
            editor.lidSwitch.toggled()
            compare(editor.stepList.getStepProperty(0, "heatedLid"), false)
            editor.addPart("LinearRamp")
            verify(editor.lidSwitch.checked)
            verify(!editor.lidSwitch.enabled)
            compare(editor.stepList.getStepProperty(0, "heatedLid"), false)
            compare(editor.stepList.getStepProperty(1, "heatedLid"), true)
            editor.coolingSwitch.checked = false
            editor.save()
            const call = recorder.calls[0]
            compare(call[3], ProgramType.PT_FLEX)
            compare(call[4], false)
            compare(call[2].length, 2)
        }

        function test_flexHidingCountsForPcrOnly() {
            libraryStub.programs = { 5: { name: "Flex", finalCooling: true, steps: [
                { objectType: "PCR", denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60, annealingTime: 30,
                  extensionTemp: 72, extensionTime: 30, cyclesNum: 30, heatedLid: true, hidden: false },
                { objectType: "Heat Block", startTemp: 37, time: 1800, heatedLid: true, hidden: false }] } }
            const editor = open(flexComponent, { protocolId: 5 })
            editor.checkChanges()
            verify(!editor.closeConfirm)
            view(editor, 1).hideStep()
            editor.checkChanges()
            verify(!editor.closeConfirm)
            view(editor, 0).hideStep()
            editor.checkChanges()
            verify(editor.closeConfirm)
        }

        function test_flexCollapse() {
            const editor = open(flexComponent)
            editor.addPart("PCR")
            verify(!editor.collapseButton.visible)
            editor.addPart("Touchdown")
            editor.addPart("HeatBlock")
            verify(editor.collapseButton.visible)
            editor.collapseButton.click()
            compare(editor.collapsedAmount, 3)
            compare(editor.collapseButton.rotation, 90)
            editor.collapseButton.click()
            compare(editor.collapsedAmount, 0)
            compare(editor.collapseButton.rotation, -90)
            view(editor, 0).hideStep()
            compare(editor.collapsedAmount, 1)
        }

        function test_flexDeleteAsksAndKeepsNeighbours() {
            const editor = open(flexComponent)
            for (let i = 0; i < 4; ++i)
                editor.addPart("PCR")
            for (let i = 0; i < 4; ++i)
                editor.stepList.setStepProperty(i, "cyclesNum", 10 + i)
            // A value typed into part 2 but not yet taken.
            field(view(editor, 1), "cyclesField").text = "55"
            view(editor, 1).titleItem.deleteButton.clicked()
            verify(editor.deleteConfirm.visible)
            editor.deleteConfirm.accepted()
            compare(editor.stepList.stepCount, 3)
            compare([0, 1, 2].map(i => editor.stepList.getStepProperty(i, "cyclesNum")), [10, 12, 13])
            compare(view(editor, 1).step, 2)
        }

        function test_lastPartShownAgain() {
            const editor = open(flexComponent)
            editor.addPart("PCR")
            editor.addPart("PCR")
            view(editor, 0).hideStep()
            editor.stepList.removeStep(1)
            editor.updateAfterChange()
            verify(view(editor, 0).bodyVisible)
        }
    }

    // What every editor shares, as the keyboard and the mouse meet it.
    EditorTestCase {
        name: "EveryEditor"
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

        function editorOf(kind, parts) {
            const components = { "pcr": pcrComponent, "heat": heatComponent, "ramp": rampComponent,
                                 "flex": flexComponent }
            const editor = open(components[kind])
            ;(parts || []).forEach(p => clickAdd(editor, p))
            return editor
        }

        function savedSteps() {
            const call = recorder.calls[0]
            return call[0] === "addProgram" ? call[2] : call[3]
        }

        // A second part of an imported program is deleted from its title bar after
        // the question, as in the flex editor; the first part stays and is saved.
        function test_secondPartDeleted_data() {
            return [{ tag: "PCR", kind: "pcr", key: "cyclesNum",
                      steps: [{ objectType: "PCR", cyclesNum: 31 }, { objectType: "PCR", cyclesNum: 32 }] },
                    { tag: "heat block", kind: "heat", key: "time",
                      steps: [{ objectType: "Heat Block", time: 100 }, { objectType: "Heat Block", time: 200 }] }]
        }

        function test_secondPartDeleted(data) {
            libraryStub.programs = { 7: { name: "Imported", finalCooling: true, steps: data.steps } }
            const components = { "pcr": pcrComponent, "heat": heatComponent }
            const editor = open(components[data.kind], { protocolId: 7 })
            compare(editor.stepList.stepCount, 2)
            const button = view(editor, 1).titleItem.deleteButton
            scrollIntoView(button)
            mouseClick(button)
            verify(editor.deleteConfirm.visible, "the delete button asks")
            clickOnTop(editor.deleteConfirm.yesButton)
            verify(!editor.deleteConfirm.visible)
            compare(editor.stepList.stepCount, 1)
            mouseClick(findNamed(editor, "saveButton"))
            compare(recorder.calls.length, 1)
            compare(recorder.calls[0][0], "editProgram")
            compare(savedSteps().length, 1)
            compare(savedSteps()[0][data.key], data.steps[0][data.key])
        }

        // Tab from the name visits every field of every part in order, then the
        // buttons and the name again; Backtab goes back the same way.
        function test_tabOrder_data() {
            const pcr = ["lidSwitch", "initTemp", "initTime", "denaturationTemp", "denaturationTime",
                         "annealingTemp", "annealingTime", "extensionTemp", "extensionTime", "cyclesField",
                         "finalTemp", "finalTime"]
            const duration = ["duration.hoursField", "duration.minutesField", "duration.secondsField"]
            const part = (n, names) => names.map(f => n + ":" + f)
            const title = ["hideButton", "deleteButton"]
            return [
                { tag: "PCR", kind: "pcr", chain: part(1, pcr) },
                { tag: "heat block", kind: "heat",
                  chain: part(1, ["lidSwitch", "startTemp"].concat(duration, ["slider"])) },
                { tag: "linear ramp", kind: "ramp", chain: part(1, ["startTemp", "finalTemp", "minutes", "slider"]) },
                { tag: "flex", kind: "flex", parts: ["HeatBlock", "PCR", "Touchdown", "LinearRamp"],
                  chain: ["coolingSwitch", "collapseButton"].concat(
                      part(1, title.concat(["startTemp"], duration, ["slider"])),
                      part(2, title.concat(["denaturationTemp", "denaturationTime", "annealingTemp",
                               "annealingTime", "extensionTemp", "extensionTime", "cyclesField"])),
                      part(3, title.concat(["denaturationTemp", "denaturationTime", "annealingTemp",
                               "annealingEndTemp", "annealingTime", "extensionTemp", "extensionTime",
                               "extensionEndTime", "cyclesField"])),
                      part(4, title.concat(["startTemp", "finalTemp", "minutes", "slider"])),
                      ["addPCR", "addTouchdown", "addHeatBlock", "addLinearRamp"]) }
            ]
        }

        function test_tabOrder(data) {
            const editor = editorOf(data.kind, data.parts)
            mouseClick(editor.nameField.textInput)
            compare(focusLabel(), "nameField")
            const chain = ["nameField"].concat(data.chain, ["saveButton", "saveRunButton", "nameField"])
            const visited = ["nameField"]
            for (let i = 1; i < chain.length; ++i) {
                keyClick(Qt.Key_Tab)
                visited.push(focusLabel())
            }
            compare(visited, chain)
            const back = ["nameField"]
            for (let i = 1; i < chain.length; ++i) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                back.push(focusLabel())
            }
            compare(back, chain.slice().reverse())
        }

        // A typed value within the limits is saved as typed; one outside them marks
        // its field, stays shown as typed, and the save is refused.
        function test_typedValues_data() {
            return [
                { tag: "heat block hours 200", kind: "heat", typed: [["duration.hoursField", "200"]],
                  frame: "duration" },
                { tag: "heat block minutes 75", kind: "heat", typed: [["duration.minutesField", "75"]],
                  frame: "duration" },
                { tag: "heat block 166:39:01", kind: "heat", typed: [["duration.hoursField", "166"],
                  ["duration.minutesField", "39"], ["duration.secondsField", "01"]], frame: "duration" },
                { tag: "heat block 2:05:09", kind: "heat", typed: [["duration.hoursField", "2"],
                  ["duration.minutesField", "5"], ["duration.secondsField", "9"]], frame: "duration",
                  key: "time", saved: 7509 },
                { tag: "heat block minutes 45", kind: "heat", typed: [["duration.minutesField", "45"]],
                  frame: "duration", key: "time", saved: 2700 },
                { tag: "heat block 51.5 degrees", kind: "heat", typed: [["startTemp", "51.5"]],
                  frame: "startTemp", key: "startTemp", saved: 51.5 },
                { tag: "flex heat block minutes 75", kind: "flex", parts: ["HeatBlock"],
                  typed: [["duration.minutesField", "75"]], frame: "duration" },
                { tag: "linear ramp 75 minutes", kind: "ramp", typed: [["minutes", "75"]], frame: "minutes",
                  key: "time", saved: 4500 },
                { tag: "linear ramp 9 minutes", kind: "ramp", typed: [["minutes", "9"]], frame: "minutes" },
                { tag: "linear ramp 99.5 degrees", kind: "ramp", typed: [["finalTemp", "99.5"]],
                  frame: "finalTemp" },
                { tag: "PCR time 9999", kind: "pcr", typed: [["annealingTime", "9999"]], frame: "annealingTime",
                  key: "annealingTime", saved: 9999 },
                { tag: "PCR 26.9 degrees", kind: "pcr", typed: [["initTemp", "26.9"]], frame: "initTemp" },
                { tag: "PCR 99 cycles", kind: "pcr", typed: [["cyclesField", "99"]], frame: "cyclesField",
                  key: "cyclesNum", saved: 99 },
                { tag: "PCR 0 cycles", kind: "pcr", typed: [["cyclesField", "0"]], frame: "cyclesField" },
                { tag: "touchdown start 55.5", kind: "flex", parts: ["Touchdown"],
                  typed: [["annealingTemp", "55.5"]], frame: "annealingTemp", key: "annealingTemp", saved: 55.5 },
                { tag: "touchdown 1 cycle", kind: "flex", parts: ["Touchdown"], typed: [["cyclesField", "1"]],
                  frame: "cyclesField" }
            ]
        }

        function test_typedValues(data) {
            const editor = editorOf(data.kind, data.parts)
            data.typed.forEach(t => typeInto(partField(editor, 0, t[0]), t[1]))
            const frame = partField(editor, 0, data.frame)
            const valid = data.saved !== undefined
            tryVerify(() => isRed(frame) !== valid, 2000, valid ? "the field is not marked" : "the field is marked")
            mouseClick(editor.buttons.saveButton)
            if (valid) {
                compare(recorder.calls.length, 1)
                compare(savedSteps()[0][data.key], data.saved)
                return
            }
            compare(recorder.calls.length, 0, "the save is refused")
            closeWarning(editor)
            data.typed.forEach(t => compare(partField(editor, 0, t[0]).text, t[1], "shown as typed"))
            verify(isRed(frame))
        }

        // After a refused save, the first invalid field of the editor takes the
        // focus once; other focus changes never move it.
        function test_refusedSaveFocusesFirstInvalid_data() {
            return [
                { tag: "heat block temperature", kind: "heat", typed: [[0, "startTemp", "20"]],
                  first: [0, "startTemp"] },
                { tag: "heat block minutes", kind: "heat", typed: [[0, "duration.minutesField", "75"]],
                  first: [0, "duration.minutesField"] },
                { tag: "PCR cycles", kind: "pcr", typed: [[0, "cyclesField", "0"]], first: [0, "cyclesField"] },
                { tag: "linear ramp minutes", kind: "ramp", typed: [[0, "minutes", "5"]], first: [0, "minutes"] },
                { tag: "flex, later part first", kind: "flex", parts: ["HeatBlock", "PCR", "HeatBlock"],
                  typed: [[2, "startTemp", "20"], [1, "annealingTime", ""]], first: [1, "annealingTime"] }
            ]
        }

        function test_refusedSaveFocusesFirstInvalid(data) {
            const editor = editorOf(data.kind, data.parts)
            data.typed.forEach(t => typeInto(partField(editor, t[0], t[1]), t[2]))
            mouseClick(editor.nameField.textInput)
            wait(50)
            verify(editor.nameField.textInput.activeFocus, "a click into the name keeps the focus there")
            mouseClick(editor.buttons.saveButton)
            compare(recorder.calls.length, 0)
            closeWarning(editor)
            const first = partField(editor, data.first[0], data.first[1])
            tryVerify(() => first.textInput.activeFocus, 2000, "the first invalid field has the focus")
            mouseClick(editor.nameField.textInput)
            wait(50)
            verify(editor.nameField.textInput.activeFocus, "the focus moves back once only")
        }
    }

    EditorTestCase {
        name: "HeatBlockEditor"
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

        function test_nameTyped() {
            const editor = open(heatComponent)
            typeInto(editor.nameField, "Lysis block")
            compare(editor.nameField.text, "Lysis block")
            mouseClick(editor.buttons.saveButton)
            compare(recorder.calls.length, 1)
            compare(recorder.calls[0][1], "Lysis block")
        }
    }

    EditorTestCase {
        name: "PcrEditor"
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

        function cleanup() {
            TestLanguage.use("")
        }

        // Return finishes a field's edit and leaves the keyboard where it was, so
        // that Tab goes on to the next field.
        function test_returnKeepsTheKeyboardPlace_data() {
            return [
                { tag: "name", field: null, typed: "Colony", next: "initTemp", shown: "Colony" },
                { tag: "temperature", field: "initTemp", typed: "95", next: "initTime", shown: "95.0" },
                { tag: "time", field: "initTime", typed: "99", next: "denaturationTemp", shown: "99" }
            ]
        }

        function test_returnKeepsTheKeyboardPlace(data) {
            const editor = open(pcrComponent)
            const field = data.field ? partField(editor, 0, data.field) : editor.nameField
            typeInto(field, data.typed)
            keyClick(Qt.Key_Return)
            compare(field.text, data.shown)
            keyClick(Qt.Key_Tab)
            if (!data.field)
                keyClick(Qt.Key_Tab)    // past the heated lid switch
            const next = partField(editor, 0, data.next)
            verify(next.textInput.activeFocus, "Tab goes on to " + data.next)
            keyClick("5")
            keyClick("0")
            compare(next.text, "50")
        }

        // The unit of every time field is translated.
        function test_secondsTranslated() {
            verify(TestLanguage.use("ru"))
            const editor = open(pcrComponent)
            ;["initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"].forEach(
                name => compare(partField(editor, 0, name).hintText.trim(), "с", name))
        }
    }

    EditorTestCase {
        name: "LinearRampEditor"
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

        // A window closed by keyboard gives the keyboard back to what held it.
        function test_keyboardBackAfterNoPartsWarning() {
            const editor = open(flexComponent)
            typeInto(editor.nameField, "Empty")
            mouseClick(editor.buttons.saveButton)
            tryVerify(() => editor.noPartsWarning.visible, 2000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !editor.noPartsWarning.visible, 2000)
            keyClick("s")
            compare(editor.nameField.text, "Emptys")
        }

        // The slider follows the minutes as they are typed.
        function test_sliderFollowsTypedMinutes_data() {
            return [{ tag: "linear ramp editor", flex: false }, { tag: "flex part", flex: true }]
        }

        function test_sliderFollowsTypedMinutes(data) {
            const editor = open(data.flex ? flexComponent : rampComponent)
            if (data.flex)
                clickAdd(editor, "LinearRamp")
            const slider = partField(editor, 0, "slider")
            typeInto(partField(editor, 0, "minutes"), "45")
            compare(slider.value, 45)
            typeInto(partField(editor, 0, "minutes"), "120")
            compare(slider.value, 120)
        }
    }
}
