// Figures of the program library on disk: loading a library into the model
// (against parsing the same file alone), writing it, exporting and importing
// the exchange-file pair, and the run-data CSV of a three-hour run.

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include "core/applocalstorage.h"
#include "core/pcrdevice.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "models/protocolsmodel.h"

namespace {
// qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so only the exact value
// 1 makes the run small.
bool smallRun() {
    return qEnvironmentVariableIntValue("QUORVIN_BENCH_SMALL") == 1;
}
int programCount() {
    return smallRun() ? 200 : 10000;
}
// One point per second: 10800 points are three hours, and the 600 of the small run are ten
// minutes.
int runPoints() {
    return smallRun() ? 600 : 10800;
}

const QByteArray sc_pcr =
    R"([{"objectType":"PCR","initTemp":94,"initTime":120,"denaturationTemp":94,
         "denaturationTime":30,"annealingTemp":60,"annealingTime":30,"extensionTemp":72,
         "extensionTime":30,"finalTemp":72,"finalTime":60,"cyclesNum":30,"heatedLid":true}])";
// Four stages, one each of the heat block, PCR, touchdown and linear ramp kinds.
const QByteArray sc_flex =
    R"([{"objectType":"Heat Block","startTemp":37,"time":600,"heatedLid":true},
        {"objectType":"PCR","initTemp":94,"initTime":120,"finalTemp":72,"finalTime":60,
         "denaturationTemp":94,"denaturationTime":30,"annealingTemp":60,
         "annealingTime":30,"extensionTemp":72,"extensionTime":30,"cyclesNum":30,"heatedLid":true},
        {"objectType":"Touchdown","denaturationTemp":95,"denaturationTime":30,"annealingTemp":65,
         "annealingTime":30,"annealingEndTemp":55,"extensionTemp":72,"extensionTime":30,
         "extensionEndTime":60,"cyclesNum":11,"heatedLid":true},
        {"objectType":"Linear Ramp","startTemp":25,"finalTemp":90,"time":600,"heatedLid":true}])";

// A library of mixed generations and types, each program under its own name.
ProgramList makeLibrary(int count) {
    ProgramList programs;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Program %1").arg(i);
        // The programs rotate through generation 1 PCR, generation 3 flex and generation 4 PCR;
        // 10000 programs give 3334, 3333 and 3333.
        switch (i % 3) {
        case 0:
            programs.append(ProgramPtr(new ProgramV1(name, sc_pcr, Program::PT_PCR)));
            break;
        case 1:
            programs.append(ProgramPtr(new ProgramV3(name, sc_flex, true, Program::PT_FLEX)));
            break;
        default:
            programs.append(ProgramPtr(new ProgramV4(name, sc_pcr, false, Program::PT_PCR)));
            break;
        }
    }
    // qFatal ends the whole process, so no benchmark ever measures a library holding an invalid
    // program.
    for (const ProgramPtr& program : programs)
        if (!program->isValid())
            qFatal("benchmark program is not valid");
    return programs;
}

// Programs hand their details rows to deferred deletion; without an event loop
// they would pile up and slow every later allocation.
void releaseDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString libraryPath() {
    return AppLocalStorage::storageDir().filePath(AppLocalStorage::PROTOCOLS_FILE_NAME);
}

// Writes the library file once, with the write gate opened by a load of nothing.
void writeLibrary(const ProgramList& programs) {
    // Removing the old file first means the following load finds nothing to read.
    QFile::remove(libraryPath());
    AppLocalStorage storage;
    storage.loadData();
    // A non-empty returned string marks a failed save.
    if (!storage.saveProtocols(programs).isEmpty())
        qFatal("library write failed");
    releaseDeferred();
}

