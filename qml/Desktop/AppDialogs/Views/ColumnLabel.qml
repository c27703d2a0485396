import QtQuick
import Common.AppStyle
import Common.AppControls

// A label over a column of part fields; smaller in the languages with longer words.
// A label wider than its column goes on a second line; past that, or where one of its
// words alone is wider than the column, it is elided and shown whole on hover. It keeps
// a margin at each side, so that the labels of two columns side by side never run
// together on one line.
ElidedText {
    id: label

    readonly property bool russian: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageRussian === true
    readonly property bool spanish: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageSpanish === true

    color: AppStyle.textTitle
    font.pixelSize: russian ? AppStyle.desktopNormalText : spanish ? AppStyle.smallText : AppStyle.appText
    horizontalAlignment: Text.AlignHCenter
    leftPadding: AppStyle.layoutSpacing
    rightPadding: AppStyle.layoutSpacing
    wrapMode: longestWord.advanceWidth <= width - leftPadding - rightPadding ? Text.WordWrap : Text.NoWrap
    maximumLineCount: 2

    TextMetrics {
        id: longestWord
        font: label.font
        text: label.text.split(" ").reduce((longest, word) => (word.length > longest.length ? word : longest), "")
    }
}
