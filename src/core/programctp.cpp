/*
 * Implements the program of the newer device generations as a template over traits that name the
 * device's part codes, step kinds and cooling flag; it is instantiated for the V3 and V4 traits.
 * Two forms are kept side by side: m_message, the device message with its flat list of steps, and
 * m_parts, the editor parts. editProgram writes editor JSON parts into device steps, and
 * fillFromPCRProtocol reads device steps back into parts, checking every value. Step getters read
 * m_message, while toJson, clones and cycle sums read m_parts, so both must change together.
 */
#include "programctp.h"

#include <algorithm>
#include <cmath>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "core/programvalues.h"
#include "protocol/protoio.h"
#include "utils/helpers.h"
#include "utils/pcrconst.h"

namespace {
// The longest time a generation-1 device takes for one step.
constexpr float sc_v1MaxStepSeconds = 32760.0f;

// The four types that form a part; PT_FLEX and PT_INVALID do not.
bool isPartType(Program::ProgramType type) {
    return type == Program::PT_PCR || type == Program::PT_HEAT_BLOCK ||
           type == Program::PT_LINEAR_RAMP || type == Program::PT_TOUCHDOWN;
}

// Every step time of a part that a generation-1 device would have to run.
bool fitsV1Device(const Container::Protocol& part) {
    // Compares seconds with the generation-1 limit; for PCR this includes the initial and final
    // times.
    const auto fits = [](float seconds) {
        return seconds <= sc_v1MaxStepSeconds;
    };
    switch (part.type) {
    case Program::PT_PCR:
        return fits(part.initialTime) && fits(part.denaturationTime) && fits(part.annealingTime) &&
               fits(part.extensionTime) && fits(part.finalTime);
    case Program::PT_HEAT_BLOCK:
    case Program::PT_LINEAR_RAMP:
        return fits(part.time);
    // Touchdown parts and any other type are never treated as fitting.
    default:
        return false;
    }
}
} // namespace

// Starts with no steps, as PT_INVALID, with a new text id.
template <typename Traits>
ProgramCtp<Traits>::ProgramCtp(QObject* parent)
    : Program(PT_INVALID, parent) {
    renewTextId();
}

template <typename Traits>
ProgramCtp<Traits>::ProgramCtp(const QByteArray& deviceBytes, QObject* parent)
    : Program(PT_INVALID, parent) {
    // Parsed into a temporary, so that bytes that do not parse leave nothing behind.
    Message received;
    // On a parse error the program stays PT_INVALID with no steps.
    if (!ProtoIO::parseDelimited(received, deviceBytes)) {
        qWarning() << "Parse error: unreadable protocol received from device, bytes:"
                   << deviceBytes.size();
        return;
    }
    m_message.Swap(&received);
    // The type is set only if every step reads back.
    fillFromPCRProtocol();
}

template <typename Traits>
ProgramCtp<Traits>::ProgramCtp(const QString& name, const QJsonArray& steps, bool finalCooling,
                               ProgramType type, int id, QObject* parent)
    : Program(type, id, parent) {
    // Set first, so that the message already says flex when editProgram builds the steps.
    m_message.set_isflex(type == PT_FLEX ? 1 : 0);
    renewTextId();
    editProgram(name, steps, finalCooling);
}

template <typename Traits>
void ProgramCtp<Traits>::renewTextId() {
    m_message.set_id(PCR::generateStrId());
}

// ---- Building from the editor steps JSON -------------------------------------------------

template <typename Traits>
bool ProgramCtp<Traits>::editProgram(const QString& name, const QByteArray& stepsJson,
                                     bool finalCooling) {
    // Text that is not a JSON array gives no steps and is refused.
    return editProgram(name, stepsOf(stepsJson), finalCooling);
}

template <typename Traits>
bool ProgramCtp<Traits>::editProgram(const QString& name, const QJsonArray& steps,
                                     bool finalCooling) {
    // Kept whole, so that refused steps leave the program as it was.
    Message previousMessage(m_message);
    const QList<Container::Protocol> previousParts = m_parts;
    // The name and cooling flag are written first because the fill methods read finalCooling back
    // from the message.
    setProgramName(name);
    dropStepsAndParts();
    m_message.set_finalcooling(finalCooling ? Traits::coolingOn : Traits::coolingOff);

    QString problem;
    if (steps.isEmpty())
        problem = QStringLiteral("no steps");
    else
        problem = buildParts(steps);
    if (!problem.isEmpty()) {
        qWarning() << "Protocol steps refused:" << problem << "in" << programName();
        // The swap restores the whole message, including the name and the cooling flag.
        m_message.Swap(&previousMessage);
        m_parts = previousParts;
        // A program that was never built has nothing to run.
        if (m_parts.isEmpty())
            markAsInvalid();
        return false;
    }
    // The details rows are rebuilt only after a successful build.
    refreshPropertyModel();
    return true;
}

