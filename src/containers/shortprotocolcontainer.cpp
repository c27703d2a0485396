/*
 * Converts a program part between a JSON object and its fields, reading only the keys that belong
 * to the part's type: PCR, heat block, linear ramp or touchdown. Every number goes through
 * readNumber. It clamps the number to a range and clears a shared ok flag on a missing,
 * non-numeric or out-of-range value, so a part built from bad JSON still gets usable values but is
 * marked invalid. Writing gives times as whole seconds and temperatures in their shortest decimal
 * form. initTemp and initLidTemp give the starting block and lid temperatures for each type.
 */
#include "shortprotocolcontainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QJsonValue>

#include "core/programvalues.h"
#include "utils/helpers.h"
#include "utils/pcrconst.h"

namespace Container {
namespace {
// Times and cycle counts are held to the int range so that they fit an int once truncated.
constexpr double sc_maxWholeSeconds = std::numeric_limits<int>::max();
// Temperatures are stored as floats, so they must fit one.
constexpr double sc_maxFloat = std::numeric_limits<float>::max();

// Reads one number of a part; numbers held as text convert. A missing key, a
// value that is no number or a value outside [min, max] reads as 0 or the
// nearest bound, logs a warning and clears ok.
double readNumber(const QJsonObject& object, const QString& key, double min, double max, bool& ok) {
    const QJsonValue value = object.value(key);
    bool converted = false;
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
        converted = true;
    } else if (value.isString()) {
        // Text such as " 72.5 " is trimmed and converted; text that is no number leaves converted
        // false.
        number = value.toString().trimmed().toDouble(&converted);
    } else if (!value.isUndefined()) {
        // Other present values, such as a bool, convert through QVariant but still count as not
        // converted, so they warn and clear ok.
        number = value.toVariant().toDouble();
    }
    if (!converted || !std::isfinite(number)) {
        qWarning() << "Steps JSON: missing or invalid value for" << key << value;
        ok = false;
        // Infinities and NaN become 0. A finite value that did not count as converted, such as a
        // bool read as 1, is still clamped to [min, max].
        return std::isfinite(number) ? std::clamp(number, min, max) : 0.0;
    }
    // Example: an annealing time of -5 is clamped to 0, and the part is marked invalid.
    if (number < min || number > max) {
        qWarning() << "Steps JSON: value out of range for" << key << number;
        ok = false;
        return std::clamp(number, min, max);
    }
    return number;
}

float readTemperature(const QJsonObject& object, const QString& key, bool& ok) {
    return static_cast<float>(readNumber(object, key, -sc_maxFloat, sc_maxFloat, ok));
}

float readSeconds(const QJsonObject& object, const QString& key, bool& ok) {
    return static_cast<float>(readNumber(object, key, 0.0, sc_maxWholeSeconds, ok));
}

// The initial and final times of a PCR part may also be -1, "not set": a flex
// part has no such steps of its own.
float readOptionalSeconds(const QJsonObject& object, const QString& key, bool& ok) {
    // -1 passes the lower bound, so "not set" reads without a warning; -2 is clamped to -1.
    return static_cast<float>(readNumber(object, key, -1.0, sc_maxWholeSeconds, ok));
}

// Held to the editors' limit, as a device holds it.
int readCycles(const QJsonObject& object, const QString& key, bool& ok) {
    // The number is clamped, truncated toward zero (35.9 becomes 35) and only then held to the
    // editors' cycle limit.
    return static_cast<int>(ProgramValues::editorCycles(
        PCR::truncatedToInt(readNumber(object, key, 0.0, sc_maxWholeSeconds, ok))));
}

// A time cut toward zero to whole seconds, saturated to the int range.
int wholeSeconds(float seconds) {
    return PCR::truncatedToInt(seconds);
}

// A float as the JSON number with the same shortest decimal form, so 60.1 is
// written as 60.1 rather than as the binary float widened to double.
QJsonValue temperatureValue(float temperature) {
    if (!std::isfinite(temperature))
        return QJsonValue(static_cast<double>(temperature));
    // The buffer is far longer than the shortest text of any float.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), temperature);
    // Reading the float's shortest text back as a double gives the double nearest that decimal,
    // e.g. 60.1 instead of 60.099998474121094.
    double number = temperature;
    std::from_chars(text, written.ptr, number);
    return QJsonValue(number);
}

void logUnhandled(Program::ProgramType type) {
    qCritical() << "Error: ProgramType" << type << "not handled!";
}
} // namespace

