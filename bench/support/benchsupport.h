#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include "protocol/pcrprotocolv4.0.h"

// Helpers shared by the benchmarks that drive a connection against a simulated cycler.
namespace BenchSupport {
inline bool smallCounts() {
    return qEnvironmentVariableIsSet("QUORVIN_BENCH_SMALL");
}

// Waits in the event loop until done() holds or the timeout passes.
template <typename Done>
bool waitFor(Done done, int timeout = 30000) {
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

// Round trips of one stop-and-wait CTP transfer: the announcement and each chunk of at
// most capacity bytes after stuffing.
inline int ctpRoundTrips(const QByteArray& payload, int capacity) {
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

// A generation-4 flex program of 40 steps, the upload the transfer benchmarks time.
inline ProtocolV4::PCRProtocol flexProgram() {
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

// One timed upload: send() starts it and received() tells when the device has it. Its
// time becomes the iteration's manual time and is added to total (milliseconds). False,
// with the benchmark marked as failed, when the upload is not received.
template <typename Send, typename Received>
bool timeUpload(benchmark::State& state, Send send, Received received, double& total) {
    QElapsedTimer timer;
    timer.start();
    send();
    if (!waitFor(received)) {
        state.SkipWithError("upload not received");
        return false;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    total += ms;
    state.SetIterationTime(ms / 1000.0);
    return true;
}

// One timed upload of the program held by a connection that lives in another thread;
// device is the simulated cycler, whose count of programs received tells when it arrived.
template <typename Device>
bool timeQueuedUpload(benchmark::State& state, QObject* connection, Device& device, double& total) {
    const int before = device.programsReceived();
    return timeUpload(
        state,
        [connection] {
            QMetaObject::invokeMethod(connection, "sendCurrentProgram", Qt::QueuedConnection);
        },
        [&device, before] { return device.programsReceived() > before; }, total);
}

// The counters of the uploads timed into total against the least time the link allows.
inline void reportUploads(benchmark::State& state, double total, double minimum) {
    const double mean = total / double(state.iterations());
    state.counters["upload_ms"] = mean;
    state.counters["minimum_ms"] = minimum;
    state.counters["upload_to_minimum_ratio"] = mean / minimum;
}

// The counters of CTP uploads of payload in frames of capacity bytes, each round trip
// of which takes at least tripMs milliseconds.
inline void reportCtpUploads(benchmark::State& state, const QByteArray& payload, int capacity,
                             double tripMs, double total) {
    const int trips = ctpRoundTrips(payload, capacity);
    state.counters["payload_bytes"] = double(payload.size());
    state.counters["round_trips"] = trips;
    reportUploads(state, total, trips * tripMs);
}
} // namespace BenchSupport
