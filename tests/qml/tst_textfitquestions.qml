import QtQuick
import QtTest
import Qt.labs.platform as Platform
import PCR.Program

// In each of the five languages and at both window sizes, every question and window that
// names a device or a program keeps its texts in their places with the longest names a
// cycler and the library keep, in the letters that take the most room in the
// application's font: the question before a run on a cycler that runs already, the run
// dialog, the questions before a program or a device is deleted, an editor of such a
// program, its discard question, a step's delete question and the waiting dialog, and the
// question before an export replaces a file. Each is opened with clicks and keys, as a
// person opens it.
Item {
    id: scene

    // The run status the application shows for each known cycler.
    Instantiator {
        id: deviceStates
        model: DevicesModel
        delegate: QtObject {
            required property var model
            readonly property bool online: model.isConnected && model.connectionInitialized
            readonly property int status: model.deviceStatus
        }
    }

    TextFitCase {
        name: "TextFitQuestions"

        // 22 bytes, the most a cycler keeps of its name, and 24 bytes, the most the
        // library keeps of a program's, in "W": no letter or pair of bytes is wider in Lato.
        readonly property string firstDevice: "W".repeat(22)
        readonly property string secondDevice: "W".repeat(21) + "M"
        readonly property string firstProgram: "W".repeat(24)
        readonly property string secondProgram: "W".repeat(23) + "M"
        readonly property string flexProgram: "W".repeat(23) + "F"
        property var cyclers: ({})

        function initTestCase() {
            const pcr = { objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120, denaturationTemp: 94,
                          denaturationTime: 30, annealingTemp: 60, annealingTime: 30, extensionTemp: 72,
                          extensionTime: 30, cyclesNum: 3, finalTemp: 72, finalTime: 60 }
            const touchdown = { objectType: "Touchdown", heatedLid: true, denaturationTemp: 94, denaturationTime: 30,
                                annealingTemp: 65, annealingTime: 30, annealingEndTemp: 55, extensionTemp: 72,
                                extensionTime: 30, extensionEndTime: 60, cyclesNum: 10 }
            const block = { objectType: "Heat Block", startTemp: 37, time: 1800, heatedLid: true }
            const ramp = { objectType: "Linear Ramp", time: 3600, startTemp: 27, finalTemp: 99 }
            for (const name of [firstProgram, secondProgram])
                verify(PcrCore.addProgram(name, JSON.stringify([pcr]), ProgramType.PT_PCR) >= 0)
            // A flex program of every kind of part, each with its column labels.
            verify(PcrCore.addProgram(flexProgram, JSON.stringify([pcr, touchdown, block, ramp]),
                                      ProgramType.PT_FLEX) >= 0)
            openWindow()
            // The step animations stay still, so that nothing moves between two states.
            if (PcrCore.showAnimationGifs)
                PcrCore.toggleAnimationGifsButton()
        }

        function cleanupTestCase() {
            closeWindow()
        }

        // A check that failed leaves its dialog open; the next one starts without it.
        function cleanup() {
            if (window.dialogItem)
                window.closeDialog(window.dialogId)
        }

        function libraryList() {
            mouseClick(child(window.mainMenu, "menu_library"))
            tryVerify(() => window.pageLoader.item && window.pageLoader.item.list, timeout, "the Library shows")
            return window.pageLoader.item.list.listView
        }

        // The Library row of the named program, picked with a click on its name.
        function pickProgram(name) {
            const list = libraryList()
            let row = null
            tryVerify(() => {
                for (let i = 0; i < list.count && !row; ++i) {
                    list.positionViewAtIndex(i, ListView.Contain)
                    const item = list.itemAtIndex(i)
                    if (item && item.model.protocolName === name)
                        row = item
                }
                return row !== null
            }, timeout, "the Library lists " + name)
            waitForRendering(list)
            mouseClick(child(row, "name"))
            tryVerify(() => child(row, "buttons").visible, timeout, name + " is picked")
            waitForRendering(list)
            return row
        }

        function clickOnProgram(name, button) {
            mouseClick(child(pickProgram(name), button))
        }

        // How many of the online cyclers the application shows running.
        function runningCount() {
            let count = 0
            for (let i = 0; i < deviceStates.count; ++i)
                count += deviceStates.objectAt(i).online && deviceStates.objectAt(i).status === DeviceStatus.DS_RUNNING
                        ? 1 : 0
            return count
        }

        function plug(name) {
            const online = OnlineDevicesModel.count
            const cycler = TestCyclers.plug("usb 4", name)
            tryCompare(OnlineDevicesModel, "count", online + 1, timeout)
            return cycler
        }

        // The question asked when the program is run on the cycler that runs already;
        // asked anew in each language, as it is worded when it is asked.
        function checkRunQuestion(what, program) {
            const ask = () => {
                escapeEveryDialog()
                clickOnProgram(program, "runButton")
                tryVerify(() => window.dialogItem && window.dialogItem.title === qsTranslate("PcrCore", "%1 is running")
                          .arg(firstDevice), timeout, "the question names the running cycler")
                waitForRendering(window.dialogItem)
            }
            checkEveryLanguage(what, ask)
            escapeEveryDialog()
        }

        function test_1_runQuestions() {
            cyclers.first = plug(firstDevice)
            clickOnProgram(firstProgram, "runButton")
            tryVerify(() => window.runningPage.visible && runningCount() === 1, timeout,
                      "the program runs, shown on the Monitor page")
            checkRunQuestion("the question before a run is restarted", firstProgram)
            checkRunQuestion("the question before a run is replaced", secondProgram)
        }

        // Escape closes the dialog that shows and each question that comes after it: a
        // question within an upload answered "No" lets the upload go on to the next cycler,
        // which asks again where it runs already.
        function escapeEveryDialog() {
            for (let i = 0; i < 3 && window.dialogItem; ++i) {
                const shown = window.dialogItem
                keyClick(Qt.Key_Escape)
                tryVerify(() => window.dialogItem !== shown, timeout, "the dialog closes")
            }
            verify(!window.dialogItem, "no dialog is left")
        }

        function openRunDialog() {
            escapeEveryDialog()
            clickOnProgram(secondProgram, "runButton")
            tryVerify(() => window.dialogItem && window.dialogItem.objectName === "runDialog", timeout)
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 2 && list.itemAtIndex(1) !== null, timeout)
            waitForRendering(list)
            return list
        }

        function test_2_runDialog() {
            cyclers.second = plug(secondDevice)
            checkEveryLanguage("the run dialog", openRunDialog)
            // Both picked: the first, which runs already, is asked about, with "Yes to All".
            checkEveryLanguage("the question within an upload to several cyclers", () => {
                const list = openRunDialog()
                for (let i = 0; i < list.count; ++i)
                    mouseClick(list.itemAtIndex(i))
                mouseClick(child(window.dialogItem, "uploadButton"))
                tryVerify(() => window.dialogItem && window.dialogItem.multiUpload === true
                          && window.dialogItem.title === qsTranslate("PcrCore", "%1 is running").arg(firstDevice),
                          timeout, "the question within an upload to both names the first cycler")
                waitForRendering(window.dialogItem)
            })
            escapeEveryDialog()
            tryVerify(() => runningCount() === 2, timeout, "the second cycler runs")
        }

        // The editor of a program with the longest name, its discard question, and the
        // waiting dialog that "Save and run" shows with two cyclers online.
        function test_3_editor() {
            clickOnProgram(secondProgram, "editButton")
            tryVerify(() => window.dialogItem && window.dialogItem.objectName === "PcrDialog", timeout)
            const editor = window.dialogItem
            waitForRendering(editor)
            checkEveryLanguage("the editor of a program")
            mouseClick(child(editor, "nameField"))
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Escape)
            tryVerify(() => editor.confirmWindow.visible, timeout, "the editor asks before it drops the change")
            checkEveryLanguage("the question before an editor's changes are dropped")
            mouseClick(child(editor.confirmWindow, "noButton"))
            tryVerify(() => !editor.confirmWindow.visible)
            mouseClick(child(editor, "saveRunButton"))
            tryVerify(() => window.dialogItem && window.dialogItem.objectName === "waitDialog", timeout,
                      "the waiting dialog")
            // It waits on while the texts are looked at, then leads on to the run dialog.
            const waiting = child(window.dialogItem, "waitTimer")
            waiting.stop()
            checkEveryLanguage("the waiting dialog")
            waiting.start()
            tryVerify(() => window.dialogItem && window.dialogItem.objectName === "runDialog", timeout)
            escapeEveryDialog()
        }

        function test_4_stepDeleteQuestion() {
            clickOnProgram(flexProgram, "editButton")
            tryVerify(() => window.dialogItem && window.dialogItem.objectName === "FlexDialog", timeout)
            const editor = window.dialogItem
            waitForRendering(editor)
            const list = child(editor, "stepList")
            const question = editor.deleteConfirm
            mouseClick(child(list, "deleteButton"))
            tryVerify(() => question.visible, timeout, "the question before a step is deleted")
            checkEveryLanguage("the question before a step is deleted")
            mouseClick(child(question, "noButton"))
            tryVerify(() => !question.visible)
            escapeEveryDialog()
        }

        function test_5_deleteQuestions() {
            const question = () => child(window.pageLoader.item, "deleteConfirm")
            checkEveryLanguage("the question before a program is deleted", () => {
                if (question().visible) {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !question().visible)
                }
                clickOnProgram(firstProgram, "deleteButton")
                tryVerify(() => question().visible, timeout)
            })
            keyClick(Qt.Key_Escape)
            tryVerify(() => !question().visible)
            // A cycler gone can be deleted from the Devices page.
            TestCyclers.unplug(cyclers.second)
            mouseClick(child(window.mainMenu, "menu_devices"))
            tryVerify(() => window.pageLoader.item && findChild(window.pageLoader.item, "devicesList"), timeout)
            const devices = child(window.pageLoader.item, "devicesList")
            const rowOf = name => {
                for (let i = 0; i < devices.count; ++i) {
                    const row = devices.itemAtIndex(i)
                    if (row && row.model.deviceName === name)
                        return row
                }
                return null
            }
            tryVerify(() => rowOf(secondDevice) && child(rowOf(secondDevice), "deleteButton").visible, timeout,
                      "the cycler gone may be deleted")
            const deleteWindow = child(devices, "deleteWindow")
            checkEveryLanguage("the question before a device is deleted", () => {
                if (deleteWindow.visible) {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !deleteWindow.visible)
                }
                devices.positionViewAtIndex(rowOf(secondDevice).index, ListView.Contain)
                waitForRendering(devices)
                mouseClick(child(rowOf(secondDevice), "deleteButton"))
                tryVerify(() => deleteWindow.visible, timeout)
            })
            keyClick(Qt.Key_Escape)
            tryVerify(() => !deleteWindow.visible)
        }

        // The file chosen in the platform's file dialog, which is not one of the views,
        // is handed to the window as that dialog hands it.
        function exportTo(name) {
            window.exportDialog.file = Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
                    + "/" + name
            window.exportDialog.accepted()
        }

        function test_6_overwriteQuestion() {
            const name = firstProgram + ".plfx"
            exportTo(name)
            tryVerify(() => !window.dialogItem && !window.overwriteWindow.visible, timeout, "the first export")
            checkEveryLanguage("the question before an export replaces files", () => {
                if (window.overwriteWindow.visible) {
                    keyClick(Qt.Key_Escape)
                    tryVerify(() => !window.overwriteWindow.visible)
                }
                exportTo(name)
                tryVerify(() => window.overwriteWindow.visible, timeout)
            })
            keyClick(Qt.Key_Escape)
            tryVerify(() => !window.overwriteWindow.visible)
        }
    }
}
