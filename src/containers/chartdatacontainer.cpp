#include "chartdatacontainer.h"

#include <cmath>

#include <QDebug>
#include <QMetaType>
#include <QQmlEngine>

void registerChartDataMetaType() {
    qRegisterMetaType<ChartData>("ChartData");
}

ChartDataContainer::ChartDataContainer(QObject* parent)
    : QObject(parent) {
    // The lists are members of their device; the QML engine must never own them.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void ChartDataContainer::append(const ChartData& point) {
    m_points.append(point);
    emit countChanged();
}

void ChartDataContainer::clear() {
    if (m_points.isEmpty())
        return;
    m_points.clear();
    emit countChanged();
}

double ChartDataContainer::xAt(int i) const {
    return i >= 0 && i < m_points.size() ? m_points.at(i).first : 0.0;
}

double ChartDataContainer::yAt(int i) const {
    return i >= 0 && i < m_points.size() ? m_points.at(i).second : 0.0;
}

bool ChartDataContainer::isAcceptable(const ChartData& point, const char* warning) {
    // A NaN would pass both comparisons below and disable the backward rule,
    // an infinity would end up in charts and exports.
    if (std::isfinite(point.first) && std::isfinite(point.second) && point.first >= 0.0 &&
        point.second >= 0.0)
        return true;
    qWarning() << warning << point;
    return false;
}
