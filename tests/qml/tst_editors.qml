import QtQuick
import QtTest
import PCR.Program
import Desktop.AppDialogs
import Desktop.AppDialogs.Views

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
            failOnWarning(/.*/)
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
}
