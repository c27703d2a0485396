/*
 * Builds the requested slice of a chart point list as x-scaled points and gives it to the line
 * series in one replace call.
 */
#include "chartseriesfeeder.h"

#include <algorithm>

#include <QPointF>
#include <QXYSeries>

#include "containers/chartdatacontainer.h"

int ChartSeriesFeeder::replace(QObject* series, QObject* list, int from, int to,
                               double xScale) const {
    auto* line = qobject_cast<QXYSeries*>(series);
    const auto* points = qobject_cast<const ChartDataContainer*>(list);
    if (!line || !points)
        return 0;
    // Indices are clamped to the list; when to is at or before from, the line is cleared and 0 is
    // returned.
    from = std::max(0, from);
    to = std::min(to, points->count());
    QList<QPointF> drawn;
    drawn.reserve(std::max(0, to - from));
    for (int i = from; i < to; ++i)
        drawn.append(QPointF(points->xAt(i) * xScale, points->yAt(i)));
    line->replace(drawn);
    return int(drawn.size());
}
