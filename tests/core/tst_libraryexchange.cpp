/*
 * Tests the library exchange files end to end. AppLocalStorage::exportProtocols writes a pair of
 * files under a base path taken from the chosen name: a YAML-style ".plf" text and a JSON ".plfx"
 * copy. importProtocols reads them back and emits loadedProtocol once per program. Most tests
 * connect that signal to ProtocolsModel::addProtocolFromJson, then count and compare the rows that
 * arrive. Every test works in an "exchange" folder under the home directory, which init empties
 * and re-creates. The data-driven tests feed in broken files and check how many programs got
 * through, that a preloaded row survives, what was logged and whether an error string came back.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/programexporter.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "logcapture.h"
#include "models/protocolsmodel.h"

namespace {
// Step JSON for one heat block part. sc_goldenHeatBlock holds the exact ".plf" text this part is
// expected to export to.
const QByteArray sc_heatBlock =
    R"([{"objectType":"Heat Block","startTemp":37,"time":300,"heatedLid":true}])";
// A PCR part with a fractional extension temperature and 30 cycles.
// cycleCountsHeldToTheEditorsLimit rewrites its "cyclesNum" text, so that substring must stay
// exactly as written here.
const QByteArray sc_pcr =
    R"([{"objectType":"PCR","initTemp":94,"initTime":120,"denaturationTemp":94,
         "denaturationTime":30,"annealingTemp":60,"annealingTime":30,"extensionTemp":72.3,
         "extensionTime":30,"finalTemp":72,"finalTime":60,"cyclesNum":30,"heatedLid":true}])";
const QByteArray sc_ramp =
    R"([{"objectType":"Linear Ramp","startTemp":25,"finalTemp":99,"time":600}])";

// The exact bytes of x.plf after sc_heatBlock is exported. malformedPlf_data also cuts it to its
// first 70 bytes to get a file that stops in the middle of a line.
const QByteArray sc_goldenHeatBlock = "---\n"
                                      "program library:\n"
                                      "  - program: Heat Block\n"
                                      "    lid temperature: 47\n"
                                      "    steps:\n"
                                      "      - step: 1\n"
                                      "        type: incubate\n"
                                      "        temperature: 37\n"
                                      "        time: 1\n"
                                      "      - step: 2\n"
                                      "        type: incubate\n"
                                      "        temperature: 37\n"
                                      "        time: 300\n"
                                      "...\n";

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content instead of failing inside the helper.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// QVERIFY returns from this helper only, so a failed open is recorded but the calling test goes
// on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}
ProgramPtr v1(const QString& name, const QByteArray& steps, Program::ProgramType type) {
    return ProgramPtr(new ProgramV1(name, steps, type));
}
// Builds one library entry at two spaces of indent. The steps text is appended unchanged, so it
// must already carry the six-space indent that holdStep gives. The lid temperature is passed as
// text so that rows can pass ".inf".
QString plfProgram(const QString& name, const QString& steps, const QString& lid = "47") {
    return QStringLiteral("  - program: %1\n    lid temperature: %2\n    steps:\n%3")
        .arg(name, lid, steps);
}
// One hold step with an item marker and six spaces of indent. The word parameter lets a row write
// a type word other than "incubate", such as "Incubate".
QString holdStep(const QString& temperature, const QString& time,
                 const QString& word = "incubate") {
    return QStringLiteral("      - type: %1\n        temperature: %2\n        time: %3\n")
        .arg(word, temperature, time);
}

#if defined(__SANITIZE_ADDRESS__)
// The steps of a program that many aliases name. Under AddressSanitizer every allocation
// of the parse records its full stack, and parsing the full count alone takes most of
// the test's time; a quarter still costs an importer that reads the steps of every alias
// before it counts them 25 million step reads, far past the test's timeout there.
constexpr int sc_aliasedSteps = 5000;
#else
// Outside AddressSanitizer the aliased program gets the full count: 20000 steps behind each of
// 5000 aliases, which is 100 million step reads for an importer that reads the steps of every
// alias before counting them.
constexpr int sc_aliasedSteps = 20000;
#endif
} // namespace

// m_dir is set once in initTestCase and shared by all tests. path() joins a file name onto it, and
// every file a test writes or reads lives there.
class TstLibraryExchange : public QObject {
    Q_OBJECT
    QString m_dir;

    QString path(const QString& name) const { return QDir(m_dir).filePath(name); }

private slots:
    // AppLocalStorage::initialize runs once, before any storage object is made. m_dir is set here
    // because init depends on it.
    void initTestCase() {
        AppLocalStorage::initialize();
        m_dir = QDir::home().filePath("exchange");
    }
    // Removing and re-creating the folder before each test lets nothingToExport require an empty
    // folder, and lets existingExportFiles see only the files the current test made.
    void init() {
        QDir(m_dir).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir));
    }

    // The chosen name loses its last suffix only when that suffix is plf, plfx or csv, in any
    // case. For example "my.lib.plfx" becomes "my.lib", and a name with no suffix is kept whole.
    void basePaths_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("base");
        QTest::newRow("plfx") << "/d/lib.plfx"
                              << "/d/lib";
        QTest::newRow("plf") << "/d/lib.plf"
                             << "/d/lib";
        QTest::newRow("csv") << "/d/lib.csv"
                             << "/d/lib";
        QTest::newRow("none") << "/d/lib"
                              << "/d/lib";
        QTest::newRow("two dots") << "/d/my.lib.plfx"
                                  << "/d/my.lib";
        QTest::newRow("upper case") << "/d/x.PLFX"
                                    << "/d/x";
    }
    void basePaths() {
        QFETCH(QString, chosen);
        QFETCH(QString, base);
        QCOMPARE(AppLocalStorage::basePath(QUrl::fromLocalFile(chosen)), base);
    }

    // Exporting to x.plfx also writes x.plf beside it. The ".plfx" carries version "0.0.5" and one
    // data record, and the sizes of both files are logged under the V1 and V3 labels.
    void plfGoldenText() {
        AppLocalStorage storage;
        const ProgramList programs{v1("Heat Block", sc_heatBlock, Program::PT_HEAT_BLOCK)};
        LogCapture logs;
        QCOMPARE(storage.exportProtocols(programs, QUrl::fromLocalFile(path("x.plfx"))), QString());
        QCOMPARE(readFile(path("x.plf")), sc_goldenHeatBlock);
        const QJsonObject plfx = QJsonDocument::fromJson(readFile(path("x.plfx"))).object();
        QCOMPARE(plfx.value("version").toString(), "0.0.5");
        QCOMPARE(plfx.value("data").toArray().size(), 1);
        QVERIFY(logs.contains("V1 file size:"));
        QVERIFY(logs.contains("V3 file size:"));
    }

    // A step name is written as a "name:" line between the "step:" and "type:" lines. A step with
    // an invalid type keeps only its "step: 2" line and raises the expected warning. The check
    // accepts that line either before the end marker or at the very end of the file.
    void plfStepNamesAndUnknownTypes() {
        auto program =
            QSharedPointer<ProgramV1>::create("Named", sc_heatBlock, Program::PT_HEAT_BLOCK);
        program->pcrProtocol()->mutable_steps(0)->set_stepname("Warm up");
        program->pcrProtocol()->mutable_steps(1)->set_type(ProtocolV1::INVALID_STEP_TYPE);
        ProgramExporter exporter;
        QTest::ignoreMessage(QtWarningMsg, "Invalid Step Type in YAML parser");
        QCOMPARE(exporter.exportProgramLibraryToFile(path("n.plf"), {program}), QString());
        const QByteArray text = readFile(path("n.plf"));
        QVERIFY(text.contains("      - step: 1\n        name: Warm up\n        type: incubate\n"));
        QVERIFY(text.contains("      - step: 2\n...") || text.endsWith("      - step: 2\n...\n"));
    }

    // A ProgramV3 program does not appear in the ".plf": its library is written as the empty list.
    // existingExportFiles then returns both files, ".plf" first, while a base with no files
    // returns an empty list.
    void plfWithoutGeneration1Programs() {
        AppLocalStorage storage;
        const ProgramList programs{
            ProgramPtr(new ProgramV3("G3", sc_heatBlock, false, Program::PT_HEAT_BLOCK))};
        QCOMPARE(storage.exportProtocols(programs, QUrl::fromLocalFile(path("x"))), QString());
        QCOMPARE(readFile(path("x.plf")), QByteArray("---\nprogram library:\n  []\n...\n"));
        QCOMPARE(AppLocalStorage::existingExportFiles(QUrl::fromLocalFile(path("x.plfx"))),
                 QStringList({path("x.plf"), path("x.plfx")}));
        QVERIFY(
            AppLocalStorage::existingExportFiles(QUrl::fromLocalFile(path("y.plfx"))).isEmpty());
    }

    // An empty program list and an empty URL each return an error string, and neither writes
    // anything into the folder.
    void nothingToExport() {
        AppLocalStorage storage;
        QVERIFY(!storage.exportProtocols({}, QUrl::fromLocalFile(path("x.plfx"))).isEmpty());
        QVERIFY(!storage.exportProtocols({v1("A", sc_ramp, Program::PT_LINEAR_RAMP)}, QUrl())
                     .isEmpty());
        QVERIFY(QDir(m_dir).isEmpty());
    }

    // The missing folders are not created: the export fails and returns an error string.
    void failedExportIsReported() {
        AppLocalStorage storage;
        const QString target = path("missing/dir/x.plfx");
        QVERIFY(!storage
                     .exportProtocols({v1("A", sc_ramp, Program::PT_LINEAR_RAMP)},
                                      QUrl::fromLocalFile(target))
                     .isEmpty());
    }

    void nonAsciiNamesAreEscaped() {
        AppLocalStorage storage;
        ProtocolsModel model;
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        const QString name = QStringLiteral("Bl\u00e9 \u4e2d");
        storage.exportProtocols({v1(name, sc_heatBlock, Program::PT_HEAT_BLOCK)},
                                QUrl::fromLocalFile(path("x.plfx")));
        const QByteArray plf = readFile(path("x.plf"));
        for (char c : plf)
            QVERIFY(uchar(c) < 0x80);
        QVERIFY(plf.contains("program: \"Bl\\xe9 \\u4e2d\""));
        QFile::remove(path("x.plfx"));
        QCOMPARE(storage.importProtocols(QUrl::fromLocalFile(path("x.plf"))), QString());
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.getProgramObjectByRow(0)->programName(), name);
    }

    // Each row picks the file handed to the import and the names the pair is renamed to, so the
    // partner file must be found whatever suffix was chosen and in whatever case either file is
    // named.
    void roundTripOfThePair_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("plfName");
        QTest::addColumn<QString>("plfxName");
        QTest::newRow("plf chosen") << "x.plf"
                                    << "x.plf"
                                    << "x.plfx";
        QTest::newRow("plfx chosen") << "x.plfx"
                                     << "x.plf"
                                     << "x.plfx";
        QTest::newRow("other suffix") << "x.json"
                                      << "x.plf"
                                      << "x.plfx";
        QTest::newRow("upper case files") << "x.PLFX"
                                          << "x.PLF"
                                          << "x.PLFX";
        QTest::newRow("mixed case") << "x.plfx"
                                    << "x.Plf"
                                    << "x.pLfX";
    }

    void roundTripOfThePair() {
        QFETCH(QString, chosen);
        QFETCH(QString, plfName);
        QFETCH(QString, plfxName);

        AppLocalStorage storage;
        ProgramPtr favourite = v1("Fav", sc_pcr, Program::PT_PCR);
        favourite->setIsFavorite(true);
        favourite->setUsedCount(4);
        const ProgramList programs{
            favourite, v1("Block", sc_heatBlock, Program::PT_HEAT_BLOCK),
            v1("Ramp", sc_ramp, Program::PT_LINEAR_RAMP),
            ProgramPtr(new ProgramV3("G3", sc_heatBlock, true, Program::PT_HEAT_BLOCK)),
            ProgramPtr(new ProgramV4("G4", sc_pcr, false, Program::PT_PCR))};
        QCOMPARE(storage.exportProtocols(programs, QUrl::fromLocalFile(path("x.plfx"))), QString());
        // Renaming happens only when a row's name differs, because renaming a file onto its own
        // name would fail the QVERIFY.
        if (plfName != "x.plf")
            QVERIFY(QFile::rename(path("x.plf"), path(plfName)));
        if (plfxName != "x.plfx")
            QVERIFY(QFile::rename(path("x.plfx"), path(plfxName)));

        ProtocolsModel model;
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        QCOMPARE(storage.importProtocols(QUrl::fromLocalFile(path(chosen))), QString());
        // Everything is in the library when the import returns, each program once;
        // the ".plfx" copy with its favourite flag and use data wins.
        QCOMPARE(model.count(), programs.size());
        // Rows arrive in export order, so row i is compared with programs[i], including the
        // generation 3 and 4 programs.
        for (int i = 0; i < programs.size(); ++i) {
            const ProgramPtr read = model.getProgramObjectByRow(i);
            QCOMPARE(read->programName(), programs.at(i)->programName());
            QVERIFY(read->isEqual(programs.at(i), true));
        }
        QVERIFY(model.getProgramObjectByName("Fav")->isFavorite());
        QCOMPARE(model.getProgramObjectByName("Fav")->usedCount(), 4);
    }

    // A cycle count beyond the editors' limit is held to it on the way in, as a
    // device and the ".plf" reader hold it, so an exported program comes back once.
    void cycleCountsHeldToTheEditorsLimit() {
        // Raises the PCR cycle count from 30 to 150. Both ProgramV1 and ProgramV3 must report 99
        // straight after construction and log the change.
        QByteArray steps = sc_pcr;
        steps.replace("\"cyclesNum\":30", "\"cyclesNum\":150");
        LogCapture logs;
        const ProgramList programs{
            v1("Long", steps, Program::PT_PCR),
            ProgramPtr(new ProgramV3("Long 3", steps, false, Program::PT_PCR))};
        for (const ProgramPtr& program : programs)
            QCOMPARE(program->cycleTotalNumber(), 99);
        QVERIFY(logs.contains("Cycle count 150 held to 99"));

        AppLocalStorage storage;
        ProtocolsModel model;
        // The programs are already in the model before the export. The count of 2 after the import
        // shows the imported copies matched the existing rows and were not added a second time.
        for (const ProgramPtr& program : programs)
            model.addProtocol(program, true);
        QCOMPARE(storage.exportProtocols(programs, QUrl::fromLocalFile(path("x.plfx"))), QString());
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        QCOMPARE(storage.importProtocols(QUrl::fromLocalFile(path("x.plfx"))), QString());
        QCOMPARE(model.count(), 2);
    }

    // Imports from the ".plf" alone and collects the signals directly instead of connecting a
    // model.
    void plfAloneKeepsStepsAndNames() {
        AppLocalStorage storage;
        const ProgramList programs{v1("Fav", sc_pcr, Program::PT_PCR),
                                   v1("Ramp", sc_ramp, Program::PT_LINEAR_RAMP)};
        storage.exportProtocols(programs, QUrl::fromLocalFile(path("x.plfx")));
        QVERIFY(QFile::remove(path("x.plfx")));
        QSignalSpy imported(&storage, &AppLocalStorage::loadedProtocol);
        QCOMPARE(storage.importProtocols(QUrl::fromLocalFile(path("x.plf"))), QString());
        QCOMPARE(imported.count(), 2);
        ProtocolsModel model;
        for (const QList<QVariant>& args : imported)
            QVERIFY(model.addProtocolFromJson(args.at(0).toJsonObject()) >= 0);
        for (int i = 0; i < programs.size(); ++i)
            QVERIFY(model.getProgramObjectByRow(i)->isEqual(programs.at(i), true));
    }

    // Columns: the file's content, how many programs must be added beside the preloaded "Kept",
    // and a fragment the log must contain. An empty fragment means no error is expected.
    void malformedPlf_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QString>("log");

        const QString good = plfProgram("Good", holdStep("37", "1") + holdStep("37", "300"));
        // Adds the "program library:" key with no "---" document marker, so most rows are a single
        // implicit document.
        auto library = [](const QString& programs) {
            return ("program library:\n" + programs).toUtf8();
        };
        // Two documents, each holding a library, both import: 2 programs and no error.
        QTest::newRow("two documents")
            << ("---\n" + library(good) + "---\n" + library(QString(good).replace("Good", "Two")))
            << 2 << "";
        QTest::newRow("no library key") << QByteArray("other: 1\n") << 0 << "";
        QTest::newRow("empty file") << QByteArray() << 0 << "";
        QTest::newRow("capital type word")
            << library(plfProgram("Cap", holdStep("37", "1", "Incubate") + holdStep("37", "300")))
            << 0 << "Invalid Step Type in YAML parser";
        QTest::newRow("no type") << library(plfProgram(
                                        "NoType", "      - temperature: 37\n        time: 1\n" +
                                                      holdStep("37", "300")))
                                 << 0 << "Error, node type is NULL.";
        // The good program before the bad one is still imported, so programs are taken one at a
        // time and a later failure does not undo an earlier success.
        QTest::newRow("fractional cycle number after a good program")
            << library(good + plfProgram("Bad", "      - type: cycle\n        go to step: 2\n"
                                                "        cycle number: 30.5\n"))
            << 1 << "Import error:";
        QTest::newRow("no lid temperature")
            << library("  - program: NoLid\n    steps:\n" + holdStep("37", "1")) << 0
            << "Import error:";
        QTest::newRow("negative time")
            << library(plfProgram("Neg", holdStep("37", "1") + holdStep("37", "-5"))) << 0
            << "Program left out:";
        QTest::newRow("huge time")
            << library(plfProgram("Huge", holdStep("37", "1") + holdStep("37", "99999999999"))) << 0
            << "Program left out:";
        QTest::newRow("nan temperature")
            << library(plfProgram("NaN", holdStep(".nan", "1") + holdStep("37", "300"))) << 0
            << "Program left out:";
        QTest::newRow("infinite lid")
            << library(plfProgram("Inf", holdStep("37", "1") + holdStep("37", "300"), ".inf")) << 0
            << "Program left out:";
        // A single incubate step is not a pattern the reader knows, so the program is left out.
        QTest::newRow("unknown step pattern")
            << library(plfProgram("One", holdStep("37", "1"))) << 0 << "Program left out";
        QTest::newRow("library is a map")
            << QByteArray("program library:\n  program: A\n") << 0 << "Import error:";
        QTest::newRow("steps are a map")
            << library("  - program: M\n    lid temperature: 47\n    steps:\n      type: cycle\n")
            << 0 << "Import error:";
        QTest::newRow("program is a list") << library("  - [1, 2]\n") << 0 << "Import error:";
        QTest::newRow("syntax error")
            << QByteArray("program library:\n  - program: [\n") << 0 << "Import error:";
        QTest::newRow("truncated mid-line") << sc_goldenHeatBlock.left(70) << 0 << "Import error:";
        // 20000 opening brackets and no closing ones.
        QTest::newRow("deep nesting") << QByteArray(20000, '[') << 0 << "Import error:";
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4) << 0 << "Import error:";

        // Files made to hold the import: refused or left out before they are read.
        QTest::newRow("lone comma") << QByteArray(",") << 0 << "Import error:";
        // 101 empty documents, one more than the 100-document bound.
        QTest::newRow("many empty documents")
            << QByteArray("---\n").repeated(101) << 0 << "more than 100 documents";
        // A name of 9 MiB makes the file larger than the 8 MiB bound (8388608 bytes) named in the
        // log.
        QTest::newRow("larger than the bound")
            << library(plfProgram(QString(9 * 1024 * 1024, 'n'), holdStep("37", "1"))) << 0
            << "larger than 8388608 bytes";
        const QString longSteps =
            QStringLiteral("      - {type: incubate, temperature: 37, time: 1}\n")
                .repeated(sc_aliasedSteps);
        // The first item is anchored as "long", and 5000 later items are aliases of it. mid(4)
        // drops plfProgram's own "  - " marker because the anchor line supplies the item, and the
        // four spaces put "program:" under it.
        QTest::newRow("aliases of a program with too many steps")
            << library("  - &long\n    " + plfProgram("Long", longSteps).mid(4) +
                       QStringLiteral("  - *long\n").repeated(5000))
            << 0 << "more steps than a program has";
        // One anchored program plus 10000 aliases gives 10001 programs, one more than the bound.
        QTest::newRow("more programs than the bound")
            << library("  - &block\n    " + good.mid(4) +
                       QStringLiteral("  - *block\n").repeated(10000))
            << 0 << "more than 10000 programs";
    }

    // "Kept" goes in before the import, so a row count of 1 + imported and "Kept" still at row 0
    // show that nothing was replaced or removed.
    void malformedPlf() {
        QFETCH(QByteArray, content);
        QFETCH(int, imported);
        QFETCH(QString, log);

        writeFile(path("x.plf"), content);
        AppLocalStorage storage;
        ProtocolsModel model;
        model.addProtocol(v1("Kept", sc_ramp, Program::PT_LINEAR_RAMP), true);
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        LogCapture logs;
        const QString error = storage.importProtocols(QUrl::fromLocalFile(path("x.plf")));
        QCOMPARE(model.count(), 1 + imported);
        QCOMPARE(model.getProgramObjectByRow(0)->programName(), "Kept");
        QVERIFY2(logs.contains(log), qPrintable(log));
        // Whatever was refused, the user is told.
        QCOMPARE(error.isEmpty(), log.isEmpty());
    }

    // The refused column counts ProtocolsModel::recordRefused signals. The reported column says
    // whether importProtocols must return an error string.
    void malformedPlfx_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("imported");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<int>("refused");

        auto wrap = [](const QByteArray& records) {
            return "{\"version\":\"9.9\",\"data\":[" + records + "]}";
        };
        const QByteArray good =
            R"({"name":"G","firmware":"3.0","type":2,"protocol_array":)" + sc_heatBlock + "}";
        // The version is not checked: "9.9" and a missing version both import the record.
        QTest::newRow("any version") << wrap(good) << 1 << false << 0;
        QTest::newRow("no version") << "{\"data\":[" + good + "]}" << 1 << false << 0;
        QTest::newRow("bad json") << QByteArray("{\"data\":[") << 0 << true << 0;
        QTest::newRow("not an object") << QByteArray("[1]") << 0 << true << 0;
        QTest::newRow("no data") << QByteArray("{\"version\":\"0.0.5\"}") << 0 << true << 0;
        QTest::newRow("data not an array") << QByteArray("{\"data\":{}}") << 0 << true << 0;
        QTest::newRow("deep nesting") << QByteArray(5000, '[') << 0 << true << 0;
        // One object with every field of the wrong type, plus three values that are not objects.
        // Only the object counts as refused, and no error string comes back.
        QTest::newRow("wrong types")
            << wrap(R"({"name":5,"firmware":3.0,"type":"2","protocol_array":{}},7,"x",null)") << 0
            << false << 1;
        QTest::newRow("unknown part type")
            << wrap(
                   R"({"name":"U","firmware":"3.0","type":2,"protocol_array":[{"objectType":"X"}]})")
            << 0 << false << 1;
        QTest::newRow("type out of range")
            << wrap(R"({"name":"T","firmware":"4.0","type":77,"protocol_array":)" + sc_heatBlock +
                    "}")
            << 0 << false << 1;
    }

    // After any import, every row in the model, old or new, must report isValid.
    void malformedPlfx() {
        QFETCH(QByteArray, content);
        QFETCH(int, imported);
        QFETCH(bool, reported);
        QFETCH(int, refused);

        writeFile(path("x.plfx"), content);
        AppLocalStorage storage;
        ProtocolsModel model;
        model.addProtocol(v1("Kept", sc_ramp, Program::PT_LINEAR_RAMP), true);
        connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                &ProtocolsModel::addProtocolFromJson);
        QSignalSpy refusals(&model, &ProtocolsModel::recordRefused);
        const QString error = storage.importProtocols(QUrl::fromLocalFile(path("x.plfx")));
        QCOMPARE(model.count(), 1 + imported);
        QCOMPARE(!error.isEmpty(), reported);
        QCOMPARE(refusals.count(), refused);
        for (int row = 0; row < model.count(); ++row)
            QVERIFY(model.getProgramObjectByRow(row)->isValid());
    }

    // A missing file returns an error. An empty URL list returns an empty string, with nothing
    // found and nothing reported.
    void nothingFoundIsReported() {
        AppLocalStorage storage;
        QVERIFY(!storage.importProtocols(QUrl::fromLocalFile(path("none.plfx"))).isEmpty());
        QCOMPARE(storage.importProtocols(QList<QUrl>()), QString());
    }

    // The overload taking JSON text emits only the two records with a name. The empty object and
    // the number 3 are skipped.
    void importOfJsonText() {
        AppLocalStorage storage;
        QSignalSpy imported(&storage, &AppLocalStorage::loadedProtocol);
        storage.importProtocols(QStringLiteral(R"({"data":[{"name":"A"},{},3,{"name":"B"}]})"));
        QCOMPARE(imported.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TstLibraryExchange)
#include "tst_libraryexchange.moc"
