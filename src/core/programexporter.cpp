/*
 * Converts generation-1 programs to and from a YAML library file. Export streams the list through
 * the emitter operators: the library operator keeps only generation-1 programs, each program
 * writes its name, lid temperature and numbered steps, and each step writes its type word with the
 * target and time keys from the shared key table. Import first bounds the file size, the document
 * count and the total program count. It then reads each program with readProgram, lets the program
 * rebuild itself from its device message and announces each valid one through programImported. A
 * program with out-of-range values is left out and counted, while a YAML error ends the import.
 */
#include "programexporter.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include "core/programv1.h"
#include "core/safefile.h"
#include "logging/logger.h"
#include "protocol/pcrprotocolv1.h"

namespace {
// Export and import both use these keys, so renaming one makes files written with the old key
// unreadable.
const char* const sc_libraryKey = "program library";
const char* const sc_programKey = "program";
const char* const sc_lidKey = "lid temperature";
const char* const sc_stepsKey = "steps";
const char* const sc_stepKey = "step";
const char* const sc_nameKey = "name";
const char* const sc_typeKey = "type";

// Bounds of one import, far beyond what an exported library holds (about 600
// bytes per program), so that a crafted file cannot hold the application.
constexpr qint64 sc_maxFileBytes = 8 * 1024 * 1024;
constexpr int sc_maxDocuments = 100;
constexpr std::size_t sc_maxPrograms = 10000;

// One row per step type: the word written for the type and the keys its target and time go under.
// For a cycle step the target is the step to go back to and the time is the cycle count.
struct StepKeys {
    ProtocolV1::StepType type;
    const char* word;
    const char* targetKey;
    const char* timeKey;
};

const StepKeys sc_stepKeys[] = {
    {ProtocolV1::HOLD, "incubate", "temperature", "time"},
    {ProtocolV1::CYCLE, "cycle", "go to step", "cycle number"},
    {ProtocolV1::LINEAR_RAMP, "linear ramp", "final temp", "ramp time"},
};

// Linear search by device step type; a type outside the table, such as an invalid step, gives
// null.
const StepKeys* keysOfType(int type) {
    for (const StepKeys& keys : sc_stepKeys)
        if (keys.type == type)
            return &keys;
    return nullptr;
}

// Exact, case-sensitive match of the type word; any word not in the table gives null.
const StepKeys* keysOfWord(const std::string& word) {
    for (const StepKeys& keys : sc_stepKeys)
        if (word == keys.word)
            return &keys;
    return nullptr;
}

// Numbers from the file become device values only when they fit them.
float finiteFloat(const YAML::Node& node, const char* key) {
    // Example: 1e40 converts to a double but exceeds the largest float, about 3.4e38, so it throws
    // instead of becoming infinity; NaN and infinities are refused the same way. The import
    // catches this range_error per program.
    const double value = node[key].as<double>();
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        throw std::range_error(std::string("value out of range: ") + key);
    return float(value);
}

// Counts the documents of a YAML stream without building them. The YAML
// library's parser can report empty documents without end on some malformed
// text (a lone ","), so the count stops at the bound.
class DocumentCounter : public YAML::EventHandler {
public:
    // Every event is ignored; hasAtMostDocuments only needs the parser's per-document loop, so no
    // node tree is built.
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

// Whether the text holds at most the given number of documents; throws the
// YAML library's exceptions for text that does not parse.
bool hasAtMostDocuments(const std::string& text, int bound) {
    std::istringstream input(text);
    YAML::Parser parser(input);
    DocumentCounter counter;
    // HandleNextDocument returns false at the end of the stream. With a bound of 100, the 101st
    // document makes the function return false, so parsing stops there.
    for (int documents = 0; parser.HandleNextDocument(counter);)
        if (++documents > bound)
            return false;
    return true;
}

quint32 unsignedTime(const YAML::Node& node, const char* key) {
    // Read as a signed 64-bit number so that a negative value stays negative instead of wrapping:
    // -5 and 5000000000 both throw, 4294967295 is kept.
    const long long value = node[key].as<long long>();
    if (value < 0 || value > std::numeric_limits<quint32>::max())
        throw std::range_error(std::string("value out of range: ") + key);
    return quint32(value);
}
} // namespace

// Writes into the map the caller has opened. A step whose type is not in the table gets only its
// name and a warning, and the export goes on.
YAML::Emitter& operator<<(YAML::Emitter& out, const ProtocolV1::PCRStep& step) {
    if (!step.stepname().empty())
        out << YAML::Key << sc_nameKey << YAML::Value << step.stepname();
    const StepKeys* keys = keysOfType(step.type());
    if (!keys) {
        qWarning().noquote() << QCoreApplication::translate("QObject",
                                                            "Invalid Step Type in YAML parser");
        return out;
    }
    out << YAML::Key << sc_typeKey << YAML::Value << keys->word;
    out << YAML::Key << keys->targetKey << YAML::Value << step.target();
    out << YAML::Key << keys->timeKey << YAML::Value << step.time();
    return out;
}

// The program is dereferenced, so it must not be null.
YAML::Emitter& operator<<(YAML::Emitter& out, const ProgramV1* program) {
    const ProtocolV1::PCRProtocol& message = *program->pcrProtocol();
    out << YAML::BeginMap;
    out << YAML::Key << sc_programKey << YAML::Value << message.protocolname();
    out << YAML::Key << sc_lidKey << YAML::Value << message.lidtemp();
    out << YAML::Key << sc_stepsKey << YAML::Value << YAML::BeginSeq;
    for (int i = 0; i < message.steps_size(); ++i) {
        out << YAML::BeginMap;
        // Each step map starts with its position counted from 1, and the step operator then adds
        // the step's own keys to the same map.
        out << YAML::Key << sc_stepKey << YAML::Value << i + 1;
        out << message.steps(i);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
    out << YAML::EndMap;
    return out;
}

YAML::Emitter& operator<<(YAML::Emitter& out, const ProgramList& programs) {
    out << YAML::BeginMap;
    out << YAML::Key << sc_libraryKey << YAML::Value << YAML::BeginSeq;
    for (const ProgramPtr& program : programs) {
        // Programs of any other generation are skipped without a log line.
        const auto* programV1 = dynamic_cast<const ProgramV1*>(program.data());
        if (!programV1)
            continue;
        qInfo() << "Export protocol." << program->programName();
        out << programV1;
    }
    out << YAML::EndSeq;
    out << YAML::EndMap;
    return out;
}

void readStep(const YAML::Node& node, ProtocolV1::PCRStep& step) {
    std::string word;
    if (node[sc_typeKey])
        word = node[sc_typeKey].as<std::string>();
    else
        qWarning() << "Error, node type is NULL.";
    const StepKeys* keys = keysOfWord(word);
    if (!keys) {
        qWarning() << "Invalid Step Type in YAML parser";
        // This placeholder keeps the step count, but its invalid type later fails the step-type
        // check, so the import leaves the whole program out.
        step.set_type(ProtocolV1::INVALID_STEP_TYPE);
        step.set_target(1.0f);
        step.set_time(1);
        return;
    }
    step.set_type(keys->type);
    step.set_target(finiteFloat(node, keys->targetKey));
    step.set_time(unsignedTime(node, keys->timeKey));
}

void readProgram(const YAML::Node& node, ProgramV1& program) {
    ProtocolV1::PCRProtocol& message = *program.pcrProtocol();
    const QString name = QString::fromStdString(node[sc_programKey].as<std::string>());
    message.set_protocolname(Program::limitedName(name).toStdString());
    message.set_lidtemp(finiteFloat(node, sc_lidKey));
    const YAML::Node steps = node[sc_stepsKey];
    // A missing step entry, or one that is not a list, throws a YAML exception. It is not caught
    // per program, so it ends the whole import.
    if (!steps.IsSequence())
        throw YAML::Exception(YAML::Mark::null_mark(), std::string("no step list"));
    // Counted before reading: no generation-1 program has more steps.
    if (steps.size() > std::size_t(ProgramV1::PCR_STEP_COUNT))
        throw std::range_error("more steps than a program has");
    // Iterators, since indexing a YAML sequence copies and searches its nodes.
    for (const YAML::Node& step : steps)
        readStep(step, *message.add_steps());
}

ProgramExporter::ProgramExporter(QObject* parent)
    : QObject(parent) {}

QString ProgramExporter::exportProgramLibraryToFile(const QString& fileName,
                                                    const ProgramList& programs) {
    qInfo() << "Export generation-1 protocols to" << fileName;
    YAML::Emitter out;
    // Non-ASCII characters in names are written as escape sequences.
    out.SetOutputCharset(YAML::EscapeNonAscii);
    out << YAML::BeginDoc << programs << YAML::EndDoc;
    if (!out.good()) {
        qWarning() << "Emitter error: " << out.GetLastError();
        return tr("%1 could not be written: %2")
            .arg(fileName, QString::fromStdString(out.GetLastError()));
    }
    QString error;
    if (!SafeFile::write(fileName, QByteArray(out.c_str(), qsizetype(out.size())), &error)) {
        qWarning() << "Can't open file " << fileName << error;
        return tr("%1 could not be written: %2").arg(fileName, error);
    }
    // An empty string tells the caller the export succeeded.
    return {};
}

QString ProgramExporter::importProgramLibraryFromFile(const QString& fileName) {
    // Messages show only the file name, not the full path.
    const QString shownName = QFileInfo(fileName).fileName();
    const auto refuse = [&shownName](const QString& reason) {
        qWarning() << "Import error:" << shownName << reason;
        return tr("%1 could not be read: %2").arg(shownName, reason);
    };
    QFile file;
    QString openError;
    if (!SafeFile::openForReading(file, fileName, &openError))
        return refuse(openError);
    // Checked before readAll, so a file above 8 MiB is never read into memory.
    if (file.size() > sc_maxFileBytes)
        return refuse(tr("the file is larger than %1 bytes").arg(sc_maxFileBytes));
    const std::string text = file.readAll().toStdString();
    int skipped = 0;
    QString error;
    try {
        // This pass runs the parser without building nodes; LoadAll below builds every document at
        // once.
        if (!hasAtMostDocuments(text, sc_maxDocuments))
            return refuse(tr("the file holds more than %1 documents").arg(sc_maxDocuments));
        // Every list is checked before the first program is read.
        std::vector<YAML::Node> libraries;
        std::size_t programs = 0;
        // LoadAll parses the text again, now into node trees. This first loop only collects the
        // library lists and adds up their sizes, so the program bound covers all documents before
        // any program is announced.
        for (const YAML::Node& document : YAML::LoadAll(text)) {
            // A document without the library contributes nothing.
            const YAML::Node library = document[sc_libraryKey];
            if (!library.IsDefined() || library.IsNull())
                continue;
            if (!library.IsSequence())
                throw YAML::Exception(YAML::Mark::null_mark(), "the program library is no list");
            // Example: three documents of 4000 programs each reach 12000 at the third, and the
            // file is refused although the first two passed.
            programs += library.size();
            if (programs > sc_maxPrograms)
                return refuse(tr("the file holds more than %1 programs").arg(sc_maxPrograms));
            libraries.push_back(library);
        }
        for (const YAML::Node& library : libraries) {
            for (const YAML::Node& item : library) {
                // A fresh program is made for each item, since readProgram appends steps to the
                // message it is given.
                ProgramV1 program;
                try {
                    readProgram(item, program);
                } catch (const std::range_error& e) {
                    qWarning() << "Program left out:" << e.what();
                    ++skipped;
                    continue;
                }
                // fillFromPCRProtocol derives the type and short form from the steps just read;
                // the step-type check then compares the whole step sequence with that type.
                const bool filled = program.fillFromPCRProtocol();
                if (!filled || !program.isValid() ||
                    !program.areStepTypesValid(program.programType())) {
                    qWarning() << "Program left out, its steps make no valid program:"
                               << program.programName();
                    ++skipped;
                    continue;
                }
                emit programImported(program.toStorageJson());
            }
        }
    } catch (const YAML::Exception& e) {
        qWarning() << "Import error:" << e.what();
        error = tr("%1 could not be read: %2").arg(shownName, QString::fromStdString(e.what()));
    }
    if (skipped > 0) {
        const QString text =
            tr("%1: %n program(s) with invalid values were left out.", "", skipped).arg(shownName);
        // When a YAML error and skipped programs both occur, the two texts are joined by a line
        // break.
        error = error.isEmpty() ? text : error + QLatin1Char('\n') + text;
    }
    return error;
}
