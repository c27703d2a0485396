import QtQuick
import Common.AppStyle

// A label over a column of part fields; smaller in the languages with longer words.
Text {
    readonly property bool russian: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageRussian === true
    readonly property bool spanish: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageSpanish === true

    textFormat: Text.PlainText
    color: AppStyle.textTitle
    font.pixelSize: russian ? AppStyle.desktopNormalText : spanish ? AppStyle.smallText : AppStyle.appText
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
}
