#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include <QDebug>
#include <QtGlobal>

// Conversions of numbers that come from the editors, from files or from devices
// into the integers of device messages. They never overflow: a value is cut
// toward zero and held to the target's range, and NaN becomes 0. Callers that
// must refuse such values test them first with the checks below.
namespace ProgramValues {

// Largest cycle count of a part (the editors take 1 to 99). A cycle count read
// from a device is held to it, since it bounds loops and sums.
constexpr int sc_maxCycles = 99;

template <typename Integer>
Integer saturatingCast(double value) {
    static_assert(std::is_integral_v<Integer>, "integer target expected");
    if (std::isnan(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::min());
    // The maximum of a 64-bit type is not a double; 2^63 (its successor) is.
    constexpr double beyond = static_cast<double>(std::numeric_limits<Integer>::max()) + 1.0;
    if (value <= lowest)
        return std::numeric_limits<Integer>::min();
    if (value >= beyond)
        return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

// A temperature that a device can be given.
inline bool isUsableTemperature(double value) {
    return std::isfinite(value) && std::isfinite(static_cast<float>(value));
}

// A step time in seconds that a device can be given and the editor form can
// hold: finite, not negative, within the int range.
inline bool isUsableTime(double value) {
    return std::isfinite(value) && value >= 0.0 &&
           value <= static_cast<double>(std::numeric_limits<int>::max());
}

// Whole seconds of a usable time, held to the device's 32-bit field.
inline quint32 deviceSeconds(double value) {
    return saturatingCast<quint32>(value);
}

// A cycle count read from a device, held to the range the program model takes.
inline int deviceCycles(qint64 value) {
    return static_cast<int>(qBound(qint64(0), value, qint64(sc_maxCycles)));
}

// A cycle count from the editor steps JSON, held to the editors' limit as a
// device holds it; a larger count is logged.
inline qint64 editorCycles(qint64 value) {
    if (value <= sc_maxCycles)
        return value;
    qWarning() << "Cycle count" << value << "held to" << sc_maxCycles;
    return sc_maxCycles;
}

// Sum of cycle counts without overflow (a negative count counts as 0).
inline int addCycles(int sum, int cycles) {
    const qint64 total = static_cast<qint64>(sum) + qMax(cycles, 0);
    return static_cast<int>(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

} // namespace ProgramValues
