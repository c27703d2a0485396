#pragma once

#include <QJsonObject>

#include "core/program.h"

// Reads one library storage record (the form Program::toStorageJson writes)
// back into a program of its generation.
class ProgramRecord {
public:
    // The program with a new id, its favourite flag and use data; null when the
    // record names no known generation or its steps give no valid program.
    static ProgramPtr toProgram(const QJsonObject& record);
};