// Returns an empty string on success, or otherwise a reason for the log. For flex, each element of
// a known part type becomes a part and other elements are skipped. The final cooling step is added
// once, after the last part, with the protocol type of the last step. The step limit is checked
// afterwards, so the cooling step counts toward it.
template <typename Traits>
QString ProgramCtp<Traits>::buildParts(const QJsonArray& parts) {
    const ProgramType type = programType();
    if (type == PT_FLEX) {
        for (const QJsonValue& element : parts) {
            const QJsonObject object = element.toObject();
            const ProgramType partType =
                PCR::programTypeFromString(object.value(PCRConst::objectType()).toString());
            if (!isPartType(partType))
                continue;
            if (!addProtocol(object, partType))
                return QStringLiteral("a part holds values a device cannot take");
        }
        if (m_parts.isEmpty())
            return QStringLiteral("no part of a known type");
        if (finalCooling()) {
            const int last = m_message.steps_size() - 1;
            addFinalCoolingStep(static_cast<ProtocolType>(m_message.steps(last).protocoltype()));
        }
        if (m_message.steps_size() > PCRConst::maxFlexPcrSteps())
            return QStringLiteral("more than %1 device steps").arg(PCRConst::maxFlexPcrSteps());
        return {};
    }
    // PT_FLEX is handled above; PT_INVALID lands here.
    if (!isPartType(type))
        return QStringLiteral("no parts for this program type");
    // A program of one type is one part; more would make steps no device reads back.
    if (parts.size() != 1)
        return QStringLiteral("%1 parts for a program that is not flex").arg(parts.size());
    // A program of one type takes the first element as its only part.
    if (!addProtocol(parts.first().toObject(), type))
        return QStringLiteral("the part holds values a device cannot take");
    return {};
}

template <typename Traits>
bool ProgramCtp<Traits>::addProtocol(const QJsonObject& object, ProgramType type) {
    // The part is appended before its steps are written; if writing fails, editProgram restores
    // the earlier parts.
    const Container::Protocol part(object, type);
    if (!part.isValid())
        return false;
    m_parts.append(part);
    return fillProtocol(part, type);
}

template <typename Traits>
bool ProgramCtp<Traits>::fillProtocol(const Container::Protocol& part, ProgramType type) {
    // In a flex program every part sets the lid temperature of the single message, so the last
    // part that sets it decides.
    switch (type) {
    case PT_PCR:
        return fillProtocolPCR(part);
    case PT_HEAT_BLOCK:
        if (!fillProtocolBlock(part))
            return false;
        m_message.set_lidtemp(part.heatedLid ? PCRConst::defaultLidMaxTemp()
                                             : PCRConst::defaultLidMinTemp());
        return true;
    case PT_LINEAR_RAMP:
        if (!fillProtocolLinear(part))
            return false;
        m_message.set_lidtemp(PCRConst::defaultLidMaxTemp());
        return true;
    case PT_TOUCHDOWN:
        return fillProtocolTouchdown(part);
    // Not reached from buildParts, which passes only part types.
    default:
        return true;
    }
}

