import QtQuick
import Common.AppStyle

// Small number badge: red while the value is not 0.
Rectangle {
    id: root

    property int value: 0

    width: 15
    height: 15
    radius: 5
    color: value !== 0 ? AppStyle.redButtonNormal : AppStyle.backgroundGrey

    Text {
        anchors.centerIn: parent
        text: root.value
        textFormat: Text.PlainText
        font.pixelSize: AppStyle.smallText - 2
        font.bold: true
        color: AppStyle.textWhite
    }
}
