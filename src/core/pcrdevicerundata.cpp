/*
 * Derives the live figures of a run from the connection and the loaded program: step and cycle
 * numbers clamped to the program, step and status names, elapsed and remaining times, and the
 * temperature and DNA chart points. onCurrentStateUpdated drives each update. It refreshes the
 * cycle data, records the start date, advances the current flex part, grows the DNA chart, notes
 * the finish time and counts paused and stopped updates. The pause and stop counters and
 * m_finishTime are shared with the time getters, which subtract or return them.
 */
#include <cmath>
#include <limits>

#include <QLoggingCategory>

#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "core/pcrdevice_p.h"
#include "core/programdurationestimator.h"
#include "logging/logger.h"
#include "utils/bellcontroller.h"
#include "utils/helpers.h"

// The live data of a run: step, cycle, times, status and the chart points.

using PcrDeviceDetail::isBleType;

// Without a connection or a program the step is 0. Otherwise the reported step is held between 0
// and the program's step count, so a step past the end reads as the count.
int PCRDevice::clampedStep() const {
    if (!m_connection || !m_program) {
        return 0;
    }
    return qBound(0, m_connection->step(), qMax(0, m_program->stepsSize()));
}

int PCRDevice::clampedCycle() const {
    return m_connection ? qBound(0, m_connection->cycle(), sc_maxDeviceCycle) : 0;
}

int PCRDevice::stepNumber() const {
    return isConnected() ? clampedStep() : 0;
}

// For a flex program the step is read against the current part's type and first step index;
// otherwise it is read against the whole program's type from index 0.
PCRConst::StepNames PCRDevice::currentStepType(int step) const {
    if (!m_program) {
        return PCRConst::SN_OTHER;
    }
    const bool flex = isFlexProtocol();
    return PCR::stepType(step, flex ? m_flexPartType : m_program->programType(), flex,
                         m_program->finalCooling(), m_program->stepsSize(),
                         flex ? m_flexPartStartIndex : 0);
}

// While loading or starting up no step type applies, whatever step the device reports.
PCRConst::StepNames PCRDevice::stepType() const {
    const PCRConst::DeviceStatus status = currentStatusType();
    if (status == PCRConst::DS_LOADING || status == PCRConst::DS_START_UP) {
        return PCRConst::SN_OTHER;
    }
    return currentStepType(stepNumber());
}

QString PCRDevice::stepName() const {
    const Program::ProgramType type =
        isFlexProtocol() ? m_flexPartType
                         : (m_program ? m_program->programType() : Program::PT_INVALID);
    return PCR::complexStepString(stepType(), currentStatusType(), type);
}

int PCRDevice::stepTime() const {
    return isConnected() ? qMax(0, m_connection->stepTimeInSec()) : 0;
}

// Offline, only the step type decides; online, loading also counts as the initial phase.
bool PCRDevice::isInitProtocolPhase() const {
    const PCRConst::StepNames step = currentStepType(clampedStep());
    const bool initialStep =
        step == PCRConst::SN_OTHER || step == PCRConst::SN_INITIAL_DENATURATION;
    return isOnline() ? (isLoading() || initialStep) : initialStep;
}

QString PCRDevice::flexStepName() const {
    return PCR::programTypeToString(m_flexPartType);
}

// Looks at every part type reached so far in this run, not only the current one.
bool PCRDevice::hadPCRStyleStep() const {
    return m_flexPartTypes.contains(Program::PT_PCR) ||
           m_flexPartTypes.contains(Program::PT_TOUCHDOWN);
}

bool PCRDevice::isPCRStyleStep() const {
    if (!m_program) {
        return false;
    }
    if (isFlexProtocol()) {
        return m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN;
    }
    return m_program->programType() == Program::PT_PCR;
}

// A BLE connection counts as reachable only once initialized; any other type counts when connected
// or initialized. A nonzero connection error overrides the controller's state: DS_UNKNOWN with
// power, DS_NO_POWER without.
PCRConst::DeviceStatus PCRDevice::currentStatusType() const {
    const bool initialized = isConnectionInitialized();
    const bool reachable =
        (!isBleType(connectionType()) || initialized) && (isConnected() || initialized);
    if (!reachable) {
        return PCRConst::DS_OFFLINE;
    }
    if (m_connection->error() != 0) {
        return isPowerSupply() ? PCRConst::DS_UNKNOWN : PCRConst::DS_NO_POWER;
    }
    return m_stateController->currentState();
}

