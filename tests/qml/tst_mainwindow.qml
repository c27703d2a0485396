import QtQuick
import QtTest
import PCR.Program
import "warnings.js" as Warnings

// The main window with its page slots, menus and dialog machinery, driven by
// the controller's signals. Commands to the controller are recorded by a
// stand-in set as the window's controller.
Item {
    id: scene

    TestCase {
        id: testCase
        name: "MainWindow"
        when: windowShown

        property var window: null
        property var recorder: null

        Component {
            id: recorderComponent
            QtObject {
                property var calls: []
                property int runResult: RunResult.RPR_SUCCESS
                property var afterUpload: null
                function record(call) {
                    calls = calls.concat([call])
                }
                function runProgram(programId, force, deviceId) {
                    record(["runProgram", programId, force, deviceId])
                    return runResult
                }
                function uploadSelection() {
                    record(["uploadSelection"])
                    if (afterUpload) {
                        const next = afterUpload
                        afterUpload = null
                        next()
                    }
                }
                function setMultiUploadForAll() { record(["setMultiUploadForAll"]) }
                function importProtocols(file) { record(["importProtocols", file]) }
                function exportProtocols(file) { record(["exportProtocols", file]) }
                function exportRunData(file, deviceId) { record(["exportRunData", file, deviceId]); return true }
                function existingExportFiles(file) { return [] }
                function existingRunDataFiles(file) { return [] }
                function toggleDnaVisibilityButton() { record(["toggleDnaVisibilityButton"]) }
                function toggleAnimationGifsButton() { record(["toggleAnimationGifsButton"]) }
                function names() { return calls.map(c => c[0]) }
            }
        }

        // The messages of ours these tests bring about, allowed in every function;
        // any other warning or critical message of ours fails them.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed())

        function init() {
            const component = Qt.createComponent("qrc:/main")
            compare(component.status, Component.Ready, component.errorString())
            window = createTemporaryObject(component, null)
            verify(window !== null)
            recorder = createTemporaryObject(recorderComponent, scene)
            window.controller = recorder
            window.requestActivate()
            tryVerify(() => window.active, 5000, "the main window becomes active")
        }

        function dialog() {
            return window.dialogItem
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, "no child " + name)
            return found
        }

        function test_startState() {
            compare(window.title, "Quorvin")
            compare(window.minimumWidth, 640)
            compare(window.minimumHeight, 480)
            compare(window.mainMenu.currentItem, "library")
            verify(window.pageLoader.source.toString().endsWith("qml/Desktop/Pages/LibraryPage.qml"))
            verify(!window.runningPage.visible)
            compare(window.pagesData.librarySortOrder, "used")
            compare(window.pageLoader.item.sortType, "recent")
            verify(!window.dialogItem)
        }

        function test_runningScreenReplacesDevicesPage() {
            window.showPage("devices")
            verify(window.pageLoader.source.toString().endsWith("DevicesPage.qml"))
            PcrCore.showRunningScreen()
            compare(window.mainMenu.currentItem, "running")
            verify(window.runningPage.visible)
            compare(window.pageLoader.source.toString(), "")
            compare(window.pageLoader.item, null)
            compare(window.currentPage, window.runningPage)
        }

        function test_unknownPageDoesNothing() {
            window.showPage("nowhere")
            compare(window.mainMenu.currentItem, "library")
        }

        function test_menuClickSwitchesPage() {
            mouseClick(child(window.mainMenu, "menu_devices"))
            compare(window.mainMenu.currentItem, "devices")
            verify(window.pageLoader.source.toString().endsWith("DevicesPage.qml"))
        }

        function test_librarySortOrderSurvivesPageSwitch() {
            window.pageLoader.item.sortType = "az"
            window.showPage("devices")
            compare(window.pagesData.librarySortOrder, "az")
            window.showPage("running")
            window.showPage("library")
            compare(window.pageLoader.item.sortType, "az")
            verify(!window.runningPage.visible)
        }

        // A notice that arrives while a question waits is shown once the question is
        // answered, by a click or by Escape.
        function test_noticeWaitsForQuestion_data() {
            return [{ tag: "info, No", emit: () => PcrCore.showInfoDialog("Info title", "Something happened"),
                      answer: () => mouseClick(child(dialog(), "noButton")), text: "text" },
                    { tag: "warning, Escape", emit: () => PcrCore.showWarningDialog("Info title", "Something happened"),
                      answer: () => keyClick(Qt.Key_Escape), text: "msg" },
                    { tag: "warning, Yes", emit: () => PcrCore.showWarningDialog("Info title", "Something happened"),
                      answer: () => mouseClick(child(dialog(), "yesButton")), text: "msg" }]
        }

        function test_noticeWaitsForQuestion(data) {
            PcrCore.showRunningProtocolDialog("Run", "Restart?", 4, 7, true)
            const question = dialog()
            verify(question.assignedItemId === 4)
            data.emit()
            wait(0)
            compare(dialog(), question)
            verify(question.activeFocus)
            data.answer()
            tryVerify(() => dialog() && dialog() !== question, 5000, "the notice follows the answer")
            compare(dialog().title, "Info title")
            compare(dialog()[data.text], "Something happened")
        }

        // Notices come one after another in the order they arrived, over an editor too;
        // one that is already shown or waiting is not shown again.
        function test_noticesComeInTurn_data() {
            return [{ tag: "dialog host", editor: false }, { tag: "over an editor", editor: true }]
        }

        function test_noticesComeInTurn(data) {
            if (data.editor)
                window.showDialog(Qt.resolvedUrl("EditorStub.qml"), {})
            const editor = dialog()
            PcrCore.showWarningDialog("First", "one")
            PcrCore.showInfoDialog("Second", "two")
            PcrCore.showWarningDialog("First", "one")
            PcrCore.showWarningDialog("Third", "three")
            const notice = () => data.editor ? (window.noticeWindow.visible ? window.noticeWindow : null)
                                             : dialog()
            const shown = []
            for (let i = 0; i < 3; ++i) {
                tryVerify(() => notice() !== null && shown.indexOf(notice().title) < 0, 5000)
                shown.push(notice().title)
                keyClick(Qt.Key_Escape)
            }
            compare(shown, ["First", "Second", "Third"])
            tryVerify(() => notice() === null, 5000)
            compare(dialog(), data.editor ? editor : null)
        }

        // A notice that arrives while a window asks the user (here whether to replace
        // a file) waits for the answer and leaves that window the keyboard.
        function test_noticeWaitsForWindowQuestion() {
            window.exportAfterConfirm(["/tmp/out.plfx"], () => recorder.record(["export"]))
            const confirm = window.overwriteWindow
            verify(confirm.visible && confirm.activeFocus)
            PcrCore.showWarningDialog("Warning", "Device unavailable")
            wait(0)
            verify(confirm.activeFocus, "the question keeps the keyboard")
            verify(!dialog())
            keyClick(Qt.Key_Escape)
            verify(!confirm.visible)
            tryVerify(() => dialog() && dialog().msg === "Device unavailable", 5000)
            compare(recorder.calls.length, 0)
        }

        // A question that arrives while a notice is shown comes first; the notice is
        // shown again after it.
        function test_questionKeepsDisplacedNotice() {
            PcrCore.showWarningDialog("Warning", "Device unavailable")
            const warning = dialog()
            PcrCore.showRunningProtocolDialog("Run", "Restart?", 4, 7, false)
            verify(dialog() !== warning)
            compare(dialog().text, "Restart?")
            mouseClick(child(dialog(), "noButton"))
            tryVerify(() => dialog() && dialog().msg === "Device unavailable", 5000)
            mouseClick(child(dialog(), "okButton"))
            tryVerify(() => !dialog(), 5000)
        }

        // The run dialog holds the user's choice of devices as an editor holds input.
        function test_controllerNoticeKeepsOpenEditor_data() {
            const editor = Qt.resolvedUrl("EditorStub.qml")
            return [{ tag: "warning", emit: () => PcrCore.showWarningDialog("Warning", "Device unavailable"),
                      url: editor, title: "Editor" },
                    { tag: "info", emit: () => PcrCore.showInfoDialog("Info", "Device unavailable"),
                      url: editor, title: "Editor" },
                    { tag: "warning over run dialog", emit: () => PcrCore.showWarningDialog("Warning", "Device unavailable"),
                      url: "RunDialog.qml", title: "No PCR machine connected" }]
        }

        function test_controllerNoticeKeepsOpenEditor(data) {
            window.showDialog(data.url, { })
            const editor = dialog()
            compare(editor.title, data.title)
            const id = window.dialogId
            data.emit()
            compare(dialog(), editor)
            compare(window.dialogId, id)
            verify(window.noticeWindow.visible)
            compare(window.noticeWindow.msg, "Device unavailable")
            verify(child(window.windowLayer, "windowCover").visible)
            mouseClick(child(window.noticeWindow, "okButton"))
            verify(!window.noticeWindow.visible)
            verify(!child(window.windowLayer, "windowCover").visible)
            compare(dialog(), editor)
            compare(recorder.calls.length, 0)
        }

        function test_warningWindowOkClosesHost() {
            PcrCore.showWarningDialog("Warning", "Protocol not sent")
            const warning = dialog()
            verify(warning.visible)
            compare(warning.msg, "Protocol not sent")
            mouseClick(child(warning, "okButton"))
            tryVerify(() => !window.dialogItem, 5000, "OK closes the dialog host")
            compare(recorder.calls.length, 0)
        }

        function test_escapeOnQuestionAnswersNo() {
            PcrCore.showRunningProtocolDialog("Run", "Stop and start?", 4, 7, true)
            const question = dialog()
            verify(question.activeFocus)
            keyClick(Qt.Key_Escape)
            compare(recorder.names(), ["uploadSelection"])
            tryVerify(() => !window.dialogItem, 5000, "the question closes")
        }

        function test_titleCloseOnQuestionAnswersNo() {
            PcrCore.showRunningProtocolDialog("Run", "Stop and start?", 4, 7, false)
            mouseClick(child(dialog(), "titleCloseButton"))
            compare(recorder.names(), ["uploadSelection"])
            tryVerify(() => !window.dialogItem, 5000, "the question closes")
        }

        function test_answerNoGoesOnWithNextQuestion() {
            PcrCore.showRunningProtocolDialog("Run", "First device?", 4, 7, true)
            recorder.afterUpload = () => PcrCore.showRunningProtocolDialog("Run", "Second device?", 4, 8, true)
            keyClick(Qt.Key_Escape)
            compare(recorder.names(), ["uploadSelection"])
            wait(0)
            verify(window.dialogItem !== null, "the next device's question stays open")
            compare(dialog().text, "Second device?")
            compare(dialog().deviceItemId, 8)
        }

        function test_yesRunsAndNextQuestionStaysOpen() {
            PcrCore.showRunningProtocolDialog("Run", "First device?", 4, 7, true)
            recorder.afterUpload = () => PcrCore.showRunningProtocolDialog("Run", "Second device?", 4, 8, true)
            mouseClick(child(dialog(), "yesButton"))
            compare(recorder.calls, [["runProgram", 4, true, 7], ["uploadSelection"]])
            wait(0)
            verify(window.dialogItem !== null)
            compare(dialog().text, "Second device?")
        }

        function test_yesToAll() {
            PcrCore.showRunningProtocolDialog("Run", "First device?", 4, 7, true)
            const yesToAll = child(dialog(), "yesToAllButton")
            verify(yesToAll.visible)
            mouseClick(yesToAll)
            compare(recorder.names(), ["setMultiUploadForAll", "runProgram", "uploadSelection"])
            tryVerify(() => !window.dialogItem, 5000, "the question closes")
        }

        function test_yesToAllOnlyForSeveralDevices() {
            PcrCore.showRunningProtocolDialog("Run", "Restart?", 4, 7, false)
            verify(!child(dialog(), "yesToAllButton").visible)
        }

        // Whatever became of the device answered for, the upload goes on.
        function test_yesGoesOnWithUpload_data() {
            return [{ tag: "unsupported", result: RunResult.RPR_PROTOCOL_UNSUPPORTED_BY_DEVICE },
                    { tag: "busy", result: RunResult.RPR_EEPROM_BUSY },
                    { tag: "gone", result: RunResult.RPR_NO_DEVICE_SELECTED }]
        }

        function test_yesGoesOnWithUpload(data) {
            recorder.runResult = data.result
            PcrCore.showRunningProtocolDialog("Run", "Restart?", 4, 7, true)
            mouseClick(child(dialog(), "yesButton"))
            compare(recorder.names(), ["runProgram", "uploadSelection"])
        }

        function test_infoButtonAnswersRejected() {
            PcrCore.showInfoDialog("Device is busy", "Busy")
            mouseClick(child(dialog(), "infoButton"))
            compare(recorder.names(), ["uploadSelection"])
            tryVerify(() => !window.dialogItem, 5000, "the information dialog closes")
        }

        function test_outsideNamesArePlainText_data() {
            const name = "<b>Cycler</b><img src=\"file:///etc/passwd\">"
            return [
                { tag: "question", emit: () => PcrCore.showRunningProtocolDialog("Run", name, 1, 2, false), text: "questionText" },
                { tag: "info", emit: () => PcrCore.showInfoDialog("Info", name), text: "infoText" },
                { tag: "warning", emit: () => PcrCore.showWarningDialog("Warning", name), text: "message" },
            ]
        }

        function test_outsideNamesArePlainText(data) {
            data.emit()
            const text = child(dialog(), data.text)
            compare(text.textFormat, Text.PlainText)
            compare(text.text, "<b>Cycler</b><img src=\"file:///etc/passwd\">")
        }

        function test_languageNoticeIsStyled() {
            window.showLanguageInfoDialog("Language", "Language will be changed to <b>French</b>")
            compare(dialog().buttonText, "OK")
            compare(child(dialog(), "infoText").textFormat, Text.StyledText)
        }

        function test_closeDialogIgnoresStaleId() {
            window.showDialog("InfoDialog.qml", { text: "first" })
            const staleId = window.dialogId
            window.showDialog("InfoDialog.qml", { text: "second" })
            window.closeDialog(staleId)
            compare(dialog().text, "second")
            window.closeDialog(window.dialogId)
            tryVerify(() => !window.dialogItem)
        }

        function test_waitDialogThenPostDialog() {
            const id = window.dialogId
            window.showWaitDialog("InfoDialog.qml", { text: "after waiting" }, 20)
            compare(window.dialogId, id)
            verify(window.dialogItem.interval === 20)
            tryVerify(() => window.dialogItem && window.dialogItem.text === "after waiting", 5000,
                      "the post dialog follows the wait")
            compare(window.dialogId, id + 1)
        }

        function test_closeConfirmAsksFirst() {
            window.showDialog("InfoDialog.qml", { text: "edit", closeConfirm: true })
            const frame = dialog()
            keyClick(Qt.Key_Escape)
            verify(frame.confirmWindow.visible)
            compare(frame.confirmWindow.msg, "Changes will not be saved.\n Are you sure you want to close?")
            mouseClick(child(frame.confirmWindow, "noButton"))
            verify(!frame.confirmWindow.visible)
            compare(dialog(), frame)
            keyClick(Qt.Key_Escape)
            mouseClick(child(frame.confirmWindow, "yesButton"))
            tryVerify(() => !window.dialogItem, 5000, "Yes closes the frame")
        }

        function test_pageMenuOfEmptyLibrary() {
            const page = window.pageLoader.item
            mouseClick(child(page, "menuButton"))
            const menu = child(page, "pageMenu")
            tryVerify(() => menu.opened)
            const entries = menu.entries
            compare(entries.count, 7)
            const items = []
            for (let i = 0; i < entries.count; ++i)
                items.push(entries.get(i).item)
            compare(items, ["library_import", "library_export", "run_data_export", "language",
                            "DnaChartToggle", "AnimationGifsToggle", "version"])
            verify(entries.get(0).enabled)
            verify(!entries.get(1).enabled, "nothing to export from an empty library")
            verify(!entries.get(2).enabled)
            compare(entries.get(6).text, "Version 3.0.0:" + PCRConst.applicationVersion)
            mouseClick(child(menu.contentItem, "pageMenu_version"))
            tryVerify(() => !menu.visible)
            compare(recorder.calls.length, 0)
        }

        function test_pageMenuRequestsReachController_data() {
            return [{ tag: "DNA chart", item: "DnaChartToggle", call: "toggleDnaVisibilityButton" },
                    { tag: "animations", item: "AnimationGifsToggle", call: "toggleAnimationGifsButton" }]
        }

        function test_pageMenuRequestsReachController(data) {
            window.pageLoader.item.menuItemSelected(data.item)
            compare(recorder.names(), [data.call])
            window.showPage("running")
            window.runningPage.menuItemSelected(data.item)
            compare(recorder.names(), [data.call, data.call])
        }

        function test_bellButtonFlipsBell() {
            const button = child(window.pageLoader.item, "bellButton")
            const before = Bell.activeForAll
            mouseClick(button)
            compare(Bell.activeForAll, !before)
            compare(button.upImageSource, before ? "qrc:/resources/images/bell_grey.svg"
                                                 : "qrc:/resources/images/bell_enabled_down.svg")
            mouseClick(button)
            compare(Bell.activeForAll, before)
        }

        // On a machine without an audio server Qt Multimedia warns once a bell's sound,
        // loaded in Qt's own thread, is ready: at a time no test controls, which a test
        // that fails on the application's warnings goes on through.
        function test_bellSoundReadyWithinTest() {
            const bell = TestBells.make()
            tryVerify(() => TestBells.loaded(bell), 30000, "the bell's sound loaded")
        }

        // The platform dialogs are never opened here: the test chooses the file.
        function test_fileDialogsHandTheFileToController_data() {
            return [
                { tag: "import", dialog: "importDialog", file: "file:///tmp/lib.plfx",
                  call: ["importProtocols", "file:///tmp/lib.plfx"] },
                { tag: "export", dialog: "exportDialog", file: "file:///tmp/out.plfx",
                  call: ["exportProtocols", "file:///tmp/out.plfx"] },
                { tag: "run data", dialog: "runDataDialog", file: "file:///tmp/run.csv",
                  call: ["exportRunData", "file:///tmp/run.csv", 12] },
            ]
        }

        function test_fileDialogsHandTheFileToController(data) {
            window.runningPage.currentDeviceId = 12
            const dialog = window[data.dialog]
            dialog.file = data.file
            dialog.accepted()
            compare(recorder.calls, [data.call])
        }

        function test_fileDialogSettings() {
            compare(window.importDialog.title, "Choose file(s) to import")
            compare(window.importDialog.nameFilters, ["Library files (*.plf *.plfx)"])
            compare(window.importDialog.acceptLabel, "Import")
            compare(window.exportDialog.title, "Choose file to export to")
            compare(window.exportDialog.acceptLabel, "Export")
            compare(window.runDataDialog.nameFilters, ["Csv file (*.csv)"])
            verify(window.importDialog.folder.toString().startsWith("file://"))
        }

        function test_monitorPageEnablesRunDataWithCurrentTab() {
            window.showPage("running")
            const menu = child(window.runningPage, "pageMenu")
            menu.rebuild()
            verify(!menu.entries.get(2).enabled)
            window.runningPage.currentDeviceId = 3
            menu.rebuild()
            verify(menu.entries.get(2).enabled)
            verify(!menu.entries.get(0).enabled)
            verify(!menu.entries.get(1).enabled)
        }

        function test_languageWindowFromMenu() {
            window.pageLoader.item.menuItemSelected("language")
            verify(window.languageWindow.visible)
            verify(child(window.windowLayer, "windowCover").visible)
            keyClick(Qt.Key_Escape)
            verify(!window.languageWindow.visible)
            verify(!child(window.windowLayer, "windowCover").visible)
        }
    }
}
