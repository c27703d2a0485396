#pragma once

#include "containers/chartdatacontainer.h"

// The DNA amplification record of a run: cycle number against DNA amount.
class DnaChartDataContainer : public ChartDataContainer {
    Q_OBJECT
public:
    explicit DnaChartDataContainer(QObject* parent = nullptr);

    // A point of an earlier cycle starts the list again with that point.
    void append(const ChartData& point) override;

    Q_INVOKABLE double cycleAt(const int& i) const { return xAt(i); }
    Q_INVOKABLE double samplesAt(const int& i) const { return yAt(i); }
};
