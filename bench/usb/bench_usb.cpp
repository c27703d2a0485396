// USB benchmarks of generations 3 and 1 over their simulated links, at the specified
// poll periods (25 ms and 900 ms): the upload of the largest program each generation
// accepts against the protocol's minimum, and the latency of a generation-1 state from
// the simulated device's write to the connection's signal.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QQueue>
#include <QThread>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "connection/connectionv1usb.h"
#include "connection/connectionv3usb.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "protocol/protoio.h"
#include "simhidbackend.h"
#include "simusbdevicev1.h"
#include "simusbdevicev3.h"

using BenchSupport::waitFor;

namespace {
const HidDeviceEntry g_entryV3{QStringLiteral("/dev/hidraw-bench3"), 0x03EB, 0x2062,
                               QStringLiteral("BENCH-3"), 0};
const HidDeviceEntry g_entryV1{QStringLiteral("/dev/hidraw-bench1"), 0x16C0, 0x0487,
                               QStringLiteral("BENCH-1"), 0};
// A full-speed interrupt endpoint carries one report per millisecond.
constexpr double sc_reportIntervalMs = 1.0;

// The largest generation-3 program: a flex program of the most steps the editors allow,
// with a name of the longest length and the longest step times.
ProtocolV3::PCRProtocol largestProgramV3() {
    ProtocolV3::PCRProtocol program;
    program.set_protocolname(std::string(std::size_t(PCRConst::protocolNameMaxLength()), 'F'));
    program.set_lidtemp(105.0F);
    program.set_id("f1e2d3c4b5a6f1e2d3c4b5a6f1e2d3c4b5a6f1e2");
    program.set_isflex(1);
    program.set_finalcooling(ProtocolV3::ENABLE_COOLING_STATE);
    for (int i = 0; i < PCRConst::maxFlexPcrSteps(); ++i) {
        ProtocolV3::PCRStep* step = program.add_steps();
        step->set_target(50.0F + float(i));
        step->set_time(5999);
        step->set_type(i % 4 == 0 ? ProtocolV3::HOLD : ProtocolV3::CYCLE);
        step->set_protocoltype(ProtocolV3::PCR_PROTOCOL_TYPE);
    }
    return program;
}

// The largest generation-1 program: as many steps as the one-byte length allows.
ProtocolV1::PCRProtocol largestProgramV1() {
    ProtocolV1::PCRProtocol program;
    program.set_protocolname(std::string(std::size_t(PCRConst::protocolNameMaxLength()), 'P'));
    program.set_lidtemp(105.0F);
    for (;;) {
        ProtocolV1::PCRStep step;
        step.set_target(60.0F);
        step.set_time(5999);
        step.set_type(ProtocolV1::CYCLE);
        ProtocolV1::PCRProtocol larger = program;
        *larger.add_steps() = step;
        if (larger.ByteSizeLong() > std::size_t(ConnectionV1::sc_maxMessageSize)) {
            return program;
        }
        program = larger;
    }
}

// A simulated cycler on its simulated USB link and a connection in a thread of its own.
template <typename ConnectionT, typename SimT>
class UsbRig {
public:
    UsbRig(const HidDeviceEntry& entry, const typename SimT::Config& config, ConnectionT* made)
        : usb(entry, config)
        , connection(made) {
        backend.attach(&usb);
        connection->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(connection, "connectionInit", Qt::QueuedConnection);
    }
    ~UsbRig() {
        QMetaObject::invokeMethod(
            connection, [this] { delete connection; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    SimHidBackend backend;
    SimT usb;
    QThread thread;
    ConnectionT* connection;
};

void BM_LargestUploadGen3Usb(benchmark::State& state) {
    SimDeviceV3::Config config;
    config.eepromWriteTime = 5;
    UsbRig<ConnectionV3USB, SimUsbDeviceV3> rig(g_entryV3, config, new ConnectionV3USB(g_entryV3));
    if (!waitFor([&] { return rig.connection->isDeviceInitialized(); })) {
        state.SkipWithError("the simulated device did not initialise");
        return;
    }
    const ProtocolV3::PCRProtocol message = largestProgramV3();
    const ProgramPtr program(new ProgramV3(ProtoIO::serializeDelimited(message)));
    QMetaObject::invokeMethod(rig.connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, program));
    const QByteArray payload =
        QByteArray(1, char(ProtocolV3::PCR_PROTOCOL)) + ProtoIO::serializeDelimited(message);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        waitFor([&] { return !rig.connection->isEepromBusy(); });
        state.ResumeTiming();
        if (!BenchSupport::timeQueuedUpload(state, rig.connection, rig.usb.device(), total)) {
            return;
        }
    }
    BenchSupport::reportCtpUploads(state, payload, ConnectionV3USB::sc_maxFrameSize - 6,
                                   double(ConnectionV3USB::sc_pollInterval), total);
}

SimDeviceV1::Config configV1(int statePeriod) {
    SimDeviceV1::Config config;
    config.statePeriod = statePeriod;
    return config;
}

// Generation 1 has no acknowledgements: the upload is the software settings and the
// program written in one burst of reports.
void BM_LargestUploadGen1Usb(benchmark::State& state) {
    UsbRig<ConnectionV1USB, SimUsbDeviceV1> rig(g_entryV1, configV1(1000),
                                                new ConnectionV1USB(g_entryV1));
    if (!waitFor([&] { return rig.usb.device().receivedLog().size() >= 1; })) {
        state.SkipWithError("the simulated device was not reached");
        return;
    }
    const ProtocolV1::PCRProtocol message = largestProgramV1();
    auto program = QSharedPointer<ProgramV1>::create();
    *program->pcrProtocol() = message;
    QMetaObject::invokeMethod(rig.connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, program));
    double total = 0;
    for (auto _ : state) {
        if (!BenchSupport::timeQueuedUpload(state, rig.connection, rig.usb.device(), total)) {
            return;
        }
    }
    ProtocolV1::SoftwareSettings settings;
    settings.set_softwarename("Quorvin_V3");
    settings.set_softwaremajorversion(1);
    settings.set_softwareminorversion(2);
    const int reports =
        int((ConnectionV1::frameMessage(ProtocolV1::SOFTWARE_SETTINGS, settings).size() +
             ConnectionV1::frameMessage(ProtocolV1::PCR_PROTOCOL, message).size()) /
            ConnectionV1::sc_reportSize);
    const double minimum = reports * sc_reportIntervalMs;
    state.counters["message_bytes"] = double(message.ByteSizeLong());
    state.counters["reports"] = reports;
    BenchSupport::reportUploads(state, total, minimum);
}

// From the simulated device's write of a state to the connection's chart point in the
// main thread; the 900 ms poll makes the expected latency half a poll on average.
void BM_StateLatencyGen1Usb(benchmark::State& state) {
    UsbRig<ConnectionV1USB, SimUsbDeviceV1> rig(g_entryV1, configV1(1000),
                                                new ConnectionV1USB(g_entryV1));
    // Each state is known by its elapsed run time, which grows while the device runs.
    QHash<quint32, qint64> written;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&rig.usb.device(), &SimDeviceV1::stateQueued, &rig.usb.device(),
                     [&](quint32 seconds) { written.insert(seconds, clock.nsecsElapsed()); });
    // The device object marks the connection initialised once the program was read.
    QObject::connect(
        rig.connection, &Connection::programReceived, rig.connection,
        [&rig] { rig.connection->setIsDeviceInitialized(true); }, Qt::DirectConnection);
    QQueue<double> latencies;
    QObject context;
    QObject::connect(
        rig.connection, &Connection::chartDataReceived, &context,
        [&](ChartData point) {
            const auto seconds = quint32(point.first);
            if (seconds > 0 && written.contains(seconds)) {
                latencies.enqueue(double(clock.nsecsElapsed() - written.take(seconds)) / 1e6);
            }
        },
        Qt::QueuedConnection);
    if (!waitFor([&] { return rig.connection->isDeviceInitialized(); })) {
        state.SkipWithError("the connection did not initialise");
        return;
    }
    QMetaObject::invokeMethod(rig.connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, int(PCRConst::DS_RUNNING)));
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        if (!waitFor([&] { return !latencies.isEmpty(); })) {
            state.SkipWithError("no state arrived");
            return;
        }
        const double latest = latencies.dequeue();
        total += latest;
        worst = qMax(worst, latest);
        state.SetIterationTime(latest / 1000.0);
    }
    state.counters["latency_ms"] = total / double(state.iterations());
    state.counters["worst_ms"] = worst;
    state.counters["model_mean_ms"] = ConnectionV1USB::sc_pollInterval / 2.0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    const bool small = BenchSupport::smallCounts();
    benchmark::RegisterBenchmark("BM_LargestUploadGen3Usb", BM_LargestUploadGen3Usb)
        ->UseManualTime()
        ->Iterations(small ? 1 : 10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LargestUploadGen1Usb", BM_LargestUploadGen1Usb)
        ->UseManualTime()
        ->Iterations(small ? 1 : 10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StateLatencyGen1Usb", BM_StateLatencyGen1Usb)
        ->UseManualTime()
        ->Iterations(small ? 1 : 30)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
