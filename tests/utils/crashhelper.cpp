// Child process for the crash report tests: sets up logging like the
// application, installs the crash handler and then faults, aborts or waits for
// a termination request.
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>

#include "logging/logger.h"
#include "utils/crashhandler.h"

// Kept out of the sanitizers: the fault itself is what the test needs.
extern "C++" __attribute__((noinline, no_sanitize("undefined", "address"))) void
quorvinCrashingFunction(volatile int* target) {
    *target = 1;
}

// Frees a block twice while a second thread runs: the C library's allocator then
// takes its arena lock and aborts while holding it, so a report that allocates
// would wait for that lock forever.
void abortInsideTheAllocator() {
    std::thread([] {
        for (;;)
            ::pause();
    }).detach();
    // Too large for the per-thread caches, so the second free reaches the arena.
    void* volatile block = std::malloc(4096);
    void* volatile guard = std::malloc(64);
    std::free(block);
    std::free(block);
    std::free(guard);
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Logger::configureLogger(QStringLiteral("Quorvin"));
    CrashHandler::instance(&app);
    const QString mode = app.arguments().value(1);
    qInfo() << "crash helper ready" << mode;
    if (mode == QLatin1String("segv"))
        quorvinCrashingFunction(nullptr);
    else if (mode == QLatin1String("abort"))
        std::abort();
    else if (mode == QLatin1String("double-free"))
        abortInsideTheAllocator();
    else if (mode == QLatin1String("log-busy"))
        // This thread holds the logger's write lock much of the time, so the
        // signal is likely to interrupt it while it holds the lock.
        for (;;)
            qInfo() << "busy line";
    return app.exec();
}
