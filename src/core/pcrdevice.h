#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"

// One thermal cycler known to the application. Holds the point lists of the
// run it follows and knows the layout of its record in the device file.
class PCRDevice : public QObject {
    Q_OBJECT
public:
    explicit PCRDevice(QObject* parent = nullptr);

    // Keys of a device record, by their reading order.
    static const QMap<int, QString> roleNames;
    // Keys nested in the connection data and in the chart points of a record.
    static const QMap<int, QString> subRoles;

    // True when a device-file record carries every key and the identity that
    // its connection type needs.
    static bool validateDeviceJson(const QJsonObject& json);

    TempChartDataContainer* getTempChartData() { return &m_tempChartData; }
    DnaChartDataContainer* getDnaChartData() { return &m_dnaChartData; }

private:
    TempChartDataContainer m_tempChartData;
    DnaChartDataContainer m_dnaChartData;
};

using PCRDevicePtr = QSharedPointer<PCRDevice>;
using PCRDeviceList = QList<PCRDevicePtr>;
