#include <csignal>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>

#include "apprunner.h"
#include "unprivilegeduser.h"

// The built application, started as a user would: HOME an empty temporary
// folder, offscreen.
class TstApplication : public QObject {
    Q_OBJECT
private:
    static constexpr int sc_startTimeoutMs = 60000;

    static QProcess* startAndWait(AppRunner& runner) {
        QProcess* process = runner.start();
        if (!runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs))
            qWarning().noquote() << process->readAllStandardError();
        return process;
    }

    // Waits until the process's main thread sleeps in a poll, which after "Main window
    // loaded" is the event loop's. False if that is not seen in time.
    static bool waitUntilInEventLoop(const QProcess& process) {
        const qint64 pid = process.processId();
        QFile syscall(QStringLiteral("/proc/%1/task/%1/syscall").arg(pid));
        const QDeadlineTimer deadline(sc_startTimeoutMs);
        while (!deadline.hasExpired()) {
            if (syscall.open(QIODevice::ReadOnly)) {
                const QByteArray number = syscall.readAll().split(' ').value(0);
                syscall.close();
#ifdef SYS_poll
                if (number == QByteArray::number(SYS_poll))
                    return true;
#endif
                if (number == QByteArray::number(SYS_ppoll))
                    return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

    static void stop(QProcess* process) {
        ::kill(pid_t(process->processId()), SIGTERM);
        // A stopped process takes the request once it goes on.
        ::kill(pid_t(process->processId()), SIGCONT);
        process->waitForFinished(30000);
    }

    // The process's console output, read until it holds the text, the process
    // ends or the time of a start is over.
    static QByteArray consoleUntil(QProcess* process, const QByteArray& text) {
        QByteArray console;
        const QDeadlineTimer deadline(sc_startTimeoutMs);
        while (!console.contains(text) && !deadline.hasExpired() &&
               process->state() == QProcess::Running) {
            process->waitForReadyRead(200);
            console += process->readAllStandardError();
        }
        return console;
    }

    // Makes the folders of the runner's user (home, runtime, documents and the
    // data folder) and gives them to the ordinary user the application runs as.
    static bool giveFolders(const AppRunner& runner) {
        for (const QString& folder : {runner.home(), runner.home() + QStringLiteral("/runtime"),
                                      runner.documents(), runner.dataFolder()}) {
            if (!QDir().mkpath(folder) || !UnprivilegedUser::give(folder))
                return false;
        }
        return true;
    }

    // Starts the application as the ordinary user.
    static QProcess* startAsUser(AppRunner& runner) {
        const QString application = AppRunner::applicationPath();
        return runner.start(UnprivilegedUser::arguments(application),
                            UnprivilegedUser::program(application));
    }

    // What a file is on disk: its mode, inode and time of change, then its bytes;
    // "missing" where there is none.
    static QByteArray fileRecord(const QString& path) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return "missing";
        QFile file(path);
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : "unread";
        return QByteArray::number(status.st_mode, 8) + ' ' + QByteArray::number(status.st_ino) +
               ' ' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
               QByteArray::number(qint64(status.st_mtim.tv_nsec)) + '\n' + content;
    }

    static QSettings settings(const AppRunner& runner) {
        return QSettings(runner.dataFolder() + QStringLiteral("/settings.ini"),
                         QSettings::IniFormat);
    }

private slots:
    void firstStartLogsAndKeepsSettings() {
        AppRunner runner;
        QProcess* process = startAndWait(runner);
        QVERIFY(runner.waitForLog(QStringLiteral("Main window loaded")));

        const QStringList files = runner.logFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(
            QRegularExpression(QStringLiteral(R"(^Quorvin-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log$)"))
                .match(files.first())
                .hasMatch());
        const QString firstLine = runner.logText().section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(
            QRegularExpression(
                QStringLiteral(
                    R"(^\[info\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[default\]\[src/main/main\.cpp:\d+\] Sys info )"))
                .match(firstLine)
                .hasMatch(),
            qPrintable(firstLine));
        // Font messages go to the console only.
        QVERIFY(!runner.logText().contains(QLatin1String("Loaded new default font:")));

        QSettings stored = settings(runner);
        QCOMPARE(stored.value(QStringLiteral("ShowDnaChart")).toString(), QStringLiteral("true"));
        QCOMPARE(stored.value(QStringLiteral("ShowAnimationGifs")).toString(),
                 QStringLiteral("true"));
        QCOMPARE(stored.value(QStringLiteral("langId"), -1).toInt(), -1);
        QCOMPARE(stored.value(QStringLiteral("bellActiveForAll"), true).toBool(), true);

        stop(process);
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QCOMPARE(process->exitCode(), int(SIGTERM));
        QVERIFY(runner.logText().contains(QLatin1String("Termination requested by signal 15")));
        QVERIFY(!runner.logText().contains(QLatin1String("Crash detected")));
        // The views loaded and went without a single QML message.
        QVERIFY2(!runner.logText().contains(QLatin1String("qrc:/")), qPrintable(runner.logText()));
    }

    void secondStartExitsAndRaisesTheFirst() {
        AppRunner runner;
        QProcess* first = startAndWait(runner);
        const QString firstLog = runner.logText();

        QProcess* second = runner.start();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        QVERIFY(runner.waitForLog(QStringLiteral("Another instance was started")));
        // The second start left the running instance's log alone.
        QCOMPARE(runner.logFiles().size(), 1);
        QVERIFY(runner.logText().startsWith(firstLog));
        stop(first);
    }

    void frenchChosenForTheNextStart() {
        AppRunner runner;
        {
            QDir().mkpath(runner.dataFolder());
            QSettings stored = settings(runner);
            stored.setValue(QStringLiteral("langId"), 1);
        }
        QProcess* process = startAndWait(runner);
        const QString log = runner.logText();
        QVERIFY2(log.contains(QLatin1String("Info: loaded translation file for:")) &&
                     log.contains(QLatin1String("\"quorvin\"")),
                 qPrintable(log));
        QSettings stored = settings(runner);
        QCOMPARE(stored.value(QStringLiteral("ShowDnaChart")).toString(), QStringLiteral("false"));
        QCOMPARE(stored.value(QStringLiteral("ShowAnimationGifs")).toString(),
                 QStringLiteral("false"));
        stop(process);
    }

    void atMostFiveLogsKept() {
        AppRunner runner;
        QDir().mkpath(runner.documents());
        for (int day = 1; day <= 5; ++day) {
            QFile old(runner.documents() +
                      QStringLiteral("/Quorvin-2020-01-0%1_10-00-00.log").arg(day));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        QProcess* process = startAndWait(runner);
        const QStringList files = runner.logFiles();
        QCOMPARE(files.size(), 5);
        QVERIFY(!files.contains(QStringLiteral("Quorvin-2020-01-01_10-00-00.log")));
        stop(process);
    }

    // A documents "folder" that is a plain file: no log file, no data folder,
    // and the start goes on with the console log.
    void unwritableDocumentsFolder() {
        AppRunner runner;
        QFile blocker(runner.documents());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess* process = runner.start();
        const QByteArray console = consoleUntil(process, "Main window loaded");
        QVERIFY2(console.contains("Could not create logs directory!"), console.constData());
        QVERIFY2(console.contains("Main window loaded"), console.constData());
        QVERIFY(QFileInfo(runner.documents()).isFile());
        stop(process);
    }

    // A FIFO at the settings file's path in a data folder the user cannot
    // change: it cannot be set aside, and the application starts without it.
    void settingsFifoThatCannotBeSetAside() {
        AppRunner runner;
        for (const QString& folder :
             {runner.home(), runner.home() + QStringLiteral("/runtime"), runner.documents()}) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(UnprivilegedUser::give(folder));
        }
        QVERIFY(QDir().mkpath(runner.dataFolder()));
        QFile::setPermissions(runner.dataFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther);
        const QString fifo = runner.dataFolder() + QStringLiteral("/settings.ini");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

        const QString application = AppRunner::applicationPath();
        QProcess* process = runner.start(UnprivilegedUser::arguments(application),
                                         UnprivilegedUser::program(application));
        QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs),
                 qPrintable(runner.logText()));
        QVERIFY(runner.logText().contains(QLatin1String("Settings file left unread")));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        stop(process);
        QCOMPARE(process->exitCode(), int(SIGTERM));
        // So that the temporary home can be removed by an ordinary user too.
        QFile::setPermissions(runner.dataFolder(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
    }

    // The single-instance lock file in the user's runtime folder, as a power cut
    // or another program may leave it, or held by an instance that no longer
    // answers (stopped): an empty file is taken over and the application starts;
    // something other than a file is never read; an instance that does not
    // answer is named. Where the application does not start, it says why in a
    // window, which waits for the user.
    void singleInstanceLockLeftBehind_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("empty lock file") << "empty";
        QTest::newRow("FIFO at the lock's path") << "fifo";
        QTest::newRow("instance that does not answer") << "stopped";
    }

    void singleInstanceLockLeftBehind() {
        QFETCH(QString, left);
        AppRunner runner;
        const QString runtime = runner.home() + QStringLiteral("/runtime");
        QVERIFY(giveFolders(runner));
        const QString lock = runtime + QStringLiteral("/Quorvin_SINGLE-APP-SERVER.lock");
        if (left == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        } else if (left == "empty") {
            QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
        }
        if (left != "stopped")
            QVERIFY(UnprivilegedUser::give(lock));

        QProcess* stopped = nullptr;
        if (left == "stopped") {
            stopped = startAsUser(runner);
            QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs),
                     qPrintable(runner.logText()));
            QCOMPARE(::kill(pid_t(stopped->processId()), SIGSTOP), 0);
        }
        const QStringList logs = runner.logFiles();
        QProcess* process = startAsUser(runner);
        if (left == "empty") {
            QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs),
                     qPrintable(runner.logText()));
            stop(process);
            return;
        }
        const QByteArray console = consoleUntil(process, "Quorvin cannot start: ");
        QVERIFY2(console.contains("Quorvin cannot start: ") && console.contains(lock.toUtf8()),
                 console.constData());
        if (stopped)
            QVERIFY2(
                console.contains(QByteArray("process ") + QByteArray::number(stopped->processId())),
                console.constData());
        // The window waits for the user; the application went no further.
        QVERIFY(process->state() == QProcess::Running);
        QCOMPARE(runner.logFiles(), logs);
        stop(process);
        if (stopped)
            stop(stopped);
        else
            QVERIFY(QFileInfo(lock).exists() && !QFileInfo(lock).isFile());
    }

    // A start refused by the single-instance check (here by a folder at the
    // lock's path) tells why in the language the person chose, read from the
    // settings file without writing anything: the file keeps its bytes, mode,
    // inode and time, nothing is put beside it, even where a start that runs
    // would keep the file aside, and no log is opened. Where no language is
    // chosen or the file cannot be read, the system's (Spanish here) is used.
    void refusedStartIsToldInTheChosenLanguage_data() {
        QTest::addColumn<QByteArray>("content"); // of the settings file
        QTest::addColumn<int>("mode");           // of the settings file; -1: none
        QTest::addColumn<QString>("told");
        const QString french = QStringLiteral("Quorvin ne peut pas démarrer");
        const QString spanish = QStringLiteral("Quorvin no puede iniciarse");
        const QByteArray chosenFrench = "[General]\nlangId=1\n";
        QTest::newRow("French chosen") << chosenFrench << 0644 << french;
        QTest::newRow("English chosen") << QByteArray("[General]\nlangId=0\n") << 0600
                                        << QStringLiteral("Quorvin cannot start");
        QTest::newRow("French chosen beside lines a start keeps aside")
            << "# written by hand\n" + chosenFrench + "stray line\n[Window]\n"
            << 0640 << french;
        QTest::newRow("none chosen")
            << QByteArray("[General]\nShowDnaChart=true\n") << 0644 << spanish;
        QTest::newRow("no settings file") << QByteArray() << -1 << spanish;
        QTest::newRow("unreadable settings file") << chosenFrench << 0 << spanish;
        QTest::newRow("corrupt settings file")
            << QByteArray("\x00\xff\xfe\x01junk\x80\n", 10) << 0644 << spanish;
    }

    void refusedStartIsToldInTheChosenLanguage() {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, told);
        if (mode == 0 && ::geteuid() == 0 && !UnprivilegedUser::switches())
            QSKIP("Needs a start that cannot read a file of mode 0");
        AppRunner runner;
        runner.setEnvironmentValue(QStringLiteral("LC_ALL"), QStringLiteral("es_ES.UTF-8"));
        runner.setEnvironmentValue(QStringLiteral("LANGUAGE"), QString());
        QVERIFY(giveFolders(runner));
        const QString path = runner.dataFolder() + QStringLiteral("/settings.ini");
        if (mode >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), content.size());
            file.close();
            QVERIFY(UnprivilegedUser::give(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        }
        const QString lock =
            runner.home() + QStringLiteral("/runtime/Quorvin_SINGLE-APP-SERVER.lock");
        QVERIFY(QDir().mkpath(lock));
        const QByteArray before = fileRecord(path);
        const QStringList entries =
            QDir(runner.dataFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

        QProcess* process = startAsUser(runner);
        const QByteArray console = consoleUntil(process, lock.toUtf8());
        QVERIFY2(console.contains(told.toUtf8()) && console.contains(lock.toUtf8()),
                 console.constData());
        // The window waits for the user.
        QVERIFY(process->state() == QProcess::Running);
        stop(process);
        QCOMPARE(fileRecord(path), before);
        QCOMPARE(
            QDir(runner.dataFolder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
            entries);
        QCOMPARE(runner.logFiles(), QStringList());
    }

    void faultIsReportedWithABacktrace() {
        AppRunner runner;
        QProcess* process = startAndWait(runner);
        // The fault is the main thread's, taken in the event loop (under load the log
        // line before the loop can be read well before the loop runs).
        QVERIFY(waitUntilInEventLoop(*process));
        const auto pid = pid_t(process->processId());
        QCOMPARE(::syscall(SYS_tgkill, pid, pid, SIGSEGV), 0L);
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QCOMPARE(process->exitCode(), int(SIGSEGV));
        const QString log = runner.logText();
        QVERIFY(log.contains(QLatin1String("] Crash detected\n")));
        QVERIFY(log.contains(QLatin1String("] .Backtrace begin\n")));
        QVERIFY(log.contains(QLatin1String("] .Backtrace end\n")));
        // The main thread sits in the event loop; its frames name real functions.
        QVERIFY2(log.contains(QLatin1String("QCoreApplication::exec()")) ||
                     log.contains(QLatin1String("QEventLoop::exec")),
                 qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TstApplication)
#include "tst_application.moc"
