import QtQuick
import Common.AppStyle
import Common.AppControls

// A label over a column of part fields; smaller in the languages with longer words.
// A label wider than its column goes on a second line; a word wider than the column
// takes a smaller font, down to the smallest text size, and past that breaks within the
// word onto the next line, so that two labels that begin alike still read apart; what
// two lines cannot hold is elided and shown whole on hover. It keeps a margin at each
// side, so that the labels of two columns side by side never run together on one line.
ElidedText {
    id: label

    readonly property bool russian: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageRussian === true
    readonly property bool spanish: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageSpanish === true

    readonly property int fullSize: russian ? AppStyle.desktopNormalText : spanish ? AppStyle.smallText
                                            : AppStyle.appText
    readonly property real room: width - leftPadding - rightPadding
    // The size at which the longest word fits the column, measured at the full size.
    readonly property int fittingSize: longestWord.advanceWidth > room
                                       ? Math.floor(fullSize * room / longestWord.advanceWidth) : fullSize

    color: AppStyle.textTitle
    font.pixelSize: Math.max(AppStyle.smallText, Math.min(fullSize, fittingSize))
    horizontalAlignment: Text.AlignHCenter
    leftPadding: AppStyle.layoutSpacing
    rightPadding: AppStyle.layoutSpacing
    wrapMode: Text.Wrap
    maximumLineCount: 2

    TextMetrics {
        id: longestWord
        font.family: label.font.family
        font.pixelSize: label.fullSize
        text: label.text.split(" ").reduce((longest, word) => (word.length > longest.length ? word : longest), "")
    }
}
