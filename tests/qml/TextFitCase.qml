import QtQuick
import QtTest
import "textfit.js" as TextFit
import "warnings.js" as Warnings

// A test case that opens the application's main window and looks, in each of the five
// languages and at both window sizes, at whether every shown text keeps to the place
// its layout gives it (textfit.js).
TestCase {
    id: testCase

    property var window: null
    readonly property int timeout: 20000
    // The time a view is given to settle into its layout, with room for a slow machine.
    readonly property int settleTime: 3000
    // English, then the four catalogues.
    readonly property var languages: ["", "fr", "es", "ru", "pl"]

    when: windowShown

    // The warnings the checks bring about themselves: the controller logs each write of
    // the library file and a run asked with several cyclers online, which opens the run
    // dialog; the links of the simulated cyclers, which the checks unplug, keep silent or
    // busy and bring back, on a loaded machine slower than the cyclers expect, log their
    // losses, resends, the late answers to frames sent again, and reconnections (beyond
    // the lines of a cycler's link that every view test with simulated cyclers lets pass).
    readonly property var expectedWarnings: Warnings.cyclerLink.concat(Warnings.cyclerUnanswered, [
        Warnings.librarySaved, Warnings.noDevicePicked,
        "BLE (re_)?connecting timeout", "BLE watchdog timeout", "BLE disconnection not confirmed",
        "Reinitialize timer has expired", "\"\\{[-0-9a-f]+\\}\" Error occured: ", "HID write error",
        "Message of type \\d+ not sent: ", "Payload dropped after ", "Reception abandoned: ",
        "\\[Data\\] frame outside an announced payload dropped", "Initialisation step not answered ",
        "The device did not answer its initialisation ", "The program did not reach device ",
        "A run state .* did not reach device", "The request for the state stream was not delivered"
    ])

    // Any other warning of the application fails the check, as in the other view tests.
    // The messages of ours these tests bring about, allowed in every function;
    // any other warning or critical message of ours fails them.
    readonly property bool messagesAllowed:
        TestMessages.allow(this, Warnings.allowed(expectedWarnings))

    // The window at the size it opens with, then at the smallest a person can make it.
    function sizes() {
        return [{ width: 1280, height: 768 }, { width: window.minimumWidth, height: window.minimumHeight }]
    }

    function openWindow() {
        const component = Qt.createComponent("qrc:/main")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
        window.requestActivate()
        tryVerify(() => window.active, 5000, "the main window becomes active")
        window.visibility = Window.Windowed
        resize(sizes()[0])
    }

    function closeWindow() {
        TestLanguage.use("")
        window.destroy()
    }

    // The window at the given size, whatever the screen it is on.
    function resize(size) {
        window.width = size.width
        window.height = size.height
        tryVerify(() => window.contentItem.width === size.width && window.contentItem.height === size.height,
                  5000, "the window is " + size.width + "x" + size.height)
    }

    function child(item, name) {
        const found = findChild(item, name)
        verify(found !== null, "no child " + name)
        return found
    }

    // The faults of the texts under the window once the views have settled: a layout
    // that animates into place is looked at once it stays still, an editor's parts once
    // their rows have their height; labels of columns side by side that read as one, texts
    // side by side that read alike, and an elided text without its whole text in a tool
    // tip under the mouse, are faults too.
    function settledFaults() {
        const root = window.contentItem.parent
        tryVerify(() => TextFit.partsStill(root), timeout, "the editor's parts stand still")
        let before = TextFit.layout(root)
        for (let waited = 0; waited < settleTime; waited += 100) {
            wait(100)
            const now = TextFit.layout(root)
            if (now === before)
                break
            before = now
        }
        // Then each elided text under the window, with the mouse resting on it.
        return TextFit.faults(root).concat(TextFit.columnsRunTogether(root), TextFit.labelsReadAlike(root),
                                           TextFit.hoverFaults(testCase, root))
    }

    // The faults of the texts under the window in every language at both sizes;
    // prepare(), when given, brings the state up again in the language in force, as a
    // person opens a question that is worded when it is asked.
    function checkEveryLanguage(what, prepare) {
        const found = []
        for (const size of sizes()) {
            resize(size)
            for (const code of languages) {
                verify(TestLanguage.use(code), "the catalogue " + code)
                if (prepare)
                    prepare()
                window.update()
                waitForRendering(window.contentItem)
                const where = size.width + "x" + size.height + " " + (code || "en") + ": "
                found.push(...settledFaults().map(f => where + f))
            }
        }
        resize(sizes()[0])
        verify(TestLanguage.use(""))
        for (const fault of found)
            console.warn(what + ": " + fault)
        verify(found.length === 0, what + ": " + found.length + " texts out of their place")
    }
}
