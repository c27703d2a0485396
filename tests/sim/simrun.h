#pragma once

#include <QtGlobal>

// The run of a simulated cycler, whatever its generation: the program messages and the
// state messages of every generation have the fields read and written here.
namespace SimRun {
// The run time of a program: the sum of its steps' times.
template <typename Program>
quint32 programTime(const Program& program) {
    quint32 total = 0;
    for (const auto& step : program.steps()) {
        total += step.time();
    }
    return total;
}

// Writes into state where a run of the program stands after elapsed seconds: its step,
// the step's elapsed time and the temperatures of that step's target, with the supply
// at powerVoltage. Status, error and any field of the generation alone are left to the
// caller.
template <typename State, typename Program>
void describeRun(State& state, const Program& program, quint32 elapsed, float powerVoltage) {
    quint32 stepStart = 0;
    int stepIndex = 0;
    float target = 25.0F;
    for (const auto& step : program.steps()) {
        target = step.target();
        if (elapsed < stepStart + step.time()) {
            break;
        }
        stepStart += step.time();
        ++stepIndex;
    }
    // Steps are numbered from 1, as the firmware reports them; a finished run stays on
    // its last step.
    state.set_step(quint32(qMin(stepIndex + 1, program.steps_size())));
    state.set_cycle(1);
    state.set_timeinsec(elapsed);
    state.set_steptimeinsec(elapsed - qMin(stepStart, elapsed));
    state.set_blocktemp(target);
    state.set_lidtemp(program.lidtemp());
    state.set_probetemp(target - 0.5F);
    state.set_powervoltage(powerVoltage);
}
} // namespace SimRun
