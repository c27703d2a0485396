// Bluetooth LE benchmark: the upload of a 40-step flex program to a simulated
// generation-4 cycler over the simulated Bluetooth LE link, against the protocol's
// minimum: one round trip of the link per frame of the stop-and-wait transfer.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

#include <benchmark/benchmark.h>

#include "connection/connectionv4ble.h"
#include "core/programv4.h"
#include "protocol/protoio.h"
#include "simblebackend.h"
#include "simblecycler.h"
#include "simbleperipheral.h"
#include "simdevicev4.h"

namespace {
// One way through the radio link; a round trip is twice that, a common connection
// interval of 30 ms.
constexpr int sc_latency = 15;
constexpr int sc_roundTrip = 2 * sc_latency;

bool smallCounts() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
}

ProtocolV4::PCRProtocol flexProgram() {
    ProtocolV4::PCRProtocol program;
    program.set_protocolname("Flex 40 steps");
    program.set_lidtemp(105.0F);
    program.set_id("f1e2d3c4b5a6f1e2d3c4b5a6f1e2d3c4b5a6f1e2");
    program.set_isflex(1);
    for (int i = 0; i < 40; ++i) {
        ProtocolV4::PCRStep* step = program.add_steps();
        step->set_stepname("Step");
        step->set_target(50.0F + float(i));
        step->set_time(quint32(30 + i));
        step->set_type(ProtocolV4::CYCLE);
        step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    }
    return program;
}

template <typename Done>
bool waitFor(Done done, int timeout = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

// Frames of one stop-and-wait transfer: the announcement and each chunk of at most
// maxFrameSize - 6 payload bytes after escaping.
int roundTrips(const QByteArray& payload, int maxFrameSize) {
    const int capacity = maxFrameSize - 6;
    int chunks = 0;
    int used = capacity;
    for (const char c : payload) {
        const int cost = (quint8(c) == 0x7D || quint8(c) == 0x7E) ? 2 : 1;
        if (used + cost > capacity) {
            ++chunks;
            used = 0;
        }
        used += cost;
    }
    return 1 + qMax(1, chunks);
}

SimDeviceV4::Config deviceConfig() {
    SimDeviceV4::Config config;
    config.maxFrameSize = BleTransportLink::sc_frameSize;
    config.statePeriod = 1000;
    return config;
}

// A simulated cycler behind a simulated peripheral with the link's latency, and the
// generation-4 connection to it with the specified times.
class BleRig {
public:
    BleRig()
        : peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:B0")),
                     QStringLiteral("Bench"), 4)
        , device(deviceConfig())
        , cycler(peripheral, device) {
        backend.attach(&peripheral);
        cycler.setLatency(sc_latency);
        connection = std::make_unique<ConnectionV4BLE>(peripheral.info());
        connection->connectionInit();
    }
    bool initialised() {
        return waitFor([this] { return connection->isDeviceInitialized(); }) &&
               waitFor([this] { return device.isStreaming(); });
    }

    SimBleBackend backend;
    SimBlePeripheral peripheral;
    SimDeviceV4 device;
    SimBleCycler cycler;
    std::unique_ptr<ConnectionV4BLE> connection;
};

void BM_FlexUploadBle(benchmark::State& state) {
    BleRig rig;
    if (!rig.initialised()) {
        state.SkipWithError("the simulated device did not initialise");
        return;
    }
    const ProgramPtr program(new ProgramV4(ProtoIO::serializeDelimited(flexProgram())));
    rig.connection->setProgram(program);
    const QByteArray sent =
        QByteArray(1, char(ProtocolV4::PCR_PROTOCOL)) +
        ProtoIO::serializeDelimited(*static_cast<const ProgramV4*>(program.data())->pcrProtocol());
    double total = 0;
    qsizetype frames = 0;
    for (auto _ : state) {
        const int before = rig.device.programsReceived();
        const qsizetype written = rig.peripheral.writes().size();
        QElapsedTimer timer;
        timer.start();
        rig.connection->sendCurrentProgram();
        if (!waitFor([&] { return rig.device.programsReceived() > before; })) {
            state.SkipWithError("upload not received");
            return;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        frames += rig.peripheral.writes().size() - written;
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    const int trips = roundTrips(sent, BleTransportLink::sc_frameSize);
    const double minimum = trips * double(sc_roundTrip);
    const double mean = total / double(state.iterations());
    state.counters["payload_bytes"] = double(sent.size());
    state.counters["round_trips"] = trips;
    state.counters["frames_written"] = double(frames) / double(state.iterations());
    state.counters["upload_ms"] = mean;
    state.counters["minimum_ms"] = minimum;
    state.counters["upload_to_minimum_ratio"] = mean / minimum;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    benchmark::RegisterBenchmark("BM_FlexUploadBle", BM_FlexUploadBle)
        ->UseManualTime()
        ->Iterations(smallCounts() ? 1 : 10)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
