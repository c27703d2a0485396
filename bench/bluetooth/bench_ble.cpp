// Bluetooth LE benchmark: the upload of a 40-step flex program to a simulated
// generation-4 cycler over the simulated Bluetooth LE link, against the protocol's
// minimum: one round trip of the link per frame of the stop-and-wait transfer.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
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
        return BenchSupport::waitFor([this] { return connection->isDeviceInitialized(); }) &&
               BenchSupport::waitFor([this] { return device.isStreaming(); });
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
    const ProgramPtr program(
        new ProgramV4(ProtoIO::serializeDelimited(BenchSupport::flexProgram())));
    rig.connection->setProgram(program);
    const QByteArray sent =
        QByteArray(1, char(ProtocolV4::PCR_PROTOCOL)) +
        ProtoIO::serializeDelimited(*static_cast<const ProgramV4*>(program.data())->pcrProtocol());
    double total = 0;
    qsizetype frames = 0;
    for (auto _ : state) {
        const int before = rig.device.programsReceived();
        const qsizetype written = rig.peripheral.writes().size();
        if (!BenchSupport::timeUpload(
                state, [&] { rig.connection->sendCurrentProgram(); },
                [&] { return rig.device.programsReceived() > before; }, total)) {
            return;
        }
        frames += rig.peripheral.writes().size() - written;
    }
    state.counters["frames_written"] = double(frames) / double(state.iterations());
    BenchSupport::reportCtpUploads(state, sent,
                                   BleTransportLink::sc_frameSize - TPManager::sc_frameOverhead,
                                   double(sc_roundTrip), total);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    benchmark::RegisterBenchmark("BM_FlexUploadBle", BM_FlexUploadBle)
        ->UseManualTime()
        ->Iterations(BenchSupport::smallCounts() ? 1 : 10)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
