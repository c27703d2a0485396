#pragma once

#include <algorithm>

#include <QtGlobal>

// The test guest's pace: how many times slower than a quiet machine it runs, as
// tests/realstack/pace.sh measured it just before the test program started, in
// hundredths (QUORVIN_REALSTACK_PACE; 100 when unset). Each bound of the real-stack
// tests is written as on a quiet machine and scaled by it, never below that value.
namespace GuestPace {
inline int hundredths() {
    static const int pace = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("QUORVIN_REALSTACK_PACE", &ok);
        return ok ? std::max(value, 100) : 100;
    }();
    return pace;
}

// A quiet machine's bound, in milliseconds, at the guest's pace.
inline int scaled(int milliseconds) {
    return int(qint64(milliseconds) * hundredths() / 100);
}
} // namespace GuestPace
