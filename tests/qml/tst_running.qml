import QtQuick
import QtTest
import PCR.Program
import Desktop.AppViews
import "warnings.js" as Warnings

// The Monitor tab's panels over one row: status buttons and their pending state,
// progress and remaining time, the step lines, and the charts fed from the row.
Item {
    id: scene
    width: 1280
    height: 768

    QtObject {
        id: device
        property var calls: []
        signal commandNotSent(int command)
        function playClicked() { calls.push("play") }
        function pauseClicked() { calls.push("pause") }
        function restartClicked() { calls.push("restart") }
        function cancelClicked() { calls.push("cancel") }
    }

    Component {
        id: rowComponent
        QtObject {
            property int deviceId: 3
            property var deviceObject: device
            property int deviceStatus: DeviceStatus.DS_RUNNING
            property string deviceStatusName: "Running"
            property string deviceName: "Cycler"
            property string protocolName: "Flex run"
            property int protocolTime: 600
            property int protocolRemainingTime: 3061
            property int protocolCurrentStepCurrentCycle: 4
            property int protocolCurrentStepTotalCycle: 30
            property int protocolCurrentCycle: 4
            property int protocolTotalCycle: 30
            property string protocolStepName: "Annealing"
            property int protocolStepType: PcrEnums.SN_ANNEALING
            property int protocolStepTime: 20
            property bool protocolIsPCRStyleStep: true
            property bool protocolHadPCRStyleStep: true
            property bool protocolIsFlex: true
            property int protocolFlexStepNumber: 2
            property string protocolFlexStepName: "PCR"
            property bool protocolIsFinished: false
            property var protocolPropertyModel: null
            property real sampleTemperature: 55.2
            property real lidTemperature: 104.9
            property bool powerIsConnected: true
            property bool isConnected: true
            property string animationPath: ""
            property QtObject tempChartData: ChartTestLists.makeTemp()
            property real tempChartDataTotalTime: 3661
            property QtObject dnaChartData: ChartTestLists.makeDna()
        }
    }

    Component {
        id: tabComponent
        RunningTab { anchors.fill: parent }
    }

    Component {
        id: narrowTabComponent
        RunningTab { width: 640; height: 400 }
    }

    Component {
        id: animationComponent
        AnimatedImage {}
    }

    TestCase {
        name: "RunningTab"

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function test_stepAnimations_data() {
            return ["denaturation", "annealing", "extension"].map(n => ({ tag: n, name: n }))
        }

        function test_stepAnimations(data) {
            const image = createTemporaryObject(animationComponent, scene,
                                                { source: "qrc:/resources/animations/" + data.name + ".gif" })
            tryCompare(image, "status", Image.Ready)
            compare(image.frameCount, 16)
            compare(image.sourceSize, Qt.size(160, 160))
        }

        when: windowShown

        function makeTab() {
            device.calls = []
            const row = createTemporaryObject(rowComponent, scene)
            const tab = createTemporaryObject(tabComponent, scene, { row: row })
            return { row: row, tab: tab }
        }

        function test_pauseWaitsForNewStatus() {
            const t = makeTab()
            const status = t.tab.status
            verify(status.enabled)
            compare(findChild(status, "remainingTime").text, "- 00:51:01")
            compare(findChild(status, "progressBar").value, 600)
            waitForRendering(t.tab)
            mouseClick(findChild(status, "playPauseButton"))
            compare(device.calls, ["pause"])
            verify(!status.enabled)
            t.row.deviceStatus = DeviceStatus.DS_PAUSED
            verify(status.enabled)
            mouseClick(findChild(status, "playPauseButton"))
            compare(device.calls, ["pause", "play"])
        }

        function test_finished() {
            const t = makeTab()
            t.row.deviceStatus = DeviceStatus.DS_FINISHED
            const status = t.tab.status
            verify(status.finished)
            verify(!findChild(status, "cancelButton").enabled)
            compare(findChild(status, "progressBar").value, 0)
            compare(findChild(status, "remainingTime").text, "00:51:01")
        }

        function test_offlineIsReadOnly() {
            const t = makeTab()
            t.row.deviceStatus = DeviceStatus.DS_OFFLINE
            verify(!t.tab.status.enabled)
            const info = findChild(t.tab, "stepInfo")
            verify(!findChild(info, "stepLine").visible)
            verify(!findChild(info, "stepTimeLine").visible)
            verify(!findChild(info, "cycleLine").visible)
            verify(findChild(info, "totalTimeLine").visible)
        }

        function test_stepLines() {
            const t = makeTab()
            const info = findChild(t.tab, "stepInfo")
            verify(findChild(info, "flexLine").visible)
            verify(findChild(info, "cycleLine").visible)
            verify(findChild(info, "cycleLine").text.indexOf("4 of 30") > 0)
            verify(findChild(info, "stepTimeLine").text.indexOf("00:00:20") > 0)
            verify(findChild(info, "totalTimeLine").text.indexOf("00:10:00") > 0)
        }

        function test_chartsFollowTheRow() {
            const t = makeTab()
            ChartTestLists.add(t.row.tempChartData, 0, 25)
            ChartTestLists.add(t.row.tempChartData, 1, 26)
            compare(t.tab.tempChart.drawnCount, 2)
            compare(t.tab.tempChart.timeAxis.max, 3661000)
            verify(t.tab.tempChart.lidHot)
            ChartTestLists.add(t.row.dnaChartData, 1, 2)
            compare(t.tab.dnaChart.drawnCount, 1)
            verify(t.tab.dnaChart.visible)
        }

        function test_stackedChartsFollowTheRun_data() {
            return [
                { tag: "heat block", pcr: false, flex: false, hadPcr: false, lower: false },
                { tag: "PCR", pcr: true, flex: false, hadPcr: true, lower: true },
                { tag: "flex past its PCR part", pcr: false, flex: true, hadPcr: true, lower: true }
            ]
        }

        // A narrow tab puts the charts under the details and ends under the last chart it
        // shows: the temperature chart alone for a run without step animation nor DNA chart.
        function test_stackedChartsFollowTheRun(data) {
            const row = createTemporaryObject(rowComponent, scene, {
                protocolIsPCRStyleStep: data.pcr, protocolIsFlex: data.flex, protocolHadPCRStyleStep: data.hadPcr })
            const tab = createTemporaryObject(narrowTabComponent, scene, { row: row })
            verify(tab.stacked)
            const bottomOf = item => item.mapToItem(tab.contentItem, 0, item.height).y
            const lastChart = data.lower ? tab.dnaChart : tab.tempChart
            compare(tab.dnaChart.visible, data.lower)
            verify(lastChart.height > 100, "the last chart shown is " + lastChart.height + " px high")
            const below = tab.contentHeight - bottomOf(lastChart)
            verify(below >= 0 && below <= 20, below + " px under the last chart shown")
        }
    }
}
