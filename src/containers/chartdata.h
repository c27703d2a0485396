#pragma once

#include <QMetaType>
#include <QPair>

// One chart point: elapsed run time in seconds and block temperature, or cycle number
// and DNA amount. Registered as the meta-type "ChartData" for queued signals.
using ChartData = QPair<double, double>;
