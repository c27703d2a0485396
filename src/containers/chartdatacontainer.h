#pragma once

#include <QList>
#include <QObject>
#include <QPair>

// One chart point: first the x value, then the y value.
using ChartData = QPair<double, double>;

// Registers ChartData under its own name for queued signals. Safe to call
// more than once.
void registerChartDataMetaType();

// An ordered list of chart points that the views read point by point.
class ChartDataContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit ChartDataContainer(QObject* parent = nullptr);

    virtual void append(const ChartData& point);

    int count() const { return int(m_points.size()); }
    Q_INVOKABLE void clear();
    Q_INVOKABLE double xAt(int i) const;
    Q_INVOKABLE double yAt(int i) const;

signals:
    void countChanged();

protected:
    bool isEmpty() const { return m_points.isEmpty(); }
    double lastX() const { return m_points.constLast().first; }
    // Empties the list without announcing it; the caller announces the change.
    void clearSilently() { m_points.clear(); }
    // Rejects a point with a negative or non-finite coordinate, logging the warning.
    static bool isAcceptable(const ChartData& point, const char* warning);

private:
    QList<ChartData> m_points;
};