QString PCRDevice::currentStatusName() const {
    // -1 is passed as the error when there is no connection.
    return PCR::complexStatusString(currentStatusType(), m_connection ? m_connection->error() : -1);
}

int PCRDevice::protocolTimeCount() const {
    return m_connection ? qMax(0, m_connection->timeInSec()) : 0;
}

// Frozen at m_finishTime once finished, and 0 while loading.
int PCRDevice::protocolTime() const {
    if (isLoading()) {
        return 0;
    }
    return isProtocolFinished() ? m_finishTime : protocolTimeCount();
}

// Elapsed seconds minus the updates counted as paused or stopped, so that an estimated total
// duration can be compared with it.
int PCRDevice::protocolEstimatedRunningTime() const {
    if (isProtocolFinished()) {
        return m_finishTime;
    }
    return protocolTimeCount() - m_secPauseCounter - m_secStopCounter;
}

// Generation-1 connections report no remaining time. The duration estimator is run (until it
// reports ready) with the current lid and block temperatures, and the running time is subtracted
// from its estimate; the result is held between 0 and the int maximum. Other connections report
// the remaining time directly.
int PCRDevice::protocolRemainingTime() {
    if (isProtocolFinished()) {
        return 0;
    }
    if (!isV1Connection()) {
        return m_connection ? qMax(0, m_connection->remainingTimeInSec()) : 0;
    }
    if (!m_durationEstimator) {
        return 0;
    }
    if (!m_durationEstimator->isEstimationReady()) {
        m_durationEstimator->setProgram(m_program);
        m_durationEstimator->estimate(lidTemp(), blockTemp());
    }
    const qint64 remaining =
        m_durationEstimator->estimatedDuration() - protocolEstimatedRunningTime();
    return int(qBound<qint64>(0, remaining, qint64(std::numeric_limits<int>::max())));
}

// Before the finish is known, elapsed plus remaining seconds are rounded up to whole minutes and
// then up to a multiple of five minutes, given in seconds. For example, 61 s gives 2 minutes and
// 300 s, and 301 s gives 6 minutes and 600 s. A known finish time is returned unrounded.
qint64 PCRDevice::tempChartTotalTime() {
    if (m_finishTime != -1) {
        return m_finishTime;
    }
    const qint64 seconds = qint64(protocolTime()) + protocolRemainingTime();
    const qint64 minutes = (seconds + 59) / 60;
    return (minutes + 4) / 5 * 300;
}

void PCRDevice::onCurrentStateUpdated(PCRConst::DeviceStatus state) {
    Q_UNUSED(state) // the filtered state of the controller counts
    updateCyclesData();
    // Cycle data is refreshed even while loading; everything else waits until loading ends.
    if (isLoading()) {
        return;
    }
    // The start date is taken once, from the first update after loading.
    if (m_startDate.isNull() && m_connection) {
        m_startDate = m_connection->getProgramStartDate();
    }
    emit dataUpdated();
    // DNA chart points are added only for PCR-style parts; for a non-flex program only PT_PCR
    // counts.
    if (isFlexProtocol()) {
        updateFlexProtocolStep();
        if (m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN) {
            updateDnaChartData();
        }
    } else if (m_program && m_program->programType() == Program::PT_PCR) {
        updateDnaChartData();
    }
    // Records that a run was seen in progress during this session, which is what lets
    // setFinishTime ring the bell.
    if (!m_ranInSession && isProtocolInProgress()) {
        m_ranInSession = true;
    }
    if (isProtocolFinished()) {
        setFinishTime();
    }
    // Each call counts one; protocolEstimatedRunningTime subtracts these counts from elapsed
    // seconds.
    if (isPaused()) {
        ++m_secPauseCounter;
    }
    if (isStopped() || !isPowerSupply()) {
        ++m_secStopCounter;
    }
}

// Packs the current flex and device position into one item for m_cyclesData, whose current and
// total cycles the DNA chart reads.
void PCRDevice::updateCyclesData() {
    CycleUpdateItem item;
    item.isFinished = isProtocolFinished();
    item.flexStepNumber = flexStepNumber();
    item.isInitProtocolPhase = isInitProtocolPhase();
    item.stepName = currentStepType(clampedStep());
    item.deviceCycle = clampedCycle();
    item.flexCycle = m_flexCycle;
    m_cyclesData.update(item);
}

