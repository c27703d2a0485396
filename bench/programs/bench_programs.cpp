// Converting a library of programs of mixed types and generations to each
// generation and back, and rebuilding programs from device bytes. Prints the
// time per program.

#include <cstdio>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "protocol/protoio.h"

namespace {
// Only the presence of the variable is checked, so any value, even an empty one, gives the short
// run. With 100 programs the nine kinds in mixedPrograms get 12 of the first kind and 11 of each
// other kind.
int programCount() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL") ? 100 : 10000;
}

// One PCR stage as a JSON object of the shape the program constructors parse. The cycle count is a
// parameter, so the PCR parts of a flex program differ from one another.
QJsonObject pcrPart(int cycles) {
    return QJsonObject{
        {"objectType", "PCR"},   {"heatedLid", true},        {"initTemp", 94.0},
        {"initTime", 120},       {"denaturationTemp", 94.0}, {"denaturationTime", 30},
        {"annealingTemp", 60.0}, {"annealingTime", 30},      {"extensionTemp", 72.0},
        {"extensionTime", 30},   {"cyclesNum", cycles},      {"finalTemp", 72.0},
        {"finalTime", 60}};
}

QJsonObject heatBlockPart(double temperature) {
    return QJsonObject{{"objectType", "Heat Block"},
                       {"heatedLid", true},
                       {"startTemp", temperature},
                       {"time", 600}};
}

QJsonObject linearRampPart() {
    return QJsonObject{{"objectType", "Linear Ramp"},
                       {"heatedLid", true},
                       {"startTemp", 25.0},
                       {"finalTemp", 95.0},
                       {"time", 1800}};
}

QJsonObject touchdownPart() {
    return QJsonObject{
        {"objectType", "Touchdown"}, {"heatedLid", true},     {"denaturationTemp", 95.0},
        {"denaturationTime", 20},    {"annealingTemp", 65.0}, {"annealingEndTemp", 55.0},
        {"annealingTime", 25},       {"extensionTemp", 72.0}, {"extensionTime", 30},
        {"extensionEndTime", 60},    {"cyclesNum", 11}};
}

// Compact JSON of the parts array, the byte form the ProgramV1, ProgramV3 and ProgramV4
// constructors here take as their second argument.
QByteArray json(const QJsonArray& parts) {
    return QJsonDocument(parts).toJson(QJsonDocument::Compact);
}

// A flex program of up to 36 device steps plus final cooling.
QJsonArray flexParts(int seed) {
    QJsonArray parts;
    int steps = 0;
    // Parts are appended until the step tally reaches 30, so the last part can carry it past 30.
    // For example, seed 3 gives touchdown (6), PCR (10), heat block (11), ramp (13), and again
    // every four parts, 26 after eight, then touchdown at i = 8 ends it at 32 after nine parts.
    for (int i = 0; steps < 30; ++i) {
        switch ((seed + i) % 4) {
        case 0:
            parts.append(pcrPart(20 + i));
            steps += 4;
            break;
        case 1:
            parts.append(heatBlockPart(37 + i));
            steps += 1;
            break;
        case 2:
            parts.append(linearRampPart());
            steps += 2;
            break;
        default:
            parts.append(touchdownPart());
            steps += 6;
            break;
        }
    }
    return parts;
}

// The library: every type in every generation that has it.
ProgramList mixedPrograms() {
    ProgramList programs;
    const int count = programCount();
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Program %1").arg(i);
        // Each run of nine programs holds three generation-1 kinds, three generation-3 kinds and
        // three generation-4 kinds. Flex programs are seeded with their index, so they differ in
        // order and length.
        switch (i % 9) {
        case 0:
            programs.append(
                QSharedPointer<ProgramV1>::create(name, json({pcrPart(30)}), Program::PT_PCR));
            break;
        case 1:
            programs.append(QSharedPointer<ProgramV1>::create(name, json({heatBlockPart(50)}),
                                                              Program::PT_HEAT_BLOCK));
            break;
        case 2:
            programs.append(QSharedPointer<ProgramV1>::create(name, json({linearRampPart()}),
                                                              Program::PT_LINEAR_RAMP));
            break;
        case 3:
            programs.append(QSharedPointer<ProgramV3>::create(name, json(flexParts(i)), true,
                                                              Program::PT_FLEX));
            break;
        case 4:
            programs.append(QSharedPointer<ProgramV3>::create(name, json({touchdownPart()}), true,
                                                              Program::PT_TOUCHDOWN));
            break;
        case 5:
            programs.append(QSharedPointer<ProgramV3>::create(name, json({pcrPart(35)}), false,
                                                              Program::PT_PCR));
            break;
        case 6:
            programs.append(QSharedPointer<ProgramV4>::create(name, json(flexParts(i)), true,
                                                              Program::PT_FLEX));
            break;
        case 7:
            programs.append(QSharedPointer<ProgramV4>::create(name, json({touchdownPart()}), false,
                                                              Program::PT_TOUCHDOWN));
            break;
        default:
            programs.append(QSharedPointer<ProgramV4>::create(name, json({linearRampPart()}), true,
                                                              Program::PT_LINEAR_RAMP));
            break;
        }
    }
    return programs;
}

