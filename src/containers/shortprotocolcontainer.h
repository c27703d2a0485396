#pragma once

#include <QByteArray>
#include <QJsonObject>

#include "core/program.h"

namespace Container {
// One part of a generation-3 or -4 program in editor form, read from and written
// to one object of the editor steps JSON. -1 marks a value that was never set.
struct Protocol {
    explicit Protocol(Program::ProgramType partType);
    Protocol(const QJsonObject& object, Program::ProgramType partType);

    // Reads the keys of the part's type; the type is the constructor's, never the
    // object's "objectType". Missing keys read as 0; a missing key, a value that
    // is no number or a value out of range makes the part invalid (logged).
    void fromJson(const QJsonObject& object);
    // The part as one object of the steps JSON; times as whole seconds.
    QJsonObject toJson() const;
    // Block temperature at which the part starts.
    float initTemp() const;
    // Lid temperature of the part.
    float initLidTemp() const;
    // False when the last read met a missing, malformed or out-of-range value.
    bool isValid() const { return valid; }

    Program::ProgramType type;
    QByteArray name;
    bool heatedLid = true;
    int cycles = -1;
    float lidTemp = -1.0f;
    float time = -1.0f;
    float initialTemp = -1.0f; // also the start temperature of heat block and linear ramp
    float initialTime = -1.0f;
    float denaturationTemp = -1.0f;
    float denaturationTime = -1.0f;
    float annealingTemp = -1.0f;
    float annealingEndTemp = -1.0f;
    float annealingTime = -1.0f;
    float extensionTemp = -1.0f;
    float extensionTime = -1.0f;
    float extensionEndTime = -1.0f;
    float finalTemp = -1.0f;
    float finalTime = -1.0f;
    bool valid = true;
};
} // namespace Container
