import QtQuick
import QtCharts
import Utils

// The line of a run chart, drawn from a chart point list. The line is cut into
// pieces of at most `pieceSize` points, each its own series, so that a new point
// redraws only the last piece and costs the same at the start and the end of a
// long run. The first piece is the chart's own series, which holds the axes;
// the others are made on the chart as the line grows.
QtObject {
    id: line

    property ChartView chartView: null
    property XYSeries firstPiece: null
    property real xScale: 1
    property int pieceSize: 512
    // True while the whole line is being drawn again; the chart turns its
    // animations off meanwhile.
    property bool filling: false

    readonly property int drawn: _drawn
    property int _drawn: 0
    property var _pieces: []

    function _newPiece(startX, startY) {
        const piece = chartView.createSeries(ChartView.SeriesTypeLine, "", firstPiece.axisX,
                                             firstPiece.axisY)
        piece.color = firstPiece.color
        piece.width = firstPiece.width
        piece.pointsVisible = false
        // Each piece starts where the one before ended, so the line stays whole.
        piece.append(startX, startY)
        _pieces.push(piece)
        return piece
    }

    function _lastPiece() {
        return _pieces.length > 0 ? _pieces[_pieces.length - 1] : firstPiece
    }

    // Removes every drawn point.
    function clear() {
        for (const piece of _pieces)
            chartView.removeSeries(piece)
        _pieces = []
        firstPiece.clear()
        _drawn = 0
    }

    // Draws the whole list again (or its first `limit` points), one call per piece.
    function fill(list, limit) {
        filling = true
        clear()
        const count = !list ? 0 : limit === undefined ? list.count : Math.min(limit, list.count)
        ChartSeriesFeeder.replace(firstPiece, list, 0, Math.min(count, pieceSize), xScale)
        for (let from = pieceSize; from < count; from += pieceSize) {
            const piece = _newPiece(list.xAt(from - 1) * xScale, list.yAt(from - 1))
            piece.clear()
            ChartSeriesFeeder.replace(piece, list, from - 1, Math.min(count, from + pieceSize),
                                      xScale)
        }
        _drawn = count
        filling = false
    }

    // Draws the points of the list from index `from` to its end.
    function appendFrom(list, from) {
        for (let i = from; i < list.count; ++i) {
            let piece = _lastPiece()
            const full = piece === firstPiece ? piece.count >= pieceSize : piece.count > pieceSize
            if (full) {
                const last = piece.at(piece.count - 1)
                piece = _newPiece(last.x, last.y)
            }
            piece.append(list.xAt(i) * xScale, list.yAt(i))
        }
        _drawn = list.count
    }
}
