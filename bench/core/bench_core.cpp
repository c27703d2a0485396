// The controller with its models fed by simulated generation-4 cyclers over the
// simulated USB link, with the application's own timings:
// - BM_TenDevicesThroughController: ten cyclers found by the USB poller, each running a
//   program and streaming one state per second; every row change is read back role by
//   role, as the views do. CPU time of the whole process per second of run.
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrcore.h"
#include "core/programv4.h"
#include "models/devicesmodel.h"
#include "models/onlinedevicesmodel.h"
#include "simhidbackend.h"
#include "simusbdevice.h"

namespace {
bool smallCounts() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

constexpr const char* sc_longSteps =
    R"([{"objectType":"PCR","heatedLid":true,"initTemp":94,"initTime":3600,)"
    R"("denaturationTemp":94,"denaturationTime":3600,"annealingTemp":60,"annealingTime":3600,)"
    R"("extensionTemp":72,"extensionTime":3600,"cyclesNum":3,"finalTemp":72,"finalTime":3600}])";

void BM_TenDevicesThroughController(benchmark::State& state) {
    const int seconds = int(state.range(0));
    constexpr int count = 10;
    for (auto _ : state) {
        SimHidBackend backend;
        std::vector<std::unique_ptr<SimUsbDevice>> usbs;
        for (int i = 0; i < count; ++i) {
            usbs.push_back(std::make_unique<SimUsbDevice>(
                HidDeviceEntry{QStringLiteral("/dev/hidraw-bench%1").arg(i), 0x1A86, 0xE010,
                               QStringLiteral("BENCH-%1").arg(i), 0},
                SimDeviceV4::Config()));
            backend.attach(usbs.back().get());
        }
        auto core = std::make_unique<PcrCore>(nullptr, 200);
        // What the views do on each row change: read every role of the row.
        qint64 reads = 0;
        QObject::connect(core->devicesModel(), &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& top, const QModelIndex&) {
                             for (int role = DevicesModel::DeviceNameRole;
                                  role <= DevicesModel::AnimationPathRole; ++role) {
                                 benchmark::DoNotOptimize(top.data(role));
                                 ++reads;
                             }
                         });
        core->start();
        if (!waitFor([&] { return core->onlineDeviceModel()->count() == count; })) {
            state.SkipWithError("the simulated devices did not come online");
            return;
        }
        // Each device's start ends with the program its cycler holds read back.
        if (!waitFor([&] {
                for (int row = 0; row < count; ++row)
                    if (!core->devicesModel()->deviceAt(row)->getProgram()->isValid())
                        return false;
                return true;
            })) {
            state.SkipWithError("the simulated devices' programs were not read back");
            return;
        }
        const int id = core->addProgram("Bench", sc_longSteps, Program::PT_PCR);
        for (int row = 0; row < count; ++row)
            core->runProgram(id, true, core->devicesModel()->deviceAt(row)->deviceId());
        if (!waitFor([&] {
                for (int row = 0; row < count; ++row)
                    if (core->devicesModel()->deviceAt(row)->stateController()->currentState() !=
                        PCRConst::DS_RUNNING)
                        return false;
                return true;
            })) {
            state.SkipWithError("the simulated devices did not run");
            return;
        }
        reads = 0;
        const std::clock_t cpuStart = std::clock();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double run = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(run);
        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / run;
        state.counters["role_reads_per_s"] = double(reads) / run;
        core.reset();
        for (auto& usb : usbs)
            backend.detach(usb.get());
    }
}
} // namespace

int main(int argc, char** argv) {
    // The controller's sleep guard and bell need a GUI application; no window is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    const QTemporaryDir data;
    AppLocalStorage::STORAGE_PATH = data.path();
    benchmark::RegisterBenchmark("BM_TenDevicesThroughController", BM_TenDevicesThroughController)
        ->Arg(smallCounts() ? 1 : 20)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
