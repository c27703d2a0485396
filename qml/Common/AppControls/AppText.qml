import QtQuick
import Common.AppStyle

// Text of the views: wrapped, centred, white (grey when disabled). Plain text
// unless a view asks otherwise, so names from devices and files never turn
// into markup.
Text {
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    font.pixelSize: AppStyle.appText
    color: enabled ? AppStyle.textWhite : AppStyle.textDisabled

    Behavior on color {
        ColorAnimation { duration: 500 }
    }
}
