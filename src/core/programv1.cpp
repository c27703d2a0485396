/*
 * Keeps a generation-1 program in two forms that must agree: the device message, a list of steps
 * with type, target and time, and a short form of editor values, one for PCR and one shared by
 * heat block and linear ramp programs. Editor JSON comes in through editProgram, which reads the
 * first part object into a short form and rebuilds the device message from it. Device bytes or an
 * imported message go the other way through fillFromPCRProtocol, which classifies the steps, reads
 * them into the short form and checks every value. toJson turns the short form back into editor
 * JSON, and copies and clones of every generation are built from those bytes.
 */
#include "programv1.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "core/programv3.h"
#include "core/programv4.h"
#include "core/programvalues.h"
#include "protocol/protoio.h"
#include "utils/pcrconst.h"

namespace {
// The longest time a generation-1 device takes for one step.
constexpr quint32 sc_maxStepSeconds = 32760;

// One value of a part object, converted as a variant converts it: a number, a
// text that holds a number or a boolean; anything else reads as 0.
double numberOf(const QJsonObject& part, const QString& key) {
    return part.value(key).toVariant().toDouble();
}

// Reads a temperature; false when it is no usable temperature.
bool readTemperature(const QJsonObject& part, const QString& key, float& temperature) {
    const double value = numberOf(part, key);
    // The field is written even when the value is refused, so every short-form field gets set and
    // only the returned flag decides acceptance.
    temperature = static_cast<float>(value);
    return ProgramValues::isUsableTemperature(value);
}

// Reads a time in whole seconds; false when it is negative or no number.
bool readSeconds(const QJsonObject& part, const QString& key, quint32& seconds) {
    const double value = numberOf(part, key);
    // The conversion for the device is stored either way; the usability check runs on the raw
    // double.
    seconds = ProgramValues::deviceSeconds(value);
    return ProgramValues::isUsableTime(value);
}

// Reads a cycle count, held to the editors' limit; false when it is negative
// or no number.
bool readCycles(const QJsonObject& part, const QString& key, quint32& cycles) {
    const double value = numberOf(part, key);
    // The stored count is clamped while the returned flag tests the raw number: 40 gives 40 and
    // true, while 3e9 lies above the int range and gives false, as does NaN.
    cycles = static_cast<quint32>(
        ProgramValues::editorCycles(ProgramValues::saturatingCast<quint32>(value)));
    return std::isfinite(value) && value >= 0.0 &&
           value <= static_cast<double>(std::numeric_limits<int>::max());
}

// JSON numbers are doubles, so the float's exact binary value is what gets stored; for example,
// 72.3f appears as 72.30000305175781.
QJsonValue jsonNumber(float temperature) {
    return QJsonValue(static_cast<double>(temperature));
}

// Widened to qint64 so every quint32 value, up to 4294967295, is stored as the same non-negative
// number.
QJsonValue jsonInteger(quint32 value) {
    return QJsonValue(static_cast<qint64>(value));
}

// Example: 40000 seconds becomes 32760; shorter times are unchanged.
quint32 limitedSeconds(quint32 seconds) {
    return qMin(seconds, sc_maxStepSeconds);
}
} // namespace

// Starts empty with PT_INVALID; the import fills its message with readProgram and then calls
// fillFromPCRProtocol.
ProgramV1::ProgramV1()
    : Program(PT_INVALID, nullptr) {}

ProgramV1::ProgramV1(const QByteArray& deviceBytes, QObject* parent)
    : Program(PT_INVALID, parent) {
    // Parsed into a temporary, so that bytes that do not parse leave nothing behind.
    ProtocolV1::PCRProtocol received;
    // On failure the program keeps the empty message and the PT_INVALID type it was built with.
    if (!ProtoIO::parsePlain(received, deviceBytes)) {
        qWarning() << "Parse error: unreadable protocol received from device, bytes:"
                   << deviceBytes.size();
        return;
    }
    // Swap exchanges contents with the temporary instead of copying them.
    m_message.Swap(&received);
    // The result is not checked here: a failed classification keeps PT_INVALID, which the
    // step-type check below refuses, so the program ends up marked invalid either way.
    fillFromPCRProtocol();
    // Classification looked at only one step's type; this compares the full sequence with the type
    // found.
    if (!areStepTypesValid(programType()))
        markAsInvalid();
}

