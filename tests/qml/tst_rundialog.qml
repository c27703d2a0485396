import QtQuick
import QtTest
import Desktop.AppDialogs
import "warnings.js" as Warnings

// The run dialog against the real controller: with no device online it leads to
// the Devices page; with the emulated devices it offers the online one, and the
// upload goes to the controller with the dialog's program.
Item {
    id: rootItem
    width: 1280
    height: 768

    property var controller: recorder
    property var pagesShown: []
    property Item windowLayer: null

    function showPage(name) {
        pagesShown.push(name)
    }

    QtObject {
        id: recorder
        property var uploads: []
        function startMultiUpload(programId) {
            uploads.push(programId)
        }
    }

    Component {
        id: runDialog
        RunDialog { protocolId: 7 }
    }

    TestCase {
        name: "RunDialog"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed([Warnings.librarySaved,
                                                      Warnings.emulatedStateUnnamed]))

        // The picture of the whole scene, read at the item's middle.
        function middleOf(item) {
            const middle = item.mapToItem(rootItem, item.width / 2, item.height / 2)
            return grabImage(rootItem).pixel(middle.x, middle.y)
        }

        function test_1_noDeviceOnline() {
            compare(OnlineDevicesModel.count, 0)
            const dialog = createTemporaryObject(runDialog, rootItem)
            compare(dialog.title, "No PCR machine connected")
            verify(findChild(dialog, "emptyBody").visible)
            verify(!findChild(dialog, "deviceBody").visible)
            const closed = createTemporaryObject(signalSpyComponent, rootItem,
                                                 { target: dialog, signalName: "close" })
            mouseClick(findChild(dialog, "okButton"))
            compare(rootItem.pagesShown, ["devices"])
            compare(closed.count, 1)
        }

        function test_2_selectAndUpload() {
            TestDevices.emulate()
            tryVerify(() => OnlineDevicesModel.count > 0, 10000)
            const dialog = createTemporaryObject(runDialog, rootItem)
            compare(dialog.title, "Select PCR machine")
            compare(OnlineDevicesModel.selectedCount, 0)
            const upload = findChild(dialog, "uploadButton")
            verify(!upload.enabled)
            // The disabled button still shows its label, in a colour its background does not have.
            const label = findChild(upload, "label")
            verify(label.visible)
            compare(label.text, "Upload")
            verify(!Qt.colorEqual(label.color, upload.background.color))
            const list = findChild(dialog, "deviceList")
            tryVerify(() => list.itemAtIndex(0) !== null)
            const row = list.itemAtIndex(0)
            const mark = findChild(row, "selectionMark")
            compare(mark.source, "qrc:/resources/images/approved_button_hover.svg")
            waitForRendering(list)
            const unselectedMiddle = middleOf(mark)
            mouseClick(row)
            compare(OnlineDevicesModel.selectedCount, 1)
            compare(mark.source, "qrc:/resources/images/approved_button_down.svg")
            waitForRendering(list)
            // An unselected mark must not look like a selected one.
            const selectedMiddle = middleOf(mark)
            verify(Math.abs(selectedMiddle.r - unselectedMiddle.r) + Math.abs(selectedMiddle.g - unselectedMiddle.g)
                   + Math.abs(selectedMiddle.b - unselectedMiddle.b) > 0.3,
                   "marks " + unselectedMiddle + " and " + selectedMiddle)
            verify(upload.enabled)
            mouseClick(upload)
            compare(recorder.uploads, [7])
        }

        function test_3_selectionClearedOnOpenAndTitleClose() {
            tryVerify(() => OnlineDevicesModel.count > 0, 10000)
            const first = createTemporaryObject(runDialog, rootItem)
            const list = findChild(first, "deviceList")
            tryVerify(() => list.itemAtIndex(0) !== null)
            waitForRendering(list)
            mouseClick(list.itemAtIndex(0))
            compare(OnlineDevicesModel.selectedCount, 1)
            first.closeFromTitle()
            compare(OnlineDevicesModel.selectedCount, 0)
            mouseClick(list.itemAtIndex(0))
            compare(OnlineDevicesModel.selectedCount, 1)
            createTemporaryObject(runDialog, rootItem)
            compare(OnlineDevicesModel.selectedCount, 0)
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    // An editor's field behind the dialog host, which holds the keyboard until a
    // question opens over it.
    TextInput {
        id: behind
        objectName: "behind"
        width: 200
        height: 30
        activeFocusOnTab: true
    }

    AppDialog {
        id: host
        anchors.fill: parent
    }

    property int dialogId: host.dialogId
    property var closedDialogs: []
    function closeDialog(id) {
        closedDialogs = closedDialogs.concat([id])
        host.close()
    }

    // The run question keeps the keyboard: Tab and Backtab run round its buttons,
    // outlined, Return presses the outlined one and Escape answers "No".
    TestCase {
        name: "RunQuestion"
        when: windowShown

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function test_keyboardStaysOnTheQuestion_data() {
            return [{ tag: "escape after a round", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab],
                      press: Qt.Key_Escape, answer: "rejected" },
                    { tag: "return on No", keys: [Qt.Key_Tab], press: Qt.Key_Return, answer: "rejected" },
                    { tag: "return on Yes to All", keys: [Qt.Key_Backtab], press: Qt.Key_Return,
                      answer: "acceptedAll" },
                    { tag: "return on Yes", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab],
                      press: Qt.Key_Return, answer: "acceptedOne" }]
        }

        function test_keyboardStaysOnTheQuestion(data) {
            rootItem.closedDialogs = []
            mouseClick(behind)
            verify(behind.activeFocus)
            host.show("QuestionDialog.qml", { text: "Run?", multiUpload: true })
            const question = host.dialogItem
            verify(question !== null)
            const answers = {}
            for (const name of ["rejected", "acceptedOne", "acceptedAll"])
                answers[name] = createTemporaryObject(signalSpyComponent, rootItem,
                                                      { target: question, signalName: name })
            const buttons = ["noButton", "yesButton", "yesToAllButton"].map(n => findChild(question, n))
            for (const key of data.keys) {
                keyClick(key, key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
                tryVerify(() => buttons.indexOf(rootItem.Window.activeFocusItem) >= 0, 2000,
                          "the keyboard stays on the question's buttons")
                verify(rootItem.Window.activeFocusItem.background.border.width > 0, "the focused button is outlined")
            }
            keyClick(data.press)
            for (const name in answers)
                compare(answers[name].count, name === data.answer ? 1 : 0, name)
            compare(rootItem.closedDialogs.length, 1)
            verify(!behind.text.length)
        }
    }
}
