import QtQuick
import QtCharts
import Common.AppStyle
import Common.AppControls
import Common.Utility

// The block temperature of a run against its elapsed time, under a header with
// the sample and lid temperatures. The Monitor tab hands it the roles of its row
// under their own names.
Item {
    id: chart

    property real sampleTemperature: 0
    property real lidTemperature: 0
    property QtObject tempChartData: null
    property real tempChartDataTotalTime: 0

    readonly property QtObject list: tempChartData
    readonly property alias drawnCount: line.drawn
    readonly property alias chartView: view
    readonly property alias timeAxis: axisX
    readonly property bool lidHot: lidTemperature > AppStyle.lidHotIndicator
    property bool initialised: false
    // Past this many points the line is drawn without animation.
    property int longLine: 300

    function follow() {
        if (!initialised || !list)
            return
        const count = list.count
        if (count === 0)
            line.clear()
        else if (count > line.drawn + 1 || count < line.drawn)
            line.fill(list)
        else if (count === line.drawn + 1)
            line.appendFrom(list, line.drawn)
    }

    onListChanged: follow()

    Connections {
        target: chart.list
        function onCountChanged() { chart.follow() }
    }

    // The sample and lid temperatures side by side, or one under the other where the
    // chart is too narrow for both before the lid's badge.
    Grid {
        id: header
        readonly property real lineHeight: 30
        readonly property real available: chart.width - 20 - (lidHot.visible ? lidHot.width + 10 : 0)
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: 10
        columns: sampleTemp.implicitWidth + columnSpacing + lidTemp.implicitWidth <= available ? 2 : 1
        columnSpacing: 30

        AppText {
            id: sampleTemp
            objectName: "sampleTemp"
            height: header.lineHeight
            wrapMode: Text.NoWrap
            text: qsTr("Sample temp: ") + Number(chart.sampleTemperature).toFixed(1) + AppStyle.degreeSymbol
        }
        AppText {
            id: lidTemp
            objectName: "lidTemp"
            height: header.lineHeight
            wrapMode: Text.NoWrap
            text: qsTr("Lid temp: ") + Number(chart.lidTemperature).toFixed(1) + AppStyle.degreeSymbol
        }
    }

    LidHot {
        id: lidHot
        objectName: "lidHot"
        anchors.right: parent.right
        anchors.rightMargin: 10
        // Beside the first line of the header.
        anchors.top: parent.top
        anchors.topMargin: (header.lineHeight - height) / 2
        height: 20
        visible: chart.lidHot
    }

    ChartView {
        id: view
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: timeLabel.top
        backgroundColor: "transparent"
        legend.visible: false
        antialiasing: true
        animationDuration: AppStyle.animationTempChartDuration
        animationOptions: line.filling || line.drawn > chart.longLine ? ChartView.NoAnimation
                                                                      : ChartView.SeriesAnimations

        ValueAxis {
            id: axisY
            min: AppStyle.tempChartMinY
            max: AppStyle.tempChartMaxY
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 20
            tickInterval: 20
            minorTickCount: 1
            labelFormat: "%d"
            labelsColor: AppStyle.textTitle
            gridLineColor: AppStyle.qwtPlot
            minorGridLineColor: AppStyle.qwtPlot
            color: "transparent"
        }

        ElapsedTimeAxis {
            id: axisX
            min: 0
            max: chart.tempChartDataTotalTime > 0 ? chart.tempChartDataTotalTime * 1000 : 1
            format: "HH:mm"
            spanKnown: chart.tempChartDataTotalTime > 0
            tickCount: AppStyle.tempChartTickCountX
            labelsColor: AppStyle.textTitle
            gridLineColor: AppStyle.qwtPlot
            color: "transparent"
        }

        LineSeries {
            id: firstPiece
            axisX: axisX
            axisY: axisY
            color: AppStyle.qwtLine
            width: 1.5
        }
    }

    AppText {
        id: timeLabel
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        height: 20
        text: qsTr("Time")
        color: AppStyle.textTitle
    }

    RunChartLine {
        id: line
        chartView: view
        firstPiece: firstPiece
        xScale: 1000
    }

    Component.onCompleted: {
        line.fill(list)
        initialised = true
    }
}
