import QtQuick
import QtTest
import PCR.Program
import "warnings.js" as Warnings

// An upload to several devices in the main window, against the real controller and
// simulated cyclers of generations 1, 3 and 4: the question about a running device
// waits for its answer while a warning arrives, and every warning follows in turn.
Item {
    id: scene

    SignalSpy {
        id: warnings
        target: PcrCore
        signalName: "showWarningDialog"
    }

    TestCase {
        name: "SimUpload"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat(
                Warnings.cyclerUnanswered, [
                Warnings.librarySaved, "RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE$", "Payload dropped after ",
                "Message of type \\d+ not sent: ", "The program did not reach device ",
                "Upload to several devices left out: "])))

        property var window: null
        readonly property int timeout: 20000

        function initTestCase() {
            const component = Qt.createComponent("qrc:/main")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null)
            verify(window !== null)
            window.requestActivate()
            tryVerify(() => window.active, 5000, "the main window becomes active")
        }

        function cleanupTestCase() {
            window.destroy()
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, "no child " + name)
            return found
        }

        function steps(flex) {
            return JSON.stringify([{ objectType: "PCR", heatedLid: true,
                                     initTemp: flex ? -1 : 94, initTime: flex ? -1 : 120,
                                     denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60,
                                     annealingTime: 30, extensionTemp: 72, extensionTime: 30,
                                     cyclesNum: 30, finalTemp: flex ? -1 : 72, finalTime: flex ? -1 : 60 }])
        }

        // Opens the run dialog for the program, marks the devices of these names and
        // clicks "Upload".
        function upload(programId, names) {
            window.showDialog("RunDialog.qml", { protocolId: programId })
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null, timeout)
            waitForRendering(list)
            for (let i = 0; i < list.count; ++i) {
                if (names.indexOf(list.itemAtIndex(i).model.deviceName) >= 0)
                    mouseClick(list.itemAtIndex(i))
            }
            compare(OnlineDevicesModel.selectedCount, names.length)
            mouseClick(child(window.dialogItem, "uploadButton"))
        }

        function test_warningsWaitForTheQuestion() {
            const old = TestCyclers.plug("usb 1", "Old")
            const quiet = TestCyclers.plug("usb 3", "Quiet")
            const runner = TestCyclers.plug("usb 4", "Runner")
            tryCompare(OnlineDevicesModel, "count", 3, timeout)
            upload(PcrCore.addProgram("Long PCR", steps(false), ProgramType.PT_PCR), ["Runner"])
            tryCompare(NowRunningModel, "countRunning", 1, timeout)
            tryVerify(() => !window.dialogItem, timeout)

            // "Old" cannot run a flex program, "Quiet" never acknowledges it, and
            // "Runner" runs another program.
            TestCyclers.silence(quiet)
            const received = TestCyclers.programsReceived(runner)
            warnings.clear()
            upload(PcrCore.addProgram("Flex PCR", steps(true), ProgramType.PT_FLEX),
                   ["Old", "Quiet", "Runner"])
            const question = window.dialogItem
            verify(question && question.text.indexOf("Flex PCR") >= 0,
                   "the upload goes on past \"Old\" and asks about \"Runner\"")
            verify(child(question, "yesToAllButton").visible)
            compare(warnings.count, 0)

            tryCompare(warnings, "count", 1, timeout)
            compare(window.dialogItem, question, "the question stays while \"Protocol not sent\" waits")
            verify(question.activeFocus)
            keyClick(Qt.Key_Escape)

            tryVerify(() => window.dialogItem && window.dialogItem.msg !== undefined
                      && window.dialogItem.msg.indexOf("connection problem") >= 0, timeout,
                      "the warning that waited comes first")
            compare(window.dialogItem.title, "Protocol not sent")
            mouseClick(child(window.dialogItem, "okButton"))
            tryVerify(() => window.dialogItem
                      && window.dialogItem.msg === "The protocol was not sent to these devices:\n"
                                                   + "Old does not support this type of protocol.",
                      timeout, "then the upload's own warning")
            mouseClick(child(window.dialogItem, "okButton"))
            tryVerify(() => !window.dialogItem, timeout)
            compare(OnlineDevicesModel.selectedCount, 0)
            compare(TestCyclers.programsReceived(runner), received)
        }
    }
}
