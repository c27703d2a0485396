import QtQuick

// The dialog host: shows one dialog at a time over a dark overlay. Each shown
// dialog gets a new id, so that an answer closes only its own dialog.
Item {
    id: host

    property int dialogId: 0
    readonly property alias dialogItem: loader.item
    property string postDialogUrl: ""
    property var postDialogProperties: ({})

    function show(url, properties) {
        dialogId += 1
        load(url, properties)
    }

    function showWait(postUrl, postProperties, interval) {
        postDialogUrl = postUrl
        postDialogProperties = postProperties || {}
        load("WaitDialog.qml", { interval: interval })
    }

    function close() {
        visible = false
        loader.source = ""
        postDialogUrl = ""
    }

    function load(url, properties) {
        // Relative names are those of the dialogs beside this file.
        loader.setSource(Qt.resolvedUrl(url), properties || {})
    }

    visible: false

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.5
    }

    // Swallows the mouse, hover included, so nothing under the dialog reacts.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Loader {
        id: loader
        anchors.centerIn: parent
        focus: true
        onLoaded: {
            host.visible = true
            item.forceActiveFocus()
        }
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true

        function onFinished() {
            if (host.postDialogUrl !== "") {
                const url = host.postDialogUrl
                host.postDialogUrl = ""
                host.show(url, host.postDialogProperties)
            } else {
                host.close()
            }
        }
    }
}