ProgramV1::ProgramV1(const QString& name, const QByteArray& stepsJson, ProgramType type,
                     QObject* parent)
    : ProgramV1(name, stepsJson, type, getNextId(), parent) {}

ProgramV1::ProgramV1(const QString& name, const QByteArray& stepsJson, ProgramType type, int id,
                     QObject* parent)
    : Program(type, id, parent) {
    // The name is set before the steps so that a refusal log shows it. When the steps are
    // accepted, the message name is replaced by the trimmed, limited name carried through the
    // short form.
    setProgramName(name);
    editProgram(name.trimmed(), stepsOf(stepsJson));
}

ProgramV1::ProgramV1(const QString& name, const QJsonArray& steps, ProgramType type,
                     QObject* parent)
    : Program(type, getNextId(), parent) {
    setProgramName(name);
    // The steps arrive as a JSON array, so no text is parsed.
    editProgram(name.trimmed(), steps);
}

// ---- Building from the editor steps JSON -------------------------------------------------

bool ProgramV1::editProgram(const QString& name, const QByteArray& stepsJson, bool) {
    // The trailing flag is ignored; a generation-1 program's final cooling follows its type.
    return editProgram(name, stepsOf(stepsJson));
}

bool ProgramV1::editProgram(const QString& name, const QJsonArray& steps) {
    // Set before the steps are checked, so even a refused edit brings the flag in line with the
    // type.
    m_finalCooling = programType() == PT_PCR;
    // refuseSteps invalidates only a program that has no steps yet, so a refused edit of an
    // existing program keeps it usable.
    if (steps.isEmpty() || !steps.first().isObject()) {
        refuseSteps(QStringLiteral("no steps"));
        return false;
    }
    // A generation-1 program is one part, read as the program's own type.
    const QJsonObject part = steps.first().toObject();
    const std::string shortName = limitedName(name).toStdString();
    bool heatedLid = false;
    switch (programType()) {
    case PT_PCR: {
        // Filled into a temporary and swapped in only when every value is usable, so a refused
        // edit leaves the previous short form and device message untouched.
        ProtocolV1::ShortPCRProtocol shortForm;
        if (!fillShortPcrProtocol(part, shortForm, heatedLid)) {
            refuseSteps(QStringLiteral("values a device cannot take"));
            return false;
        }
        shortForm.set_protocolname(shortName);
        m_shortPcrProtocol.Swap(&shortForm);
        m_heatedLid = heatedLid;
        // Rebuilds the device message from scratch out of the short form just accepted.
        fillProgramFromShortProtocol();
        break;
    }
    case PT_HEAT_BLOCK:
    case PT_LINEAR_RAMP: {
        ProtocolV1::ShortLinearRampProtocol shortForm;
        if (!fillShortLinearRampProtocol(part, shortForm, heatedLid)) {
            refuseSteps(QStringLiteral("values a device cannot take"));
            return false;
        }
        shortForm.set_protocolname(shortName);
        m_shortLinearRampProtocol.Swap(&shortForm);
        m_heatedLid = heatedLid;
        // Both types share the short form; only the message rebuild differs.
        if (programType() == PT_HEAT_BLOCK)
            fillProtocolBlock();
        else
            fillProtocolLinear();
        break;
    }
    // Unlike the other refusals, this one marks the program invalid even when it already has
    // steps.
    default:
        refuseSteps(QStringLiteral("no generation-1 form for this program type"));
        markAsInvalid();
        return false;
    }
    refreshPropertyModel();
    return true;
}

void ProgramV1::refuseSteps(const QString& reason) {
    // stepsSize counts the device message's steps, so 0 means no edit or parse has built any yet.
    qWarning() << "Protocol steps refused:" << reason << "in" << programName();
    // A program that was never built has nothing to run; an edited one keeps its steps.
    if (stepsSize() == 0)
        markAsInvalid();
}

