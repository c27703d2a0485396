import QtQuick
import QtQuick.Controls
import Common.AppStyle
import Common.AppControls
import Desktop.AppControls
import Desktop.AppDialogs.Controls

// The language choice: a list of the offered languages; "OK" saves the chosen
// one for the next start.
AbstractWindowFrame {
    id: window

    readonly property int visibleRows: 5
    readonly property real rowHeight: 60
    readonly property alias list: languageList

    title: qsTr("Language")
    frameWidth: AppStyle.defaultDialogWidth
    frameHeight: titleHeight + content.implicitHeight

    function accept() {
        if (LanguageModel)
            LanguageModel.saveLanguage()
        hide()
    }

    // The list starts at the model's row; a stored language without a row
    // (Polish) marks none.
    onShown: {
        const current = LanguageModel ? LanguageModel.getCurrentLanguageIndex() : -1
        languageList.currentIndex = current >= 0 && current < languageList.count ? current : -1
        if (languageList.currentIndex >= 0)
            languageList.positionViewAtIndex(languageList.currentIndex, ListView.Contain)
    }
    Keys.onReturnPressed: accept()
    Keys.onEnterPressed: accept()
    Keys.onEscapePressed: hide()

    Column {
        id: content
        width: parent.width

        Text {
            width: parent.width
            padding: AppStyle.dialogDefaultMargin
            text: qsTr("Select your language:")
            textFormat: Text.PlainText
            font.pixelSize: AppStyle.notificationsTextSize
            color: AppStyle.textWhite
        }

        ListView {
            id: languageList
            width: parent.width
            height: Math.min(count, window.visibleRows) * window.rowHeight
            clip: true
            model: LanguageModel
            boundsBehavior: Flickable.StopAtBounds
            highlightMoveDuration: 0
            highlightResizeDuration: 0
            highlight: Rectangle { color: AppStyle.checkboxSelectedBackground }
            ScrollBar.vertical: AppScrollBar { policy: languageList.count > window.visibleRows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            delegate: DialogCheckBox {
                required property int index
                required property string display
                width: languageList.width
                height: window.rowHeight
                rowIndex: index
                text: display
            }
            // Only the user's choices reach the model: the list picks its first
            // row by itself when it is filled, which is no choice.
            onCurrentIndexChanged: {
                if (LanguageModel && window.visible && currentIndex >= 0)
                    LanguageModel.setCurrentLanguage(currentIndex)
            }
        }

        Rectangle {
            width: parent.width
            height: AppStyle.point + 1
            color: AppStyle.backgroundDark
        }

        Item {
            width: parent.width
            height: AppStyle.dialogButtonSectionHeight

            AppButton {
                objectName: "cancelButton"
                anchors.left: parent.left
                anchors.leftMargin: AppStyle.dialogDefaultMargin
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                text: qsTr("Cancel")
                onClicked: window.hide()
            }

            AppButton {
                objectName: "okButton"
                anchors.right: parent.right
                anchors.rightMargin: AppStyle.dialogDefaultMargin
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                text: qsTr("OK")
                onClicked: window.accept()
            }
        }
    }
}