const ProgramList& library() {
    // The function-local static builds the library on the first call only. Both benchmarks share
    // it, and the cost of building it falls before either timing loop starts.
    static const ProgramList programs = mixedPrograms();
    return programs;
}

ProgramPtr toGeneration(const ProgramPtr& program, int generation) {
    // Any generation other than 1 or 3 gives a generation-4 clone.
    switch (generation) {
    case 1:
        return program->makeCloneV1(false);
    case 3:
        return program->makeCloneV3(false);
    default:
        return program->makeCloneV4(false);
    }
}

int generationOf(const ProgramPtr& program) {
    // QChar::digitValue gives -1 for a non-digit, which toGeneration would send to the
    // generation-4 branch; a version string starting with "3" gives 3.
    return program->minimumFirmwareVer().at(0).digitValue();
}

// kIsIterationInvariantRate multiplies the count by the iterations and divides by the time, giving
// programs per second; kInvert turns that into seconds per program. For example, 10000 programs in
// 50 ms per iteration is 200000 per second, reported as 5 µs per program.
void reportPerProgram(benchmark::State& state, qsizetype programs) {
    state.counters["programs"] = double(programs);
    state.counters["per_program"] =
        benchmark::Counter(double(programs), benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

// Each program to the generation and back to its own.
void BM_ConvertToGenerationAndBack(benchmark::State& state) {
    const int generation = int(state.range(0));
    const ProgramList& programs = library();
    for (auto _ : state) {
        for (const ProgramPtr& program : programs) {
            const ProgramPtr converted = toGeneration(program, generation);
            // The second conversion returns each program to its own generation, so each program
            // makes a full round trip; where the target is its own generation, both clones are of
            // that generation.
            benchmark::DoNotOptimize(toGeneration(converted, generationOf(program)));
        }
        // The details rows of the dropped programs go at the next event loop turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    reportPerProgram(state, programs.size());
}
// One run per generation the library holds; there is no generation 2.
BENCHMARK(BM_ConvertToGenerationAndBack)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// Each program rebuilt from the bytes its device would send back.
void BM_RebuildFromDeviceBytes(benchmark::State& state) {
    // All bytes are made before the timing loop, so only the rebuilding is measured. Each entry
    // carries its generation, which picks the constructor below.
    QList<QPair<int, QByteArray>> messages;
    for (const ProgramPtr& program : library()) {
        // Generation 1 gets the bare message bytes, while generations 3 and 4 get them through
        // ProtoIO::serializeDelimited; each constructor is then handed that same form back. A
        // program of any other class adds no entry.
        if (auto* v1 = dynamic_cast<ProgramV1*>(program.data())) {
            messages.append({1, QByteArray::fromStdString(v1->pcrProtocol()->SerializeAsString())});
        } else if (auto* v3 = dynamic_cast<ProgramV3*>(program.data())) {
            messages.append({3, ProtoIO::serializeDelimited(*v3->pcrProtocol())});
        } else if (auto* v4 = dynamic_cast<ProgramV4*>(program.data())) {
            messages.append({4, ProtoIO::serializeDelimited(*v4->pcrProtocol())});
        }
    }
    for (auto _ : state) {
        for (const auto& [generation, bytes] : messages) {
            ProgramPtr program;
            if (generation == 1)
                program = QSharedPointer<ProgramV1>::create(bytes);
            else if (generation == 3)
                program = QSharedPointer<ProgramV3>::create(bytes);
            else
                program = QSharedPointer<ProgramV4>::create(bytes);
            // Reading isValid keeps the construction from being optimised away.
            benchmark::DoNotOptimize(program->isValid());
        }
        // The flush sits inside the timed loop, so freeing the rows of the dropped programs counts
        // toward the figures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The per-program figure divides by the count of messages actually rebuilt.
    reportPerProgram(state, messages.size());
}
BENCHMARK(BM_RebuildFromDeviceBytes)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Converting flex and touchdown programs to generation 1 is refused with a
    // warning each time; thousands of them would drown the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // In QtMsgType, info has the highest value, so info, critical and fatal messages still
        // print, while debug messages and warnings are dropped.
        if (type > QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    benchmark::Initialize(&argc, argv);
    // An argument the benchmark library does not know ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
