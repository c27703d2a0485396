import QtQuick
import Common.AppStyle
import Common.Utility
import PCR.Program

// The current step of a run: flex part, cycle, step, step time and total time.
Column {
    id: info

    property var row: null
    readonly property int status: row ? row.deviceStatus : DeviceStatus.DS_UNKNOWN
    readonly property int stepType: row ? row.protocolStepType : PcrEnums.SN_OTHER
    readonly property bool offline: status === DeviceStatus.DS_OFFLINE
    readonly property bool stepTimeShown: status !== DeviceStatus.DS_LOADING && status !== DeviceStatus.DS_START_UP
                                          && stepType !== PcrEnums.SN_FINAL_COOLING
    readonly property int currentCycle: row ? Math.max(0, row.protocolCurrentStepCurrentCycle) : 0
    readonly property int totalCycle: row ? Math.max(0, row.protocolCurrentStepTotalCycle) : 0

    spacing: 6

    component Line: Text {
        textFormat: Text.StyledText
        font.pixelSize: AppStyle.notificationsTextSize
        color: AppStyle.textTitle
    }

    function white(text) {
        return Utility.wrapText(String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;"), AppStyle.textWhite)
    }

    Line {
        objectName: "flexLine"
        visible: info.row !== null && info.row.protocolIsFlex && info.row.protocolFlexStepName.length > 0
                 && !info.row.protocolIsFinished && info.stepType !== PcrEnums.SN_OTHER
                 && info.stepType !== PcrEnums.SN_FINAL_COOLING
        text: info.row ? info.white(qsTr("Step %1: %2").arg(info.row.protocolFlexStepNumber)
                                                     .arg(info.row.protocolFlexStepName)) : ""
    }
    Line {
        objectName: "cycleLine"
        visible: info.row !== null && info.currentCycle !== 0 && info.totalCycle !== 0 && !info.offline
                 && (info.row.protocolIsPCRStyleStep
                     || (info.row.protocolIsFlex && info.row.protocolHadPCRStyleStep
                         && (info.stepType === PcrEnums.SN_FINAL_COOLING || info.row.protocolIsFinished)))
        text: qsTr("Cycle: ") + info.white(qsTr("%1 of %2").arg(info.currentCycle).arg(info.totalCycle))
    }
    Line {
        objectName: "stepLine"
        visible: !info.offline
        text: qsTr("Step: ") + info.white(info.row ? info.row.protocolStepName : "")
    }
    Line {
        objectName: "stepTimeLine"
        visible: !info.offline && info.row !== null
                 && (!info.row.protocolIsFlex
                     || (!info.row.protocolIsFinished && info.stepType !== PcrEnums.SN_FINAL_COOLING))
        text: qsTr("Step time: ") + info.white(info.stepTimeShown && info.row && info.row.protocolStepName.length > 0
                                               ? Utility.secondsToString(info.row.protocolStepTime) : "00:00:00")
    }
    Line {
        objectName: "totalTimeLine"
        text: qsTr("Total time: ") + info.white(Utility.secondsToString(info.row ? info.row.protocolTime : 0))
    }
}
