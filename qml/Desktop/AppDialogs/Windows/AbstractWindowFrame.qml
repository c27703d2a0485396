import QtQuick
import QtQuick.Window
import Common.AppStyle
import Desktop.AppDialogs.Controls
import Utils 1.0
import "../Controls/dialogkeys.js" as DialogKeys

// A small window over everything: a panel with a title bar and a body. It moves
// itself into the main window's window layer, whose cover it shows while it is
// open through show(). What held the keyboard before the window showed gets it back
// when the window hides, unless a handler of hidden() gives it elsewhere.
FocusScope {
    id: frame

    property string title
    property color titleColor: AppStyle.backgroundBlue
    property color backgroundColor: AppStyle.backgroundLight
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real windowHeight: Window.height > 0 ? Window.height : 768
    property real frameWidth: windowWidth * 0.4
    property real frameHeight: windowHeight * 0.25
    default property alias body: bodyArea.data
    // The title bar's height: taller where the title takes two lines.
    readonly property alias titleHeight: titleBar.height
    readonly property Item windowLayer: typeof rootItem !== "undefined" && rootItem ? rootItem.windowLayer : null
    property bool holdsCover: false
    property Item focusBeforeShow: null

    signal shown()
    signal hidden()
    signal finished()

    function show() {
        if (!visible && Window.activeFocusItem !== frame)
            focusBeforeShow = Window.activeFocusItem
        if (!holdsCover && windowLayer) {
            rootItem.showWindowCover()
            holdsCover = true
        }
        visible = true
        forceActiveFocus()
        shown()
    }

    function hide() {
        visible = false
        releaseCover()
        const back = focusBeforeShow
        focusBeforeShow = null
        if (back)
            back.forceActiveFocus()
        finished()
        hidden()
    }

    function close() {
        hide()
    }

    function releaseCover() {
        if (!holdsCover)
            return
        holdsCover = false
        if (typeof rootItem !== "undefined" && rootItem)
            rootItem.hideWindowCover()
    }

    z: 999999
    visible: false
    width: Math.min(frameWidth, windowWidth)
    height: Math.min(frameHeight, windowHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0

    Component.onCompleted: {
        if (windowLayer)
            parent = windowLayer
    }
    Component.onDestruction: releaseCover()
    Keys.onTabPressed: (event) => {
        event.accepted = DialogKeys.enterCycle(frame, Window.activeFocusItem, cycleStart, cycleEnd, true)
    }
    Keys.onBacktabPressed: (event) => {
        event.accepted = DialogKeys.enterCycle(frame, Window.activeFocusItem, cycleStart, cycleEnd, false)
    }

    // Tab from the last button or field comes round to the first, Backtab from
    // the first to the last: the keyboard never leaves the open window.
    FocusNavigator {
        id: cycleStart
        backtabItem: cycleEnd
    }

    Rectangle {
        anchors.fill: parent
        radius: AppStyle.dialogDefaultRounding
        color: frame.backgroundColor
        // The panel takes every click, so nothing below it reacts.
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
        panelColor: frame.titleColor
        onClose: frame.close()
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
}
