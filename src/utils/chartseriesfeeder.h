#pragma once

#include <QObject>

// Fills a chart line from a point list in one call, so that a long run is drawn
// with one geometry update instead of one per point. The views reach it as the
// singleton "ChartSeriesFeeder" of the "Utils" module.
class ChartSeriesFeeder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces every point of `series` (a line series) with the points
    // [from, to) of `list` (a chart point list), x multiplied by `xScale`.
    // Returns the number of points drawn; 0 when either object is of the wrong kind.
    Q_INVOKABLE int replace(QObject* series, QObject* list, int from, int to, double xScale) const;
};
