.pragma library

// Seconds as "HH:mm:ss"; hours are not wrapped at 24.
function secondsToString(seconds) {
    return formatTime(seconds * 1000, "HH:mm:ss")
}

function twoDigits(value) {
    return (value < 10 ? "0" : "") + value
}

// Formats a time in milliseconds. The format may hold H, HH, m, mm, s and ss;
// the first occurrence of each is replaced. Seconds keep their fraction.
function formatTime(milliseconds, format) {
    var rest = Math.max(0, milliseconds)
    var hours = Math.floor(rest / 3600000)
    rest -= hours * 3600000
    var minutes = Math.floor(rest / 60000)
    rest -= minutes * 60000
    var seconds = rest / 1000
    var text = String(format)
    text = text.replace("HH", twoDigits(hours))
    text = text.replace("H", String(hours))
    text = text.replace("mm", twoDigits(minutes))
    text = text.replace("m", String(minutes))
    text = text.replace("ss", twoDigits(seconds))
    text = text.replace("s", String(seconds))
    return text
}

// The text in a rich-text font element of the given colour.
function wrapText(text, color) {
    return "<font color=\"" + color + "\">" + text + "</font>"
}

// Labels of an elapsed-time axis: one per step from `min`, up to max + step so
// that the maximum gets its label despite rounding. A text that comes up again
// gets n - 1 spaces on each side (n counting its appearances), so every text
// is unique. Returns a list of { text, value } in order.
function elapsedAxisLabels(min, max, tickCount, format) {
    var labels = []
    if (tickCount < 2 || !(max > min))
        return labels
    var step = (max - min) / (tickCount - 1)
    var seen = {}
    for (var t = min; t < max + step; t += step) {
        var text = formatTime(t, format)
        seen[text] = (seen[text] || 0) + 1
        var pad = " ".repeat(seen[text] - 1)
        labels.push({ text: pad + text + pad, value: t })
    }
    return labels
}