bool ProgramV1::fillShortPcrProtocol(const QJsonObject& part,
                                     ProtocolV1::ShortPCRProtocol& shortForm,
                                     bool& heatedLid) const {
    float temperature = 0.0f;
    quint32 value = 0;
    // Each reader runs before the && with ok, so every reader is called and every field written
    // even after a failure; ok only collects whether any failed.
    bool ok = true;
    shortForm.set_protocolname(part.value(PCRConst::protocolName()).toString().toStdString());
    ok = readTemperature(part, PCRConst::initTemp(), temperature) && ok;
    shortForm.set_initializationtemp(temperature);
    ok = readSeconds(part, PCRConst::initTime(), value) && ok;
    shortForm.set_initializationtime(value);
    ok = readTemperature(part, PCRConst::annealingTemp(), temperature) && ok;
    shortForm.set_annealingtemp(temperature);
    ok = readSeconds(part, PCRConst::annealingTime(), value) && ok;
    shortForm.set_annealingtime(value);
    ok = readCycles(part, PCRConst::cyclesNum(), value) && ok;
    shortForm.set_cyclenumber(value);
    ok = readTemperature(part, PCRConst::denaturationTemp(), temperature) && ok;
    shortForm.set_denaturationtemp(temperature);
    ok = readSeconds(part, PCRConst::denaturationTime(), value) && ok;
    shortForm.set_denaturationtime(value);
    ok = readTemperature(part, PCRConst::extensionTemp(), temperature) && ok;
    shortForm.set_extensiontemp(temperature);
    ok = readSeconds(part, PCRConst::extensionTime(), value) && ok;
    shortForm.set_extensiontime(value);
    ok = readTemperature(part, PCRConst::finalTemp(), temperature) && ok;
    shortForm.set_finalextensiontemp(temperature);
    ok = readSeconds(part, PCRConst::finalTime(), value) && ok;
    shortForm.set_finalextensiontime(value);
    // Read through a variant, so true or a non-zero number means a heated lid.
    heatedLid = part.value(PCRConst::heatedLid()).toVariant().toBool();
    // fillFromPCRProtocol reads the flag back as a lid temperature above defaultHoldTemp, so these
    // two choices survive a round trip only while defaultLidMaxTemp is the higher one.
    shortForm.set_lidtemp(heatedLid ? PCRConst::defaultLidMaxTemp() : PCRConst::defaultHoldTemp());
    return ok;
}

bool ProgramV1::fillShortLinearRampProtocol(const QJsonObject& part,
                                            ProtocolV1::ShortLinearRampProtocol& shortForm,
                                            bool& heatedLid) const {
    float temperature = 0.0f;
    quint32 seconds = 0;
    bool ok = true;
    shortForm.set_protocolname(part.value(PCRConst::protocolName()).toString().toStdString());
    ok = readSeconds(part, PCRConst::time(), seconds) && ok;
    shortForm.set_time(seconds);
    ok = readTemperature(part, PCRConst::startTemp(), temperature) && ok;
    shortForm.set_starttemp(temperature);
    ok = readTemperature(part, PCRConst::finalTemp(), temperature) && ok;
    shortForm.set_finaltemp(temperature);
    // The ramp short form has no lid field; the lid temperature is set when the message is
    // rebuilt.
    heatedLid = part.value(PCRConst::heatedLid()).toVariant().toBool();
    return ok;
}

// The returned pointer points into m_message and stays valid only until the step list changes.
ProtocolV1::PCRStep* ProgramV1::addStep(ProtocolV1::StepType type, float target, quint32 seconds) {
    ProtocolV1::PCRStep* step = m_message.add_steps();
    step->set_type(type);
    step->set_target(target);
    step->set_time(seconds);
    return step;
}

// Seven steps in the order the PCR step-type check expects: four holds, the cycle step, the final
// extension and the cooling hold.
void ProgramV1::fillProgramFromShortProtocol() {
    const ProtocolV1::ShortPCRProtocol& pcr = m_shortPcrProtocol;
    m_message.Clear();
    m_message.set_protocolname(pcr.protocolname());
    m_message.set_lidtemp(pcr.lidtemp());
    addStep(ProtocolV1::HOLD, pcr.initializationtemp(), pcr.initializationtime());
    addStep(ProtocolV1::HOLD, pcr.denaturationtemp(), pcr.denaturationtime());
    addStep(ProtocolV1::HOLD, pcr.annealingtemp(), pcr.annealingtime());
    addStep(ProtocolV1::HOLD, pcr.extensiontemp(), pcr.extensiontime());
    // The cycle step names the step to go back to, counted from 1: denaturation.
    addStep(ProtocolV1::CYCLE, static_cast<float>(PCR_STEP_DENATURATION + 1), pcr.cyclenumber());
    addStep(ProtocolV1::HOLD, pcr.finalextensiontemp(), pcr.finalextensiontime());
    // The cooling hold always comes from the fixed constants, never from the editor values.
    addStep(ProtocolV1::HOLD, PCRConst::finalCoolingTemp(),
            static_cast<quint32>(PCRConst::finalCoolingTime()));
}