void BM_LoadLibraryIntoModel(benchmark::State& state) {
    writeLibrary(makeLibrary(programCount()));
    qint64 loadNs = 0;
    // Parsing the same file with QJsonDocument alone is timed separately as the yardstick the load
    // is compared with.
    qint64 parseNs = 0;
    int loaded = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QFile file(libraryPath());
        file.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(document);
        parseNs += timer.nsecsElapsed();

        timer.restart();
        {
            AppLocalStorage storage;
            ProtocolsModel model;
            QObject::connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                             &ProtocolsModel::addProtocolFromJson);
            // Each program the storage loads is emitted through loadedProtocol into the model, so
            // the model count shows how many programs arrived.
            storage.loadData();
            loaded = model.count();
            loadNs += timer.nsecsElapsed();
        }
        state.PauseTiming();
        releaseDeferred();
        state.ResumeTiming();
    }
    state.counters["programs"] = loaded;
    state.counters["load_ms"] = double(loadNs) / state.iterations() / 1e6;
    state.counters["json_parse_ms"] = double(parseNs) / state.iterations() / 1e6;
    // A ratio of the totals equals the ratio of the averages. qMax keeps a zero parse time from
    // dividing by zero; for example, 400 ms to load against 40 ms to parse gives 10.
    state.counters["load_to_parse_ratio"] = double(loadNs) / double(qMax<qint64>(parseNs, 1));
}

void BM_WriteLibrary(benchmark::State& state) {
    const ProgramList programs = makeLibrary(programCount());
    AppLocalStorage storage;
    // Loading once before the loop puts the storage into the state in which saveProtocols writes.
    // Every iteration then rewrites the same file.
    storage.loadData();
    for (auto _ : state) {
        if (!storage.saveProtocols(programs).isEmpty())
            state.SkipWithError("library write failed");
    }
    state.counters["programs"] = programs.size();
    // The size is read after the last write.
    state.counters["file_bytes"] = double(QFileInfo(libraryPath()).size());
}

void BM_ExportPair(benchmark::State& state) {
    const ProgramList programs = makeLibrary(programCount());
    AppLocalStorage storage;
    const QUrl target = QUrl::fromLocalFile(QDir::home().filePath("bench.plfx"));
    for (auto _ : state) {
        if (!storage.exportProtocols(programs, target).isEmpty())
            state.SkipWithError("export failed");
    }
    state.counters["programs"] = programs.size();
    // The sizes of bench.plf and bench.plfx in the home directory are read side by side, the pair
    // the exchange files make.
    state.counters["plf_bytes"] = double(QFileInfo(QDir::home().filePath("bench.plf")).size());
    state.counters["plfx_bytes"] = double(QFileInfo(QDir::home().filePath("bench.plfx")).size());
}

void BM_ImportPair(benchmark::State& state) {
    const ProgramList programs = makeLibrary(programCount());
    const QUrl target = QUrl::fromLocalFile(QDir::home().filePath("bench.plfx"));
    AppLocalStorage exporter;
    // The pair is exported once, before timing, so only the import is measured.
    exporter.exportProtocols(programs, target);
    releaseDeferred();
    int imported = 0;
    for (auto _ : state) {
        {
            AppLocalStorage storage;
            ProtocolsModel model;
            QObject::connect(&storage, &AppLocalStorage::loadedProtocol, &model,
                             &ProtocolsModel::addProtocolFromJson);
            storage.importProtocols(target);
            // Only the last iteration's count is reported.
            imported = model.count();
        }
        state.PauseTiming();
        releaseDeferred();
        state.ResumeTiming();
    }
    state.counters["programs"] = imported;
}

void BM_RunDataCsv(benchmark::State& state) {
    auto device = PCRDevicePtr::create(QJsonObject());
    for (int i = 0; i < runPoints(); ++i)
        device->getTempChartData()->append({double(i), 25.0 + (i % 700) / 10.0});
    AppLocalStorage storage;
    const QString path = QDir::home().filePath("run.csv");
    for (auto _ : state) {
        // A non-empty returned string marks a failed export.
        if (!storage.exportRunData(device, QUrl::fromLocalFile(path)).isEmpty())
            state.SkipWithError("CSV write failed");
    }
    state.counters["points"] = runPoints();
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}

BENCHMARK(BM_LoadLibraryIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunDataCsv)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The storage is set up and its folder made before any benchmark runs, because every benchmark
    // here reads or writes through AppLocalStorage.
    AppLocalStorage::initialize();
    QDir().mkpath(AppLocalStorage::STORAGE_PATH);
    // Each program added to the model logs one line; keep the figures readable.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
