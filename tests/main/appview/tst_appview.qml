import QtQuick
import QtTest
import PCR.Program

// The application's own root view over the real controller, with the emulated
// devices of "--emulate" and a library of three programs: it loads the library,
// lists both devices, runs a program on the online one, writes every change of the
// library at once and lets its window close.
TestCase {
    id: testCase
    name: "Application"
    when: windowShown

    property var window: null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/main")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        tryVerify(() => window.visible, 5000, "the main window is shown")
    }

    function cleanupTestCase() {
        if (window)
            window.destroy()
    }

    function libraryPage() {
        window.showPage("library")
        return window.pageLoader.item
    }

    // The program ids and names of the Library page's rows.
    function rows() {
        const list = libraryPage().list
        const found = []
        for (let r = 0; r < list.listView.count; ++r) {
            list.currentIndex = r
            const item = list.listView.currentItem
            found.push({ id: item.model.programId, name: item.model.protocolName })
        }
        return found
    }

    function idOf(name) {
        const row = rows().find(r => r.name === name)
        return row ? row.id : -1
    }

    function test_1_libraryLoaded() {
        for (const name of ["Alpha", "Beta", "Gamma"])
            tryVerify(() => idOf(name) !== -1, 10000, name + " is listed")
    }

    function test_2_bothEmulatedDevicesListed() {
        tryCompare(DevicesModel, "count", 2, 10000)
        tryCompare(OnlineDevicesModel, "count", 1, 10000)
        window.showPage("devices")
        const list = findChild(window.pageLoader.item, "devicesList")
        verify(list !== null)
        tryCompare(list, "count", 2, 5000)
        // The online device's program is read back into the library and written.
        tryVerify(() => LibraryFile.names().includes("Default protocol"), 10000)
    }

    function test_3_runOnTheOnlineDevice() {
        const id = idOf("Beta")
        verify(id !== -1)
        libraryPage().run(id)
        compare(window.mainMenu.currentItem, "running")
        verify(window.runningPage.visible)
        // The Monitor page has a tab for the device that received Beta, with its
        // details rows.
        tryVerify(() => runTab("Beta") !== null, 10000, "a tab for the run of Beta")
        const tab = runTab("Beta")
        compare(tab.model.protocolId, id)
        verify(tab.model.protocolPropertyModel.count > 0)
    }

    function runTab(name) {
        const tabs = window.runningPage.tabBar
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            if (tab && tab.model.protocolName === name)
                return tab
        }
        return null
    }

    function test_4_libraryChangesWrittenAtOnce() {
        const page = libraryPage()
        page.copy(idOf("Gamma"))
        verify(LibraryFile.names().includes("Gamma (2)"))
        PcrCore.deleteProgram(idOf("Alpha"))
        verify(!LibraryFile.names().includes("Alpha"))
        const names = LibraryFile.names()
        for (const name of ["Beta", "Gamma", "Gamma (2)", "Default protocol"])
            verify(names.includes(name), name + " is stored")
    }

    function test_5_windowCloses() {
        let accepted = false
        const onClosing = close => { accepted = close.accepted }
        window.closing.connect(onClosing)
        window.close()
        window.closing.disconnect(onClosing)
        verify(accepted, "the root view lets the window close, which quits the application")
        verify(!window.visible)
    }
}
