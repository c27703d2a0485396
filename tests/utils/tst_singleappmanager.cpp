#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "apprunner.h"
#include "fifowatch.h"
#include "unprivilegeduser.h"
#include "utils/singleappmanager.h"

namespace {
constexpr int sc_processTimeoutMs = 60000;

// Reads the next line a helper start writes; empty when it ended first or
// wrote none in time.
QByteArray nextLine(QProcess* process) {
    const QDeadlineTimer deadline(sc_processTimeoutMs);
    while (!process->canReadLine() && process->state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return process->canReadLine() || process->state() == QProcess::NotRunning
               ? process->readLine().trimmed()
               : QByteArray();
}

// How a helper start ended, for a failure message.
QString outcome(QProcess* process) {
    return QStringLiteral("state %1, exit status %2, code %3, error %4: %5")
        .arg(process->state())
        .arg(process->exitStatus())
        .arg(process->exitCode())
        .arg(process->error())
        .arg(QString::fromLocal8Bit(process->readAllStandardError()));
}

// Starts the helper as an ordinary user with its own server name (the user's
// own one when none is given), optionally with no file allowed to grow (a file
// size limit of 0), and lets it go. The limit is set before the user is
// switched: the ordinary user may not enter a checkout only its owner may (one
// in root's home), so nothing that runs as that user could start the helper.
QProcess* startAsUser(AppRunner& runner, const QString& serverName, bool sizeLimit) {
    const QString helper = QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER);
    const QStringList name = serverName.isEmpty() ? QStringList() : QStringList{serverName};
    const QString program = UnprivilegedUser::program(helper);
    const QStringList arguments = UnprivilegedUser::arguments(helper, name);
    QProcess* process =
        sizeLimit ? runner.start(QStringList{QStringLiteral("--fsize=0"), program} + arguments,
                                 QStringLiteral("prlimit"))
                  : runner.start(arguments, program);
    if (nextLine(process) != "ready")
        return process;
    process->write("go\n");
    process->waitForBytesWritten(sc_processTimeoutMs);
    return process;
}

// Starts the helper as this user with the server name and lets it go; the
// event loop runs meanwhile, so that an instance in this process can answer.
// Empty when the start was turned away as by an instance that answered (status
// 1, nothing told); else what happened.
QString turnedAway(const QString& serverName) {
    AppRunner runner;
    QProcess* start = runner.start({serverName}, QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER));
    if (nextLine(start) != "ready")
        return outcome(start);
    start->write("go\n");
    QDeadlineTimer deadline(sc_processTimeoutMs);
    while (start->state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    const QString told = QString::fromLocal8Bit(start->readAllStandardError());
    return start->state() == QProcess::NotRunning && start->exitCode() == 1 &&
                   !told.contains(QLatin1String("cannot start"))
               ? QString()
               : outcome(start) + told;
}

// A folder of its own for an ordinary user's starts.
bool giveFolder(const QTemporaryDir& folder, QFile::Permissions permissions) {
    return folder.isValid() && UnprivilegedUser::give(folder.path()) &&
           QFile::setPermissions(folder.path(), permissions);
}

const QFile::Permissions sc_ownFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// While it lives, the session names the runtime folder given for this process
// (none when empty), and its temporary folder is the one given.
class SessionFolders {
public:
    SessionFolders(const QString& runtime, const QString& temporary)
        : m_runtime(qgetenv("XDG_RUNTIME_DIR"))
        , m_temporary(qgetenv("TMPDIR")) {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(temporary));
    }
    ~SessionFolders() {
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        qputenv("TMPDIR", m_temporary);
    }
    SessionFolders(const SessionFolders&) = delete;
    SessionFolders& operator=(const SessionFolders&) = delete;

    // The runtime folder Qt stands in for the session's in the temporary folder.
    static QString qtsRuntimeFolder(const QString& temporary, const QString& user = {}) {
        const passwd* own = ::getpwuid(::geteuid());
        return QDir(temporary).filePath(
            QStringLiteral("runtime-") +
            (user.isEmpty() && own ? QString::fromLocal8Bit(own->pw_name) : user));
    }

    // A file at the name of Qt's runtime folder for every user of the tests, so
    // that Qt gives none.
    static void takeQtsRuntimeFolder(const QString& temporary) {
        for (const QString& user : {QStringLiteral("nobody"), QString()})
            QFile(qtsRuntimeFolder(temporary, user)).open(QIODevice::WriteOnly);
    }

private:
    const QByteArray m_runtime;
    const QByteArray m_temporary;
};