// Only the first call counts; later calls keep the first finish time. The bell rings only if the
// run was seen in progress in this session, not for a run that was already finished when first
// seen.
void PCRDevice::setFinishTime() {
    if (m_finishTime != -1) {
        return;
    }
    m_finishTime = protocolTimeCount();
    if (m_ranInSession) {
        BellController::instance()->ring();
    }
}

// Points are kept only while starting up, running or paused, judged by the controller's own state
// rather than by currentStatusType.
void PCRDevice::onTempChartDataReceived(const ChartData& point) {
    const PCRConst::DeviceStatus state = m_stateController->currentState();
    if (state != PCRConst::DS_START_UP && state != PCRConst::DS_RUNNING &&
        state != PCRConst::DS_PAUSED) {
        return;
    }
    m_tempChartData.append(point);
    emit dataUpdated();
}

// In the initial phase the chart is emptied, so each run's chart starts again from nothing.
void PCRDevice::updateDnaChartData() {
    const PCRConst::StepNames step = currentStepType(clampedStep());
    if (step == PCRConst::SN_OTHER || step == PCRConst::SN_INITIAL_DENATURATION) {
        m_dnaChartData.clear();
        return;
    }
    // The seed point (0, 0) makes the x of point i equal to i.
    if (m_dnaChartData.count() == 0) {
        m_dnaChartData.append(ChartData(0.0, 0.0));
    }
    // The chart never runs past the program's cycles, whatever the device reports.
    const int cycle = qBound(0, m_cyclesData.currentCycle(), qMax(0, m_cyclesData.totalCycle()));
    // The last x value, raised by a small offset and truncated, is compared with the cycle; if
    // they are equal, no point is added.
    const double last = m_dnaChartData.xAt(m_dnaChartData.count() - 1);
    if (int(last + 0.10000000149011612) == cycle) {
        return;
    }
    // For example, with only the seed and cycle 3, the points (1, 2), (2, 4) and (3, 8) are added;
    // y doubles with each cycle.
    for (int i = m_dnaChartData.count(); i <= cycle; ++i) {
        m_dnaChartData.append(ChartData(double(i), std::pow(2.0, i)));
    }
    emit dataUpdated();
}

// Walks the program's steps from the step after the current part up to the device's step number,
// finding each part that has begun. i and start are 1-based step numbers, and index is the 0-based
// index of a part's first step. Each part found is appended to m_flexPartTypes, so its size counts
// the parts reached.
void PCRDevice::updateFlexProtocolStep() {
    if (!m_program) {
        return;
    }
    const int stepsSize = m_program->stepsSize();
    // At least 1, so when no part is set yet the search begins at step 1.
    int i = qMax(m_flexPartStart + PCR::flexPcrSteps(m_flexPartType), 1);
    int start = m_flexPartStart;
    Program::ProgramType type = m_flexPartType;
    int index = m_flexPartStartIndex;
    const int n = stepNumber();
    while (n >= i) {
        const Program::ProgramType partType = m_program->getStepProtocolType(i - 1);
        // Steps of no known part type are passed one at a time.
        if (partType == Program::PT_INVALID) {
            ++i;
        } else if (i == stepsSize && m_program->finalCooling()) {
            // The last step is the final cooling, which is no part of its own.
            start = i;
            type = Program::PT_INVALID;
            index = 0;
            ++i;
        } else {
            start = i;
            type = partType;
            index = i - 1;
            m_flexPartTypes.append(partType);
            // A part is skipped whole; an unknown type still moves on by one step.
            i += qMax(1, PCR::flexPcrSteps(partType));
        }
    }
    // dataUpdated is emitted only when the current part changed.
    if (start != m_flexPartStart) {
        m_flexPartStart = start;
        m_flexPartType = type;
        m_flexPartStartIndex = index;
        emit dataUpdated();
    }
    const int parts = int(m_flexPartTypes.size());
    // Once finished, this is the cycles of all parts. Otherwise it is the cycles of the parts
    // before the current one plus the device cycle inside a PCR-style part. For a 30-cycle PCR
    // part followed by a heat block, inside the heat block parts is 2 and the result is 30 + 0.
    // With no parts, the index -1 gives 0.
    if (isProtocolFinished()) {
        m_flexCycle = m_program->cycleSumToStep(parts);
    } else {
        const bool pcrStyle =
            m_flexPartType == Program::PT_PCR || m_flexPartType == Program::PT_TOUCHDOWN;
        m_flexCycle = m_program->cycleSumToStep(parts - 1) + (pcrStyle ? clampedCycle() : 0);
    }
}
