/*
 * Two states compare equal by their status alone, which the controller's filtering of reports
 * relies on.
 */
#include "core/devicestates/devicestate.h"

DeviceState::DeviceState(PCRConst::DeviceStatus state)
    : m_state(state) {}

bool operator==(const DeviceState& a, const DeviceState& b) {
    return a.state() == b.state();
}

bool operator!=(const DeviceState& a, const DeviceState& b) {
    return !(a == b);
}
