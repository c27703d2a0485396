// CTP benchmarks: frame building and parsing against a plain CRC-32 pass, the upload
// of a 40-step flex program over the simulated USB link at the 25 ms poll against the
// protocol's minimum, and the latency of a state message from the simulated device's
// write to the connection's signal.

#include <chrono>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QQueue>
#include <QThread>

#include <benchmark/benchmark.h>

#include "benchsupport.h"
#include "connection/connectionv4usb.h"
#include "core/programv4.h"
#include "protocol/ctpmanager.h"
#include "protocol/protoio.h"
#include "simhidbackend.h"
#include "simusbdevice.h"

using BenchSupport::waitFor;

namespace {
// The same HID entry names the simulated cycler and the connection's target, so the connection
// opens the device the backend holds.
const HidDeviceEntry g_entry{QStringLiteral("/dev/hidraw-bench0"), 0x1A86, 0xE010,
                             QStringLiteral("BENCH-1"), 0};

// The bytes an upload of the flex program sends: one PCR_PROTOCOL type byte, then the program
// serialized with a length delimiter.
QByteArray flexPayload() {
    return QByteArray(1, char(ProtocolV4::PCR_PROTOCOL)) +
           ProtoIO::serializeDelimited(BenchSupport::flexProgram());
}

// Builds every frame of a payload's transfer and parses and checks it again; compares
// the throughput with one plain CRC-32 pass over the same payload bytes.
void BM_FramesVsCrc32(benchmark::State& state) {
    // The payload is repeated range(0) times; main registers 1 and 60, so the second case runs the
    // same work over a payload sixty times as long.
    const QByteArray payload = flexPayload().repeated(int(state.range(0)));
    // Payload bytes per data frame; a 100-byte payload, for example, goes out as four frames with
    // ids 2 to 5.
    const int capacity = 25;
    double frameSeconds = 0;
    double crcSeconds = 0;
    quint32 sink = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // The announce frame takes id 1; it is built and parsed like the data frames, and its CRC
        // result feeds the sink so that the work cannot be dropped by the optimiser.
        const QByteArray announce = AckMes::build(1, payload).toByteArray();
        const auto parsedAnnounce = AckMes::fromByteArray(announce);
        sink += parsedAnnounce && parsedAnnounce->isCrcValid() ? 1U : 0U;
        quint8 id = 2;
        QByteArray joined;
        for (qsizetype at = 0; at < payload.size(); at += capacity) {
            const QByteArray frame = DataN::build(id++, payload.mid(at, capacity)).toByteArray();
            const auto parsed = DataN::fromByteArray(frame);
            // Only frames whose CRC checks are joined, and the joined bytes get one more CRC pass,
            // so the frame timing covers building, parsing and a check of the whole transfer.
            if (parsed && parsed->isCrcValid()) {
                joined += parsed->data();
            }
        }
        sink += CtpUtils::calcCrc32(0, reinterpret_cast<const unsigned char*>(joined.constData()),
                                    quint16(joined.size()));
        // t0 to t1 times the frame path, t1 to t2 a single CRC-32 over the raw payload.
        const auto t1 = std::chrono::steady_clock::now();
        sink += CtpUtils::calcCrc32(0, reinterpret_cast<const unsigned char*>(payload.constData()),
                                    quint16(payload.size()));
        const auto t2 = std::chrono::steady_clock::now();
        frameSeconds += std::chrono::duration<double>(t1 - t0).count();
        crcSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(sink);
    const double bytes = double(payload.size()) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["frames_MBps"] = bytes / frameSeconds / 1e6;
    state.counters["crc32_MBps"] = bytes / crcSeconds / 1e6;
    // Above 1 this many times slower the frame path is than the plain CRC pass over the same
    // bytes.
    state.counters["crc32_to_frames_ratio"] = frameSeconds / crcSeconds;
}

// A simulated generation-4 cycler on the simulated USB link and a connection to it in
// its own thread, with the specified 25 ms poll and 500 ms resend timeout.
class UsbRig {
public:
    // The connection is made on this thread, moved to its own thread before that thread starts,
    // and initialised by a queued call so that connectionInit runs in the connection's thread.
    explicit UsbRig(int statePeriod)
        : usb(g_entry, config(statePeriod)) {
        backend.attach(&usb);
        connection = new ConnectionV4USB(g_entry);
        connection->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(connection, "connectionInit", Qt::QueuedConnection);
    }
    ~UsbRig() {
        // The deletion is queued to the connection's own thread and blocks until done; it must
        // come before quit, since the queued call needs that thread's event loop running.
        QMetaObject::invokeMethod(
            connection, [this] { delete connection; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    bool initialised() {
        // Both must hold: the connection reports the device initialised and the simulated cycler
        // has begun its state stream.
        return waitFor([this] { return connection->isDeviceInitialized(); }) &&
               waitFor([this] { return usb.device().isStreaming(); });
    }

    SimHidBackend backend;
    SimUsbDevice usb;
    QThread thread;
    ConnectionV4USB* connection = nullptr;

private:
    static SimDeviceV4::Config config(int statePeriod) {
        SimDeviceV4::Config c;
        c.statePeriod = statePeriod;
        return c;
    }
};

void BM_FlexUploadUsb(benchmark::State& state) {
    // States once a second, so the stream interferes little with the upload's frames.
    UsbRig rig(1000);
    if (!rig.initialised()) {
        state.SkipWithError("the simulated device did not initialise");
        return;
    }
    const ProgramPtr program(
        new ProgramV4(ProtoIO::serializeDelimited(BenchSupport::flexProgram())));
    // Queued, because the connection lives in the rig's thread.
    QMetaObject::invokeMethod(rig.connection, "setProgram", Qt::QueuedConnection,
                              Q_ARG(ProgramPtr, program));
    // The reference bytes for the minimum: the type byte and the program's delimited PCR protocol.
    const QByteArray sent =
        QByteArray(1, char(ProtocolV4::PCR_PROTOCOL)) +
        ProtoIO::serializeDelimited(*qSharedPointerCast<ProgramV4>(program)->pcrProtocol());
    double total = 0;
    for (auto _ : state) {
        if (!BenchSupport::timeQueuedUpload(state, rig.connection, rig.usb.device(), total)) {
            return;
        }
    }
    // Each frame carries the maximum frame size less six bytes, and each costs one poll interval
    // at least.
    BenchSupport::reportCtpUploads(state, sent, ConnectionV4USB::sc_maxFrameSize - 6,
                                   double(ConnectionV4USB::sc_pollInterval), total);
}

void BM_StateLatencyUsb(benchmark::State& state) {
    // States every 200 ms, so that each iteration waits little for the next one.
    UsbRig rig(200);
    if (!rig.initialised()) {
        state.SkipWithError("the simulated device did not initialise");
        return;
    }
    // Write times in order: each queued state enqueues one, each received chart point dequeues the
    // oldest, so messages pair first with first; a point with no write waiting is ignored.
    QQueue<qint64> written;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&rig.usb.device(), &SimDeviceV4::stateQueued, &rig.usb.device(),
                     [&](quint32) { written.enqueue(clock.nsecsElapsed()); });
    int arrived = 0;
    double latest = 0;
    // Destroying this object on return disconnects the lambda before the locals it captures are
    // gone.
    QObject context;
    QObject::connect(
        rig.connection, &Connection::chartDataReceived, &context,
        [&](ChartData) {
            if (!written.isEmpty()) {
                latest = double(clock.nsecsElapsed() - written.dequeue()) / 1e6;
                ++arrived;
            }
        },
        Qt::QueuedConnection);
    // The first arrival only starts the stream; its latency is not counted.
    waitFor([&] { return arrived > 0; });
    double total = 0;
    for (auto _ : state) {
        const int before = arrived;
        if (!waitFor([&] { return arrived > before; })) {
            state.SkipWithError("no state arrived");
            return;
        }
        total += latest;
        state.SetIterationTime(latest / 1000.0);
    }
    // The model is the round trips a 44-byte message needs at that frame payload, each taking one
    // poll interval.
    const int trips =
        BenchSupport::ctpRoundTrips(QByteArray(44, 'x'), ConnectionV4USB::sc_maxFrameSize - 6);
    state.counters["latency_ms"] = total / double(state.iterations());
    state.counters["model_ms"] = trips * double(ConnectionV4USB::sc_pollInterval);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    const bool small = BenchSupport::smallCounts();
    auto* frames = benchmark::RegisterBenchmark("BM_FramesVsCrc32", BM_FramesVsCrc32)
                       ->Arg(1)
                       ->Arg(60)
                       ->Unit(benchmark::kMicrosecond);
    // In small mode the frame benchmark gets a fixed ten iterations; otherwise the library chooses
    // the count.
    if (small) {
        frames->Iterations(10);
    }
    // Manual time: each iteration's time is the one the benchmark itself sets.
    benchmark::RegisterBenchmark("BM_FlexUploadUsb", BM_FlexUploadUsb)
        ->UseManualTime()
        ->Iterations(small ? 1 : 10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StateLatencyUsb", BM_StateLatencyUsb)
        ->UseManualTime()
        ->Iterations(small ? 3 : 50)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
