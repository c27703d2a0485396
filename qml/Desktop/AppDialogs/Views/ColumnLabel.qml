import QtQuick
import Common.AppStyle
import Common.AppControls

// A label over a column of part fields; smaller in the languages with longer words.
// A label wider than its column goes on a second line; a word wider than the column
// takes a smaller font, down to the smallest text size. It keeps a margin at each side,
// so that the labels of two columns side by side never run together on one line; a word
// that is still wider than the column within its margins takes what it needs of them
// and stays whole, and only a word wider than the whole column breaks within itself onto
// the next line, so that two labels that begin alike still read apart. What two lines
// cannot hold is elided and shown whole on hover.
ElidedText {
    id: label

    readonly property bool russian: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageRussian === true
    readonly property bool spanish: typeof PcrCore !== "undefined" && PcrCore && PcrCore.isLanguageSpanish === true

    readonly property int fullSize: russian ? AppStyle.desktopNormalText : spanish ? AppStyle.smallText
                                            : AppStyle.appText
    // The room within the full margins.
    readonly property real room: width - 2 * AppStyle.layoutSpacing
    // The size at which the widest word fits the room, measured at the full size.
    readonly property int fittingSize: widestWordAt(fullMetrics) > room
                                       ? Math.floor(fullSize * room / widestWordAt(fullMetrics)) : fullSize
    // The margin at each side: the full one, or what the widest word at the font shown
    // leaves of the column, in whole pixels so that the word never misses its line by a
    // fraction.
    readonly property real margin: Math.max(0, Math.min(AppStyle.layoutSpacing,
                                                         Math.floor((width - widestWordAt(shownMetrics)) / 2)))

    function widestWordAt(metrics) {
        return text.split(" ").reduce((widest, word) => Math.max(widest, metrics.advanceWidth(word)), 0)
    }

    color: AppStyle.textTitle
    font.pixelSize: Math.max(AppStyle.smallText, Math.min(fullSize, fittingSize))
    horizontalAlignment: Text.AlignHCenter
    leftPadding: margin
    rightPadding: margin
    wrapMode: Text.Wrap
    maximumLineCount: 2

    FontMetrics {
        id: fullMetrics
        font.family: label.font.family
        font.pixelSize: label.fullSize
    }

    FontMetrics {
        id: shownMetrics
        font: label.font
    }
}
