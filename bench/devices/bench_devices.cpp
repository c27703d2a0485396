// The device object fed by simulated generation-4 cyclers over the simulated USB link,
// with the application's own connection timings:
// - BM_StateToDeviceSignal: one state message, from the moment the cycler sends it to
//   the device's change signal for it (time per message);
// - BM_MemoryPerDevice: heap held by one device after a three-hour run, one state and
//   temperature point per second (10,800 points);
// - BM_TenDevicesAt1Hz: ten cyclers streaming one state per second, CPU time of the
//   whole process per second of run (the simulated cyclers included);
// - BM_TemperaturePointAt: one temperature point added at the first and at the 86,400th
//   second of a run.
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "connection/connectionfactory.h"
#include "connection/connectionv4usb.h"
#include "core/applocalstorage.h"
#include "core/devicestates/devicestatecontroller.h"
#include "core/pcrdevice.h"
#include "core/programv4.h"
#include "simhidbackend.h"
#include "simusbdevice.h"

namespace {
bool smallCounts() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
}

// Runs the event loop until the condition holds, looking at it every millisecond.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

HidDeviceEntry entry(int index) {
    return HidDeviceEntry{QStringLiteral("/dev/hidraw-bench%1").arg(index), 0x1A86, 0xE010,
                          QStringLiteral("BENCH-%1").arg(index), 0};
}

// A PCR program long enough for any of the runs below.
ProgramPtr longProgram() {
    const QByteArray steps =
        R"([{"objectType":"PCR","heatedLid":true,"initTemp":94,"initTime":3600,)"
        R"("denaturationTemp":94,"denaturationTime":3600,"annealingTemp":60,"annealingTime":3600,)"
        R"("extensionTemp":72,"extensionTime":3600,"cyclesNum":3,"finalTemp":72,"finalTime":3600}])";
    return ProgramPtr(new ProgramV4(QStringLiteral("Bench"), steps, false, Program::PT_PCR));
}

// Simulated cyclers on the simulated HID seam, and a device for each one, running.
class Rig {
public:
    Rig(int count, int statePeriod) {
        for (int i = 0; i < count; ++i) {
            SimDeviceV4::Config config;
            config.statePeriod = statePeriod;
            usbs.push_back(std::make_unique<SimUsbDevice>(entry(i), config));
            backend.attach(usbs.back().get());
        }
    }
    ~Rig() {
        devices.clear();
        for (auto& usb : usbs) {
            backend.detach(usb.get());
        }
    }

    // Creates the devices and starts the program on each; false when one does not run.
    bool start() {
        for (std::size_t i = 0; i < usbs.size(); ++i) {
            devices.push_back(PCRDevicePtr::create(entry(int(i)), PCRConst::USB_CTP_V4));
        }
        for (const auto& device : devices) {
            if (!waitFor([&] { return device->isOnline(); })) {
                return false;
            }
            device->setAndRunProgram(longProgram());
        }
        return waitFor([&] {
            for (const auto& device : devices) {
                if (device->stateController()->currentState() != PCRConst::DS_RUNNING) {
                    return false;
                }
            }
            return true;
        });
    }

    SimHidBackend backend;
    std::vector<std::unique_ptr<SimUsbDevice>> usbs;
    std::vector<PCRDevicePtr> devices;
};

