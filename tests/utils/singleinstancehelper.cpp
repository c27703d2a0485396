// Child process for the single-instance tests. It waits for a line on standard
// input, so that a test can release many starts at the same moment, then asks the
// guard whether it may run. A start that may run says "running" and stays until it
// is killed; one that may not exits with status 1, as the application does. A
// server name given as the argument is used instead of the user's own.
#include <cstdio>
#include <memory>

#include <QCoreApplication>

#include "utils/singleappmanager.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof(line), stdin))
        return 2;
    std::unique_ptr<SingleAppManager> own;
    if (argc > 1)
        own = std::make_unique<SingleAppManager>(QString::fromLocal8Bit(argv[1]));
    if (!(own ? own->canRun() : SingleAppManager::tryRun()))
        return 1;
    std::fputs("running\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
