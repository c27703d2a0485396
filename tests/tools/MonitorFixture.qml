import QtQuick
import PCR.Program
import Desktop.AppViews

// A Monitor tab in mid-run of a flex program, for the picture tour: the row is a
// stand-in with fifty minutes of temperature points and twenty cycles of DNA.
Rectangle {
    id: fixture
    color: "#2a2d34"
    anchors.fill: parent
    z: 50

    required property QtObject temps
    required property QtObject dna

    QtObject {
        id: row
        property int deviceId: 1
        property var deviceObject: null
        property int deviceStatus: DeviceStatus.DS_RUNNING
        property string deviceStatusName: "Running"
        property string deviceName: "Cycler-7"
        property string protocolName: "Flex: touchdown and PCR"
        property int protocolTime: 3000
        property int protocolRemainingTime: 2400
        property int protocolCurrentStepCurrentCycle: 20
        property int protocolCurrentStepTotalCycle: 35
        property int protocolCurrentCycle: 20
        property int protocolTotalCycle: 35
        property string protocolStepName: "Annealing"
        property int protocolStepType: PcrEnums.SN_ANNEALING
        property int protocolStepTime: 18
        property bool protocolIsPCRStyleStep: true
        property bool protocolHadPCRStyleStep: true
        property bool protocolIsFlex: true
        property int protocolFlexStepNumber: 2
        property string protocolFlexStepName: "PCR"
        property bool protocolIsFinished: false
        property var protocolPropertyModel: null
        property real sampleTemperature: 58.3
        property real lidTemperature: 105.0
        property bool powerIsConnected: true
        property bool isConnected: true
        property string animationPath: "qrc:/resources/animations/annealing.gif"
        property QtObject tempChartData: fixture.temps
        property real tempChartDataTotalTime: 5400
        property QtObject dnaChartData: fixture.dna
    }

    RunningTab {
        anchors.fill: parent
        anchors.topMargin: 70
        row: row
    }
}
