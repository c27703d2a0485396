import QtQuick
import QtTest
import Qt.labs.platform as Platform
import PCR.Program
import "warnings.js" as Warnings

// The page menu's file actions and the language window in the main window with
// the real controller. The platform file dialogs are never opened: the test
// chooses the file and accepts. Commands pass through a recorder that forwards
// them to the controller, so that the test sees whether an export was run.
Item {
    id: scene

    TestCase {
        id: testCase
        name: "FileExchange"
        when: windowShown

        property var window: null
        property var recorder: null
        readonly property string home: Platform.StandardPaths.writableLocation(
                                           Platform.StandardPaths.HomeLocation).toString()

        Component {
            id: recorderComponent
            QtObject {
                property var calls: []
                function record(call) {
                    calls = calls.concat([call])
                }
                function existingExportFiles(file) { return PcrCore.existingExportFiles(file) }
                function existingRunDataFiles(file) { return PcrCore.existingRunDataFiles(file) }
                function exportProtocols(file) {
                    record(["exportProtocols", file])
                    PcrCore.exportProtocols(file)
                }
                function exportRunData(file, deviceId) {
                    record(["exportRunData", file, deviceId])
                    return PcrCore.exportRunData(file, deviceId)
                }
                function importProtocols(file) {
                    record(["importProtocols", file])
                    PcrCore.importProtocols(file)
                }
            }
        }

        function initTestCase() {
            // One program of each generation's kind, so that both files of the pair hold one.
            verify(PcrCore.addProgram("Exchange ramp",
                                      '[{"objectType":"Linear Ramp","time":600,"startTemp":30,"finalTemp":90}]',
                                      ProgramType.PT_LINEAR_RAMP) > -1)
        }

        // The controller logs a failed write and each write of the library file; any other
        // warning or critical message of ours fails the tests, in every function.
        readonly property bool messagesAllowed:
            TestMessages.allow(this, Warnings.allowed([
                "Can't open file", "Could not save protocols", "Name of protocols file is empty"]))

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

        function fileUrl(name) {
            return home + "/" + name
        }

        function exportTo(dialog, name) {
            dialog.file = fileUrl(name)
            dialog.accepted()
        }

        function calls(name) {
            return recorder.calls.filter(c => c[0] === name)
        }

        function test_exportWritesThePairNextToTheChosenName_data() {
            return [{ tag: "plfx chosen", name: "pair-a.plfx", base: "pair-a" },
                    { tag: "plf chosen", name: "pair-b.plf", base: "pair-b" },
                    { tag: "no suffix", name: "pair-c", base: "pair-c" }]
        }

        function test_exportWritesThePairNextToTheChosenName(data) {
            compare(PcrCore.existingExportFiles(fileUrl(data.name)).length, 0)
            exportTo(window.exportDialog, data.name)
            compare(calls("exportProtocols").length, 1, "nothing to replace, so no question")
            verify(!window.overwriteWindow.visible)
            const written = PcrCore.existingExportFiles(fileUrl(data.name))
            compare(written.map(p => p.substring(p.lastIndexOf("/") + 1)).sort(),
                    [data.base + ".plf", data.base + ".plfx"])
            verify(!window.dialogItem, "no warning after a good export")
        }

        function test_exportAsksBeforeReplacingThePair_data() {
            return [{ tag: "No keeps the files", button: "noButton", exports: 1 },
                    { tag: "Yes replaces them", button: "yesButton", exports: 2 },
                    { tag: "Escape keeps the files", key: Qt.Key_Escape, exports: 1 },
                    { tag: "Return replaces them", key: Qt.Key_Return, exports: 2 }]
        }

        function test_exportAsksBeforeReplacingThePair(data) {
            const name = "asked-" + data.exports + (data.key ? "key" : "button") + ".plfx"
            exportTo(window.exportDialog, name)
            compare(calls("exportProtocols").length, 1)
            exportTo(window.exportDialog, name)
            const question = window.overwriteWindow
            verify(question.visible, "the second export asks first")
            compare(calls("exportProtocols").length, 1)
            const lines = question.msg.split("\n")
            verify(lines[0].startsWith("These files already exist"))
            verify(lines.some(l => l.endsWith(".plf")) && lines.some(l => l.endsWith(".plfx")), question.msg)
            const message = findChild(question, "message")
            compare(message.textFormat, Text.PlainText)
            if (data.key)
                keyClick(data.key)
            else
                mouseClick(findChild(question, data.button))
            verify(!question.visible)
            compare(calls("exportProtocols").length, data.exports)
            // A later export without existing files is not held by an old question.
            exportTo(window.exportDialog, "fresh-" + name)
            compare(calls("exportProtocols").length, data.exports + 1)
        }

        function test_failedExportIsShownAsWarning() {
            exportTo(window.exportDialog, "no-such-folder/lib.plfx")
            compare(calls("exportProtocols").length, 1)
            tryVerify(() => window.dialogItem !== null)
            compare(window.dialogItem.title, "Export failed")
            verify(window.dialogItem.msg.indexOf("lib.plf") >= 0, window.dialogItem.msg)
            compare(PcrCore.existingExportFiles(fileUrl("no-such-folder/lib.plfx")).length, 0)
        }

        function test_runDataAsksBeforeReplacingTheFile_data() {
            return [{ tag: "No", button: "noButton", exports: 0 },
                    { tag: "Yes", button: "yesButton", exports: 1 }]
        }

        function test_runDataAsksBeforeReplacingTheFile(data) {
            // A file of programs written under a ".csv" name is one the run data would replace.
            const name = "taken-" + data.button
            PcrCore.exportV3Protocols(fileUrl(name + ".csv"))
            window.runningPage.currentDeviceId = 7
            exportTo(window.runDataDialog, name + ".csv")
            const question = window.overwriteWindow
            verify(question.visible)
            verify(question.msg.startsWith("This file already exists:\n"), question.msg)
            verify(question.msg.indexOf(name + ".csv\n") > 0, question.msg)
            // The device chosen when the file was chosen is the one exported.
            window.runningPage.currentDeviceId = 8
            mouseClick(findChild(question, data.button))
            const runs = calls("exportRunData")
            compare(runs.length, data.exports)
            if (data.exports)
                compare(runs[0], ["exportRunData", fileUrl(name + ".csv"), 7])
        }

        // The settings file (written at start) is not asked about: the export
        // refuses it.
        function test_runDataToTheSettingsFileIsNotAsked() {
            const settings = "Documents/QuorvinData/settings.ini"
            window.runningPage.currentDeviceId = 5
            exportTo(window.runDataDialog, settings)
            verify(!window.overwriteWindow.visible, "no question for a file that is refused")
            compare(calls("exportRunData"), [["exportRunData", fileUrl(settings), 5]])
            tryVerify(() => window.dialogItem !== null)
            compare(window.dialogItem.title, "Export run data failed.")
        }

        function test_runDataToANewFileIsNotAsked() {
            window.runningPage.currentDeviceId = 5
            exportTo(window.runDataDialog, "new-run.csv")
            verify(!window.overwriteWindow.visible)
            compare(calls("exportRunData"), [["exportRunData", fileUrl("new-run.csv"), 5]])
            // No device has that id: the failure is shown as a warning.
            tryVerify(() => window.dialogItem !== null)
            compare(window.dialogItem.title, "Export run data failed.")
        }

        function test_importHandsTheChosenFileOver() {
            exportTo(window.exportDialog, "import-me.plfx")
            exportTo(window.importDialog, "import-me.PLFX")
            compare(calls("importProtocols"), [["importProtocols", fileUrl("import-me.PLFX")]])
            verify(!window.dialogItem, "the pair is found whatever the case of the suffix")
        }

        function test_saveDialogsLeaveTheQuestionToTheWindow() {
            verify(window.exportDialog.options & Platform.FileDialog.DontConfirmOverwrite)
            verify(window.runDataDialog.options & Platform.FileDialog.DontConfirmOverwrite)
            compare(window.exportDialog.fileMode, Platform.FileDialog.SaveFile)
            compare(window.runDataDialog.fileMode, Platform.FileDialog.SaveFile)
            compare(window.importDialog.fileMode, Platform.FileDialog.OpenFile)
            compare(window.exportDialog.defaultSuffix, "")
        }

        function chooseLanguage(row) {
            window.pageLoader.item.menuItemSelected("language")
            const languages = window.languageWindow
            verify(languages.visible)
            const list = languages.list
            tryVerify(() => list.itemAtIndex(row) !== null)
            mouseClick(list.itemAtIndex(row))
            compare(list.currentIndex, row)
            return languages
        }

        function test_languageWindowRows() {
            const languages = chooseLanguage(LanguageModel.getCurrentLanguageIndex())
            const list = languages.list
            compare(list.count, 5)
            const names = []
            for (let row = 0; row < list.count; ++row)
                names.push(list.itemAtIndex(row).text)
            compare(names, ["Auto", "English", "French", "Russian", "Spanish"])
            compare(list.itemAtIndex(0).height, 60)
            compare(list.height, 5 * 60)
            keyClick(Qt.Key_Escape)
            verify(!languages.visible)
        }

        function test_languageChoiceIsStoredForTheNextStart() {
            const start = LanguageModel.getCurrentLanguageIndex()
            // Cancel keeps the chosen row; a later "OK" saves it.
            let languages = chooseLanguage(2)
            mouseClick(findChild(languages, "cancelButton"))
            verify(!languages.visible)
            compare(LanguageModel.getCurrentLanguageIndex(), 2)
            verify(!window.dialogItem, "nothing saved on Cancel")
            window.pageLoader.item.menuItemSelected("language")
            compare(languages.list.currentIndex, 2)
            mouseClick(findChild(languages, "okButton"))
            verify(!languages.visible)
            tryVerify(() => window.dialogItem !== null)
            compare(window.dialogItem.title, "Language")
            compare(window.dialogItem.text,
                    "Language will be changed to <b>French</b> with next application restart")
            compare(window.dialogItem.buttonText, "OK")
            // The running window keeps its language until the next start.
            compare(window.mainMenu.entryText("library"), "Library")
            window.closeDialog(window.dialogId)
            verify(!window.dialogItem)

            // French is stored now: choosing it again saves nothing and says nothing.
            languages = chooseLanguage(2)
            keyClick(Qt.Key_Return)
            verify(!languages.visible)
            verify(!window.dialogItem, "the same language is not saved again")

            // Back to the language of the start, so that nothing else sees French.
            languages = chooseLanguage(start < 0 ? 0 : start)
            keyClick(Qt.Key_Return)
            tryVerify(() => window.dialogItem !== null)
            window.closeDialog(window.dialogId)
        }
    }
}
