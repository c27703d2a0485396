import QtQuick
import QtTest
import Desktop.AppDialogs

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
}
