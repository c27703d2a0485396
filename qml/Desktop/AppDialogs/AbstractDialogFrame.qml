import QtQuick
import QtQuick.Window
import Common.AppStyle
import Desktop.AppDialogs.Controls
import Desktop.AppDialogs.Windows
import Utils 1.0
import "Controls/dialogkeys.js" as DialogKeys

// The frame of every dialog that the dialog host loads: a panel with a title bar
// and a body. Closing from the title or with Escape first announces
// aboutToClose and, with closeConfirm, asks before it closes.
FocusScope {
    id: frame

    property string title
    property bool closeConfirm: false
    // An editor sets this: notices from the controller then open above it
    // instead of replacing it.
    property bool holdsUserInput: false
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 768
    property real frameWidth: windowWidth * 0.4
    property real frameHeight: windowHeight * 0.25
    default property alias body: bodyArea.data
    readonly property alias confirmWindow: confirmWindow
    // The title bar's height: taller where the title takes two lines.
    readonly property alias titleHeight: titleBar.height
    // The item that takes the keyboard focus when the next warning closes; the
    // frame itself when none is set.
    property Item focusAfterWarning: null

    signal close()
    signal aboutToClose()
    signal closeFromTitle()
    signal aboutToCloseFromTitle()
    signal finished()

    function requestClose() {
        aboutToClose()
        if (closeConfirm)
            confirmWindow.show()
        else
            close()
    }

    function showLessThanMinTempWarning() {
        warningWindow.msg = qsTr("Temperatures below 27 %1 cannot be programmed.").arg(AppStyle.degreeSymbol)
        warningWindow.show()
    }

    function showInvalidDataWarning() {
        warningWindow.msg = qsTr("The form is filled incorrectly. Please correct the highlighted fields.")
        warningWindow.show()
    }

    width: Math.min(frameWidth, windowWidth)
    height: Math.min(frameHeight, windowHeight)
    focus: true

    onClose: finished()
    onCloseFromTitle: requestClose()
    Keys.onEscapePressed: requestClose()
    // Return presses the button that holds the keyboard.
    Keys.onReturnPressed: (event) => event.accepted = DialogKeys.pressFocusedButton(frame, Window.activeFocusItem)
    Keys.onEnterPressed: (event) => event.accepted = DialogKeys.pressFocusedButton(frame, Window.activeFocusItem)
    Keys.onTabPressed: (event) => {
        event.accepted = DialogKeys.enterCycle(frame, Window.activeFocusItem, cycleStart, cycleEnd, true)
    }
    Keys.onBacktabPressed: (event) => {
        event.accepted = DialogKeys.enterCycle(frame, Window.activeFocusItem, cycleStart, cycleEnd, false)
    }

    // Tab from the last button or field comes round to the first, Backtab from
    // the first to the last: the keyboard never leaves the open dialog.
    FocusNavigator {
        id: cycleStart
        backtabItem: cycleEnd
    }

    Rectangle {
        anchors.fill: parent
        radius: AppStyle.dialogDefaultRounding
        color: AppStyle.backgroundLight
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }
    }

    DialogTitle {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: frame.title
        onClose: {
            frame.aboutToCloseFromTitle()
            frame.closeFromTitle()
        }
    }

    Item {
        id: bodyArea
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    FocusNavigator {
        id: cycleEnd
        tabItem: cycleStart
    }

    ConfirmWindow {
        id: confirmWindow
        msg: qsTr("Changes will not be saved.\n Are you sure you want to close?")
        onAccepted: frame.close()
        onHidden: frame.forceActiveFocus()
    }

    OkWarningWindow {
        id: warningWindow
        onHidden: {
            const target = frame.focusAfterWarning || frame
            frame.focusAfterWarning = null
            target.forceActiveFocus()
        }
    }
}
