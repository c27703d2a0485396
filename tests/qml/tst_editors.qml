import QtQuick
import QtTest
import PCR.Program
import Desktop.AppDialogs
import Desktop.AppDialogs.Views
import Common.AppStyle
import "warnings.js" as Warnings

// The program editors and their part views, with the controller's commands and
// the library's answers recorded by stand-ins.
Item {
    id: scene
    width: 1280
    height: 900

    // What the editors reach as the root window.
    Item {
        id: rootItem
        property var controller: recorder
        property var waitCalls: []
        property Item windowLayer: null
        function showWindowCover() {}
        function hideWindowCover() {}
        function showWaitDialog(url, properties, interval) {
            waitCalls = waitCalls.concat([[url, properties.protocolId, interval]])
        }
    }

    QtObject {
        id: recorder
        property var calls: []
        property int nextId: 10
        property int runResult: RunResult.RPR_SUCCESS
        function addProgram(name, steps, type, finalCooling) {
            calls = calls.concat([["addProgram", name, JSON.parse(steps), type, finalCooling]])
            return nextId
        }
        function editProgram(id, name, steps, finalCooling) {
            calls = calls.concat([["editProgram", id, name, JSON.parse(steps), finalCooling]])
        }
        function runProgram(id, force) {
            calls = calls.concat([["runProgram", id, force]])
            return runResult
        }
        // The device steps of the parts, as the program classes count them.
        function countFlexPcrSteps(steps) {
            const costs = { "PCR": 4, "Touchdown": 6, "Heat Block": 1, "Linear Ramp": 2 }
            return JSON.parse(steps).reduce((sum, p) => sum + (costs[p.objectType] || 0), 0)
        }
    }

    QtObject {
        id: libraryStub
        property var programs: ({})
        function getProgramNameById(id) { return programs[id] ? programs[id].name : "New Protocol" }
        function getUniqueProtocolName(name, excludeId) {
            let fixed = name.trim()
            if (fixed.length === 0)
                fixed = "New Protocol"
            for (const id in programs)
                if (Number(id) !== excludeId && programs[id].name === fixed)
                    return fixed + " (2)"
            return fixed
        }
        function getProgramById(id) { return programs[id] ? programs[id].steps : undefined }
        function getFinalCoolingById(id) { return programs[id] ? programs[id].finalCooling : true }
    }

    Component { id: pcrComponent; PcrDialog { library: libraryStub } }
    Component { id: heatComponent; HeatBlockDialog { library: libraryStub } }
    Component { id: rampComponent; LinearRampDialog { library: libraryStub } }
    Component { id: flexComponent; FlexDialog { library: libraryStub } }

    TestCase {
        id: testCase
        name: "Editors"
        when: windowShown

        function init() {
            failOnWarning(Warnings.ours())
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
        recorder: recorder

        function init() {
            // Every editor includes the flex editor.
            failOnEditorWarnings()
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
            mouseClick(editor.deleteConfirm.yesButton)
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
        recorder: recorder

        function init() {
            failOnWarning(Warnings.ours())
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
        name: "FlexEditor"
        scene: scene
        recorder: recorder

        function init() {
            failOnEditorWarnings()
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
            // Laid out and settled first: a loaded machine may take a few frames.
            tryVerify(() => flick.contentHeight > flick.height + 1, 10000, "the parts do not fit")
            wait(AppStyle.animationStepHeightDuration + 100)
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
            // Generous bounds: on a loaded machine the height animation runs late.
            tryVerify(() => flick.contentHeight > flick.height + 1, 10000, "the parts do not fit")
            tryVerify(inView, 10000, "the new part is in view")
            wait(AppStyle.animationStepHeightDuration + 100)
            tryVerify(inView, 10000, "the new part stays in view")
            verify(partField(editor, 3, data.first).textInput.activeFocus, "its first field has the focus")
        }
    }

    EditorTestCase {
        name: "PcrEditor"
        scene: scene
        recorder: recorder

        function init() {
            failOnWarning(Warnings.ours())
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
        recorder: recorder

        function init() {
            failOnWarning(Warnings.ours())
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
