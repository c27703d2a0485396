import QtQuick
import PCR.Program
import Desktop.AppDialogs

// The scene the editor tests make their editors in: the root window, the controller and
// the library stood in for, the controller's commands and the library's answers recorded.
// A test file has it as its root, so that its test cases reach the stand-ins by name.
Item {
    id: scene
    width: 1280
    height: 900

    readonly property alias rootItem: rootItem
    readonly property alias recorder: recorder
    readonly property alias libraryStub: libraryStub
    readonly property alias pcrComponent: pcrComponent
    readonly property alias heatComponent: heatComponent
    readonly property alias rampComponent: rampComponent
    readonly property alias flexComponent: flexComponent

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
}
