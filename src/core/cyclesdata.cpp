/*
 * Keeps the four cycle counters in step with a device's state messages, each message read against
 * the program adopted last: with no program adopted the counters stay at 0.
 */
#include "cyclesdata.h"

#include <QtGlobal>

#include "utils/pcrconst.h"

void CyclesData::update(const ProgramPtr& program) {
    if (program == m_program)
        return;
    m_program = program;
    // A missing program or a negative cycle count gives a total of 0, so the total never goes
    // below zero.
    m_totalCycle = m_program ? qMax(m_program->cycleTotalNumber(), 0) : 0;
}

bool CyclesData::isFlexProtocol() const {
    return m_program && m_program->programType() == Program::PT_FLEX;
}

void CyclesData::update(const CycleUpdateItem& item) {
    const bool flex = isFlexProtocol();
    // A part without cycles (heat block, linear ramp) or no part yet answers -1:
    // such a part shows 0 cycles.
    m_currentStepTotalCycle = flex && !item.isFinished
                                  ? qMax(m_program->cycleNumberByStep(item.flexStepNumber - 1), 0)
                                  : m_totalCycle;
    if (item.isInitProtocolPhase) {
        m_currentStepCurrentCycle = 0;
        m_currentCycle = 0;
        return;
    }
    // A step whose name value lies above SN_CYCLE counts as past the cycles: with a total of 30,
    // the part then shows 30 of 30.
    const bool pastCycles = item.stepName > PCRConst::SN_CYCLE;
    if (item.isFinished || pastCycles)
        m_currentStepCurrentCycle = flex ? m_currentStepTotalCycle : m_totalCycle;
    else
        m_currentStepCurrentCycle = item.deviceCycle;
    if (item.isFinished)
        m_currentCycle = m_currentStepTotalCycle;
    else
        m_currentCycle = flex ? item.flexCycle : m_currentStepCurrentCycle;
}