// Two holds at the start temperature: HB_INIT_TIME seconds, then the user's time. A heated lid is
// set above the start temperature by the increase value, an unheated one to the minimum lid
// temperature.
void ProgramV1::fillProtocolBlock() {
    const ProtocolV1::ShortLinearRampProtocol& block = m_shortLinearRampProtocol;
    m_message.Clear();
    m_message.set_protocolname(block.protocolname());
    addStep(ProtocolV1::HOLD, block.starttemp(), HB_INIT_TIME);
    addStep(ProtocolV1::HOLD, block.starttemp(), block.time());
    m_message.set_lidtemp(m_heatedLid ? block.starttemp() + PCRConst::lidTempIncreaseValue()
                                      : PCRConst::defaultLidMinTemp());
}

// A one-second hold at the start temperature, then the ramp to the final temperature over the
// user's time. The lid is always treated as heated here, whatever the part said, and set relative
// to the start temperature.
void ProgramV1::fillProtocolLinear() {
    const ProtocolV1::ShortLinearRampProtocol& ramp = m_shortLinearRampProtocol;
    m_message.Clear();
    m_message.set_protocolname(ramp.protocolname());
    addStep(ProtocolV1::HOLD, ramp.starttemp(), 1);
    addStep(ProtocolV1::LINEAR_RAMP, ramp.finaltemp(), ramp.time());
    m_heatedLid = true;
    m_message.set_lidtemp(ramp.starttemp() + PCRConst::lidTempIncreaseValue());
}

// ---- Rebuilding from a device message --------------------------------------------------

bool ProgramV1::fillFromPCRProtocol() {
    // The name is held to the library's limit like every other name.
    setProgramName(QString::fromStdString(m_message.protocolname()));
    // Example: a message lid exactly at defaultHoldTemp reads back as unheated.
    m_heatedLid = m_message.lidtemp() > PCRConst::defaultHoldTemp();

    ProgramType type = PT_INVALID;
    bool usable = ProgramValues::isUsableTemperature(m_message.lidtemp());
    const int count = stepsSize();
    // Only the step count and one step's type are examined; areStepTypesValid checks the full
    // sequence. A count that fits no type returns false without marking the program invalid.
    if (count == PCR_STEP_COUNT && getStepType(PCR_CYCLE_COUNT) == ProtocolV1::CYCLE) {
        type = PT_PCR;
        // The reader runs before the && with usable, so the short form is filled even when the lid
        // temperature already failed.
        usable = readPcrSteps() && usable;
    } else if (count == HB_STEP_COUNT && getStepType(LINEAR_FINAL) == ProtocolV1::LINEAR_RAMP) {
        type = PT_LINEAR_RAMP;
        usable = readRampSteps(type) && usable;
    } else if (count == HB_STEP_COUNT) {
        type = PT_HEAT_BLOCK;
        usable = readRampSteps(type) && usable;
    } else {
        qWarning() << "Parse error.. Unrecognized protocol received from device. ";
        return false;
    }
    // Steps the program does not keep (the heat block's first step, the cycle and
    // cooling steps) are still checked: the program is sent back with them.
    const auto& steps = m_message.steps();
    // Runs only if everything so far is usable. Every step target, the cycle step's included, must
    // pass as a temperature.
    usable = usable && std::all_of(steps.begin(), steps.end(), [](const auto& step) {
                 return ProgramValues::isUsableTemperature(step.target());
             });
    if (!usable) {
        qWarning() << "Parse error: out-of-range value in protocol received from device.";
        markAsInvalid();
        return false;
    }
    // The type changes only after every check has passed; on failure the earlier type stays.
    m_programType = type;
    // Only a PCR program ends with the cooling step.
    m_finalCooling = type == PT_PCR;
    refreshPropertyModel();
    return true;
}

