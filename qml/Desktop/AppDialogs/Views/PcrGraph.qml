import QtQuick
import Common.AppStyle

// A fixed sketch of one PCR cycle: denaturation, annealing, extension.
Canvas {
    id: graph

    implicitHeight: AppStyle.pcrGraphHeight
    implicitWidth: 400

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const w = width
        const h = height
        const top = 0.05 * h
        const mid = 0.35 * h
        const bottom = 0.65 * h
        ctx.strokeStyle = AppStyle.backgroundBlue
        ctx.lineWidth = 2
        ctx.beginPath()
        ctx.moveTo(0, top)
        ctx.lineTo(0.4 * w, top)
        ctx.lineTo(0.42 * w, bottom)
        ctx.lineTo(0.6 * w, bottom)
        ctx.lineTo(0.61 * w, mid)
        ctx.lineTo(w, mid)
        ctx.stroke()
        ctx.strokeStyle = AppStyle.textGrey
        ctx.lineWidth = 1
        ctx.setLineDash([6, 3])
        ctx.beginPath()
        ctx.moveTo(0.1925 * w, top)
        ctx.lineTo(0.1925 * w, h)
        ctx.moveTo(0.805 * w, mid)
        ctx.lineTo(0.805 * w, h)
        ctx.stroke()
    }
}
