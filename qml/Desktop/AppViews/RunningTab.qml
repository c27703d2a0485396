import QtQuick
import QtQuick.Controls
import Common.AppStyle
import Desktop.AppControls
import PCR.Program

// The content of one Monitor tab: status, step and details at the left, the
// temperature chart above the step animation and the DNA chart at the right. A tab
// narrower than the two columns side by side puts the charts under the details and
// scrolls downwards, and sideways only below the width the details need.
Flickable {
    id: tab

    property var row: null
    readonly property alias status: statusPanel
    readonly property alias tempChart: tempChart
    readonly property alias dnaChart: dnaChart
    readonly property bool showAnimations: typeof PcrCore !== "undefined" && PcrCore ? PcrCore.showAnimationGifs : true
    readonly property bool showDna: typeof PcrCore !== "undefined" && PcrCore ? PcrCore.showDnaChart : true
    readonly property int leftWidth: 380
    readonly property int rightMinWidth: 500
    // Decided with room for the scroll bar, which the stacked columns may bring.
    readonly property bool stacked: width - AppStyle.runningItemMargin < leftWidth + rightMinWidth
    // The heights of the details and of the charts when they are one under the other,
    // and the least height of the columns side by side. Stacked, the charts are as high as
    // those shown: the temperature chart alone where the run has no step animation nor
    // DNA chart to show, as a heat block run.
    readonly property int stackedInfoHeight: 300
    readonly property int stackedChartsHeight: 560
    readonly property int stackedTempChartHeight: Math.round(stackedChartsHeight * 0.55)
    readonly property bool lowerChartsShown: dnaChart.visible
                                             || (showAnimations && row !== null && row.protocolIsPCRStyleStep)
    readonly property int sideBySideMinHeight: 600
    readonly property real sideBySideHeight: Math.max(height, sideBySideMinHeight)
    // The columns end where the scroll bar begins. Whether the bar has its place is
    // decided from the tab's own size, never from the height the columns take: the
    // stacked columns, whose height follows their width, always keep room for the bar
    // they bring, and the columns side by side are as high as the tab down to their least.
    readonly property bool downBarPlaced: stacked || height < sideBySideMinHeight
    readonly property real usableWidth: width - (downBarPlaced ? downBar.width : 0)

    clip: true
    contentWidth: Math.max(usableWidth, stacked ? leftWidth : leftWidth + rightMinWidth)
    contentHeight: stacked ? right.y + right.height + 10 : sideBySideHeight
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.AutoFlickIfNeeded
    ScrollBar.vertical: AppScrollBar {
        id: downBar
        policy: tab.contentHeight > tab.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    ScrollBar.horizontal: AppScrollBar {
        policy: tab.contentWidth > tab.usableWidth ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    Column {
        id: left
        x: 10
        y: 10
        width: (tab.stacked ? tab.contentWidth : tab.leftWidth) - 20
        spacing: 10

        RunningStatus {
            id: statusPanel
            width: parent.width
            row: tab.row
        }
        RunningStepInfo {
            objectName: "stepInfo"
            width: parent.width
            row: tab.row
        }
        RunningInfo {
            width: parent.width
            height: tab.stacked ? tab.stackedInfoHeight : Math.max(0, tab.sideBySideHeight - y - 20)
            row: tab.row
        }
    }

    Item {
        id: right
        x: tab.stacked ? 10 : tab.leftWidth
        y: tab.stacked ? left.y + left.height + 10 : 10
        width: tab.contentWidth - x - 10
        height: !tab.stacked ? tab.sideBySideHeight - 20
                : tab.lowerChartsShown ? tab.stackedChartsHeight : tab.stackedTempChartHeight

        RunTempChart {
            id: tempChart
            objectName: "tempChart"
            width: parent.width
            height: tab.stacked ? tab.stackedTempChartHeight : parent.height * 0.55
            sampleTemperature: tab.row ? tab.row.sampleTemperature : 0
            lidTemperature: tab.row ? tab.row.lidTemperature : 0
            tempChartData: tab.row ? tab.row.tempChartData : null
            tempChartDataTotalTime: tab.row ? tab.row.tempChartDataTotalTime : 0
        }

        Item {
            id: animation
            objectName: "animationPanel"
            readonly property real bigSize: 260
            readonly property real smallSize: 180
            readonly property int stepType: tab.row ? tab.row.protocolStepType : 0
            y: tempChart.height + 10
            width: right.width >= 2 * bigSize ? bigSize : smallSize
            height: Math.max(0, right.height - y)
            opacity: tab.showAnimations && tab.row !== null && tab.row.protocolIsPCRStyleStep
                     && tab.status.running && tab.row.powerIsConnected && tab.row.isConnected
                     && stepType >= PcrEnums.SN_INITIAL_DENATURATION && stepType <= PcrEnums.SN_FINAL_EXTENSION ? 1 : 0

            Text {
                id: stepName
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                // A step name wider than the small animation goes on two lines.
                wrapMode: Text.WordWrap
                text: tab.row ? tab.row.protocolStepName : ""
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.bold: true
                color: AppStyle.textWhite
            }
            AnimatedImage {
                objectName: "animationImage"
                anchors.top: stepName.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: width
                fillMode: Image.PreserveAspectFit
                source: tab.row && tab.row.animationPath ? tab.row.animationPath : ""
                playing: parent.opacity > 0
            }
        }

        RunDnaChart {
            id: dnaChart
            objectName: "dnaChart"
            x: animation.width + 10
            y: animation.y
            width: Math.max(50, right.width - x)
            height: animation.height
            visible: tab.showDna && tab.row !== null
                     && (tab.row.protocolIsPCRStyleStep || (tab.row.protocolIsFlex && tab.row.protocolHadPCRStyleStep))
            dnaChartData: tab.row ? tab.row.dnaChartData : null
            protocolCurrentCycle: tab.row ? tab.row.protocolCurrentCycle : 0
            protocolTotalCycle: tab.row ? tab.row.protocolTotalCycle : 0
        }
    }
}