bool ProgramV1::readPcrSteps() {
    ProtocolV1::ShortPCRProtocol& pcr = m_shortPcrProtocol;
    const auto& steps = m_message.steps();
    pcr.set_protocolname(m_message.protocolname());
    pcr.set_lidtemp(m_message.lidtemp());
    pcr.set_initializationtemp(steps.Get(PCR_STEP_INIT).target());
    pcr.set_denaturationtemp(steps.Get(PCR_STEP_DENATURATION).target());
    pcr.set_annealingtemp(steps.Get(PCR_STEP_ANNEALING).target());
    pcr.set_extensiontemp(steps.Get(PCR_STEP_EXTENSION).target());
    pcr.set_finalextensiontemp(steps.Get(PCR_STEP_FINAL).target());
    pcr.set_initializationtime(steps.Get(PCR_STEP_INIT).time());
    pcr.set_denaturationtime(steps.Get(PCR_STEP_DENATURATION).time());
    pcr.set_annealingtime(steps.Get(PCR_STEP_ANNEALING).time());
    pcr.set_extensiontime(steps.Get(PCR_STEP_EXTENSION).time());
    // The cycle count bounds loops and sums, so it is held to the model's range.
    pcr.set_cyclenumber(
        static_cast<quint32>(ProgramValues::deviceCycles(steps.Get(PCR_CYCLE_COUNT).time())));
    pcr.set_finalextensiontime(steps.Get(PCR_STEP_FINAL).time());
    // Checked after all fields are written, so the short form holds the message's values even when
    // one is refused.
    for (const float temperature :
         {pcr.initializationtemp(), pcr.denaturationtemp(), pcr.annealingtemp(),
          pcr.extensiontemp(), pcr.finalextensiontemp()}) {
        if (!ProgramValues::isUsableTemperature(temperature))
            return false;
    }
    for (const quint32 seconds :
         {pcr.initializationtime(), pcr.denaturationtime(), pcr.annealingtime(),
          pcr.extensiontime(), pcr.finalextensiontime()}) {
        if (!ProgramValues::isUsableTime(seconds))
            return false;
    }
    return true;
}

bool ProgramV1::readRampSteps(ProgramType type) {
    ProtocolV1::ShortLinearRampProtocol& ramp = m_shortLinearRampProtocol;
    const auto& steps = m_message.steps();
    ramp.set_protocolname(m_message.protocolname());
    // A linear ramp takes its start from the first hold and its end and time from the ramp step. A
    // heat block has one temperature, so start and final are both the HB_START step's target.
    if (type == PT_LINEAR_RAMP) {
        ramp.set_starttemp(steps.Get(LINEAR_START).target());
        ramp.set_finaltemp(steps.Get(LINEAR_FINAL).target());
        ramp.set_time(steps.Get(LINEAR_FINAL).time());
    } else {
        ramp.set_starttemp(steps.Get(HB_START).target());
        ramp.set_finaltemp(steps.Get(HB_START).target());
        ramp.set_time(steps.Get(HB_START).time());
    }
    return ProgramValues::isUsableTemperature(ramp.starttemp()) &&
           ProgramValues::isUsableTemperature(ramp.finaltemp()) &&
           ProgramValues::isUsableTime(ramp.time());
}

bool ProgramV1::areStepTypesValid(ProgramType type) const {
    // True only for the exact count and order; for example, a six-step message, or one with the
    // cycle step moved, fails the PCR check.
    const auto typesAre = [this](std::initializer_list<ProtocolV1::StepType> types) {
        if (stepsSize() != static_cast<int>(types.size()))
            return false;
        int step = 0;
        for (const ProtocolV1::StepType expected : types) {
            if (getStepType(step++) != expected)
                return false;
        }
        return true;
    };
    using namespace ProtocolV1;
    switch (type) {
    case PT_PCR:
        return typesAre({HOLD, HOLD, HOLD, HOLD, CYCLE, HOLD, HOLD});
    case PT_HEAT_BLOCK:
        return typesAre({HOLD, HOLD});
    case PT_LINEAR_RAMP:
        return typesAre({HOLD, LINEAR_RAMP});
    default:
        return false;
    }
}

