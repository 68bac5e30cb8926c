import QtQuick

// Dashed, dotted or solid lines along the edges of its parent.
Canvas {
    id: border

    // "dashed", "dotted" or "solid".
    property string style: "solid"
    property real line_width: 1
    property color line_color: "white"

    anchors.fill: parent
    onStyleChanged: requestPaint()
    onLine_widthChanged: requestPaint()
    onLine_colorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = line_color
        ctx.lineWidth = line_width
        ctx.lineCap = "square"
        if (style === "dashed") {
            ctx.setLineDash([10, 10])
            ctx.lineDashOffset = 5
        } else if (style === "dotted") {
            ctx.setLineDash([1, 1])
        } else {
            ctx.setLineDash([])
        }
        const o = line_width
        const w = width - 2 * line_width
        const h = height - 2 * line_width
        ctx.beginPath()
        ctx.moveTo(o, o); ctx.lineTo(o, o + h)
        ctx.moveTo(o, o); ctx.lineTo(o + w, o)
        ctx.moveTo(o + w, o); ctx.lineTo(o + w, o + h)
        ctx.moveTo(o, o + h); ctx.lineTo(o + w, o + h)
        ctx.stroke()
    }
}