Protocol::Protocol(Program::ProgramType partType)
    : type(partType) {}

Protocol::Protocol(const QJsonObject& object, Program::ProgramType partType)
    : type(partType) {
    fromJson(object);
}

void Protocol::fromJson(const QJsonObject& object) {
    // Every read below shares ok, so one bad value marks the whole part invalid while the other
    // fields are still read.
    bool ok = true;
    name = object.value(PCRConst::protocolName()).toString().toUtf8();
    heatedLid = object.value(PCRConst::heatedLid()).toVariant().toBool();
    switch (type) {
    case Program::PT_PCR:
        cycles = readCycles(object, PCRConst::cyclesNum(), ok);
        initialTemp = readTemperature(object, PCRConst::initTemp(), ok);
        initialTime = readOptionalSeconds(object, PCRConst::initTime(), ok);
        annealingTemp = readTemperature(object, PCRConst::annealingTemp(), ok);
        annealingTime = readSeconds(object, PCRConst::annealingTime(), ok);
        denaturationTemp = readTemperature(object, PCRConst::denaturationTemp(), ok);
        denaturationTime = readSeconds(object, PCRConst::denaturationTime(), ok);
        extensionTemp = readTemperature(object, PCRConst::extensionTemp(), ok);
        extensionTime = readSeconds(object, PCRConst::extensionTime(), ok);
        finalTemp = readTemperature(object, PCRConst::finalTemp(), ok);
        finalTime = readOptionalSeconds(object, PCRConst::finalTime(), ok);
        // The PCR lid temperature is not read from JSON: it follows the heated-lid switch.
        lidTemp = heatedLid ? PCRConst::defaultLidMaxTemp() : PCRConst::defaultHoldTemp();
        break;
    case Program::PT_HEAT_BLOCK:
        time = readSeconds(object, PCRConst::time(), ok);
        initialTemp = readTemperature(object, PCRConst::startTemp(), ok);
        // A heat block holds one temperature, so its final temperature equals its start.
        finalTemp = initialTemp;
        break;
    case Program::PT_LINEAR_RAMP:
        time = readSeconds(object, PCRConst::time(), ok);
        initialTemp = readTemperature(object, PCRConst::startTemp(), ok);
        finalTemp = readTemperature(object, PCRConst::finalTemp(), ok);
        break;
    case Program::PT_TOUCHDOWN:
        cycles = readCycles(object, PCRConst::cyclesNum(), ok);
        denaturationTemp = readTemperature(object, PCRConst::denaturationTemp(), ok);
        denaturationTime = readSeconds(object, PCRConst::denaturationTime(), ok);
        annealingTemp = readTemperature(object, PCRConst::annealingTemp(), ok);
        annealingEndTemp = readTemperature(object, PCRConst::annealingEndTemp(), ok);
        annealingTime = readSeconds(object, PCRConst::annealingTime(), ok);
        extensionTemp = readTemperature(object, PCRConst::extensionTemp(), ok);
        extensionTime = readSeconds(object, PCRConst::extensionTime(), ok);
        extensionEndTime = readSeconds(object, PCRConst::extensionEndTime(), ok);
        break;
    // Other types read only the name and the lid switch, and stay valid.
    default:
        break;
    }
    valid = ok;
}

