import QtQuick
import QtTest
import PCR.Program
import Common.AppStyle
import "warnings.js" as Warnings

// The main window with the real controller and a simulated cycler: a program picked
// in the Library, run, and restarted on the Monitor page is still the picked one
// when the person comes back to the Library, wherever its use has moved it.
Item {
    id: scene

    // The run status and time the application shows for the online cycler.
    Instantiator {
        id: deviceRows
        model: DevicesModel
        delegate: QtObject {
            required property var model
            readonly property bool online: model.isConnected && model.connectionInitialized
            readonly property int status: model.deviceStatus
            readonly property int time: model.protocolTime
        }
    }

    TestCase {
        name: "LibraryRun"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed(Warnings.cyclerLink.concat([
                Warnings.librarySaved, Warnings.noDevicePicked])))

        property var window: null
        readonly property int timeout: 20000
        readonly property string steps: JSON.stringify([{
            objectType: "PCR", heatedLid: true, initTemp: 94, initTime: 120,
            denaturationTemp: 94, denaturationTime: 30, annealingTemp: 60, annealingTime: 30,
            extensionTemp: 72, extensionTime: 30, cyclesNum: 30, finalTemp: 72, finalTime: 60 }])

        function initTestCase() {
            for (const name of ["Bravo", "Charlie", "Delta"])
                verify(PcrCore.addProgram(name, steps, ProgramType.PT_PCR) >= 0)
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

        // The run time shown while the cycler runs; -1 otherwise (a restart shows
        // "loading" until a state from the cycler answers it).
        function shownTime() {
            for (let i = 0; i < deviceRows.count; ++i) {
                const row = deviceRows.objectAt(i)
                if (row.online && row.status === DeviceStatus.DS_RUNNING)
                    return row.time
            }
            return -1
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, "no child " + name)
            return found
        }

        function list() {
            const page = window.pageLoader.item
            verify(page && page.list, "the Library page shows")
            page.list.listView.forceLayout()
            return page.list.listView
        }

        function rowOf(name) {
            for (let r = 0; r < list().count; ++r) {
                const item = list().itemAtIndex(r)
                if (item && item.model.protocolName === name)
                    return item
            }
            return null
        }

        function chooseSort(text) {
            const combo = findChild(window.pageLoader.item, "sortCombo")
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            const entries = combo.popup.contentItem
            waitForRendering(entries)
            let entry = null
            for (let i = 0; i < entries.count; ++i) {
                const item = entries.itemAtIndex(i)
                if (item && item.contentItem.text === text)
                    entry = item
            }
            verify(entry, "the sort entry " + text)
            mouseClick(entry)
            tryVerify(() => !combo.popup.visible)
        }

        // The row buttons stand at the row's end, or left of the add button where
        // the row passes under it.
        function verifyButtonsClearOfAdd(row) {
            const buttons = child(row, "buttons")
            const add = window.pageLoader.item.addButton
            const rowTop = row.mapToItem(null, 0, 0).y
            const addTop = add.mapToItem(null, 0, 0).y
            if (addTop + add.height > rowTop && addTop < rowTop + row.height)
                verify(buttons.mapToItem(null, buttons.width, 0).x <= add.mapToItem(null, 0, 0).x,
                       "the buttons are clear of the add button")
            else
                compare(buttons.anchors.rightMargin, AppStyle.runningItemMargin, "the buttons end the row")
        }

        // Under each order the program of the last row is picked, run and restarted.
        function test_restartedRunKeepsThePick_data() {
            return ["A-Z", "Favorites", "Recent", "Most used"].map(order => ({ tag: order, order: order }))
        }

        function test_restartedRunKeepsThePick(data) {
            chooseSort(data.order)
            const last = list().itemAtIndex(list().count - 1)
            const name = last.model.protocolName
            const id = last.model.programId
            mouseClick(child(last, "name"))

            const cycler = TestCyclers.plug("usb 4", "Runner " + data.order)
            tryCompare(OnlineDevicesModel, "count", 1, timeout)
            mouseClick(child(rowOf(name), "runButton"))
            tryVerify(() => window.runningPage.visible, timeout, "the Monitor page comes to the front")
            tryVerify(() => TestCyclers.status(cycler) === "RUNNING", timeout, "the run starts")
            const page = window.runningPage
            const deviceId = page.currentDeviceId
            let status = null
            tryVerify(() => {
                const tabs = page.tabs.children
                for (let i = 0; i < tabs.length; ++i) {
                    if (tabs[i].row !== undefined && tabs[i].row && tabs[i].row.deviceId === deviceId)
                        status = tabs[i].status
                }
                return status !== null && status.enabled
            }, timeout, "the run's status panel answers")
            // The run goes on a good way, so that the time shown tells its restart.
            TestCyclers.advance(cycler, 60)
            tryVerify(() => shownTime() >= 60, timeout, "the run goes on")
            waitForRendering(page)
            mouseClick(child(status, "restartButton"))
            tryVerify(() => testFiles.programs().some(p => p.name === name && p.usedCount > 0), timeout,
                      "the restart counts as a use")
            // Unplugged only once the restart is known to have reached the cycler (its
            // states come after its answer): a restart that is not is told in a warning
            // that would hold the window.
            tryVerify(() => shownTime() >= 0 && shownTime() < 60, timeout,
                      "the run shows again from the start")
            TestCyclers.unplug(cycler)
            tryCompare(OnlineDevicesModel, "count", 0, timeout)

            mouseClick(child(window.mainMenu, "menu_library"))
            tryVerify(() => list().currentItem && list().currentItem.model.protocolName === name, 5000,
                      data.order + ": " + name + " is still the picked program")
            verifyButtonsClearOfAdd(list().currentItem)
            mouseClick(child(list().currentItem, "runButton"))
            tryVerify(() => window.dialogItem && window.dialogItem.protocolId !== undefined, timeout,
                      "RUN asks for a device")
            compare(window.dialogItem.protocolId, id)
            window.closeDialog(window.dialogId)
            tryVerify(() => !window.dialogItem)
        }
    }
}
