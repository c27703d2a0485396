/*
 * Turns a stored library record back into a program. It reads the steps array, name, type,
 * firmware text and final-cooling flag by their role names. The firmware text picks the generation
 * to construct, and the favourite flag and use data are copied only onto a valid result.
 */
#include "programrecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "utils/pcrconst.h"

ProgramPtr ProgramRecord::toProgram(const QJsonObject& record) {
    // Keys are the role names from Program::roleNames; a missing key reads as an empty value, so
    // toInt gives 0 and the steps array is empty.
    auto key = [](Program::ProtocolRoleNames role) {
        return QString::fromLatin1(Program::roleNames.value(role));
    };
    // The parts go to the program as they are, never through text and back.
    const QJsonArray steps = record.value(key(Program::ProtocolArrayRole)).toArray();
    const QString name = record.value(key(Program::NameRole)).toString();
    // A number outside the enumeration would be no valid enumerator at all.
    const int typeNumber = record.value(key(Program::TypeRole)).toInt();
    // Example: a stored number above PT_TOUCHDOWN becomes PT_INVALID instead of being cast into
    // the enumeration.
    const auto type = typeNumber >= Program::PT_INVALID && typeNumber <= Program::PT_TOUCHDOWN
                          ? Program::ProgramType(typeNumber)
                          : Program::PT_INVALID;
    const QString firmware = record.value(key(Program::FirmwareRole)).toString();
    const bool finalCooling = record.value(key(Program::FinalCoolingRole)).toBool();

    ProgramPtr program;
    // Any other firmware text leaves the pointer null, and the record is refused.
    if (firmware == PCR::FIRMWARE_V1)
        program.reset(new ProgramV1(name, steps, type));
    else if (firmware == PCR::FIRMWARE_V3)
        program.reset(new ProgramV3(name, steps, finalCooling, type));
    else if (firmware == PCR::FIRMWARE_V4)
        program.reset(new ProgramV4(name, steps, finalCooling, type));
    if (!program || !program->isValid())
        return {};
    // Set only after validity is known. A missing or unparsable date gives an invalid QDateTime,
    // and a missing count gives 0.
    program->setIsFavorite(record.value(key(Program::IsFavoriteRole)).toBool());
    program->setLastUsed(
        QDateTime::fromString(record.value(key(Program::LastUsedRole)).toString(), Qt::ISODate));
    program->setUsedCount(record.value(key(Program::UsedCountRole)).toInt());
    return program;
}