QJsonObject Protocol::toJson() const {
    QJsonObject object;
    object.insert(PCRConst::protocolName(), QString::fromUtf8(name));
    object.insert(PCRConst::heatedLid(), heatedLid);
    switch (type) {
    case Program::PT_PCR:
        object.insert(PCRConst::objectType(), PCRConst::objectTypePCR());
        object.insert(PCRConst::cyclesNum(), cycles);
        object.insert(PCRConst::initTemp(), temperatureValue(initialTemp));
        // Times are written as whole seconds, so 30.7 s is saved as 30, and -1 ("not set") stays
        // -1.
        object.insert(PCRConst::initTime(), wholeSeconds(initialTime));
        object.insert(PCRConst::annealingTemp(), temperatureValue(annealingTemp));
        object.insert(PCRConst::annealingTime(), wholeSeconds(annealingTime));
        object.insert(PCRConst::denaturationTemp(), temperatureValue(denaturationTemp));
        object.insert(PCRConst::denaturationTime(), wholeSeconds(denaturationTime));
        object.insert(PCRConst::extensionTemp(), temperatureValue(extensionTemp));
        object.insert(PCRConst::extensionTime(), wholeSeconds(extensionTime));
        object.insert(PCRConst::finalTemp(), temperatureValue(finalTemp));
        object.insert(PCRConst::finalTime(), wholeSeconds(finalTime));
        break;
    case Program::PT_HEAT_BLOCK:
        object.insert(PCRConst::objectType(), PCRConst::objectTypeHeatBlock());
        object.insert(PCRConst::time(), wholeSeconds(time));
        object.insert(PCRConst::startTemp(), temperatureValue(initialTemp));
        // The heat block's final temperature is written too, though fromJson ignores it and copies
        // the start temperature.
        object.insert(PCRConst::finalTemp(), temperatureValue(finalTemp));
        break;
    case Program::PT_LINEAR_RAMP:
        object.insert(PCRConst::objectType(), PCRConst::objectTypeLinearRamp());
        object.insert(PCRConst::time(), wholeSeconds(time));
        object.insert(PCRConst::startTemp(), temperatureValue(initialTemp));
        object.insert(PCRConst::finalTemp(), temperatureValue(finalTemp));
        break;
    case Program::PT_TOUCHDOWN:
        object.insert(PCRConst::objectType(), PCRConst::objectTypeTouchdown());
        object.insert(PCRConst::cyclesNum(), cycles);
        object.insert(PCRConst::denaturationTemp(), temperatureValue(denaturationTemp));
        object.insert(PCRConst::denaturationTime(), wholeSeconds(denaturationTime));
        object.insert(PCRConst::annealingTemp(), temperatureValue(annealingTemp));
        object.insert(PCRConst::annealingEndTemp(), temperatureValue(annealingEndTemp));
        object.insert(PCRConst::annealingTime(), wholeSeconds(annealingTime));
        object.insert(PCRConst::extensionTemp(), temperatureValue(extensionTemp));
        object.insert(PCRConst::extensionTime(), wholeSeconds(extensionTime));
        object.insert(PCRConst::extensionEndTime(), wholeSeconds(extensionEndTime));
        break;
    default:
        // Unknown types are logged and written with only their name and lid switch.
        logUnhandled(type);
        break;
    }
    return object;
}

float Protocol::initTemp() const {
    switch (type) {
    case Program::PT_PCR:
    case Program::PT_HEAT_BLOCK:
    case Program::PT_LINEAR_RAMP:
        return initialTemp;
    case Program::PT_TOUCHDOWN:
        // A touchdown part starts by heating to its denaturation temperature.
        return denaturationTemp;
    default:
        logUnhandled(type);
        return 0.0f;
    }
}

float Protocol::initLidTemp() const {
    switch (type) {
    case Program::PT_PCR:
    case Program::PT_TOUCHDOWN:
        // PCR and touchdown parts return the held lid temperature as it stands.
        return lidTemp;
    case Program::PT_HEAT_BLOCK:
        // A part rebuilt from a device holds the device's lid temperature; one
        // read from JSON gets what the device would be sent.
        if (lidTemp >= 0.0f)
            return lidTemp;
        // Without a held lid temperature, the heated-lid switch picks between the maximum and
        // minimum default lid temperatures.
        return heatedLid ? PCRConst::defaultLidMaxTemp() : PCRConst::defaultLidMinTemp();
    case Program::PT_LINEAR_RAMP:
        // A linear ramp without a held lid temperature uses the maximum default, whatever its
        // heated-lid switch says.
        return lidTemp >= 0.0f ? lidTemp : PCRConst::defaultLidMaxTemp();
    default:
        logUnhandled(type);
        return 0.0f;
    }
}
} // namespace Container