void BM_StateToDeviceSignal(benchmark::State& state) {
    // The cycler's own stream is slow; each iteration sends one state by hand.
    Rig rig(1, 1000);
    if (!rig.start()) {
        state.SkipWithError("the simulated device did not run");
        return;
    }
    SimDeviceV4& sim = rig.usbs.front()->device();
    PCRDevice* device = rig.devices.front().data();
    QElapsedTimer clock;
    qint64 sent = 0;
    qint64 arrived = -1;
    QObject context;
    // The point of a state is the device's first change for that state.
    QObject::connect(device->getTempChartData(), &ChartDataContainer::countChanged, &context,
                     [&] { arrived = clock.nsecsElapsed(); });
    clock.start();
    double total = 0;
    for (auto _ : state) {
        arrived = -1;
        sent = clock.nsecsElapsed();
        sim.sendState();
        if (!waitFor([&] { return arrived >= 0; })) {
            state.SkipWithError("no state reached the device");
            return;
        }
        const double seconds = double(arrived - sent) / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["latency_ms"] = total * 1000.0 / double(state.iterations());
    state.counters["poll_ms"] = ConnectionV4USB::sc_pollInterval;
}

std::size_t heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Blocks from the heap and those mapped on their own (large lists).
    return info.uordblks + info.hblkhd;
}

// Connections that poll every millisecond, so that hours of states pass in seconds.
class FastLink {
public:
    FastLink() {
        ConnectionFactory::setMaker([](PCRConst::ConnectionType, const ConnectionSource& s) {
            return new ConnectionV4USB(s.hidEntry, nullptr, 1, ConnectionV4USB::sc_resendTimeout);
        });
    }
    ~FastLink() { ConnectionFactory::setMaker({}); }
};

void BM_MemoryPerDevice(benchmark::State& state) {
    const int points = int(state.range(0));
    for (auto _ : state) {
        // One state, and one second of run, every 5 ms: slower than the link carries
        // them, so that no backlog of the simulated cycler counts as the device's.
        const FastLink link;
        Rig rig(1, 5);
        const std::size_t before = heapInUse();
        if (!rig.start()) {
            state.SkipWithError("the simulated device did not run");
            return;
        }
        PCRDevice* device = rig.devices.front().data();
        if (!waitFor([&] { return device->getTempChartData()->count() >= points; }, 600000)) {
            state.SkipWithError("the run did not reach its points");
            return;
        }
        // The cycler is stopped before the heap is read, so no message is in flight.
        rig.usbs.front()->device().powerCycle();
        QCoreApplication::processEvents();
        const std::size_t after = heapInUse();
        state.counters["points"] = device->getTempChartData()->count();
        state.counters["device_kB"] = double(after - before) / 1024.0;
        state.counters["bytes_per_point"] =
            double(after - before) / double(device->getTempChartData()->count());
    }
}

// Appending the temperature point of a state to a run that already holds the given
// number of points (one per second of run).
void BM_TemperaturePointAt(benchmark::State& state) {
    TempChartDataContainer points;
    double second = 0;
    for (; second < double(state.range(0)); second += 1.0) {
        points.append(ChartData(second, 60.0));
    }
    for (auto _ : state) {
        points.append(ChartData(second, 60.0));
        second += 1.0;
    }
    state.counters["points"] = points.count();
}

void BM_TenDevicesAt1Hz(benchmark::State& state) {
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        Rig rig(10, 1000);
        if (!rig.start()) {
            state.SkipWithError("the simulated devices did not run");
            return;
        }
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
        int points = 0;
        for (const auto& device : rig.devices) {
            points += device->getTempChartData()->count();
        }
        state.counters["points"] = points;
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    // The data folder (settings of the finish bell) lives in a temporary folder.
    const QTemporaryDir data;
    AppLocalStorage::STORAGE_PATH = data.path();
    const bool small = smallCounts();
    benchmark::RegisterBenchmark("BM_StateToDeviceSignal", BM_StateToDeviceSignal)
        ->UseManualTime()
        ->Iterations(small ? 3 : 100)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MemoryPerDevice", BM_MemoryPerDevice)
        ->Arg(small ? 200 : 10800)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TemperaturePointAt", BM_TemperaturePointAt)
        ->Arg(1)
        ->Arg(86400)
        ->Iterations(small ? 10 : 100000)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("BM_TenDevicesAt1Hz", BM_TenDevicesAt1Hz)
        ->Arg(small ? 1 : 20)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
