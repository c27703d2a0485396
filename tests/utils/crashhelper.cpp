// Child process for the crash report tests: sets up logging like the
// application, installs the crash handler and then faults, aborts or waits for
// a termination request.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <QCoreApplication>

#include "logging/logger.h"
#include "utils/crashhandler.h"

// Kept out of the sanitizers: the fault itself is what the test needs.
extern "C++" __attribute__((noinline, no_sanitize("undefined", "address"))) void
quorvinCrashingFunction(volatile int* target) {
    *target = 1;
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
    else if (mode == QLatin1String("log-busy"))
        // This thread holds the logger's write lock much of the time, so the
        // signal is likely to interrupt it while it holds the lock.
        for (;;)
            qInfo() << "busy line";
    return app.exec();
}
