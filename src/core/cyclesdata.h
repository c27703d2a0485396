#pragma once

#include "core/program.h"

// What a device's state message tells the cycle counters.
struct CycleUpdateItem {
    // The device's current state is finished.
    bool isFinished = false;
    // The number of the flex part being run, counted from 1; 0 before the first
    // part and for programs that are not flex.
    int flexStepNumber = 0;
    // The device is loading the program or still in its initial step.
    bool isInitProtocolPhase = false;
    // The current step's name, a PCRConst::StepNames value.
    int stepName = 0;
    // The cycle number the device reports.
    int deviceCycle = 0;
    // For a flex program, the cycle counted over the whole program.
    int flexCycle = 0;
};

// The four cycle counters that the views show while a device runs a program:
// the cycle within the current part and that part's cycle count (the whole
// program unless it is flex), the cycle over the whole program and the
// program's total. A plain value: each device holds one and hands out copies.
class CyclesData {
public:
    // Adopts the program a device runs; the same program again changes nothing.
    void update(const ProgramPtr& program);
    // Recomputes the counters from a state message.
    void update(const CycleUpdateItem& item);

    bool isFlexProtocol() const;
    int currentStepCurrentCycle() const { return m_currentStepCurrentCycle; }
    int currentStepTotalCycle() const { return m_currentStepTotalCycle; }
    int currentCycle() const { return m_currentCycle; }
    int totalCycle() const { return m_totalCycle; }

private:
    ProgramPtr m_program;
    int m_currentStepCurrentCycle = 0;
    int m_currentStepTotalCycle = 0;
    int m_currentCycle = 0;
    int m_totalCycle = 0;
};
