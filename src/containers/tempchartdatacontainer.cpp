/*
 * Filters incoming temperature points: a point earlier than the last one empties the record, and
 * negative values are refused.
 */
#include "tempchartdatacontainer.h"

TempChartDataContainer::TempChartDataContainer(QObject* parent)
    : ChartDataContainer(parent) {}

void TempChartDataContainer::append(const ChartData& point) {
    if (!isEmpty() && point.first < lastX()) {
        clear();
        return;
    }
    if (!isAcceptable(point, "Wrong data received. Values are negative."))
        return;
    ChartDataContainer::append(point);
}
