#pragma once

#include <QtGlobal>

// The run of a simulated cycler, whatever its generation: the program messages and the
// state messages of every generation have the fields read and written here.
namespace SimRun {
// One step of a program a cycler stores: a hold, or the cycle step, whose target is the
// step the cycles go back to (counted from 1) and whose time is the number of cycles.
struct StoredStep {
    float target;
    quint32 time;
    bool cycle;
};

// The steps of the PCR program a cycler holds when it is made, as firmware stores a
// PCR program: initial hold, denaturation, annealing and extension, the cycle step
// back to denaturation, and the final hold. The final cooling hold, where the program
// has one, comes after them.
inline constexpr StoredStep sc_storedPcrSteps[] = {{95.0F, 120, false}, {95.0F, 30, false},
                                                   {60.0F, 30, false},  {72.0F, 45, false},
                                                   {2.0F, 30, true},    {72.0F, 300, false}};
// The final cooling hold: 41 degrees for 30 seconds.
inline constexpr StoredStep sc_coolingStep{41.0F, 30, false};
// A stored program the application cannot read: five holds and no cycle step.
inline constexpr StoredStep sc_unreadableSteps[] = {{95.0F, 120, false},
                                                    {95.0F, 30, false},
                                                    {60.0F, 30, false},
                                                    {72.0F, 45, false},
                                                    {72.0F, 300, false}};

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
