import QtQuick
import QtCharts
import Common.Utility

// A category axis labelled with elapsed times (milliseconds) on its values,
// from the minimum to the maximum in tickCount steps.
CategoryAxis {
    id: axis

    property string format: "HH:mm:ss"

    labelsPosition: CategoryAxis.AxisLabelsPositionOnValue

    function rebuild() {
        while (axis.count > 0)
            axis.remove(axis.categoriesLabels[0])
        for (const label of Utility.elapsedAxisLabels(axis.min, axis.max, axis.tickCount, axis.format))
            axis.append(label.text, label.value)
    }

    onMinChanged: rebuild()
    onMaxChanged: rebuild()
    onTickCountChanged: rebuild()
    onFormatChanged: rebuild()
    Component.onCompleted: rebuild()
}
