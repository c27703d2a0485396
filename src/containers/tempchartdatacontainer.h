#pragma once

#include "containers/chartdatacontainer.h"

// The temperature record of a run: elapsed run time in seconds against the
// block temperature in degrees Celsius.
class TempChartDataContainer : public ChartDataContainer {
    Q_OBJECT
public:
    explicit TempChartDataContainer(QObject* parent = nullptr);

    // A point earlier than the last one means the run's clock went back: the
    // list is emptied and the point dropped.
    void append(const ChartData& point) override;

    Q_INVOKABLE double timeAt(const int& i) const { return xAt(i); }
    Q_INVOKABLE double tempAt(const int& i) const { return yAt(i); }
};