// ---- Editor form, conversions, limits and getters --------------------------------------

QJsonDocument ProgramV1::toJson() const {
    // One part object wrapped in a one-element array, the shape editProgram reads, so
    // stepsJsonBytes round-trips through it; an invalid type yields a part with only the firmware
    // key.
    QJsonObject part;
    part.insert(QString::fromLatin1(roleNames.value(FirmwareRole)), minimumFirmwareVer());
    switch (programType()) {
    case PT_PCR: {
        const ProtocolV1::ShortPCRProtocol& pcr = m_shortPcrProtocol;
        part.insert(PCRConst::objectType(), PCRConst::objectTypePCR());
        part.insert(PCRConst::protocolName(), QString::fromStdString(pcr.protocolname()));
        part.insert(PCRConst::initTemp(), jsonNumber(pcr.initializationtemp()));
        part.insert(PCRConst::initTime(), jsonInteger(pcr.initializationtime()));
        part.insert(PCRConst::annealingTemp(), jsonNumber(pcr.annealingtemp()));
        part.insert(PCRConst::annealingTime(), jsonInteger(pcr.annealingtime()));
        part.insert(PCRConst::cyclesNum(), jsonInteger(pcr.cyclenumber()));
        part.insert(PCRConst::denaturationTemp(), jsonNumber(pcr.denaturationtemp()));
        part.insert(PCRConst::denaturationTime(), jsonInteger(pcr.denaturationtime()));
        part.insert(PCRConst::extensionTemp(), jsonNumber(pcr.extensiontemp()));
        part.insert(PCRConst::extensionTime(), jsonInteger(pcr.extensiontime()));
        part.insert(PCRConst::finalTemp(), jsonNumber(pcr.finalextensiontemp()));
        part.insert(PCRConst::finalTime(), jsonInteger(pcr.finalextensiontime()));
        part.insert(PCRConst::heatedLid(), m_heatedLid);
        break;
    }
    case PT_HEAT_BLOCK:
    case PT_LINEAR_RAMP: {
        const ProtocolV1::ShortLinearRampProtocol& ramp = m_shortLinearRampProtocol;
        const bool block = programType() == PT_HEAT_BLOCK;
        part.insert(PCRConst::objectType(),
                    block ? PCRConst::objectTypeHeatBlock() : PCRConst::objectTypeLinearRamp());
        part.insert(PCRConst::protocolName(), QString::fromStdString(ramp.protocolname()));
        part.insert(PCRConst::time(), jsonInteger(ramp.time()));
        part.insert(PCRConst::startTemp(), jsonNumber(ramp.starttemp()));
        // A heat block's final temperature equals its start, so it is left out.
        if (!block)
            part.insert(PCRConst::finalTemp(), jsonNumber(ramp.finaltemp()));
        part.insert(PCRConst::heatedLid(), m_heatedLid);
        break;
    }
    default:
        break;
    }
    return QJsonDocument(QJsonArray{part});
}

QVariant ProgramV1::toVariantJson() const {
    return toJson().toVariant();
}

QByteArray ProgramV1::stepsJsonBytes() const {
    return toJson().toJson(QJsonDocument::Compact);
}

ProgramPtr ProgramV1::makeCopy(const QString& name) const {
    // The copy is rebuilt through the editor JSON and editProgram with a fresh id, so it holds
    // only what the short form holds.
    return QSharedPointer<ProgramV1>::create(name, stepsJsonBytes(), programType(), getNextId());
}

ProgramPtr ProgramV1::makeClone(bool newId) const {
    // cloneId decides whether the clone keeps this id.
    return QSharedPointer<ProgramV1>::create(programName(), stepsJsonBytes(), programType(),
                                             cloneId(newId));
}

ProgramPtr ProgramV1::makeCloneV1(bool newId) const {
    return makeClone(newId);
}

ProgramPtr ProgramV1::makeCloneV3(bool newId) const {
    // A later generation is built from the same editor JSON and takes over this program's
    // final-cooling flag.
    return QSharedPointer<ProgramV3>::create(programName(), stepsJsonBytes(), m_finalCooling,
                                             programType(), cloneId(newId));
}

