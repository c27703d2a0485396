/*
 * Estimates in whole seconds how long a run of a program takes: lid heating, block heating or
 * cooling from the current block temperature to the program's initial one, then the program's own
 * steps. estimate() resets the shared total and adds these three parts in that order through
 * saturating adds, which hold at the qint64 limits instead of wrapping, before marking the
 * estimate ready. setProgram() must come first, and step times are counted only for ProgramV1
 * programs.
 */
#include "programdurationestimator.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/programv1.h"
#include "core/programvalues.h"
#include "utils/pcrconst.h"

namespace {
constexpr double sc_lidHeatingRate = 0.5;   // degrees per second
constexpr double sc_blockHeatingRate = 1.7; // degrees per second
constexpr double sc_stepRampRate = 1.097;   // degrees per second between steps
constexpr float sc_shortHeating = 10.0f;    // a heating below this many degrees ...
constexpr qint64 sc_shortHeatingExtra = 15; // ... takes this many seconds more
constexpr float sc_coolTargetLimit = 50.0f; // a cooling toward a target below this ...
constexpr qint64 sc_coolTargetExtra = 20;   // ... takes this many seconds more
constexpr int sc_bandMargin = 5;            // a row stands for the degrees just below its key

// Block cooling rate in degrees per second for the band just below each
// temperature, in ascending order. There is no row for 70.
constexpr std::array<std::pair<int, double>, 13> sc_coolingRates{{{30, 0.02},
                                                                  {35, 0.1},
                                                                  {40, 0.2},
                                                                  {45, 0.25},
                                                                  {50, 0.3},
                                                                  {55, 0.35},
                                                                  {60, 0.4},
                                                                  {65, 0.5},
                                                                  {75, 0.6},
                                                                  {80, 0.7},
                                                                  {85, 0.8},
                                                                  {90, 0.9},
                                                                  {95, 1.0}}};

// Overflow can only happen when both values share a sign, so the sign of second tells which limit
// the true sum passed.
qint64 saturatedSum(qint64 first, qint64 second) {
    qint64 sum = 0;
    if (__builtin_add_overflow(first, second, &sum))
        return second > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Adds a temperature difference to a whole number of degrees, in float, cut
// toward zero.
qint64 addDegrees(qint64 degrees, float first, float second) {
    // For example, 10 degrees plus the gap from 95 to 60.5 gives 44.5, kept as 44.
    return ProgramValues::saturatingCast<qint64>(static_cast<float>(degrees) +
                                                 std::fabs(first - second));
}

// One cycle is the three hold times plus the ramp from denaturation to annealing, to extension and
// back; with 95, 60 and 72 degrees that is 35 + 12 + 23 = 70 degrees, about 63.8 seconds at the
// step ramp rate.
qint64 pcrStepSeconds(const ProtocolV1::ShortPCRProtocol& pcr) {
    qint64 degrees = 0;
    degrees = addDegrees(degrees, pcr.denaturationtemp(), pcr.annealingtemp());
    degrees = addDegrees(degrees, pcr.annealingtemp(), pcr.extensiontemp());
    degrees = addDegrees(degrees, pcr.extensiontemp(), pcr.denaturationtemp());
    qint64 cycle =
        static_cast<qint64>(pcr.denaturationtime()) + pcr.annealingtime() + pcr.extensiontime();
    cycle = saturatedSum(cycle, ProgramValues::saturatingCast<qint64>(degrees / sc_stepRampRate));
    qint64 total = 0;
    // A product beyond qint64 is held at the maximum.
    if (__builtin_mul_overflow(cycle, static_cast<qint64>(pcr.cyclenumber()), &total))
        total = std::numeric_limits<qint64>::max();

    // The ramps outside the cycles, from initialization to denaturation and from extension to
    // final extension, happen once and are not multiplied by the cycle count.
    degrees = 0;
    degrees = addDegrees(degrees, pcr.initializationtemp(), pcr.denaturationtemp());
    degrees = addDegrees(degrees, pcr.extensiontemp(), pcr.finalextensiontemp());
    total = saturatedSum(total, ProgramValues::saturatingCast<qint64>(degrees / sc_stepRampRate));
    // The final hold after the program.
    return saturatedSum(total, static_cast<qint64>(pcr.initializationtime()) +
                                   pcr.finalextensiontime() + PCRConst::defaultHoldTime());
}
} // namespace

ProgramDurationEstimator::ProgramDurationEstimator(QObject* parent)
    : QObject(parent) {}

ProgramDurationEstimator::~ProgramDurationEstimator() = default;

void ProgramDurationEstimator::setProgram(const ProgramPtr& program) {
    m_program = program;
}

void ProgramDurationEstimator::clear() {
    m_estimatedDuration = 0;
    m_estimationReady = false;
}

// Without a program nothing changes, so an earlier result and its ready flag stay as they were.
void ProgramDurationEstimator::estimate(float currentLidTemp, float currentBlockTemp) {
    if (!m_program)
        return;
    clear();
    calculateAndIncludeLidTempPreparationTime(currentLidTemp);
    calculateAndIncludeBlockTempPreparationTime(currentBlockTemp);
    calculateAndIncludeProgramStepsDurationTime();
    markAsReady();
}

void ProgramDurationEstimator::addSeconds(qint64 seconds) {
    m_estimatedDuration = saturatedSum(m_estimatedDuration, seconds);
}

// Only heating counts, so a lid already at or above its target, or a NaN on either side, adds
// nothing. Heating from 25 to 105 degrees adds 80 / 0.5 = 160 seconds.
void ProgramDurationEstimator::calculateAndIncludeLidTempPreparationTime(float currentLidTemp) {
    const float target = m_program->initLidTemp();
    if (!(currentLidTemp < target))
        return;
    const float difference = target - currentLidTemp;
    m_estimatedDuration = ProgramValues::saturatingCast<qint64>(
        static_cast<double>(m_estimatedDuration) + difference / sc_lidHeatingRate);
}

void ProgramDurationEstimator::calculateAndIncludeBlockTempPreparationTime(float currentBlockTemp) {
    const float target = m_program->initTemp();
    // A block at or below its target heats at the block rate; from 25 to 95 degrees that is about
    // 41 seconds.
    if (currentBlockTemp <= target) {
        const float difference = target - currentBlockTemp;
        qint64 seconds = ProgramValues::saturatingCast<int>(difference / sc_blockHeatingRate);
        // Short heatings get a fixed extra, so even equal current and target temperatures add 15
        // seconds.
        if (difference < sc_shortHeating)
            seconds += sc_shortHeatingExtra;
        addSeconds(seconds);
        return;
    }
    // Cooling: each taking-part row counts the degrees of its band that the walk
    // from the current temperature down to the target crosses.
    double covered = 0.0;
    qint64 seconds = 0;
    const int lastKey = sc_coolingRates.back().first;
    // Rows run upward from the target, and each row's step is the span from the target to the
    // row's upper edge minus the degrees that lower rows already counted. Cooling from 62 to 48
    // uses rows 50, 55, 60 and 65, with 2, 5, 5 and 2 degrees at rates 0.3, 0.35, 0.4 and 0.5.
    // That is about 36 seconds, plus 20 because the target is below 50.
    for (const auto& [key, rate] : sc_coolingRates) {
        if (!(currentBlockTemp > static_cast<float>(key - sc_bandMargin)) ||
            !(target <= static_cast<float>(key)))
            continue;
        // The top row and the row that holds the current temperature end at the current
        // temperature, so any degrees above 95 are counted at the 95 row's rate.
        const float upper = key == lastKey || static_cast<float>(key) >= currentBlockTemp
                                ? currentBlockTemp
                                : static_cast<float>(key);
        const qint64 step =
            ProgramValues::saturatingCast<int>(static_cast<double>(upper - target) - covered);
        covered += static_cast<double>(step);
        seconds += ProgramValues::saturatingCast<int>(static_cast<double>(step) / rate);
    }
    if (target < sc_coolTargetLimit)
        seconds += sc_coolTargetExtra;
    addSeconds(seconds);
}

void ProgramDurationEstimator::calculateAndIncludeProgramStepsDurationTime() {
    const auto* program = dynamic_cast<const ProgramV1*>(m_program.data());
    // Other program classes add no step time, so their estimate covers only lid and block
    // preparation.
    if (!program)
        return;
    switch (program->programType()) {
    case Program::PT_PCR:
        addSeconds(pcrStepSeconds(*program->getShortPcrProtocol()));
        break;
    case Program::PT_HEAT_BLOCK:
        // The one-second first step is not counted.
        addSeconds(program->getShortLinearRampProtocol()->time());
        break;
    case Program::PT_LINEAR_RAMP:
        // Unlike the heat block case, a linear ramp adds one second on top of its protocol time.
        addSeconds(static_cast<qint64>(program->getShortLinearRampProtocol()->time()) + 1);
        break;
    default:
        break;
    }
}
