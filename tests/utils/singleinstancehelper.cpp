// Child process for the single-instance tests. It waits for a line on standard
// input, so that a test can release many starts at the same moment, then asks the
// guard whether it may run. A start that may run says "running" and stays until it
// is killed; one that may not exits with status 1, as the application does. A
// server name given as the argument is used instead of the user's own.
//
// Given "--simultaneous <count>", it makes rounds of that many starts of the
// user's own at once instead, a round for each line read: each start in a
// process forked from this one, which finds the libraries loaded (loading them
// is most of the time of a started program); nothing of Qt is made before the
// fork. Once every start of the round waits, it says "ready", and the next line
// read releases them together. A start that may run says "running <process
// id>"; this process says "ended <process id> <exit status>" (-1: ended by a
// signal) for each start that ends, and reads the next round's line once every
// start of the round has ended.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>

#include "utils/singleappmanager.h"

namespace {
void say(const QByteArray& line) {
    // One write of a short line: the lines of forked starts never mix.
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
}

// One start: the application object, then the guard's answer once released.
int start(int argc, char* argv[], const char* serverName, const std::function<bool()>& released,
          const QByteArray& running) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvin"));
    if (!released())
        return 2;
    std::unique_ptr<SingleAppManager> own;
    if (serverName)
        own = std::make_unique<SingleAppManager>(QString::fromLocal8Bit(serverName));
    if (!(own ? own->canRun() : SingleAppManager::tryRun()))
        return 1;
    say(running);
    return app.exec();
}

bool lineRead() {
    char line[16];
    return std::fgets(line, sizeof(line), stdin) != nullptr;
}

// One round of simultaneous starts; false when it could not be made.
bool simultaneousStarts(int argc, char* argv[], int count) {
    // Each start says on the first pipe that it waits, then waits until the
    // write end of the second one is closed.
    int waiting[2];
    int release[2];
    if (::pipe(waiting) != 0 || ::pipe(release) != 0)
        return false;
    const pid_t parent = ::getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            // A start that runs on is killed with this process, whoever ends it.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                std::_Exit(2);
            ::close(waiting[0]);
            ::close(release[1]);
            const auto released = [&] {
                char byte = 1;
                if (::write(waiting[1], &byte, 1) != 1)
                    return false;
                ::close(waiting[1]);
                ssize_t read = 0;
                while ((read = ::read(release[0], &byte, 1)) < 0 && errno == EINTR) {
                }
                return read == 0;
            };
            std::exit(start(argc, argv, nullptr, released,
                            "running " + QByteArray::number(::getpid()) + '\n'));
        }
    }
    ::close(waiting[1]);
    ::close(release[0]);
    for (int i = 0; i < count; ++i) {
        char byte = 0;
        if (::read(waiting[0], &byte, 1) != 1)
            return false;
    }
    ::close(waiting[0]);
    say("ready\n");
    // Without the line, the starts are not released, and end with this process.
    if (!lineRead())
        return false;
    ::close(release[1]);
    for (int i = 0; i < count; ++i) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended < 0)
            return false;
        say("ended " + QByteArray::number(ended) + ' ' +
            QByteArray::number(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + '\n');
    }
    return true;
}
} // namespace

int main(int argc, char* argv[]) {
    if (argc > 2 && std::strcmp(argv[1], "--simultaneous") == 0) {
        while (lineRead()) {
            if (!simultaneousStarts(argc, argv, std::atoi(argv[2])))
                return 2;
        }
        return 0;
    }
    return start(
        argc, argv, argc > 1 ? argv[1] : nullptr,
        [] {
            say("ready\n");
            return lineRead();
        },
        "running\n");
}