template <typename Traits>
bool ProgramCtp<Traits>::fillProtocolPCR(const Container::Protocol& part) {
    const ProtocolType pcr = Traits::pcrPart;
    const bool flex = isFlexMessage();
    m_message.set_lidtemp(part.heatedLid ? PCRConst::defaultLidMaxTemp()
                                         : PCRConst::defaultLidMinTemp());
    if (!flex && !addStep(pcr, Traits::hold, part.initialTemp, part.initialTime))
        return false;
    // The 1-based number of the denaturation step, which the cycle step names as the loop start.
    // After a non-flex initial step steps_size is 1, so the loop starts at step 2.
    const int firstLoopStep = m_message.steps_size() + 1;
    if (!addStep(pcr, Traits::hold, part.denaturationTemp, part.denaturationTime) ||
        !addStep(pcr, Traits::hold, part.annealingTemp, part.annealingTime) ||
        !addStep(pcr, Traits::hold, part.extensionTemp, part.extensionTime) ||
        !addCycleStep(pcr, firstLoopStep, part.cycles))
        return false;
    if (flex)
        return true;
    if (!addStep(pcr, Traits::hold, part.finalTemp, part.finalTime))
        return false;
    if (finalCooling())
        addFinalCoolingStep(pcr);
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::fillProtocolBlock(const Container::Protocol& part) {
    // A single hold step at the part's initial temperature for the part's time.
    if (!addStep(Traits::heatBlockPart, Traits::hold, part.initialTemp, part.time))
        return false;
    if (!isFlexMessage() && finalCooling())
        addFinalCoolingStep(Traits::heatBlockPart);
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::fillProtocolLinear(const Container::Protocol& part) {
    const ProtocolType ramp = Traits::linearRampPart;
    // Two steps: a 1-second hold at the start temperature, then a ramp to the final temperature
    // over the part's time.
    if (!addStep(ramp, Traits::hold, part.initialTemp, 1.0) ||
        !addStep(ramp, Traits::linearRamp, part.finalTemp, part.time))
        return false;
    if (!isFlexMessage() && finalCooling())
        addFinalCoolingStep(ramp);
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::fillProtocolTouchdown(const Container::Protocol& part) {
    const ProtocolType touchdown = Traits::touchdownPart;
    m_message.set_lidtemp(part.heatedLid ? PCRConst::defaultLidMaxTemp()
                                         : PCRConst::defaultLidMinTemp());
    // The changes per cycle take the last cycle to the end values.
    const int divisor = qMax(part.cycles - 1, 1);
    const float annealingChange =
        (part.annealingEndTemp - part.annealingTemp) / static_cast<float>(divisor);
    // From the times as the part stores them, in whole seconds, so that the
    // program built again from its stored part has the same steps.
    const qint64 extensionSpan = qint64(PCR::truncatedToInt(part.extensionEndTime)) -
                                 qint64(PCR::truncatedToInt(part.extensionTime));
    const float extensionChange = static_cast<float>(extensionSpan) / static_cast<float>(divisor);
    if (!ProgramValues::isUsableTemperature(annealingChange) || !std::isfinite(extensionChange))
        return false;

    // Layout: denaturation, annealing, annealing change (target is the change, time 0), extension,
    // extension change (target 0, time is the change), then cycle. addFromProtocolTouchdown reads
    // the steps back at these offsets.
    const int firstLoopStep = m_message.steps_size() + 1;
    if (!addStep(touchdown, Traits::hold, part.denaturationTemp, part.denaturationTime) ||
        !addStep(touchdown, Traits::hold, part.annealingTemp, part.annealingTime) ||
        !addStep(touchdown, Traits::touchdown, annealingChange, 0.0) ||
        !addStep(touchdown, Traits::hold, part.extensionTemp, part.extensionTime))
        return false;
    // The extension change may be negative: the device reads the field as signed.
    nextStep(touchdown, Traits::touchdown, 0.0f)
        ->set_time(static_cast<quint32>(ProgramValues::saturatingCast<qint32>(extensionChange)));
    if (!addCycleStep(touchdown, firstLoopStep, part.cycles))
        return false;
    if (!isFlexMessage() && finalCooling())
        addFinalCoolingStep(touchdown);
    return true;
}

template <typename Traits>
typename Traits::Step* ProgramCtp<Traits>::nextStep(ProtocolType protocolType, StepType type,
                                                    float target) {
    auto* step = m_message.add_steps();
    step->set_protocoltype(protocolType);
    step->set_type(type);
    step->set_target(target);
    return step;
}

template <typename Traits>
bool ProgramCtp<Traits>::addStep(ProtocolType protocolType, StepType type, float target,
                                 double seconds) {
    // A refused value adds no step and makes the whole build fail.
    if (!ProgramValues::isUsableTemperature(target) || !ProgramValues::isUsableTime(seconds))
        return false;
    nextStep(protocolType, type, target)->set_time(ProgramValues::deviceSeconds(seconds));
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::addCycleStep(ProtocolType protocolType, int firstStep, int cycles) {
    // Zero cycles are accepted. The target holds the 1-based first step of the loop, and the time
    // holds the count.
    if (cycles < 0)
        return false;
    nextStep(protocolType, Traits::cycle, static_cast<float>(firstStep))
        ->set_time(static_cast<quint32>(cycles));
    return true;
}

template <typename Traits>
void ProgramCtp<Traits>::addFinalCoolingStep(ProtocolType protocolType) {
    // The cooling step uses fixed constants, so it is not checked here.
    nextStep(protocolType, Traits::hold, PCRConst::finalCoolingTemp())
        ->set_time(static_cast<quint32>(PCRConst::finalCoolingTime()));
}

template <typename Traits>
void ProgramCtp<Traits>::dropStepsAndParts() {
    m_message.clear_steps();
    m_parts.clear();
}

// ---- Rebuilding from a device message --------------------------------------------------

template <typename Traits>
bool ProgramCtp<Traits>::fillFromPCRProtocol() {
    // Marked invalid until the end, so after any early return isValid is false and programName is
    // empty.
    markAsInvalid();
    m_parts.clear();
    // The name is held to the library's limit like every other name.
    setProgramName(QString::fromStdString(m_message.protocolname()));

    const int count = stepsSize();
    if (count == 0) {
        qWarning() << "Parse error: empty protocol received from device.";
        return false;
    }
    const bool flex = isFlexMessage();
    // A non-flex program takes its type from the first step.
    const ProgramType type = flex ? PT_FLEX : getStepProtocolType(0);
    if (type == PT_INVALID) {
        qWarning() << "Parse error 1: Unrecognized protocol received from device.";
        return false;
    }
    // The final cooling step closes the program and belongs to no part.
    const int readable = finalCooling() ? count - 1 : count;
    // The limit is checked on the full count, including the cooling step.
    if (count > PCRConst::maxFlexPcrSteps()) {
        qWarning() << "Parse error 2: Unrecognized protocol received from device." << type
                   << readable << flex;
        return false;
    }
    // Every target is checked, also those of steps that no part keeps (the cycle
    // and final cooling steps), and so is the final cooling step's time.
    for (int i = 0; i < count; ++i) {
        const bool coolingStep = finalCooling() && i == count - 1;
        if (!ProgramValues::isUsableTemperature(getStepTarget(i)) ||
            (coolingStep && !ProgramValues::isUsableTime(getStepTime(i)))) {
            qWarning() << "Parse error: out-of-range value in protocol received from device, step"
                       << i + 1;
            return false;
        }
    }
    int step = 0;
    // A non-flex program reads one part from step 0 and stops. A flex program reads part after
    // part, each starting where the last ended. isValidStepCount needs an exact count for
    // non-flex, and at least one part's steps for flex. For example, a non-flex PCR with final
    // cooling has 7 steps, 6 of them readable, forming one part.
    while (step < readable) {
        const ProgramType partType = getStepProtocolType(step);
        const int partSteps = stepsOfPart(partType, flex);
        // The whole count must fit, and so must every part: a part cut short at the
        // end of the message would be read beyond its last step.
        if (!isValidStepCount(partType, readable, flex) || step + partSteps > readable) {
            qWarning() << "Parse error 2: Unrecognized protocol received from device." << partType
                       << readable << flex;
            // The parts read so far are dropped, so no half-read program remains.
            m_parts.clear();
            return false;
        }
        if (!addFromProtocol(partType, step)) {
            qWarning() << "Parse error: out-of-range value in protocol received from device, step"
                       << step + 1;
            m_parts.clear();
            return false;
        }
        step += partSteps;
        if (!flex)
            break;
    }
    // Reached when nothing is readable, such as a single step that is the final cooling.
    if (m_parts.isEmpty()) {
        qWarning() << "Parse error 2: Unrecognized protocol received from device." << type
                   << readable << flex;
        return false;
    }
    // The type is set only here, after every part has been read back.
    m_programType = type;
    refreshPropertyModel();
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::addFromProtocol(ProgramType type, int first) {
    switch (type) {
    case PT_PCR:
        return addFromProtocolPcr(first);
    case PT_HEAT_BLOCK:
        return addFromProtocolBlock(first);
    case PT_LINEAR_RAMP:
        return addFromProtocolLinear(first);
    case PT_TOUCHDOWN:
        return addFromProtocolTouchdown(first);
    default:
        return false;
    }
}

// Whether a part rebuilt from device steps holds only values the program model
// can take: its lid temperature and the given temperatures and times.
template <typename Traits>
bool ProgramCtp<Traits>::isUsablePart(const Container::Protocol& part,
                                      std::initializer_list<float> temperatures,
                                      std::initializer_list<float> times) {
    if (!ProgramValues::isUsableTemperature(part.lidTemp))
        return false;
    for (const float temperature : temperatures) {
        if (!ProgramValues::isUsableTemperature(temperature))
            return false;
    }
    for (const float seconds : times) {
        if (!ProgramValues::isUsableTime(seconds))
            return false;
    }
    return true;
}

template <typename Traits>
bool ProgramCtp<Traits>::appendIfUsable(const Container::Protocol& part,
                                        std::initializer_list<float> temperatures,
                                        std::initializer_list<float> times) {
    if (!isUsablePart(part, temperatures, times))
        return false;
    m_parts.append(part);
    return true;
}

// A PCR or touchdown part with the name and heated lid of the message.
template <typename Traits>
Container::Protocol ProgramCtp<Traits>::cyclingPartFromMessage(ProgramType type) const {
    // The heated lid is judged against defaultHoldTemp, whereas createDefaultProtocol compares
    // with 0.
    Container::Protocol part(type);
    part.name = m_message.protocolname().c_str();
    part.lidTemp = m_message.lidtemp();
    part.heatedLid = part.lidTemp > PCRConst::defaultHoldTemp();
    return part;
}

template <typename Traits>
bool ProgramCtp<Traits>::addFromProtocolPcr(int first) {
    Container::Protocol part = cyclingPartFromMessage(PT_PCR);
    int step = first;
    if (isFlexMessage()) {
        // A flex part has no initial and final steps of its own: they stay unset.
        part.initialTemp = part.initialTime = part.finalTemp = part.finalTime = -1.0f;
    } else {
        part.initialTemp = getStepTarget(step);
        part.initialTime = stepSeconds(step);
        ++step;
    }
    part.denaturationTemp = getStepTarget(step);
    part.denaturationTime = stepSeconds(step);
    part.annealingTemp = getStepTarget(step + 1);
    part.annealingTime = stepSeconds(step + 1);
    part.extensionTemp = getStepTarget(step + 2);
    part.extensionTime = stepSeconds(step + 2);
    // A part whose step after extension is not a cycle step is refused.
    if (!isCycleStepType(step + 3))
        return false;
    part.cycles = ProgramValues::deviceCycles(m_message.steps(step + 3).time());
    if (!isFlexMessage()) {
        part.finalTemp = getStepTarget(step + 4);
        part.finalTime = stepSeconds(step + 4);
        // The initial and final values are checked only here, because a flex part leaves them at
        // -1.
        if (!isUsablePart(part, {part.finalTemp, part.initialTemp},
                          {part.finalTime, part.initialTime}))
            return false;
    }
    return appendIfUsable(part, {part.denaturationTemp, part.annealingTemp, part.extensionTemp},
                          {part.denaturationTime, part.annealingTime, part.extensionTime});
}

template <typename Traits>
Container::Protocol ProgramCtp<Traits>::createDefaultProtocol(ProgramType type) const {
    Container::Protocol part(type);
    part.name = m_message.protocolname().c_str();
    part.lidTemp = m_message.lidtemp();
    part.heatedLid = part.lidTemp > 0.0f;
    return part;
}

template <typename Traits>
bool ProgramCtp<Traits>::addFromProtocolBlock(int first) {
    Container::Protocol part = createDefaultProtocol(PT_HEAT_BLOCK);
    part.initialTemp = getStepTarget(first);
    part.finalTemp = part.initialTemp;
    part.time = stepSeconds(first);
    return appendIfUsable(part, {part.initialTemp}, {part.time});
}

template <typename Traits>
bool ProgramCtp<Traits>::addFromProtocolLinear(int first) {
    // The start temperature comes from the hold step, and the final temperature and time from the
    // ramp step; the 1-second hold time is not read back.
    Container::Protocol part = createDefaultProtocol(PT_LINEAR_RAMP);
    part.initialTemp = getStepTarget(first);
    part.finalTemp = getStepTarget(first + 1);
    part.time = stepSeconds(first + 1);
    return appendIfUsable(part, {part.initialTemp, part.finalTemp}, {part.time});
}

template <typename Traits>
bool ProgramCtp<Traits>::addFromProtocolTouchdown(int first) {
    // Name and heated lid come from the message as for a PCR part, so that a
    // touchdown sent with the lid off reads back with the lid off.
    Container::Protocol part = cyclingPartFromMessage(PT_TOUCHDOWN);
    part.denaturationTemp = getStepTarget(first);
    part.denaturationTime = stepSeconds(first);
    part.annealingTemp = getStepTarget(first + 1);
    part.annealingTime = stepSeconds(first + 1);
    const float annealingChange = getStepTarget(first + 2);
    part.extensionTemp = getStepTarget(first + 3);
    part.extensionTime = stepSeconds(first + 3);
    const qint64 extensionChange = getStepTime(first + 4); // signed: the time may shrink
    if (!isCycleStepType(first + 5))
        return false;
    part.cycles = ProgramValues::deviceCycles(m_message.steps(first + 5).time());
    // Reverses the build. For 11 cycles, 65 + (-1) × 10 gives 55, and 30 + 3 × 10 gives 60.
    const int divisor = qMax(part.cycles - 1, 1);
    part.annealingEndTemp = part.annealingTemp + annealingChange * static_cast<float>(divisor);
    // The change times the divisor is worked out in qint64 before the conversion to float.
    part.extensionEndTime =
        part.extensionTime + static_cast<float>(extensionChange * static_cast<qint64>(divisor));

    return appendIfUsable(
        part,
        {part.denaturationTemp, part.annealingTemp, part.annealingEndTemp, part.extensionTemp},
        {part.denaturationTime, part.annealingTime, part.extensionTime, part.extensionEndTime});
}

template <typename Traits>
bool ProgramCtp<Traits>::isValidStepCount(ProgramType type, int count, bool isFlex) const {
    if (isFlex) {
        const int needed = stepsOfPart(type, true);
        return needed > 0 && count >= needed;
    }
    const int expected = expectedStepCount(type);
    return expected > 0 && count == expected;
}

template <typename Traits>
int ProgramCtp<Traits>::expectedStepCount(ProgramType type) const {
    return stepsOfPart(type, false);
}

template <typename Traits>
int ProgramCtp<Traits>::stepsOfPart(ProgramType type, bool isFlex) {
    switch (type) {
    case PT_PCR:
        // Non-flex PCR counts the initial step, the three loop steps, the cycle step and the final
        // step; the cooling step is not counted.
        return isFlex ? PCRConst::pcrFlexPcrSteps() : 6;
    case PT_HEAT_BLOCK:
        return PCRConst::heatBlockFlexPcrSteps();
    case PT_LINEAR_RAMP:
        return PCRConst::linearRampFlexPcrSteps();
    case PT_TOUCHDOWN:
        return PCRConst::touchdownFlexPcrSteps();
    default:
        return 0;
    }
}

// ---- Editor form, conversions and getters ----------------------------------------------

template <typename Traits>
QJsonDocument ProgramCtp<Traits>::toJson() const {
    // Built from m_parts alone, so the parts must always match the steps written from them.
    QJsonArray parts;
    for (const Container::Protocol& part : m_parts)
        parts.append(part.toJson());
    return QJsonDocument(parts);
}

template <typename Traits>
QVariant ProgramCtp<Traits>::toVariantJson() const {
    return toJson().toVariant();
}

template <typename Traits>
QByteArray ProgramCtp<Traits>::stepsJsonBytes() const {
    return toJson().toJson(QJsonDocument::Compact);
}

template <typename Traits>
template <typename Target>
ProgramPtr ProgramCtp<Traits>::cloneAs(bool newId) const {
    return QSharedPointer<Target>::create(programName(), stepsJsonBytes(), finalCooling(),
                                          programType(), newId ? getNextId() : programId());
}

template <typename Traits>
ProgramPtr ProgramCtp<Traits>::makeCopy(const QString& name) const {
    return QSharedPointer<typename Traits::Self>::create(name, stepsJsonBytes(), finalCooling(),
                                                         programType(), getNextId());
}

template <typename Traits>
ProgramPtr ProgramCtp<Traits>::makeClone(bool newId) const {
    return cloneAs<typename Traits::Self>(newId);
}

template <typename Traits>
ProgramPtr ProgramCtp<Traits>::makeCloneV1(bool newId) const {
    // The V1 form takes no final cooling flag.
    return QSharedPointer<ProgramV1>::create(programName(), stepsJsonBytes(), programType(),
                                             newId ? getNextId() : programId());
}

template <typename Traits>
ProgramPtr ProgramCtp<Traits>::makeCloneV3(bool newId) const {
    return cloneAs<ProgramV3>(newId);
}

template <typename Traits>
ProgramPtr ProgramCtp<Traits>::makeCloneV4(bool newId) const {
    return cloneAs<ProgramV4>(newId);
}

template <typename Traits>
bool ProgramCtp<Traits>::isSupportedByV1Device() const {
    if (programType() == PT_FLEX)
        return false;
    return std::all_of(m_parts.cbegin(), m_parts.cend(), fitsV1Device);
}

template <typename Traits>
float ProgramCtp<Traits>::initTemp() const {
    // 0 when there are no parts.
    return m_parts.isEmpty() ? 0.0f : m_parts.first().initTemp();
}

template <typename Traits>
float ProgramCtp<Traits>::initLidTemp() const {
    return m_parts.isEmpty() ? 0.0f : m_parts.first().initLidTemp();
}

template <typename Traits>
bool ProgramCtp<Traits>::finalCooling() const {
    return m_message.finalcooling() == Traits::coolingOn;
}

template <typename Traits>
QString ProgramCtp<Traits>::programName() const {
    // An invalid program reports no name, even while its message still holds one.
    if (!isValid())
        return {};
    return QString::fromStdString(m_message.protocolname());
}

template <typename Traits>
void ProgramCtp<Traits>::setProgramName(const QString& name) {
    // Every name, whether from the editor or from a device, goes through limitedName.
    m_message.set_protocolname(limitedName(name).toStdString());
}

template <typename Traits>
int ProgramCtp<Traits>::cycleTotalNumber() const {
    return cycleSumToStep(m_parts.size());
}

template <typename Traits>
int ProgramCtp<Traits>::cycleNumberByStep(int part) const {
    // -1 for a part outside the range.
    if (part < 0 || part >= m_parts.size())
        return -1;
    return m_parts.at(part).cycles;
}

template <typename Traits>
int ProgramCtp<Traits>::cycleSumToStep(int part) const {
    // part is a count of leading parts, so m_parts.size() is allowed and sums them all; a count
    // outside 0 to size gives 0.
    if (part < 0 || part > m_parts.size())
        return 0;
    int sum = 0;
    for (int i = 0; i < part; ++i)
        sum = ProgramValues::addCycles(sum, m_parts.at(i).cycles);
    return sum;
}

template <typename Traits>
int ProgramCtp<Traits>::getStepTime(int step) const {
    // Out-of-range steps read as 0; the qint32 cast gives the signed value used for the touchdown
    // extension change.
    return hasStep(step) ? static_cast<qint32>(m_message.steps(step).time()) : 0;
}

template <typename Traits>
float ProgramCtp<Traits>::getStepTarget(int step) const {
    return hasStep(step) ? m_message.steps(step).target() : 0.0f;
}

template <typename Traits>
int ProgramCtp<Traits>::getStepType(int step) const {
    return hasStep(step) ? static_cast<int>(m_message.steps(step).type()) : 0;
}

template <typename Traits>
bool ProgramCtp<Traits>::isCycleStepType(int step) const {
    return getStepType(step) == Traits::cycle;
}

template <typename Traits>
QString ProgramCtp<Traits>::getStepName(int step) const {
    return hasStep(step) ? QString::fromStdString(m_message.steps(step).stepname()) : QString();
}

template <typename Traits>
Program::ProgramType ProgramCtp<Traits>::getStepProtocolType(int step) const {
    if (!hasStep(step))
        return PT_INVALID;
    return PCR::stepProtocolTypeToProgramType(
        static_cast<ProtocolType>(m_message.steps(step).protocoltype()));
}

template <typename Traits>
int ProgramCtp<Traits>::countFlexPcrSteps(const QByteArray& stepsJson) {
    const QJsonDocument document = QJsonDocument::fromJson(stepsJson);
    if (!document.isArray())
        return 0;
    int steps = 0;
    for (const QJsonValue& element : document.array()) {
        steps += PCR::flexPcrSteps(PCR::programTypeFromString(
            element.toObject().value(PCRConst::objectType()).toString()));
    }
    return steps;
}

// The template is compiled only for these two traits.
template class ProgramCtp<ProgramV3Traits>;
template class ProgramCtp<ProgramV4Traits>;
