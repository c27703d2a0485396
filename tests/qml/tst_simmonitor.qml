import QtQuick
import QtTest
import PCR.Program
import "warnings.js" as Warnings

// The Monitor page in the main window, following runs of simulated cyclers of
// generations 4, 3 and 1 that the real controller drives over USB. Each cycler's run
// goes on only when the test says so, and the test waits for the views to follow.
Item {
    id: scene

    TestCase {
        name: "SimMonitor"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat(
                Warnings.cyclerUnanswered, [
                Warnings.librarySaved, "HID read error", "Message of type \\d+ not sent: ",
                "The PCRDevice::Command::\\w+ command did not reach device "])))

        property var window: null
        property var cyclers: ({})
        property int programId: -1
        readonly property int timeout: 20000

        function initTestCase() {
            const component = Qt.createComponent("qrc:/main")
            compare(component.status, Component.Ready, component.errorString())
            window = component.createObject(null)
            verify(window !== null)
            window.requestActivate()
            tryVerify(() => window.active, 5000, "the main window becomes active")
            programId = PcrCore.addProgram("Sim PCR", JSON.stringify([{
                objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120,
                denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60, annealingTime: 30,
                extensionTemp: 72, extensionTime: 30, cyclesNum: 3, finalTemp: 72, finalTime: 60 }]),
                ProgramType.PT_PCR)
            verify(programId >= 0)
            // The step animations stay still, so that nothing is drawn between two states.
            if (PcrCore.showAnimationGifs)
                PcrCore.toggleAnimationGifsButton()
            compare(PcrCore.showAnimationGifs, false)
        }

        function cleanupTestCase() {
            window.destroy()
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, "no child " + name)
            return found
        }

        function hms(seconds) {
            const pad = n => (n < 10 ? "0" : "") + n
            return pad(Math.floor(seconds / 3600)) + ":" + pad(Math.floor(seconds / 60) % 60) + ":"
                    + pad(seconds % 60)
        }

        function page() {
            return window.runningPage
        }

        // The content of the Monitor tab of the device.
        function tabOf(deviceId) {
            const tabs = page().tabs.children
            for (let i = 0; i < tabs.length; ++i) {
                if (tabs[i].row !== undefined && tabs[i].row && tabs[i].row.deviceId === deviceId)
                    return tabs[i]
            }
            return null
        }

        // The tab button of the device in the tab bar.
        function tabButtonOf(deviceId) {
            const bar = page().tabBar
            for (let i = 0; i < bar.count; ++i) {
                if (bar.itemAt(i).deviceId === deviceId)
                    return bar.itemAt(i)
            }
            return null
        }

        function plugAndWait(kind, name) {
            const online = OnlineDevicesModel.count
            const cycler = TestCyclers.plug(kind, name)
            tryCompare(OnlineDevicesModel, "count", online + 1, timeout)
            return cycler
        }

        // Runs the program on the named device through the run dialog, as the user does
        // with several devices online; answers the device's id.
        function runOn(name) {
            window.showDialog("RunDialog.qml", { protocolId: programId })
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === OnlineDevicesModel.count
                      && list.itemAtIndex(list.count - 1) !== null, timeout)
            waitForRendering(list)
            let row = null
            for (let i = 0; i < list.count; ++i) {
                if (list.itemAtIndex(i).model.deviceName === name)
                    row = list.itemAtIndex(i)
            }
            verify(row, "the run dialog offers " + name)
            mouseClick(row)
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryVerify(() => tabIdOf(name) !== -1, timeout, "a Monitor tab for " + name)
            return tabIdOf(name)
        }

        // The device id of the named device's tab, -1 when it has none.
        function tabIdOf(name) {
            const bar = page().tabBar
            for (let i = 0; i < bar.count; ++i) {
                if (bar.itemAt(i).model.deviceName === name)
                    return bar.itemAt(i).deviceId
            }
            return -1
        }

        function statusText(tab) {
            return child(tab.status, "statusName")
        }

        function test_1_runFromStartToFinish() {
            compare(page().currentDeviceId, -1)
            compare(page().tabBar.count, 0)
            // A cycler that holds a program gets a tab at once.
            cyclers.four = plugAndWait("usb 4", "Gen4 USB")
            tryCompare(page().tabBar, "count", 1, timeout)
            const deviceId = page().currentDeviceId
            verify(deviceId !== -1)
            const tab = tabOf(deviceId)
            verify(tab)
            tryCompare(statusText(tab), "text", "Stopped", timeout)
            compare(child(tabButtonOf(deviceId).contentItem, "programName").text, "Stored PCR")

            const rings = TestCyclers.bellRings()
            window.pageLoader.item.run(programId)
            compare(window.mainMenu.currentItem, "running")
            verify(page().visible)
            compare(page().currentDeviceId, deviceId)
            compare(page().tabs.currentIndex, page().tabBar.currentIndex)
            tryCompare(statusText(tab), "text", "Running", timeout)
            compare(TestCyclers.status(cyclers.four), "RUNNING")
            compare(TestCyclers.programsReceived(cyclers.four), 1)
            compare(NowRunningModel.countRunning, 1)

            const title = tabButtonOf(deviceId).contentItem
            compare(child(title, "programName").text, "Sim PCR")
            // The three lines of the title lie inside the tab bar.
            for (const line of ["programName", "deviceName", "statusName"]) {
                const text = child(title, line)
                const top = text.mapToItem(page().tabBar, 0, 0).y
                verify(top >= 0 && top + text.height <= page().tabBar.height,
                       line + " at " + top + " in a tab bar of " + page().tabBar.height)
            }
            compare(child(title, "deviceName").text, "Gen4 USB")
            compare(child(title, "statusName").text, "Running")

            const total = TestCyclers.programTime(cyclers.four)
            const status = tab.status
            const info = child(tab, "stepInfo")
            tryCompare(child(status, "remainingTime"), "text", "- " + hms(total), timeout)

            TestCyclers.advance(cyclers.four, 100)
            tryCompare(child(status, "remainingTime"), "text", "- " + hms(total - 100), timeout)
            compare(child(info, "totalTimeLine").text.indexOf("00:01:40") >= 0, true)
            verify(child(info, "stepLine").text.indexOf("Initial denaturation") >= 0,
                   child(info, "stepLine").text)
            compare(child(status, "progressBar").value, 100)
            compare(child(status, "progressBar").to, total)
            tryVerify(() => tab.tempChart.drawnCount > 0, timeout, "the temperature chart draws")

            // Into the first cycle: step 2 of the program, 10 seconds in. The times and the
            // step are read as the cycler reported them, the cycle once the device has taken
            // the state in, which may follow a drawing of the new point: the lines are
            // awaited together.
            TestCyclers.advance(cyclers.four, 30)
            const cycleLine = child(info, "cycleLine")
            tryVerify(() => child(info, "totalTimeLine").text.indexOf("00:02:10") >= 0
                      && cycleLine.visible && cycleLine.text.indexOf("1 of 3") >= 0, timeout,
                      "the first cycle shown")
            verify(child(info, "stepLine").text.indexOf("Denaturation") >= 0, child(info, "stepLine").text)
            verify(child(info, "stepLine").text.indexOf("Initial") < 0)
            verify(child(info, "stepTimeLine").text.indexOf("00:00:10") >= 0,
                   child(info, "stepTimeLine").text)
            tryVerify(() => tab.dnaChart.drawnCount > 0, timeout, "the DNA chart draws")
            verify(tab.dnaChart.visible)
            const drawn = tab.tempChart.drawnCount

            TestCyclers.finish(cyclers.four)
            tryCompare(statusText(tab), "text", "Finished", timeout)
            compare(TestCyclers.status(cyclers.four), "FINISHED")
            compare(child(status, "remainingTime").text, "00:00:00")
            compare(child(status, "progressBar").value, 0)
            verify(!child(status, "cancelButton").enabled)
            verify(tab.tempChart.drawnCount > drawn)
            tryCompare(child(title, "statusName"), "text", "Finished")
            compare(NowRunningModel.countRunning, 0)
            tryVerify(() => TestCyclers.bellRings() === rings + 1, timeout, "the bell rings")

            // The cycler goes on reporting its finished run: the bell stays quiet.
            const updates = scene.rowUpdates
            for (let i = 0; i < 3; ++i)
                TestCyclers.advance(cyclers.four, 0)
            tryVerify(() => scene.rowUpdates >= updates + 3, timeout)
            compare(TestCyclers.bellRings(), rings + 1)
        }

        // A new cycler's tab joins the bar without taking the front; a run on it brings
        // its tab to the front.
        function test_2_tabBarAndStatusButtons() {
            const first = page().currentDeviceId
            cyclers.three = plugAndWait("usb 3", "Gen3 USB")
            tryCompare(page().tabBar, "count", 2, timeout)
            compare(page().currentDeviceId, first)
            const deviceId = runOn("Gen3 USB")
            compare(page().tabBar.count, 2)
            compare(page().currentDeviceId, deviceId)
            const tab = tabOf(deviceId)
            verify(tab.visible)
            tryCompare(statusText(tab), "text", "Running", timeout)

            // The tab bar switches the content shown.
            mouseClick(tabButtonOf(first))
            compare(page().currentDeviceId, first)
            verify(tabOf(first).visible)
            verify(!tab.visible)
            mouseClick(tabButtonOf(deviceId))
            compare(page().currentDeviceId, deviceId)
            verify(tab.visible)

            const status = tab.status
            const info = child(tab, "stepInfo")
            waitForRendering(tab)
            mouseClick(child(status, "playPauseButton"))
            verify(!status.enabled, "the panel waits for the new status")
            tryCompare(statusText(tab), "text", "Paused", timeout)
            compare(TestCyclers.status(cyclers.three), "PAUSED")
            verify(status.enabled)
            mouseClick(child(status, "playPauseButton"))
            tryCompare(statusText(tab), "text", "Running", timeout)
            compare(TestCyclers.status(cyclers.three), "RUNNING")
            tryVerify(() => status.enabled, timeout)

            TestCyclers.advance(cyclers.three, 50)
            tryVerify(() => child(info, "totalTimeLine").text.indexOf("00:00:50") >= 0, timeout)
            mouseClick(child(status, "restartButton"))
            verify(!status.enabled)
            tryVerify(() => TestCyclers.elapsed(cyclers.three) === 0, timeout, "the run starts again")
            tryCompare(statusText(tab), "text", "Running", timeout)
            tryVerify(() => child(info, "totalTimeLine").text.indexOf("00:00:00") >= 0, timeout)
            tryVerify(() => status.enabled, timeout)

            mouseClick(child(status, "cancelButton"))
            tryCompare(statusText(tab), "text", "Stopped", timeout)
            compare(TestCyclers.status(cyclers.three), "STOPPED")
            verify(!child(status, "cancelButton").enabled)
            compare(child(status, "progressBar").value, 0)
        }

        // The controller refuses to close the tab of a running device; a stopped one closes.
        function test_3_closingTabs() {
            const deviceId = page().currentDeviceId
            const tab = tabOf(deviceId)
            mouseClick(child(tab.status, "playPauseButton"))
            tryCompare(statusText(tab), "text", "Running", timeout)
            const count = page().tabBar.count
            mouseClick(child(tabButtonOf(deviceId).contentItem, "closeButton"))
            verify(window.dialogItem, "the controller explains the refusal")
            compare(window.dialogItem.title, "Protocol cannot be removed")
            compare(page().tabBar.count, count)
            mouseClick(child(window.dialogItem, "infoButton"))
            tryVerify(() => !window.dialogItem, timeout)

            mouseClick(child(tab.status, "cancelButton"))
            tryCompare(statusText(tab), "text", "Stopped", timeout)
            mouseClick(child(tabButtonOf(deviceId).contentItem, "closeButton"))
            tryCompare(page().tabBar, "count", count - 1, timeout)
            verify(tabOf(deviceId) === null)
            verify(page().currentDeviceId !== -1, "another tab is current")
            verify(tabOf(page().currentDeviceId).visible, "its content is shown")

            // The device holds no program now: a run makes its tab anew, in front.
            const again = runOn("Gen3 USB")
            compare(again, deviceId)
            tryCompare(page(), "currentDeviceId", deviceId, timeout)
            compare(page().tabBar.count, count)
            tryCompare(statusText(tabOf(deviceId)), "text", "Running", timeout)
            mouseClick(child(tabOf(deviceId).status, "cancelButton"))
            tryCompare(statusText(tabOf(deviceId)), "text", "Stopped", timeout)
        }

        // A run on several devices brings the tab of the first that received it to the
        // front, whichever tab was current.
        function test_3b_runOnSeveralDevices() {
            window.showDialog("RunDialog.qml", { protocolId: programId })
            const list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 2 && list.itemAtIndex(1) !== null, timeout)
            waitForRendering(list)
            const firstId = tabIdOf(list.itemAtIndex(0).model.deviceName)
            const secondId = tabIdOf(list.itemAtIndex(1).model.deviceName)
            verify(firstId !== -1 && secondId !== -1 && firstId !== secondId)
            mouseClick(list.itemAtIndex(0))
            mouseClick(list.itemAtIndex(1))
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryVerify(() => !window.dialogItem, timeout)
            compare(page().currentDeviceId, firstId)
            stopRuns([firstId, secondId])
            // Once more, with the other tab current.
            compare(page().currentDeviceId, secondId)
            window.showDialog("RunDialog.qml", { protocolId: programId })
            const again = child(window.dialogItem, "deviceList")
            tryVerify(() => again.count === 2 && again.itemAtIndex(1) !== null, timeout)
            waitForRendering(again)
            mouseClick(again.itemAtIndex(0))
            mouseClick(again.itemAtIndex(1))
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryVerify(() => !window.dialogItem, timeout)
            compare(page().currentDeviceId, firstId)
            stopRuns([firstId, secondId])
        }

        // The question about a busy device keeps the first device that received the
        // program in front, whatever the answer makes of the others.
        function test_3c_questionKeepsTheFirstInFront() {
            window.showDialog("RunDialog.qml", { protocolId: programId })
            let list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 2 && list.itemAtIndex(1) !== null, timeout)
            waitForRendering(list)
            const firstId = tabIdOf(list.itemAtIndex(0).model.deviceName)
            const secondId = tabIdOf(list.itemAtIndex(1).model.deviceName)
            // The second device alone runs first.
            mouseClick(list.itemAtIndex(1))
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryCompare(statusText(tabOf(secondId)), "text", "Running", timeout)
            compare(page().currentDeviceId, secondId)

            window.showDialog("RunDialog.qml", { protocolId: programId })
            list = child(window.dialogItem, "deviceList")
            tryVerify(() => list.count === 2 && list.itemAtIndex(1) !== null, timeout)
            // A generation-3 cycler stores the program it runs: until it has, it is busy
            // and left out rather than asked about.
            tryVerify(() => !list.itemAtIndex(0).model.eepromBusy
                            && !list.itemAtIndex(1).model.eepromBusy, timeout,
                      "the devices are no longer busy")
            waitForRendering(list)
            mouseClick(list.itemAtIndex(0))
            mouseClick(list.itemAtIndex(1))
            mouseClick(child(window.dialogItem, "uploadButton"))
            tryVerify(() => window.dialogItem && findChild(window.dialogItem, "yesButton"), timeout,
                      "the question about the running device")
            compare(page().currentDeviceId, firstId)
            waitForRendering(window.dialogItem)
            mouseClick(child(window.dialogItem, "yesButton"))
            tryVerify(() => !window.dialogItem, timeout)
            wait(100)
            compare(page().currentDeviceId, firstId)
            stopRuns([firstId, secondId])
        }

        // Cancels the runs of the devices through their tabs, the last one's tab current.
        function stopRuns(deviceIds) {
            for (const id of deviceIds) {
                tryCompare(statusText(tabOf(id)), "text", "Running", timeout)
                mouseClick(tabButtonOf(id))
                waitForRendering(tabOf(id))
                tryVerify(() => tabOf(id).status.enabled, timeout)
                mouseClick(child(tabOf(id).status, "cancelButton"))
                tryCompare(statusText(tabOf(id)), "text", "Stopped", timeout)
            }
        }

        function test_4_unplugDuringRun() {
            cyclers.one = plugAndWait("usb 1", "Gen1 USB")
            const deviceId = runOn("Gen1 USB")
            const tab = tabOf(deviceId)
            tryCompare(statusText(tab), "text", "Running", timeout)
            TestCyclers.advance(cyclers.one, 40)
            const info = child(tab, "stepInfo")
            tryVerify(() => child(info, "totalTimeLine").text.indexOf("00:00:40") >= 0, timeout)
            const online = OnlineDevicesModel.count
            mouseClick(tabButtonOf(deviceId))
            compare(page().currentDeviceId, deviceId)
            verify(tab.visible)

            TestCyclers.unplug(cyclers.one)
            tryCompare(statusText(tab), "text", "Offline", timeout)
            tryCompare(OnlineDevicesModel, "count", online - 1, timeout)
            verify(!tab.status.enabled)
            verify(!child(info, "stepLine").visible)
            verify(!child(info, "stepTimeLine").visible)
            verify(!child(info, "cycleLine").visible)
            verify(child(info, "totalTimeLine").visible)

            // An offline device's tab closes without a question.
            const count = page().tabBar.count
            mouseClick(child(tabButtonOf(deviceId).contentItem, "closeButton"))
            tryCompare(page().tabBar, "count", count - 1, timeout)
            verify(!window.dialogItem)
        }


        // A command the cycler refuses is told, and the panel's buttons are usable again
        // at once while the run goes on: the same command is given again, and reaches the
        // cycler once it takes transfers again.
        function cleanup() {
            if (cyclers.busy !== undefined)
                TestCyclers.refuse(cyclers.busy, false)
        }

        function test_5_commandNotSentLeavesButtonsUsable_data() {
            return [{ tag: "pause", button: "playPauseButton", word: "pause", shown: "Paused" },
                    { tag: "restart", button: "restartButton", word: "restart", shown: "Running" },
                    { tag: "stop", button: "cancelButton", word: "stop", shown: "Stopped" }]
        }

        function test_5_commandNotSentLeavesButtonsUsable(data) {
            if (cyclers.busy === undefined) {
                cyclers.busy = plugAndWait("usb 4", "Busy USB")
                tryCompare(statusText(tabOf(runOn("Busy USB"))), "text", "Running", timeout)
            }
            const deviceId = tabIdOf("Busy USB")
            verify(deviceId !== -1)
            mouseClick(tabButtonOf(deviceId))
            const tab = tabOf(deviceId)
            const status = tab.status
            waitForRendering(tab)
            // The run of the row before goes on.
            if (statusText(tab).text === "Paused") {
                tryVerify(() => status.enabled, timeout)
                mouseClick(child(status, "playPauseButton"))
            }
            tryCompare(statusText(tab), "text", "Running", timeout)
            tryVerify(() => status.enabled, timeout)
            tryVerify(() => TestCyclers.status(cyclers.busy) === "RUNNING", timeout,
                      "the cycler runs, not " + TestCyclers.status(cyclers.busy))
            TestCyclers.advance(cyclers.busy, 30)
            verify(TestCyclers.elapsed(cyclers.busy) >= 30, "the run goes on")

            TestCyclers.refuse(cyclers.busy, true)
            const text = "Busy USB: The " + data.word + " command did not reach the device."
            for (let attempt = 1; attempt <= 2; ++attempt) {
                mouseClick(child(status, data.button))
                tryVerify(() => window.dialogItem && window.dialogItem.msg === text, timeout,
                          "attempt " + attempt + ": the notice " + text)
                compare(window.dialogItem.title, "Command not sent")
                verify(status.enabled, "attempt " + attempt + ": the buttons are usable again")
                verify(child(status, data.button).enabled)
                compare(statusText(tab).text, "Running")
                compare(TestCyclers.status(cyclers.busy), "RUNNING")
                mouseClick(child(window.dialogItem, "okButton"))
                tryVerify(() => !window.dialogItem, timeout)
            }

            TestCyclers.refuse(cyclers.busy, false)
            mouseClick(child(status, data.button))
            if (data.tag === "restart")
                tryVerify(() => TestCyclers.elapsed(cyclers.busy) === 0, timeout, "the run starts again")
            tryCompare(statusText(tab), "text", data.shown, timeout)
            compare(TestCyclers.status(cyclers.busy), data.shown.toUpperCase())
            tryVerify(() => status.enabled, timeout)
            verify(!window.dialogItem, "no notice once the cycler takes the command")
        }
    }

    // Counts the changes of the Monitor rows, which follow every state of a cycler.
    property int rowUpdates: 0
    Connections {
        target: NowRunningModel
        function onDataChanged() { scene.rowUpdates += 1 }
    }
}
