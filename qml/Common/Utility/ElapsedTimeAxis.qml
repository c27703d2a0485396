import QtQuick
import QtCharts
import Common.Utility

// A category axis labelled with elapsed times (milliseconds) on its values,
// from the minimum to the maximum in tickCount steps.
CategoryAxis {
    id: axis

    property string format: "HH:mm:ss"
    // While the time span is not known yet the axis shows no time, only an empty label
    // (a category axis without labels is not drawn).
    property bool spanKnown: true

    labelsPosition: CategoryAxis.AxisLabelsPositionOnValue

    function rebuild() {
        while (axis.count > 0)
            axis.remove(axis.categoriesLabels[0])
        if (!axis.spanKnown) {
            axis.append("", axis.min)
            return
        }
        for (const label of Utility.elapsedAxisLabels(axis.min, axis.max, axis.tickCount, axis.format))
            axis.append(label.text, label.value)
    }

    onMinChanged: rebuild()
    onMaxChanged: rebuild()
    onTickCountChanged: rebuild()
    onFormatChanged: rebuild()
    onSpanKnownChanged: rebuild()
    Component.onCompleted: rebuild()
}
