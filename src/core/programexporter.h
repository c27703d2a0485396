#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "core/program.h"

namespace YAML {
class Emitter;
class Node;
} // namespace YAML
namespace ProtocolV1 {
class PCRStep;
} // namespace ProtocolV1
class ProgramV1;

// Writes and reads the ".plf" exchange file: a YAML document listing the
// generation-1 programs with their lid temperature and device steps.
class ProgramExporter : public QObject {
    Q_OBJECT
public:
    explicit ProgramExporter(QObject* parent = nullptr);

    // Writes the programs, all of generation 1, to the file. Returns an error
    // text, empty on success.
    QString exportProgramLibraryToFile(const QString& fileName, const ProgramList& programs);
    // Reads the file and announces each valid program read. Returns what went
    // wrong (file errors, programs left out), empty when nothing did.
    QString importProgramLibraryFromFile(const QString& fileName);

signals:
    void programImported(QJsonObject program);
};

YAML::Emitter& operator<<(YAML::Emitter& out, const ProgramList& programs);
YAML::Emitter& operator<<(YAML::Emitter& out, const ProgramV1* program);
YAML::Emitter& operator<<(YAML::Emitter& out, const ProtocolV1::PCRStep& step);
// Fill a generation-1 program and one device step from their YAML maps; they
// throw the YAML library's exceptions for missing keys and values that do not
// convert.
void readProgram(const YAML::Node& node, ProgramV1& program);
void readStep(const YAML::Node& node, ProtocolV1::PCRStep& step);