ProgramPtr ProgramV1::makeCloneV4(bool newId) const {
    return QSharedPointer<ProgramV4>::create(programName(), stepsJsonBytes(), m_finalCooling,
                                             programType(), cloneId(newId));
}

bool ProgramV1::isSupportedByV1Device() const {
    // Compares only the short form's times with the per-step limit; any other type is never
    // supported.
    const ProtocolV1::ShortPCRProtocol& pcr = m_shortPcrProtocol;
    switch (programType()) {
    case PT_PCR:
        return pcr.initializationtime() <= sc_maxStepSeconds &&
               pcr.denaturationtime() <= sc_maxStepSeconds &&
               pcr.annealingtime() <= sc_maxStepSeconds &&
               pcr.extensiontime() <= sc_maxStepSeconds &&
               pcr.finalextensiontime() <= sc_maxStepSeconds;
    case PT_HEAT_BLOCK:
    case PT_LINEAR_RAMP:
        return m_shortLinearRampProtocol.time() <= sc_maxStepSeconds;
    default:
        return false;
    }
}

void ProgramV1::adjustValuesToSupported() {
    // Clamps the short form's times, then every message step to the same limit, so the two forms
    // stay in agreement.
    switch (programType()) {
    case PT_PCR: {
        ProtocolV1::ShortPCRProtocol& pcr = m_shortPcrProtocol;
        pcr.set_initializationtime(limitedSeconds(pcr.initializationtime()));
        pcr.set_denaturationtime(limitedSeconds(pcr.denaturationtime()));
        pcr.set_annealingtime(limitedSeconds(pcr.annealingtime()));
        pcr.set_extensiontime(limitedSeconds(pcr.extensiontime()));
        pcr.set_finalextensiontime(limitedSeconds(pcr.finalextensiontime()));
        break;
    }
    case PT_HEAT_BLOCK:
    case PT_LINEAR_RAMP:
        m_shortLinearRampProtocol.set_time(limitedSeconds(m_shortLinearRampProtocol.time()));
        break;
    default:
        return;
    }
    // The cycle step is held too: its time is the cycle count. Times are compared
    // unsigned, so a huge time never slips through as a negative number.
    for (ProtocolV1::PCRStep& step : *m_message.mutable_steps())
        step.set_time(limitedSeconds(step.time()));
}

float ProgramV1::initTemp() const {
    // The temperature the block must reach first: the PCR initialization temperature or the ramp's
    // start; 0 for any other type.
    switch (programType()) {
    case PT_PCR:
        return m_shortPcrProtocol.initializationtemp();
    case PT_HEAT_BLOCK:
    case PT_LINEAR_RAMP:
        return m_shortLinearRampProtocol.starttemp();
    default:
        return 0.0f;
    }
}

QString ProgramV1::minimumFirmwareVer() const {
    return PCR::FIRMWARE_V1;
}

QString ProgramV1::programName() const {
    return QString::fromStdString(m_message.protocolname());
}

void ProgramV1::setProgramName(const QString& name) {
    // Every name set here goes through limitedName, the same limit the import applies.
    m_message.set_protocolname(limitedName(name).toStdString());
}

int ProgramV1::cycleTotalNumber() const {
    // Only PCR programs have cycles; the others report 0.
    if (programType() != PT_PCR)
        return 0;
    return ProgramValues::addCycles(
        0, ProgramValues::saturatingCast<int>(m_shortPcrProtocol.cyclenumber()));
}

int ProgramV1::getStepTime(int step) const {
    // hasStep guards the index, so in these getters a missing step reads as time 0, target 0 or
    // type 0.
    return hasStep(step) ? static_cast<qint32>(m_message.steps(step).time()) : 0;
}

float ProgramV1::getStepTarget(int step) const {
    return hasStep(step) ? m_message.steps(step).target() : 0.0f;
}

int ProgramV1::getStepType(int step) const {
    return hasStep(step) ? static_cast<int>(m_message.steps(step).type()) : 0;
}

bool ProgramV1::isCycleStepType(int step) const {
    return getStepType(step) == ProtocolV1::CYCLE;
}
