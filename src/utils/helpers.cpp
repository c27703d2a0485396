/*
 * Turns device and program codes into the values and texts the views show. Status and error codes
 * become translated labels, and a step number becomes a step name for the running program type.
 * Durations become hour, minute and second text, and random ids are generated. The number-based
 * converters map protocol enum numbers onto program and device enums. Anything outside the known
 * range becomes an invalid or unknown value. The functions keep no state of their own apart from
 * the process-wide random generator.
 */
#include "helpers.h"

#include <cmath>
#include <limits>

#include <QObject>
#include <QRandomGenerator>
#include <QUuid>

#include "core/programvalues.h"

namespace PCR {
namespace {
// Numbers from DS_PAUSED through DS_FINISHED are taken as the status with that same number; any
// other number, negative ones included, becomes DS_UNKNOWN.
PCRConst::DeviceStatus deviceStatusFromNumber(int status) {
    if (status >= PCRConst::DS_PAUSED && status <= PCRConst::DS_FINISHED)
        return static_cast<PCRConst::DeviceStatus>(status);
    return PCRConst::DS_UNKNOWN;
}

// Protocol type numbers 1 to 4 map to PCR, heat block, linear ramp and touchdown. Flex has no
// number here, and 0 or any other value gives PT_INVALID.
Program::ProgramType programTypeFromProtocolTypeNumber(int type) {
    switch (type) {
    case 1:
        return Program::PT_PCR;
    case 2:
        return Program::PT_HEAT_BLOCK;
    case 3:
        return Program::PT_LINEAR_RAMP;
    case 4:
        return Program::PT_TOUCHDOWN;
    default:
        return Program::PT_INVALID;
    }
}

PCRConst::StepNames pcrStepName(int stepInPart, bool isFlex) {
    // A PCR part of a flex program has no initial denaturation and no final
    // extension: its four steps are denaturation, annealing, extension, cycle.
    if (isFlex && (stepInPart < 1 || stepInPart > 4))
        return PCRConst::SN_OTHER;
    // A flex step is shifted by one so that it lands on the plain program's names after initial
    // denaturation: flex step 1 takes the name numbered 2.
    int n = isFlex ? stepInPart + 1 : stepInPart;
    // The cycle step is reported as extension, in flex and plain programs alike.
    if (n == PCRConst::SN_CYCLE)
        n = PCRConst::SN_EXTENSION;
    // Plain step numbers outside initial denaturation through final extension, such as 0 or a
    // negative step, give SN_OTHER.
    if (n < PCRConst::SN_INITIAL_DENATURATION || n > PCRConst::SN_FINAL_EXTENSION)
        return PCRConst::SN_OTHER;
    return static_cast<PCRConst::StepNames>(n);
}
} // namespace

QString statusString(PCRConst::DeviceStatus status) {
    switch (status) {
    case PCRConst::DS_PAUSED:
        return QObject::tr("Paused");
    case PCRConst::DS_RUNNING:
        return QObject::tr("Running");
    case PCRConst::DS_STOPPED:
        return QObject::tr("Stopped");
    case PCRConst::DS_START_UP:
        return QObject::tr("Heating lid");
    case PCRConst::DS_RESET:
    case PCRConst::DS_LOADING:
        return QObject::tr("Loading");
    case PCRConst::DS_FINISHED:
        return QObject::tr("Finished");
    case PCRConst::DS_NO_POWER:
        return QObject::tr("No power");
    case PCRConst::DS_OFFLINE:
        return QObject::tr("Offline");
    default:
        return QString();
    }
}

// Unlisted codes get a generic text rather than the empty text that statusString gives.
QString errorString(PCRConst::DeviceError error) {
    switch (error) {
    case PCRConst::DE_NO_ERROR:
        return QObject::tr("No error");
    case PCRConst::DE_LOW_BLOCK_TEMPERATURE:
        return QObject::tr("Error 1 LB");
    case PCRConst::DE_LOW_LID_TEMPERATURE:
        return QObject::tr("Error 2 LL");
    case PCRConst::DE_SLOW_BLOCK_HEATER:
        return QObject::tr("Error 5 SB");
    case PCRConst::DE_SLOW_LID_HEATER:
        return QObject::tr("Error 6 SL");
    case PCRConst::DE_NO_POWER:
        return QObject::tr("No power");
    case PCRConst::DE_HIGH_BLOCK_TEMPERATURE:
        return QObject::tr("Error 3 HB");
    case PCRConst::DE_HIGH_LID_TEMPERATURE:
        return QObject::tr("Error 4 HL");
    default:
        return QObject::tr("Unknown error");
    }
}

// An offline device shows its offline text even when it last reported an error; otherwise any
// error above DE_NO_ERROR replaces the status text.
QString complexStatusString(PCRConst::DeviceStatus status, int error) {
    // A negative error means that there is none.
    if (status != PCRConst::DS_OFFLINE && error > PCRConst::DE_NO_ERROR)
        return errorString(static_cast<PCRConst::DeviceError>(error));
    // Reset and loading both read as the loading label with an ellipsis, so DS_RESET gives
    // "Loading..." before translation.
    if (status == PCRConst::DS_LOADING || status == PCRConst::DS_RESET)
        return statusString(status) + QStringLiteral("...");
    return statusString(status);
}

QString stepString(PCRConst::StepNames step) {
    switch (step) {
    case PCRConst::SN_INITIAL_DENATURATION:
        return QObject::tr("Initial denaturation");
    case PCRConst::SN_DENATURATION:
        return QObject::tr("Denaturation");
    case PCRConst::SN_ANNEALING:
        return QObject::tr("Annealing");
    case PCRConst::SN_EXTENSION:
        return QObject::tr("Extension");
    case PCRConst::SN_CYCLE:
        return QObject::tr("Cycle");
    case PCRConst::SN_FINAL_EXTENSION:
        return QObject::tr("Final extension");
    case PCRConst::SN_FINAL_COOLING:
        return QObject::tr("Cool down");
    case PCRConst::SN_FINISHED:
        return QObject::tr("Finished");
    default:
        return QString();
    }
}

QString complexStepString(PCRConst::StepNames step, PCRConst::DeviceStatus status,
                          Program::ProgramType type) {
    // While the device is loading, heating its lid or resetting, every step reads as
    // Initialization, whatever step number it reports.
    if (status == PCRConst::DS_LOADING || status == PCRConst::DS_START_UP ||
        status == PCRConst::DS_RESET)
        return QObject::tr("Initialization");
    if (step != PCRConst::SN_OTHER)
        return stepString(step);
    // Heat block and linear ramp programs have no named steps, so an SN_OTHER step shows the
    // program type instead. Other types fall through to stepString, which has no case for SN_OTHER
    // and returns an empty text.
    if (type == Program::PT_HEAT_BLOCK)
        return PCRConst::translatedObjectTypeHeatBlock();
    if (type == Program::PT_LINEAR_RAMP)
        return PCRConst::translatedObjectTypeLinearRamp();
    return stepString(step);
}

PCRConst::StepNames stepType(int step, Program::ProgramType type, bool isFlex, bool finalCooling,
                             int stepsSize, int partStartIndex) {
    // Final cooling is the last step of the whole program, so it is recognised on
    // the step number before it is made relative to a flex part.
    if (finalCooling && step == stepsSize)
        return PCRConst::SN_FINAL_COOLING;
    // In a flex program the step is counted from its part's start: with partStartIndex 10, step 13
    // is step 3 of its part, which in a touchdown part is annealing.
    const int stepInPart = isFlex ? step - partStartIndex : step;
    switch (type) {
    case Program::PT_PCR:
        return pcrStepName(stepInPart, isFlex);
    case Program::PT_TOUCHDOWN:
        // Touchdown steps 1 to 6 map to one denaturation step, two annealing steps and three
        // extension steps; anything else, 0 included, is SN_OTHER.
        switch (stepInPart) {
        case 1:
            return PCRConst::SN_DENATURATION;
        case 2:
        case 3:
            return PCRConst::SN_ANNEALING;
        case 4:
        case 5:
        case 6:
            return PCRConst::SN_EXTENSION;
        default:
            return PCRConst::SN_OTHER;
        }
    // Heat block, linear ramp, flex and invalid types have no step names.
    default:
        return PCRConst::SN_OTHER;
    }
}

// Negative durations count as zero. Each unit appears only when it is non-zero: 3725 gives "1 h 2
// m 5 s", 3600 gives "1 h " with a trailing space, 90000 gives "25 h ", and 0 gives an empty text.
QString secondsToString(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    const qint64 minutesInAll = seconds / 60;
    const qint64 hours = minutesInAll / 60;
    const qint64 minutes = minutesInAll % 60;
    const qint64 rest = seconds % 60;
    QString text;
    if (hours != 0)
        text += QString::number(hours) + QObject::tr(" h ");
    if (minutes != 0)
        text += QString::number(minutes) + QObject::tr(" m ");
    if (rest != 0)
        text += QString::number(rest) + QObject::tr(" s");
    return text;
}

// Compares with the untranslated objectType names, not the translated ones that
// programTypeToString returns; a text that matches none of them gives PT_INVALID.
Program::ProgramType programTypeFromString(const QString& text) {
    if (text == PCRConst::objectTypePCR())
        return Program::PT_PCR;
    if (text == PCRConst::objectTypeHeatBlock())
        return Program::PT_HEAT_BLOCK;
    if (text == PCRConst::objectTypeLinearRamp())
        return Program::PT_LINEAR_RAMP;
    if (text == PCRConst::objectTypeTouchdown())
        return Program::PT_TOUCHDOWN;
    if (text == PCRConst::objectTypeFlex())
        return Program::PT_FLEX;
    return Program::PT_INVALID;
}

QString programTypeToString(Program::ProgramType type) {
    switch (type) {
    case Program::PT_PCR:
        return PCRConst::translatedObjectTypePCR();
    case Program::PT_HEAT_BLOCK:
        return PCRConst::translatedObjectTypeHeatBlock();
    case Program::PT_LINEAR_RAMP:
        return PCRConst::translatedObjectTypeLinearRamp();
    case Program::PT_FLEX:
        return PCRConst::translatedObjectTypeFlex();
    case Program::PT_TOUCHDOWN:
        return PCRConst::translatedObjectTypeTouchdown();
    default:
        return QString();
    }
}

// Returns the per-type count from PCRConst; flex and invalid types give 0.
int flexPcrSteps(Program::ProgramType type) {
    switch (type) {
    case Program::PT_PCR:
        return PCRConst::pcrFlexPcrSteps();
    case Program::PT_HEAT_BLOCK:
        return PCRConst::heatBlockFlexPcrSteps();
    case Program::PT_LINEAR_RAMP:
        return PCRConst::linearRampFlexPcrSteps();
    case Program::PT_TOUCHDOWN:
        return PCRConst::touchdownFlexPcrSteps();
    default:
        return 0;
    }
}

// Both overloads pass the protocol number through unchanged, so each protocol version must keep
// numbering PCR, heat block, linear ramp and touchdown as 1 to 4.
Program::ProgramType stepProtocolTypeToProgramType(ProtocolV3::ProtocolType type) {
    return programTypeFromProtocolTypeNumber(type);
}

Program::ProgramType stepProtocolTypeToProgramType(ProtocolV4::ProtocolType type) {
    return programTypeFromProtocolTypeNumber(type);
}

// The status number of each protocol version is used as-is, so all three versions must share the
// device status numbering.
PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV1::Status status) {
    return deviceStatusFromNumber(status);
}

PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV3::Status status) {
    return deviceStatusFromNumber(status);
}

PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV4::Status status) {
    return deviceStatusFromNumber(status);
}

int truncatedToInt(double value) {
    return ProgramValues::saturatingCast<int>(value);
}

QString generateRandomString(int length) {
    static constexpr char sc_alphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // A zero or negative length gives an empty text.
    if (length <= 0)
        return QString();
    // The process-wide generator is seeded once; opening the system's random source
    // for every id made loading a large library several times slower.
    QRandomGenerator* generator = QRandomGenerator::global();
    // The array's terminating NUL is left out, leaving 62 characters, so bounded(62) picks an
    // index from 0 to 61.
    const int alphabetSize = static_cast<int>(sizeof(sc_alphabet)) - 1;
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(sc_alphabet[generator->bounded(alphabetSize)]));
    return text;
}

std::string generateStrId() {
    // A UUID without braces (36 characters), a '-' and three random characters, making 40
    // characters in all.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') +
                       generateRandomString(3);
    return id.toStdString();
}
} // namespace PCR
