import QtQuick
import Common.AppStyle
import Common.AppControls

// A framed one-line input of the dialogs. The maximum length counts UTF-8
// bytes: a longer text is cut at a character boundary as soon as it is typed.
Rectangle {
    id: field

    property alias text: input.text
    property alias placeholderText: placeholder.text
    property string strongPlaceholderText
    property alias hintText: hint.text
    property alias textInput: input
    property alias validator: input.validator
    property alias horizontalAlignment: input.horizontalAlignment
    property int maximumLength: 32767
    property Item tabOverwrite: null
    property Item backTabOverwrite: null
    property bool isValid: true
    property bool showBottomBorder: true
    property int fontPixelSize: AppStyle.desktopNormalText

    signal editingFinished()

    function isEmpty() {
        return input.text.length === 0
    }

    function validate() {
        isValid = !isEmpty()
    }

    function updateBackgroundColor(valid) {
        color = valid ? "transparent" : AppStyle.redButtonNormal
    }

    function fitText() {
        if (PCRConst.byteLength(input.text) > maximumLength)
            input.text = PCRConst.trimToByteLength(input.text, maximumLength)
    }

    implicitWidth: 160
    implicitHeight: AppStyle.dialogTextFieldHeight
    color: "transparent"
    activeFocusOnTab: false

    onIsValidChanged: updateBackgroundColor(isValid)

    Behavior on color {
        ColorAnimation { duration: AppStyle.animationTextfieldColorDuration }
    }

    TextInput {
        id: input
        objectName: "textInput"
        anchors.left: parent.left
        anchors.right: hint.left
        anchors.leftMargin: AppStyle.layoutSpacing
        anchors.rightMargin: hint.text.length > 0 ? 2 : AppStyle.layoutSpacing
        anchors.verticalCenter: parent.verticalCenter
        // The text input counts characters; fitText then counts the bytes.
        maximumLength: field.maximumLength
        visible: field.strongPlaceholderText.length === 0 || activeFocus
        color: AppStyle.textWhite
        selectionColor: AppStyle.selection
        selectedTextColor: AppStyle.textWhite
        font.pixelSize: field.fontPixelSize
        font.family: "Lato"
        clip: true
        selectByMouse: true
        activeFocusOnTab: true
        validator: RegularExpressionValidator { regularExpression: /.+/ }
        onTextChanged: {
            field.fitText()
            field.validate()
        }
        // Return finishes the edit and the keyboard stays here, so that Tab goes on
        // to the next field.
        onEditingFinished: field.editingFinished()
        Keys.onTabPressed: (event) => {
            if (field.tabOverwrite) {
                field.tabOverwrite.forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            } else {
                event.accepted = false
            }
        }
        Keys.onBacktabPressed: (event) => {
            if (field.backTabOverwrite) {
                field.backTabOverwrite.forceActiveFocus(Qt.BacktabFocusReason)
                event.accepted = true
            } else {
                event.accepted = false
            }
        }
    }

    Text {
        id: placeholder
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: input.horizontalAlignment
        visible: input.visible && input.text.length === 0
        textFormat: Text.PlainText
        color: AppStyle.textGrey
        font: input.font
    }

    Text {
        id: strongPlaceholder
        anchors.fill: parent
        anchors.leftMargin: AppStyle.layoutSpacing
        verticalAlignment: Text.AlignVCenter
        visible: !input.visible
        text: field.strongPlaceholderText
        textFormat: Text.PlainText
        color: AppStyle.textWhite
        font: input.font
        MouseArea {
            anchors.fill: parent
            onClicked: input.forceActiveFocus()
        }
    }

    Text {
        id: hint
        anchors.right: parent.right
        anchors.rightMargin: text.length > 0 ? AppStyle.layoutSpacing : 0
        anchors.verticalCenter: parent.verticalCenter
        width: text.length > 0 ? implicitWidth : 0
        textFormat: Text.PlainText
        color: AppStyle.textTitle
        font: input.font
    }

    BottomBorder {
        visible: field.showBottomBorder
        color: AppStyle.lineEditBottomBorder
    }
}
