#pragma once

#include "utils/pcrconst.h"

// One run status of a device, with a predicate for each status that the device
// can be asked for or report.
class DeviceState {
public:
    DeviceState() = default;
    DeviceState(PCRConst::DeviceStatus state);

    PCRConst::DeviceStatus state() const { return m_state; }
    void setState(PCRConst::DeviceStatus state) { m_state = state; }

    bool isUnknown() const { return m_state == PCRConst::DS_UNKNOWN; }
    bool isPaused() const { return m_state == PCRConst::DS_PAUSED; }
    bool isRunning() const { return m_state == PCRConst::DS_RUNNING; }
    bool isStopped() const { return m_state == PCRConst::DS_STOPPED; }
    bool isStartUp() const { return m_state == PCRConst::DS_START_UP; }
    bool isReset() const { return m_state == PCRConst::DS_RESET; }
    bool isFinished() const { return m_state == PCRConst::DS_FINISHED; }
    bool isLoading() const { return m_state == PCRConst::DS_LOADING; }

private:
    PCRConst::DeviceStatus m_state = PCRConst::DS_UNKNOWN;
};

bool operator==(const DeviceState& a, const DeviceState& b);
bool operator!=(const DeviceState& a, const DeviceState& b);
