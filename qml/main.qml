import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Common.AppStyle
import Desktop.AppControls
import Desktop.AppDialogs
import Desktop.AppDialogs.Windows
import Desktop.Pages
import PCR.Program

// The application's window: the main menu at the left, the page area, the
// dialog host and the layer of the small windows, and the glue between the
// controller's requests and the dialogs.
ApplicationWindow {
    id: rootItem

    // Every command goes to the controller through this property.
    property var controller: PcrCore
    property var pagesData: ({ librarySortOrder: AppStyle.sortTypeUsed })
    readonly property alias dialogItem: appDialog.dialogItem
    readonly property alias dialogId: appDialog.dialogId
    readonly property alias windowLayer: windowLayer
    readonly property alias mainMenu: mainMenu
    readonly property alias pageLoader: pageLoader
    readonly property alias runningPage: runningPage
    readonly property alias languageWindow: languageWindow
    readonly property alias noticeWindow: noticeWindow
    readonly property alias importDialog: importDialog
    readonly property alias exportDialog: exportDialog
    readonly property alias runDataDialog: runDataDialog
    readonly property alias overwriteWindow: overwriteWindow
    readonly property Item currentPage: runningPage.visible ? runningPage : pageLoader.item
    property int coverCount: 0
    // The controller's notices that wait for the question or notice shown before them,
    // oldest first; each is { url, properties, title, text }.
    property var pendingNotices: []
    // The notice that the dialog host shows, and the host's dialog ids of that notice
    // and of the controller's last question.
    property var shownNotice: null
    property int noticeDialogId: -1
    property int questionDialogId: -1

    function scaled(value) {
        return value
    }

    function showDialog(url, properties) {
        appDialog.show(url, properties)
    }

    function showWaitDialog(postUrl, postProperties, maxInterval) {
        appDialog.showWait(postUrl, postProperties, maxInterval)
    }

    function closeDialog(senderDialogId) {
        if (senderDialogId === appDialog.dialogId)
            appDialog.close()
    }

    function showPage(pageName) {
        mainMenu.switchPage(pageName)
    }

    // Whether the dialog host shows a question or a notice of the controller that the
    // user has not answered or read yet.
    function hostAwaitsUser() {
        return appDialog.visible && appDialog.dialogItem !== null
               && (appDialog.dialogId === noticeDialogId || appDialog.dialogId === questionDialogId)
    }

    // A notice that is shown or waits already is not shown twice.
    function isNoticeKnown(title, text) {
        const same = notice => notice !== null && notice.title === title && notice.text === text
        if (noticeWindow.visible && noticeWindow.title === title && noticeWindow.msg === text)
            return true
        if (hostAwaitsUser() && appDialog.dialogId === noticeDialogId && same(shownNotice))
            return true
        return pendingNotices.some(same)
    }

    // A notice never takes the place of a question that waits for its answer, nor of
    // another notice, nor takes the keyboard from a window of the window layer (they
    // ask the user or tell him something): it waits until they are gone, and the
    // notices come one after another in the order they arrived. Nor does it replace a
    // dialog that holds the user's input, such as an open editor: it opens above it
    // in the window layer.
    function showNotice(url, properties, title, text) {
        if (isNoticeKnown(title, text))
            return
        pendingNotices = pendingNotices.concat([{ url: url, properties: properties, title: title, text: text }])
        showNextNotice()
    }

    function showNextNotice() {
        if (pendingNotices.length === 0 || coverCount > 0 || hostAwaitsUser())
            return
        const notice = pendingNotices[0]
        pendingNotices = pendingNotices.slice(1)
        const open = appDialog.dialogItem
        if (appDialog.visible && open && open.holdsUserInput === true) {
            noticeWindow.title = notice.title
            noticeWindow.msg = notice.text
            noticeWindow.show()
            return
        }
        showDialog(notice.url, notice.properties)
        shownNotice = notice
        noticeDialogId = appDialog.dialogId
    }

    // The controller's question before a run. A notice it takes the place of is shown
    // again once the question is answered.
    function showQuestion(properties) {
        if (hostAwaitsUser() && appDialog.dialogId === noticeDialogId && shownNotice !== null)
            pendingNotices = [shownNotice].concat(pendingNotices)
        shownNotice = null
        showDialog("QuestionDialog.qml", properties)
        questionDialogId = appDialog.dialogId
    }

    function showInfoDialog(dialogTitle, dialogText) {
        showNotice("InfoDialog.qml", { title: dialogTitle, text: dialogText }, dialogTitle, dialogText)
    }

    // The language notice is our own text with the language name in bold.
    function showLanguageInfoDialog(dialogTitle, dialogText) {
        showNotice("InfoDialog.qml", { title: dialogTitle, text: dialogText, buttonText: qsTr("OK"),
                                       textFormat: Text.StyledText }, dialogTitle, dialogText)
    }

    function showWarningDialog(dialogTitle, dialogText) {
        showNotice("Windows/OkWarningWindow.qml", { title: dialogTitle, msg: dialogText, visible: true },
                   dialogTitle, dialogText)
    }

    function showWindowCover() {
        coverCount += 1
    }

    function hideWindowCover() {
        coverCount = Math.max(0, coverCount - 1)
    }

    function switchToPage(item, page) {
        const loaded = pageLoader.item
        // The Library is made anew each time it shows: its order and the program
        // the person picked there come back with it.
        if (loaded && pageLoader.source.toString().endsWith("LibraryPage.qml")) {
            pagesData.librarySortOrder = loaded.sortType
            pagesData.libraryProgramId = loaded.list.pickedProgramId
        }
        if (item === "running") {
            runningPage.visible = true
            pageLoader.source = ""
            return
        }
        pageLoader.source = page
        if (item === "library" && pageLoader.item) {
            pageLoader.item.sortType = pagesData.librarySortOrder
            if (pagesData.libraryProgramId !== undefined)
                pageLoader.item.list.setCurrentByProgramId(pagesData.libraryProgramId)
        }
        runningPage.visible = false
    }

    // Runs an export at once, or after the user agreed to replace the files that
    // it would overwrite (a list of paths).
    function exportAfterConfirm(existing, exportAction) {
        if (!existing || existing.length === 0) {
            exportAction()
            return
        }
        overwriteWindow.msg = existing.length === 1
                ? qsTr("This file already exists:\n%1\nDo you want to replace it?").arg(existing[0])
                : qsTr("These files already exist:\n%1\nDo you want to replace them?").arg(existing.join("\n"))
        overwriteWindow.pendingExport = exportAction
        overwriteWindow.show()
    }

    // Whatever became of the device answered for, an upload to several devices goes on
    // with the next one.
    function runAnswered(protocolId, deviceId) {
        controller.runProgram(protocolId, true, deviceId)
        controller.uploadSelection()
    }

    function menuAction(item) {
        switch (item) {
        case "library_import":
            importDialog.open()
            break
        case "library_export":
            exportDialog.open()
            break
        case "run_data_export":
            runDataDialog.open()
            break
        case "language":
            languageWindow.show()
            break
        case "DnaChartToggle":
            controller.toggleDnaVisibilityButton()
            break
        case "AnimationGifsToggle":
            controller.toggleAnimationGifsButton()
            break
        }
    }

    width: 1280
    height: 768
    minimumWidth: 640
    minimumHeight: 480
    visibility: Window.Maximized
    visible: true
    title: qsTr("Quorvin")
    color: AppStyle.backgroundDark

    onCoverCountChanged: {
        if (coverCount === 0)
            Qt.callLater(showNextNotice)
    }

    FontLoader { source: "qrc:/resources/font/Lato-Regular.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-Black.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-BlackItalic.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-Bold.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-BoldItalic.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-Hairline.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-HairlineItalic.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-Italic.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-Light.ttf" }
    FontLoader { source: "qrc:/resources/font/Lato-LightItalic.ttf" }

    Item {
        id: logoArea
        anchors.top: parent.top
        anchors.left: parent.left
        width: AppStyle.leftMenuWidth
        height: AppStyle.leftMenuItemHeight

        Image {
            anchors.left: parent.left
            anchors.leftMargin: parent.width / 10
            anchors.verticalCenter: parent.verticalCenter
            width: AppStyle.logoWidth
            height: AppStyle.logoHeight
            sourceSize.width: width
            sourceSize.height: height
            source: "qrc:/resources/quorvin_logo.svg"
        }
    }

    MainMenu {
        id: mainMenu
        anchors.top: logoArea.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: AppStyle.leftMenuWidth
        runningCount: NowRunningModel ? NowRunningModel.countRunning : 0
        onMenuItemClicked: (item, page) => rootItem.switchToPage(item, page)
    }

    Item {
        id: pageArea
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: mainMenu.right
        anchors.right: parent.right

        RunningPage {
            id: runningPage
            anchors.fill: parent
            visible: false
            // An upload to several devices goes on after the question about a busy one.
            runFrontHeld: appDialog.dialogItem ? appDialog.dialogItem.multiUpload === true : false
        }

        Loader {
            id: pageLoader
            anchors.fill: parent
            source: "qml/Desktop/Pages/LibraryPage.qml"
        }
    }

    AppDialog {
        id: appDialog
        anchors.fill: parent
        z: 100
    }

    Item {
        id: windowLayer
        anchors.fill: parent
        z: 999999

        Rectangle {
            id: cover
            objectName: "windowCover"
            anchors.fill: parent
            color: "black"
            opacity: 0.5
            visible: rootItem.coverCount > 0

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => wheel.accepted = true
            }
        }

        LanguageSelectWindow {
            id: languageWindow
        }

        OkWarningWindow {
            id: noticeWindow
        }

        ConfirmWindow {
            id: overwriteWindow
            objectName: "overwriteWindow"
            property var pendingExport: null
            onAccepted: {
                const exportAction = pendingExport
                pendingExport = null
                if (exportAction)
                    exportAction()
            }
            onRejected: pendingExport = null
        }
    }

    LibraryImportDialog {
        id: importDialog
        onAccepted: {
            console.info("Going to import next files: " + file)
            rootItem.controller.importProtocols(file.toString())
        }
    }

    LibraryExportDialog {
        id: exportDialog
        onAccepted: {
            console.info("Going to export: " + file)
            const target = file.toString()
            rootItem.exportAfterConfirm(rootItem.controller.existingExportFiles(target),
                                        () => rootItem.controller.exportProtocols(target))
        }
    }

    RunDataExportDialog {
        id: runDataDialog
        onAccepted: {
            console.info("Going to export next files: " + file)
            const target = file.toString()
            const deviceId = runningPage.currentDeviceId
            rootItem.exportAfterConfirm(rootItem.controller.existingRunDataFiles(target),
                                        () => rootItem.controller.exportRunData(target, deviceId))
        }
    }

    Connections {
        target: PcrCore

        function onShowRunningProtocolDialog(dialogTitle, dialogText, itemId, deviceId, multiUpload) {
            rootItem.showQuestion({ title: dialogTitle, text: dialogText, assignedItemId: itemId,
                                    deviceItemId: deviceId, multiUpload: multiUpload })
        }
        function onShowRunningScreen() {
            rootItem.showPage("running")
        }
        function onShowInfoDialog(dialogTitle, dialogText) {
            rootItem.showInfoDialog(dialogTitle, dialogText)
        }
        function onShowWarningDialog(dialogTitle, dialogText) {
            rootItem.showWarningDialog(dialogTitle, dialogText)
        }
    }

    // A notice that waits is shown once the dialog host is free of what it waits for.
    Connections {
        target: appDialog

        function onDialogItemChanged() {
            Qt.callLater(rootItem.showNextNotice)
        }
    }

    Connections {
        target: appDialog.dialogItem
        ignoreUnknownSignals: true

        function onAcceptedOne(protocolID, deviceId) {
            rootItem.runAnswered(protocolID, deviceId)
        }
        function onAcceptedAll(protocolID, deviceId) {
            rootItem.controller.setMultiUploadForAll()
            rootItem.runAnswered(protocolID, deviceId)
        }
        function onRejected() {
            rootItem.controller.uploadSelection()
        }
    }

    Connections {
        target: LanguageModel
        ignoreUnknownSignals: true

        function onLanguageSaved(dialogTitle, dialogText) {
            rootItem.showLanguageInfoDialog(dialogTitle, dialogText)
        }
    }

    Connections {
        target: rootItem.currentPage
        ignoreUnknownSignals: true

        function onMenuItemSelected(item) {
            rootItem.menuAction(item)
        }
    }
}
