import QtQuick
import Common.AppStyle
import Common.AppControls

// An inline edit row for a list item. The maximum length counts UTF-8 bytes;
// an empty text is never applied.
//
// A list's rows and their editors come and go while a person types (the list re-orders
// itself, a row's delegate is made anew), so the text being typed and the cursor are
// kept by the list: the editor shown takes them (editText, editCursor) and reports
// every change of them (edited).
Item {
    id: row

    property string editText
    // The cursor in editText; -1 puts it at the end.
    property int editCursor: -1
    property int maximumLength: 32767
    readonly property alias textInput: input

    signal applyClicked(string text)
    signal canceled()
    signal edited(string text, int cursor)

    function apply() {
        if (input.text.length > 0)
            applyClicked(input.text)
    }

    // Shows the kept text and cursor; the text is set only when it differs, so that an
    // editor that goes on showing keeps its selection.
    function takeKeptText() {
        const cursor = editCursor
        if (input.text !== editText)
            input.text = editText
        input.cursorPosition = cursor >= 0 ? Math.min(cursor, input.text.length) : input.text.length
        input.forceActiveFocus()
    }

    anchors.fill: parent

    onVisibleChanged: if (visible) takeKeptText()
    Component.onCompleted: if (visible) takeKeptText()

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
            else if (row.visible)
                row.edited(text, cursorPosition)
        }
        onCursorPositionChanged: if (row.visible) row.edited(text, cursorPosition)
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
