#include "dnachartdatacontainer.h"

DnaChartDataContainer::DnaChartDataContainer(QObject* parent)
    : ChartDataContainer(parent) {}

void DnaChartDataContainer::append(const ChartData& point) {
    const bool restarted = !isEmpty() && point.first < lastX();
    if (restarted)
        clearSilently();
    if (isAcceptable(point, "Wrong data received from device. Values are negative.")) {
        ChartDataContainer::append(point);
        return;
    }
    // The emptied list must still be announced once, so that bindings on the
    // count never show points that are gone.
    if (restarted)
        emit countChanged();
}