// What a folder holds, by name.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A temporary folder open to every user, as /tmp is.
bool shareFolder(const QTemporaryDir& folder) {
    return folder.isValid() && ::chmod(QFile::encodeName(folder.path()).constData(), 01777) == 0;
}
} // namespace

class TstSingleAppManager : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    QString serverName(const char* tag) const {
        return m_folder.filePath(QString::fromLatin1(tag));
    }

private slots:
    // The runtime folder the session names, where it is the user's alone;
    // otherwise the start is refused, naming it, and no other folder is used.
    void serverLivesInTheUsersRuntimeFolder_data() {
        QTest::addColumn<QString>("named"); // how the session names the folder
        QTest::newRow("the user's alone") << "own";
        QTest::newRow("open to others") << "open";
        // A relative name would be checked in the current folder but used in
        // the temporary folder, where another user may have made that folder.
        QTest::newRow("relative to the current folder") << "relative";
    }

    void serverLivesInTheUsersRuntimeFolder() {
        QFETCH(QString, named);
        const bool own = named == "own";
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (named == "open")
            QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
        QTemporaryDir temporary;
        QVERIFY(shareFolder(temporary));
        const QString current = QDir::currentPath();
        const QString relative = QFileInfo(runtime.path()).fileName();
        const QString elsewhere = temporary.filePath(relative);
        if (named == "relative") {
            QVERIFY(QDir().mkdir(elsewhere));
            QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
            QVERIFY(QDir::setCurrent(QFileInfo(runtime.path()).path()));
        }
        const SessionFolders session(named == "relative" ? relative : runtime.path(),
                                     temporary.path());
        QString error;
        const QString name = SingleAppManager::serverNameFor(QStringLiteral("Quorvin"), &error);
        QVERIFY(QDir::setCurrent(current));
        if (!own) {
            QVERIFY2(name.isEmpty(), qPrintable(name));
            QVERIFY2(error.contains(named == "relative" ? relative : runtime.path()),
                     qPrintable(error));
            QCOMPARE(QDir(temporary.path()).entryList({QStringLiteral("Quorvin*")}), QStringList());
            QCOMPARE(entriesOf(elsewhere), QStringList());
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(name, runtime.filePath(QStringLiteral("Quorvin_SINGLE-APP-SERVER")));
    }

    // Where Qt gives no runtime folder, the server lives in a folder of the user's
    // own in the temporary folder, named by the user id and open to nobody else.
    // Anything else at that name is never used, and no other name is tried in
    // its place (another user could take that one too): the start is refused,
    // naming what stands there.
    void ownFolderWhereQtGivesNoRuntimeFolder_data() {
        QTest::addColumn<QString>("found"); // what stands at the folder's name
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("the user's folder open to others") << "open folder";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a folder of the user") << "link";
        QTest::newRow("another user's folder") << "foreign folder";
    }

    void ownFolderWhereQtGivesNoRuntimeFolder() {
        QFETCH(QString, found);
        if (found == "foreign folder" && !UnprivilegedUser::switches())
            QSKIP("Needs a folder of another user than the one running the test");
        QTemporaryDir temporary;
        QVERIFY(shareFolder(temporary));
        const SessionFolders noRuntime(QString(), temporary.path());
        SessionFolders::takeQtsRuntimeFolder(temporary.path());
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());
        const QString first = temporary.filePath(QStringLiteral("Quorvin-%1").arg(::geteuid()));
        const QByteArray firstName = QFile::encodeName(first);
        QTemporaryDir elsewhere;
        if (found == "open folder")
            QVERIFY(::mkdir(firstName.constData(), 0777) == 0 &&
                    ::chmod(firstName.constData(), 0777) == 0);
        else if (found == "file")
            QVERIFY(QFile(first).open(QIODevice::WriteOnly));
        else if (found == "link")
            QVERIFY(QFile::link(elsewhere.path(), first));
        else if (found == "foreign folder")
            QVERIFY(QDir().mkdir(first) && UnprivilegedUser::give(first));
        QStringList entries = entriesOf(temporary.path());

        QString error;
        const QString name = SingleAppManager::serverNameFor(QStringLiteral("Quorvin"), &error);
        if (found == "nothing")
            entries << QFileInfo(first).fileName();
        entries.sort();
        QCOMPARE(entriesOf(temporary.path()), entries);
        if (found != "nothing") {
            QVERIFY2(name.isEmpty(), qPrintable(name));
            QVERIFY2(error.contains(first), qPrintable(error));
            struct stat status {};
            QCOMPARE(::lstat(firstName.constData(), &status), 0);
            QCOMPARE(status.st_mode & 07777,
                     found == "open folder" ? mode_t(0777) : status.st_mode & 07777);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(name, first + QStringLiteral("/Quorvin_SINGLE-APP-SERVER"));
        struct stat status {};
        QCOMPARE(::lstat(firstName.constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        // Every start of the user finds the same one.
        QCOMPARE(SingleAppManager::serverNameFor(QStringLiteral("Quorvin")), name);
    }

    // A temporary folder that does not exist, that the user cannot write, or
    // where other users may move what it holds is named when the start is
    // refused; the lock is never made elsewhere.
    void unusableTemporaryFolderIsNamed_data() {
        QTest::addColumn<QString>("temporary");
        QTest::newRow("missing") << "missing";
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("out of reach") << "out of reach";
        QTest::newRow("open to others without the sticky bit") << "open";
    }

    void unusableTemporaryFolderIsNamed() {
        QFETCH(QString, temporary);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString inner = folder.filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkdir(inner));
        QCOMPARE(::chmod(QFile::encodeName(inner).constData(), temporary == "open" ? 0777 : 0555),
                 0);
        const QString path =
            temporary == "missing" ? folder.filePath(QStringLiteral("gone")) : inner;
        // Out of reach: no one but root may enter the folder it lies in.
        QVERIFY(QFile::setPermissions(folder.path(),
                                      temporary == "out of reach"
                                          ? QFile::Permissions()
                                          : QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
        AppRunner runner;
        runner.setEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        runner.setEnvironmentValue(QStringLiteral("TMPDIR"), path);
        QProcess* start = startAsUser(runner, QString(), false);
        QVERIFY(start->waitForFinished(sc_processTimeoutMs));
        QVERIFY(QFile::setPermissions(folder.path(), sc_ownFolder));
        QCOMPARE(start->exitCode(), 1);
        const QString told = QString::fromLocal8Bit(start->readAllStandardError());
        QVERIFY2(told.contains(QLatin1String("Quorvin cannot start: ")) &&
                     told.contains(QStringLiteral(" %1 ").arg(path)),
                 qPrintable(told));
        QCOMPARE(entriesOf(inner), QStringList());
    }

    // A temporary folder reached through another user's link is refused,
    // naming it: that user could lead it to another folder between two starts,
    // and the lock would move with it.
    void temporaryFolderLedByAnotherUserIsRefused_data() {
        QTest::addColumn<bool>("onTheWay"); // the link leads to a folder holding it
        QTest::newRow("another user's link to it") << false;
        QTest::newRow("another user's link on the way") << true;
    }

    void temporaryFolderLedByAnotherUserIsRefused() {
        QFETCH(bool, onTheWay);
        if (!UnprivilegedUser::switches())
            QSKIP("Needs a link of another user than the one running the test");
        QTemporaryDir folder;
        QVERIFY(shareFolder(folder));
        const QString shared = folder.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString link = folder.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(onTheWay ? folder.path() : shared, link) &&
                UnprivilegedUser::give(link));
        const QString temporary = onTheWay ? link + QStringLiteral("/shared") : link;
        const SessionFolders noRuntime(QString(), temporary);
        QString error;
        const QString name = SingleAppManager::serverNameFor(QStringLiteral("Quorvin"), &error);
        QVERIFY2(name.isEmpty(), qPrintable(name));
        QVERIFY2(error.contains(temporary), qPrintable(error));
        QCOMPARE(entriesOf(shared), QStringList());
    }

    // Where the session names no runtime folder, the lock's place depends on
    // nothing another user does: taking the name of the folder Qt would stand in
    // for it in the temporary folder, or pointing that name at another folder of
    // the user, and freeing it again between two starts never moves the lock
    // (which would let two instances run).
    void lockPlaceIsKeptWhateverAnotherUserDoes_data() {
        QTest::addColumn<QString>("taken");
        QTest::newRow("another user's folder at Qt's name") << "foreign folder";
        QTest::newRow("a link at Qt's name to a folder of the user") << "link";
    }

    void lockPlaceIsKeptWhateverAnotherUserDoes() {
        QFETCH(QString, taken);
        if (taken == "foreign folder" && !UnprivilegedUser::switches())
            QSKIP("Needs a folder of another user than the one running the test");
        QTemporaryDir temporary;
        QVERIFY(shareFolder(temporary));
        const SessionFolders noRuntime(QString(), temporary.path());
        const QString qts = SessionFolders::qtsRuntimeFolder(temporary.path());
        QTemporaryDir usersOwn;
        if (taken == "foreign folder")
            QVERIFY(QDir().mkdir(qts) && UnprivilegedUser::give(qts));
        else
            QVERIFY(QFile::link(usersOwn.path(), qts) && UnprivilegedUser::give(qts));
        QString error;
        const QString first = SingleAppManager::serverNameFor(QStringLiteral("Quorvin"), &error);
        QVERIFY2(!first.isEmpty(), qPrintable(error));
        QVERIFY2(!first.startsWith(usersOwn.path()), qPrintable(first));

        QVERIFY(taken == "foreign folder" ? QDir().rmdir(qts) : QFile::remove(qts));
        QCOMPARE(SingleAppManager::serverNameFor(QStringLiteral("Quorvin")), first);
    }

    // Two users without runtime folders from Qt, in one temporary folder, both run.
    void usersWithoutRuntimeFoldersNeverBlockEachOther() {
        if (!UnprivilegedUser::switches())
            QSKIP("Needs the second start to run as another user");
        QTemporaryDir temporary;
        QVERIFY(shareFolder(temporary));
        SessionFolders::takeQtsRuntimeFolder(temporary.path());
        AppRunner runner;
        runner.setEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"), QString());
        runner.setEnvironmentValue(QStringLiteral("TMPDIR"), temporary.path());
        QProcess* own = runner.start({}, QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER));
        QCOMPARE(nextLine(own), QByteArray("ready"));
        own->write("go\n");
        QCOMPARE(nextLine(own), QByteArray("running"));
        QProcess* other = startAsUser(runner, QString(), false);
        QVERIFY2(nextLine(other) == "running", qPrintable(outcome(other)));
    }

    // The second start waits for the first one's answer, which this process's
    // event loop gives while the second start runs.
    void secondInstanceIsTurnedAwayAndFirstIsPinged() {
        SingleAppManager first(serverName("one"));
        QVERIFY(first.canRun());
        QSignalSpy pinged(&first, &SingleAppManager::anotherAppStarted);

        const QString away = turnedAway(serverName("one"));
        QVERIFY2(away.isEmpty(), qPrintable(away));
        QCOMPARE(pinged.count(), 1);
        QTest::qWait(50);
        QCOMPARE(pinged.count(), 1);
    }

    // An instance that holds the lock but does not answer (stopped, or busy
    // away from its event loop) keeps the start out, and the start says so,
    // naming the instance's process, never ending without a word.
    void instanceThatDoesNotAnswerIsNamed_data() {
        QTest::addColumn<bool>("stopped"); // a stopped helper; else this process, busy
        QTest::newRow("stopped") << true;
        QTest::newRow("busy") << false;
    }

    void instanceThatDoesNotAnswerIsNamed() {
        QFETCH(bool, stopped);
        const QString name = serverName(QTest::currentDataTag());
        AppRunner runner;
        SingleAppManager busy(name);
        qint64 holder = QCoreApplication::applicationPid();
        QProcess* helper = nullptr;
        if (stopped) {
            helper = runner.start({name}, QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER));
            QCOMPARE(nextLine(helper), QByteArray("ready"));
            helper->write("go\n");
            QCOMPARE(nextLine(helper), QByteArray("running"));
            holder = helper->processId();
            QCOMPARE(::kill(pid_t(holder), SIGSTOP), 0);
        } else {
            QVERIFY(busy.canRun());
        }
        SingleAppManager start(name);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("does not answer")));
        QVERIFY(!start.canRun());
        const QString told = start.lockError();
        QVERIFY2(told.contains(QLatin1String("cannot start")) &&
                     told.contains(start.lockFileName()) &&
                     told.contains(QStringLiteral("process %1").arg(holder)),
                 qPrintable(told));

        // Going on, the instance reads the ping left for it, answers a start
        // that is gone, runs on and answers the next start.
        QSignalSpy pinged(&busy, &SingleAppManager::anotherAppStarted);
        if (stopped)
            QCOMPARE(::kill(pid_t(holder), SIGCONT), 0);
        else
            QVERIFY(pinged.wait(sc_processTimeoutMs));
        const QString away = turnedAway(name);
        QVERIFY2(away.isEmpty(), qPrintable(away));
        if (helper)
            QCOMPARE(helper->state(), QProcess::Running);
    }

    void leftBehindEntryIsTakenOver() {
        // A crashed instance leaves its socket file behind.
        QFile stale(serverName("stale"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleAppManager manager(serverName("stale"));
        QVERIFY(manager.canRun());
    }

    // Many starts released at the same moment, as when a user double-clicks the
    // launcher several times: exactly one runs, the others end with status 1.
    // The survivor is then killed, leaving its socket and lock behind, which must
    // not keep the next round from running. The starts of a round are forked by
    // one helper, so that the rounds cost no loading of programs.
    void exactlyOneOfSimultaneousStartsRuns() {
#ifdef __SANITIZE_THREAD__
        // A start is many times dearer under ThreadSanitizer, which looks for races
        // between the threads of one process; the race between starts is tried
        // round after round in the other builds.
        constexpr int rounds = 5;
#else
        constexpr int rounds = 20;
#endif
        constexpr int starts = 10;
        AppRunner runner;
        QProcess* helper = runner.start({QStringLiteral("--simultaneous"), QString::number(starts)},
                                        QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER));
        for (int round = 0; round < rounds; ++round) {
            helper->write("round\n");
            QCOMPARE(nextLine(helper), QByteArray("ready"));
            helper->write("go\n");
            QVERIFY(helper->waitForBytesWritten(sc_processTimeoutMs));

            QList<qint64> running;
            QStringList endings; // of the starts that did not run
            const auto readUntil = [&](int count) {
                while (endings.size() + running.size() < count) {
                    const QList<QByteArray> words = nextLine(helper).split(' ');
                    if (words.value(0) == "running")
                        running.append(words.value(1).toLongLong());
                    else if (words.value(0) == "ended" &&
                             !running.contains(words.value(1).toLongLong()))
                        endings.append(QString::fromLatin1(words.value(2)));
                    else if (words.value(0) != "ended")
                        return false;
                }
                return true;
            };
            const bool told = readUntil(starts);
            for (const qint64 survivor : std::as_const(running))
                ::kill(pid_t(survivor), SIGKILL);
            QVERIFY2(told,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(outcome(helper))));
            QVERIFY2(
                running.size() == 1,
                qPrintable(
                    QStringLiteral("round %1: %2 instances run").arg(round).arg(running.size())));
            QCOMPARE(endings, QStringList(starts - 1, QStringLiteral("1")));
            // The killed survivor's end closes the round.
            QVERIFY2(nextLine(helper).startsWith("ended " + QByteArray::number(running.first())),
                     qPrintable(outcome(helper)));
        }
        helper->closeWriteChannel();
        QVERIFY(helper->waitForFinished(sc_processTimeoutMs));
        QCOMPARE(helper->exitCode(), 0);
    }

    // A lock file that no running instance holds is taken over, whatever it
    // holds or lacks, also where no file may grow; the start that took it keeps
    // the next one out.
    void lockFileNobodyHoldsIsTakenOver_data() {
        QTest::addColumn<QString>("lockFile"); // what a power cut or a crash left
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("unreadable") << "unreadable" << false;
        QTest::newRow("none, file size limit") << "none" << true;
        QTest::newRow("empty, file size limit") << "empty" << true;
    }

    void lockFileNobodyHoldsIsTakenOver() {
        QFETCH(QString, lockFile);
        QFETCH(bool, sizeLimit);
#ifdef __SANITIZE_THREAD__
        // The sanitizer's runtime writes a file of its own as the helper starts.
        if (sizeLimit)
            QSKIP("A helper built with ThreadSanitizer cannot start where no file may grow");
#endif
        QTemporaryDir folder;
        QVERIFY(giveFolder(folder, sc_ownFolder));
        const QString name = folder.filePath(QStringLiteral("server"));
        const QString lock = name + QStringLiteral(".lock");
        if (lockFile != "none") {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (lockFile == "unreadable")
                QVERIFY(file.write("\x01\xff junk") > 0);
            file.close();
            QVERIFY(UnprivilegedUser::give(lock));
            QCOMPARE(
                ::chmod(QFile::encodeName(lock).constData(), lockFile == "unreadable" ? 0 : 0600),
                0);
        }
        AppRunner runner;
        QProcess* first = startAsUser(runner, name, sizeLimit);
        QVERIFY2(nextLine(first) == "running", qPrintable(outcome(first)));
        QProcess* second = startAsUser(runner, name, sizeLimit);
        QVERIFY(second->waitForFinished(sc_processTimeoutMs));
        QCOMPARE(second->exitCode(), 1);
        QVERIFY(first->state() == QProcess::Running);
        first->kill();
        QVERIFY(first->waitForFinished(sc_processTimeoutMs));
    }

    // Where no lock can be made, the start ends at once and says why, naming the
    // lock file; something other than a file at its path is never read.
    void noLockCanBeMade_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("FIFO in a shared folder") << "fifo";
        QTest::newRow("another user's lock in a shared folder") << "foreign file";
        QTest::newRow("lock held by an instance that does not answer") << "held";
    }

    void noLockCanBeMade() {
        QFETCH(QString, obstacle);
        if (obstacle == "foreign file" && !UnprivilegedUser::switches())
            QSKIP("Needs the starts to run as another user than the lock file's");
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("server"));
        const QString lock = name + QStringLiteral(".lock");
        std::unique_ptr<FifoWatch> fifo;
        if (obstacle == "fifo")
            QVERIFY((fifo = std::make_unique<FifoWatch>(lock))->made());
        if (obstacle == "foreign file") {
            QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
        }
        // Held here, with no server to answer.
        QFile held(lock);
        if (obstacle == "held") {
            QVERIFY(held.open(QIODevice::ReadWrite));
            QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0666), 0);
            QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
        }
        if (obstacle != "read-only folder")
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 01777), 0);
        else
            QVERIFY(giveFolder(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        AppRunner runner;
        QProcess* start = startAsUser(runner, name, false);
        QVERIFY(start->waitForFinished(sc_processTimeoutMs));
        QCOMPARE(start->exitStatus(), QProcess::NormalExit);
        QCOMPARE(start->exitCode(), 1);
        const QString told = QString::fromLocal8Bit(start->readAllStandardError());
        QVERIFY2(told.contains(QLatin1String("Quorvin cannot start: ")) && told.contains(lock),
                 qPrintable(told));
        if (fifo)
            QCOMPARE(fifo->readers(), 0);
        QFile::setPermissions(folder.path(), sc_ownFolder);
    }

    // The window that tells the user why the application does not start.
    void userIsToldInAWindow() {
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("server"));
        QVERIFY(QDir().mkpath(name + QStringLiteral(".lock")));
        SingleAppManager manager(name);
        QVERIFY(!manager.canRun());
        QVERIFY2(manager.lockError().contains(name + QStringLiteral(".lock")),
                 qPrintable(manager.lockError()));

        QString shown;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            closer.stop();
            shown = box->windowTitle() + QLatin1Char('\n') + box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        closer.start(10);
        SingleAppManager::showCannotRun(manager.lockError());
        QCOMPARE(shown, QStringLiteral("Cannot start\n") + manager.lockError());
    }

    void messages_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("pings");
        QTest::newRow("exact ping") << QByteArray("PING!") << 1;
        QTest::newRow("ping with more bytes") << QByteArray("PING!and more") << 1;
        QTest::newRow("something else") << QByteArray("HELLO") << 0;
        QTest::newRow("partial ping") << QByteArray("PIN") << 0;
    }
    void messages() {
        QFETCH(QByteArray, message);
        QFETCH(int, pings);
        SingleAppManager server(serverName(QTest::currentDataTag()));
        QVERIFY(server.createServer());
        QSignalSpy pinged(&server, &SingleAppManager::anotherAppStarted);

        QLocalSocket client;
        client.connectToServer(server.serverName());
        QVERIFY(client.waitForConnected(5000));
        client.write(message);
        QVERIFY(client.waitForBytesWritten(5000));
        // The server reads one message, answers a ping, and closes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(pinged.count(), pings);
        QCOMPARE(client.readAll(), pings ? QByteArray("RAISED!") : QByteArray());
    }

    void nullSocketIsRefused() {
        SingleAppManager manager(serverName("null"));
        QTest::ignoreMessage(QtWarningMsg, "Cannot check ping for a null socket instance!");
        manager.checkPing(nullptr);
    }
};

QTEST_MAIN(TstSingleAppManager)
#include "tst_singleappmanager.moc"
