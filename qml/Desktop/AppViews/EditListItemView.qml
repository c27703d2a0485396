import QtQuick
import Common.AppStyle
import Common.AppControls

// An inline edit row for a list item. The maximum length counts UTF-8 bytes;
// an empty text is never applied.
Item {
    id: row

    property string editText
    property int maximumLength: 32767
    readonly property alias textInput: input

    signal applyClicked(string text)
    signal canceled()

    function apply() {
        if (input.text.length > 0)
            applyClicked(input.text)
    }

    anchors.fill: parent

    onVisibleChanged: {
        input.text = editText
        if (visible)
            input.forceActiveFocus()
    }
    Component.onCompleted: {
        input.text = editText
        if (visible)
            input.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: AppStyle.backgroundGrey
    }

    TextInput {
        id: input
        objectName: "editInput"
        anchors.left: parent.left
        anchors.right: approve.left
        anchors.leftMargin: AppStyle.runningItemMargin
        anchors.rightMargin: AppStyle.layoutSpacing
        anchors.verticalCenter: parent.verticalCenter
        color: AppStyle.textWhite
        selectionColor: AppStyle.selection
        font.pixelSize: AppStyle.libraryProtocolText
        clip: true
        selectByMouse: true
        cursorDelegate: Rectangle {
            width: 1
            color: AppStyle.textWhite
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                running: input.activeFocus
                NumberAnimation { to: 0; duration: 0 }
                PauseAnimation { duration: 500 }
                NumberAnimation { to: 1; duration: 0 }
                PauseAnimation { duration: 500 }
            }
        }
        validator: RegularExpressionValidator { regularExpression: /.+/ }
        onTextChanged: {
            if (PCRConst.byteLength(text) > row.maximumLength)
                text = PCRConst.trimToByteLength(text, row.maximumLength)
        }
        Keys.onReturnPressed: row.apply()
        Keys.onEnterPressed: row.apply()
        Keys.onEscapePressed: row.canceled()
    }

    SimpleImageButton {
        id: approve
        objectName: "approveButton"
        anchors.right: parent.right
        anchors.rightMargin: AppStyle.runningItemMargin
        anchors.verticalCenter: parent.verticalCenter
        width: parent.height * 0.5
        height: width
        focusPolicy: Qt.NoFocus
        upImg: "qrc:/resources/images/approved_button_up.svg"
        onClicked: row.apply()
    }
}
