import QtQuick
import QtCharts
import Common.AppStyle
import Common.AppControls
import Common.AppDataTypes

// The computed amount of DNA of a run against the cycle number, with rounded
// labels on its value axis. The Monitor tab hands it the roles of its row under
// their own names.
Item {
    id: chart

    property QtObject dnaChartData: null
    property int protocolCurrentCycle: 0
    property int protocolTotalCycle: 0

    readonly property QtObject list: dnaChartData
    readonly property int currentCycle: protocolCurrentCycle
    readonly property int totalCycles: protocolTotalCycle
    readonly property alias drawnCount: line.drawn
    readonly property alias valueAxis: axisY
    readonly property alias cycleAxis: axisX
    property real dnaCopies: 0
    property bool initialised: false

    function lastAmount() {
        return list && list.count > 0 ? list.samplesAt(list.count - 1) : 0
    }

    // The number of points of the list up to the last cycle shown.
    function pointsUpToLastCycle() {
        let n = list.count
        while (n > 0 && list.cycleAt(n - 1) > DnaChartData.maxAllowedCycles)
            --n
        return n
    }

    function emptyValueAxis() {
        while (axisY.count > 0)
            axisY.remove(axisY.categoriesLabels[0])
        axisY.append("", 0)
    }

    function rebuildValueAxis() {
        emptyValueAxis()
        if (dnaCopies === 0 || currentCycle < 0)
            return
        const entry = DnaChartData.dnaLabels[Math.min(DnaChartData.maxAllowedCycles, currentCycle)]
        axisY.append(entry.bottom.text, entry.bottom.value)
        axisY.append(entry.top.text, entry.top.value)
        axisY.max = Math.max(1, entry.top.value)
    }

    function follow() {
        if (!initialised || !list)
            return
        const count = list.count
        if (count === 0) {
            line.clear()
            dnaCopies = 0
            return
        }
        if (count === line.drawn)
            return
        // A list that shrank or jumped is drawn again, up to the last cycle shown, as is a
        // point of that cycle that arrives once the run is past it; past that cycle the
        // line stays as it is.
        const pastLastCycle = currentCycle > DnaChartData.maxAllowedCycles
        const shown = pastLastCycle ? pointsUpToLastCycle() : count
        if (count < line.drawn || shown > line.drawn + 1 || (pastLastCycle && shown > line.drawn))
            line.fill(list, shown)
        else if (count === line.drawn + 1 && !pastLastCycle)
            line.appendFrom(list, line.drawn)
        if (currentCycle > DnaChartData.maxAllowedCycles) {
            if (dnaCopies === 0)
                dnaCopies = DnaChartData.maxDnaCopiesValue
            return
        }
        dnaCopies = lastAmount()
    }

    onListChanged: follow()
    onDnaCopiesChanged: rebuildValueAxis()
    onCurrentCycleChanged: if (dnaCopies !== 0) rebuildValueAxis()

    Connections {
        target: chart.list
        function onCountChanged() { chart.follow() }
    }

    AppText {
        objectName: "dnaTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: 10
        height: 30
        text: qsTr("DNA copies ") + Math.round(chart.dnaCopies).toLocaleString(Qt.locale("en_US"), "f", 0)
    }

    ChartView {
        id: view
        anchors.fill: parent
        anchors.topMargin: 30
        anchors.bottomMargin: 20
        backgroundColor: "transparent"
        legend.visible: false
        antialiasing: true
        animationDuration: AppStyle.animationTempChartDuration
        animationOptions: line.filling ? ChartView.NoAnimation : ChartView.SeriesAnimations

        ValueAxis {
            id: axisX
            min: 0
            max: Math.min(Math.max(1, Math.min(chart.currentCycle + 5, chart.totalCycles)),
                          DnaChartData.maxAllowedCycles)
            labelFormat: "%d"
            tickCount: Math.min(max, 10) + 1
            minorTickCount: 0
            gridVisible: false
            labelsColor: AppStyle.textTitle
        }

        CategoryAxis {
            id: axisY
            min: 0
            max: AppStyle.dnaChartMaxY
            tickCount: 3
            gridVisible: false
            labelsPosition: CategoryAxis.AxisLabelsPositionOnValue
            labelsColor: AppStyle.textTitle
        }

        LineSeries {
            id: firstPiece
            axisX: axisX
            axisY: axisY
            color: AppStyle.qwtLine
            width: 3
        }
    }

    AppText {
        objectName: "cycleFooter"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        height: 20
        color: AppStyle.textTitle
        text: qsTr("Cycle No. ") + Math.max(0, Math.min(DnaChartData.maxAllowedCycles, chart.currentCycle))
    }

    RunChartLine {
        id: line
        chartView: view
        firstPiece: firstPiece
    }

    Component.onCompleted: {
        emptyValueAxis()
        line.fill(list, list ? pointsUpToLastCycle() : 0)
        dnaCopies = currentCycle >= DnaChartData.maxAllowedCycles ? DnaChartData.maxDnaCopiesValue
                                                                  : lastAmount()
        initialised = true
    }
}
