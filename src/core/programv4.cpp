/*
 * Builds generation-4 programs by handing each constructor's arguments to the shared ProgramCtp
 * base with the generation-4 traits; the forms that take steps JSON bytes first pass them through
 * stepsOf.
 */
#include "programv4.h"

ProgramV4::ProgramV4()
    : ProgramCtp(nullptr) {}

ProgramV4::ProgramV4(const QByteArray& deviceBytes, QObject* parent)
    : ProgramCtp(deviceBytes, parent) {}

ProgramV4::ProgramV4(const QString& name, const QByteArray& stepsJson, bool finalCooling,
                     ProgramType type, int id, QObject* parent)
    : ProgramCtp(name, stepsOf(stepsJson), finalCooling, type, id, parent) {}

// Delegates to the array form below, so a new id is drawn and the text id renewed in one place
// only.
ProgramV4::ProgramV4(const QString& name, const QByteArray& stepsJson, bool finalCooling,
                     ProgramType type, QObject* parent)
    : ProgramV4(name, stepsOf(stepsJson), finalCooling, type, parent) {}

ProgramV4::ProgramV4(const QString& name, const QJsonArray& steps, bool finalCooling,
                     ProgramType type, QObject* parent)
    : ProgramCtp(name, steps, finalCooling, type, getNextId(), parent) {
    // The text id is drawn again once the program holds its new numeric id.
    renewTextId();
}
