import QtQuick
import QtTest
import Common.Utility
import Common.AppDataTypes
import Desktop.AppViews
import "warnings.js" as Warnings

// The run charts follow their point lists: one more point is appended, a jump or
// a shrink redraws the whole line, an emptied list clears it.
Item {
    id: scene
    width: 800
    height: 600

    Component {
        id: tempChart
        RunTempChart { width: 600; height: 300 }
    }

    Component {
        id: dnaChart
        RunDnaChart { width: 600; height: 300 }
    }

    function labelTexts(axis) {
        return axis.categoriesLabels.map(label => label)
    }

    TestCase {
        name: "Charts"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function test_timeLabels_data() {
            return [
                { tag: "600 s", max: 600000,
                  texts: ["00:00", "00:02", "00:04", "00:06", "00:08", "00:10"] },
                { tag: "150 s", max: 150000,
                  texts: ["00:00", " 00:00 ", "00:01", " 00:01 ", "00:02", " 00:02 "] },
                { tag: "empty", max: 0, texts: [] },
            ]
        }

        function test_timeLabels(data) {
            const labels = Utility.elapsedAxisLabels(0, data.max, 6, "HH:mm")
            compare(labels.map(l => l.text), data.texts)
            if (labels.length > 0)
                fuzzyCompare(labels[labels.length - 1].value, data.max, 1e-6)
        }

        function test_emptyRun() {
            const list = ChartTestLists.makeTemp()
            const chart = createTemporaryObject(tempChart, scene,
                                                { tempChartData: list, tempChartDataTotalTime: 600 })
            verify(chart.initialised)
            compare(chart.drawnCount, 0)
            compare(chart.timeAxis.max, 600000)
            compare(labelTexts(chart.timeAxis), ["00:00", "00:02", "00:04", "00:06", "00:08", "00:10"])
            const none = createTemporaryObject(tempChart, scene, { tempChartData: list })
            compare(none.timeAxis.max, 1)
        }

        // Until the run reports its total time the time axis shows no time; then six
        // distinct ones.
        function test_timeAxisUntilTimeKnown() {
            const list = ChartTestLists.makeTemp()
            const chart = createTemporaryObject(tempChart, scene, { tempChartData: list })
            const shown = () => labelTexts(chart.timeAxis).filter(t => t.trim().length > 0)
            compare(shown(), [])
            chart.tempChartDataTotalTime = 600
            compare(shown(), ["00:00", "00:02", "00:04", "00:06", "00:08", "00:10"])
        }

        // A list that jumped past cycle 40 (a tab opened late) is drawn up to cycle 40.
        function test_dnaJumpPastCycle40() {
            const chart = createTemporaryObject(dnaChart, scene,
                                                { dnaChartData: ChartTestLists.makeDna(),
                                                  protocolTotalCycle: 50, protocolCurrentCycle: 38 })
            const jumped = ChartTestLists.makeDna()
            for (let c = 0; c <= 44; ++c)
                ChartTestLists.add(jumped, c, Math.pow(2, Math.min(c, 40)))
            chart.protocolCurrentCycle = 44
            chart.dnaChartData = jumped
            compare(chart.drawnCount, 41)
            compare(findChild(chart, "dnaTitle").text, "DNA copies 1,099,511,627,776")
        }

        // The point of cycle 40 that arrives after the run reported cycle 41 is drawn.
        function test_dnaLastCycleArrivesLate() {
            const list = ChartTestLists.makeDna()
            for (let c = 0; c <= 39; ++c)
                ChartTestLists.add(list, c, Math.pow(2, c))
            const chart = createTemporaryObject(dnaChart, scene,
                                                { dnaChartData: list, protocolTotalCycle: 50,
                                                  protocolCurrentCycle: 39 })
            compare(chart.drawnCount, 40)
            chart.protocolCurrentCycle = 41
            ChartTestLists.add(list, 40, Math.pow(2, 40))
            compare(chart.drawnCount, 41)
            ChartTestLists.add(list, 41, Math.pow(2, 40))
            compare(chart.drawnCount, 41)
        }

        function test_follow() {
            const list = ChartTestLists.makeTemp()
            ChartTestLists.fill(list, 5, 1)
            const chart = createTemporaryObject(tempChart, scene,
                                                { tempChartData: list, tempChartDataTotalTime: 100 })
            compare(chart.drawnCount, 5)
            ChartTestLists.add(list, 5, 30)
            compare(chart.drawnCount, 6)
            // A step back in time empties the list, and the chart with it.
            ChartTestLists.add(list, 1, 30)
            compare(list.count, 0)
            compare(chart.drawnCount, 0)
        }

        function test_longRunDrawnWhole() {
            const list = ChartTestLists.makeTemp()
            ChartTestLists.fill(list, 10800, 1)
            const chart = createTemporaryObject(tempChart, scene,
                                                { tempChartData: list, tempChartDataTotalTime: 10800 })
            compare(chart.drawnCount, 10800)
            compare(chart.chartView.animationOptions, 0)
            // The line is cut into pieces; their points (less the joints) are the list's.
            let points = 0
            for (let i = 0; i < chart.chartView.count; ++i)
                points += chart.chartView.series(i).count - (i > 0 ? 1 : 0)
            compare(points, 10800)
            ChartTestLists.add(list, 10800, 50)
            compare(chart.drawnCount, 10801)
            const last = chart.chartView.series(chart.chartView.count - 1)
            compare(last.at(last.count - 1).x, 10800000)
            compare(last.at(last.count - 1).y, 50)
        }

        function test_lidHot_data() {
            return [{ tag: "60.0", lid: 60.0, hot: false }, { tag: "60.1", lid: 60.1, hot: true }]
        }

        function test_lidHot(data) {
            const chart = createTemporaryObject(tempChart, scene,
                                                { lidTemperature: data.lid, sampleTemperature: 25.04 })
            compare(chart.lidHot, data.hot)
            const header = findChild(chart, "lidTemp")
            compare(header.text, "Lid temp: " + data.lid.toFixed(1) + "\u00BAC")
            compare(findChild(chart, "sampleTemp").text, "Sample temp: 25.0\u00BAC")
        }

        function test_dnaEmpty() {
            const chart = createTemporaryObject(dnaChart, scene,
                                                { dnaChartData: ChartTestLists.makeDna(),
                                                  protocolTotalCycle: 3, protocolCurrentCycle: 1 })
            compare(findChild(chart, "dnaTitle").text, "DNA copies 0")
            compare(labelTexts(chart.valueAxis), [""])
            compare(chart.cycleAxis.max, 3)
        }

        function test_dnaLabelsAtCycle17() {
            const list = ChartTestLists.makeDna()
            for (let c = 0; c <= 17; ++c)
                ChartTestLists.add(list, c, Math.pow(2, c))
            const chart = createTemporaryObject(dnaChart, scene,
                                                { dnaChartData: list, protocolTotalCycle: 30,
                                                  protocolCurrentCycle: 17 })
            compare(labelTexts(chart.valueAxis), ["", "75K", "150K"])
            compare(chart.valueAxis.max, 131072)
            compare(findChild(chart, "dnaTitle").text, "DNA copies 131,072")
        }

        function test_dnaStopsAtCycle40() {
            const list = ChartTestLists.makeDna()
            const chart = createTemporaryObject(dnaChart, scene,
                                                { dnaChartData: list, protocolTotalCycle: 50 })
            for (let c = 0; c <= 45; ++c) {
                chart.protocolCurrentCycle = c
                ChartTestLists.add(list, c, Math.pow(2, Math.min(c, 40)))
            }
            compare(chart.drawnCount, 41)
            compare(chart.cycleAxis.max, 40)
            compare(findChild(chart, "cycleFooter").text, "Cycle No. 40")
            compare(findChild(chart, "dnaTitle").text, "DNA copies 1,099,511,627,776")
        }

        function test_dnaTable() {
            compare(DnaChartData.dnaLabels.length, 41)
            compare(DnaChartData.dnaLabels[17].bottom.text, "75K")
            compare(DnaChartData.dnaLabels[36].top.value, Math.pow(2, 36))
            compare(DnaChartData.dnaLabels[40].top.text, "1T")
        }
    }
}
