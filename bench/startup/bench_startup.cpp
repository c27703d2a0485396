// Start-up of the built application, as a user starts it, against a minimal Qt Quick
// window of the same kind (bench_startup_minimal):
// - BM_StartUp: from the process start to the root view loaded ("Main window loaded"
//   in the log), with a library of 10,000 programs in the data folder, and on to the
//   whole library listed in the library model ("Library listed: 10000 programs", one
//   line whatever the size of the library); the minimal window's start to its
//   window loaded, measured the same way; the ratio of the two window times.
#include <csignal>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include "apprunner.h"
#include "core/programv3.h"
#include "core/programv4.h"

namespace {
constexpr int sc_timeoutMs = 120000;
constexpr int sc_pollMs = 2;

bool smallCounts() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
}

QString nameOf(int i) {
    return QStringLiteral("Program %1").arg(i);
}

// A library file of PCR and flex programs of generations 3 and 4.
QByteArray library(int count) {
    const QByteArray pcr =
        R"([{"objectType":"PCR","initTemp":94,"initTime":120,"denaturationTemp":94,
             "denaturationTime":30,"annealingTemp":60,"annealingTime":30,"extensionTemp":72,
             "extensionTime":30,"finalTemp":72,"finalTime":60,"cyclesNum":30,"heatedLid":true}])";
    const QByteArray flex =
        R"([{"objectType":"Heat Block","startTemp":37,"time":600,"heatedLid":true},
            {"objectType":"Linear Ramp","startTemp":25,"finalTemp":90,"time":600,"heatedLid":true}])";
    QJsonArray data;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            data.append(ProgramV4(nameOf(i), pcr, false, Program::PT_PCR).toStorageJson());
        else
            data.append(ProgramV3(nameOf(i), flex, true, Program::PT_FLEX).toStorageJson());
    }
    return QJsonDocument(QJsonObject{{"version", "0.0.5"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// Reads what a source appends and waits for a text in it.
template <typename Read>
bool waitForText(Read&& read, const QByteArray& text, QByteArray& seen) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < sc_timeoutMs) {
        const QByteArray more = read();
        if (!more.isEmpty()) {
            // Only the new bytes and a tail as long as the text can hold it.
            const qsizetype from = qMax<qsizetype>(0, seen.size() - text.size());
            seen += more;
            if (seen.indexOf(text, from) >= 0)
                return true;
        }
        QThread::msleep(sc_pollMs);
    }
    return false;
}

// The bytes appended to the application's log file since the last call.
class LogTail {
public:
    explicit LogTail(const AppRunner& runner)
        : m_runner(runner) {}
    QByteArray operator()() {
        if (!m_file.isOpen()) {
            const QStringList files = m_runner.logFiles();
            if (files.isEmpty())
                return {};
            m_file.setFileName(QDir(m_runner.documents()).filePath(files.first()));
            if (!m_file.open(QIODevice::ReadOnly))
                return {};
        }
        return m_file.readAll();
    }

private:
    const AppRunner& m_runner;
    QFile m_file;
};

void BM_StartUp(benchmark::State& state) {
    const int count = int(state.range(0));
    const QByteArray file = library(count);
    const QByteArray listed = "Library listed: " + QByteArray::number(count) + " programs";
    double appMs = 0;
    double libraryMs = 0;
    double minimalMs = 0;
    for (auto _ : state) {
        AppRunner runner;
        // Nobody reads the console output; a full pipe would stop the application.
        runner.setDiscardOutput(true);
        QDir().mkpath(runner.dataFolder());
        QFile stored(runner.dataFolder() + QStringLiteral("/protocols0"));
        if (!stored.open(QIODevice::WriteOnly) || stored.write(file) != file.size()) {
            state.SkipWithError("the library file could not be written");
            return;
        }
        stored.close();

        QElapsedTimer clock;
        clock.start();
        QProcess* app = runner.start();
        LogTail tail(runner);
        QByteArray seen;
        if (!waitForText(tail, "Main window loaded", seen)) {
            state.SkipWithError("the application's window did not load");
            return;
        }
        const qint64 window = clock.nsecsElapsed();
        if (!waitForText(tail, listed, seen)) {
            qWarning().noquote() << "The log ends with:" << seen.right(2000);
            state.SkipWithError("the library did not load");
            return;
        }
        const qint64 listedAt = clock.nsecsElapsed();
        ::kill(pid_t(app->processId()), SIGKILL);
        app->waitForFinished(sc_timeoutMs);

        // The yardstick, with the same environment.
        QProcess minimal;
        minimal.setProcessEnvironment(runner.environment());
        clock.restart();
        minimal.start(QStringLiteral(QUORVIN_MINIMAL_WINDOW));
        QByteArray output;
        const bool loaded = waitForText(
            [&minimal] {
                minimal.waitForReadyRead(sc_pollMs);
                return minimal.readAllStandardError();
            },
            "Main window loaded", output);
        const qint64 minimalWindow = clock.nsecsElapsed();
        minimal.kill();
        minimal.waitForFinished(sc_timeoutMs);
        if (!loaded) {
            state.SkipWithError("the minimal window did not load");
            return;
        }
        appMs += double(window) / 1e6;
        libraryMs += double(listedAt) / 1e6;
        minimalMs += double(minimalWindow) / 1e6;
        state.SetIterationTime(double(window) / 1e9);
    }
    const double runs = double(state.iterations());
    state.counters["programs"] = count;
    state.counters["window_ms"] = appMs / runs;
    state.counters["library_listed_ms"] = libraryMs / runs;
    state.counters["minimal_window_ms"] = minimalMs / runs;
    state.counters["window_to_minimal_ratio"] = appMs / qMax(minimalMs, 1e-3);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_StartUp", BM_StartUp)
        ->Arg(smallCounts() ? 10 : 10000)
        ->UseManualTime()
        ->Iterations(smallCounts() ? 1 : 5)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
