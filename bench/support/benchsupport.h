#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
} // namespace BenchSupport
