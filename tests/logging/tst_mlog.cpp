/*
 * Tests MLog through the process-wide logger(): level filtering, file rotation when file logging
 * is enabled, the line format, whole lines under concurrent writers, folding of floods under a
 * test clock, refusal of FIFOs at log paths, and the file size cap. Because logger() is shared by
 * every test, init resets each setting a test may change, and tests that disable the console or
 * set a clock restore them before they end. The binary also serves as a child process: main runs
 * floodThenExit when given --flood-then-exit, and countWrittenAtExit starts it that way to see
 * what a process that ends right after a flood leaves in its log.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "logcapture.h"
#include "logging/logger.h"
#include "logging/logsubject.h"
#include "logging/mlog.h"

namespace {
// Gives the time part of a time-stamped log name, so seeded files have known ages.
QString stamp(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// Creates or overwrites a regular file with one line; a failed QVERIFY here returns only from this
// helper, but the failure is still recorded for the test.
void touch(const QDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old\n");
}

// A missing file gives an empty list; SkipEmptyParts drops the empty piece after the final
// newline, so the count equals the lines written.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The time of the logger's folding in the tests that set it; read by the logger's own
// thread too.
std::atomic<qint64> g_now{0};
// Sets the test clock an hour past the last test's times, so that no window of an
// earlier test is still open; returns that start.
qint64 useTestClock() {
    // Each call moves the clock forward by 3600000 ms, so windows opened by earlier tests are far
    // in the past.
    g_now += 3600 * 1000;
    // The clock reads the atomic on every call, so a test moves time by assigning g_now.
    logger()->setClock([] { return g_now.load(); });
    return g_now;
}

// A process that logs a flood into a log file in folder and ends at once.
int floodThenExit(const QString& folder) {
    // Fixed names give the child's log the predictable name Quorvin-current.log, which the parent
    // reads.
    logger()->setLogRotation(MLog::FixedNames, 5);
    qSetMessagePattern(QString::fromLatin1(Logger::sc_messagePattern));
    // A return value of 1 makes the parent's exit code check fail when the log file cannot be
    // opened.
    if (!logger()->enableLogToFile(QStringLiteral("Quorvin"), folder))
        return 1;
    logger()->disableLogToConsole();
    // 50 lines from one source line: 10 are written and 40 are left to be counted.
    for (int i = 0; i < 50; ++i)
        qCWarning(CTPLogs) << "Bad frame received!" << i;
    return 0;
}

// Opens a FIFO to read without blocking after a while unless cancelled first, so that a
// writer that waits for a reader there is released and a test fails instead of hanging.
class FifoReleaser {
public:
    // The thread waits up to five seconds for cancel; if that wait runs out, it opens the FIFO for
    // reading without blocking, which gives a writer blocked on opening it a reader.
    explicit FifoReleaser(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_cancel.wait_for(lock, std::chrono::seconds(5), [this] { return m_cancelled; }))
                return;
            m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        }) {}
    // cancel joins the thread first, so m_fd is no longer written when it is closed.
    ~FifoReleaser() {
        cancel();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Stops the release; true when it had not happened.
    bool cancel() {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_cancel.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // After the join, m_fd shows whether the thread opened the FIFO; -1 means it never did.
        return m_fd < 0;
    }

private:
    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_cancel;
    bool m_cancelled = false;
    int m_fd = -1;
    // Declared last, so the thread starts only after the mutex, condition variable and flags it
    // uses are constructed.
    std::thread m_thread;
};
} // namespace

class TstMLog : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, returning the shared logger to file logging off, info level,
    // time-stamped rotation keeping 5, the default folding limit and file size, no test clock, and
    // the standard pattern.
    void init() {
        MLog* log = logger();
        log->disableLogToFile();
        log->setLogLevel(MLog::LevelInfo);
        log->setLogRotation(MLog::TimeStamped, 5);
        log->setFoldingLimit(LogFloodGuard::sc_defaultLinesPerWindow);
        log->setMaxFileSize(MLog::sc_maxFileSize);
        log->setClock({});
        qSetMessagePattern(QString::fromLatin1(Logger::sc_messagePattern));
    }
    void cleanupTestCase() { logger()->disableLogToFile(); }

    // Levels are passed as ints; judging by the row names, 5 is debug, 4 info, 3 warning, 1 fatal
    // and 0 off; type 42 is no message type and is never admitted.
    void levelFilter_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("info level admits info") << 4 << int(QtInfoMsg) << true;
        QTest::newRow("info level drops debug") << 4 << int(QtDebugMsg) << false;
        QTest::newRow("info level admits fatal") << 4 << int(QtFatalMsg) << true;
        QTest::newRow("warning level drops info") << 3 << int(QtInfoMsg) << false;
        QTest::newRow("warning level admits critical") << 3 << int(QtCriticalMsg) << true;
        QTest::newRow("fatal level drops critical") << 1 << int(QtCriticalMsg) << false;
        QTest::newRow("off drops fatal") << 0 << int(QtFatalMsg) << false;
        QTest::newRow("debug level admits debug") << 5 << int(QtDebugMsg) << true;
        QTest::newRow("unknown type never") << 5 << 42 << false;
    }
    void levelFilter() {
        QFETCH(int, level);
        QFETCH(int, type);
        QFETCH(bool, allowed);
        logger()->setLogLevel(MLog::LogLevel(level));
        QCOMPARE(logger()->isMessageAllowed(QtMsgType(type)), allowed);
    }

    // Seeded log files and what a start with five files kept leaves behind.
    void rotation_data() {
        const QDateTime now = QDateTime::currentDateTime();
        QTest::addColumn<QStringList>("seeded");
        QTest::addColumn<QStringList>("removed");
        QStringList five;
        for (int i = 1; i <= 5; ++i)
            five << QStringLiteral("Quorvin-%1.log").arg(stamp(now.addDays(-i)));
        QTest::newRow("five dated: oldest removed") << five << QStringList{five.last()};
        QStringList seven = five;
        seven << QStringLiteral("Quorvin-%1.log").arg(stamp(now.addDays(-6)))
              << QStringLiteral("Quorvin-%1.log").arg(stamp(now.addDays(-7)));
        QTest::newRow("seven: only one removed") << seven << QStringList{seven.last()};
        QTest::newRow("four: none removed") << five.mid(0, 4) << QStringList{};
        // A file with a word in place of a stamp counts toward the five but is never removed, so
        // the oldest dated file, at index 3, goes instead.
        QStringList withOther = five.mid(0, 4);
        withOther << QStringLiteral("Quorvin-notes.log");
        QTest::newRow("other word counts but is never removed")
            << withOther << QStringList{withOther.at(3)};
        // A stamp one year ahead also counts but stays, so the oldest dated file goes.
        QStringList future = five.mid(1, 4);
        future.prepend(QStringLiteral("Quorvin-%1.log").arg(stamp(now.addYears(1))));
        QTest::newRow("future stamp never removed") << future << QStringList{future.last()};
    }
    void rotation() {
        QFETCH(QStringList, seeded);
        QFETCH(QStringList, removed);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const QString& name : seeded)
            touch(dir, name);
        // A file with another prefix and an old stamp must survive, since only files of the given
        // name take part in rotation.
        touch(dir, QStringLiteral("Other-2000-01-01_00-00-00.log"));

        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        const QStringList after = dir.entryList(QDir::Files);
        for (const QString& name : seeded)
            QCOMPARE(after.contains(name), !removed.contains(name));
        QVERIFY(after.contains(QFileInfo(logger()->currentLogPath()).fileName()));
        QVERIFY(after.contains(QStringLiteral("Other-2000-01-01_00-00-00.log")));
    }

    void previousLogIsNewestDated() {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        const QDateTime now = QDateTime::currentDateTime();
        const QString newest = QStringLiteral("Quorvin-%1.log").arg(stamp(now.addSecs(-60)));
        touch(dir, QStringLiteral("Quorvin-%1.log").arg(stamp(now.addDays(-3))));
        touch(dir, newest);
        // This name sorts after the dated names, yet it must not be chosen; only dated names
        // count.
        touch(dir, QStringLiteral("Quorvin-zzz.log"));
        QCOMPARE(logger()->findPreviousLogPath(folder.path(), QStringLiteral("Quorvin")),
                 dir.filePath(newest));
    }

    void linesCarryPatternFileAndLine() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        // Records the line of the qInfo below, to compare with the file:line field of the written
        // line.
        const int line = __LINE__ + 1;
        qInfo() << "written line" << 42;
        qCWarning(CTPLogs) << "category line";
        // Dropped at the info level set in init, so only two lines reach the file.
        qDebug() << "never written";
        const QStringList lines = readLines(logger()->currentLogPath());
        QCOMPARE(lines.size(), 2);
        // Expects the level, a timestamp with milliseconds, the category, and the source file and
        // line, followed by the text.
        const QRegularExpression info(QStringLiteral(
            R"(^\[info\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[default\]\[(.*):(\d+)\] written line 42$)"));
        const auto match = info.match(lines.at(0));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(0)));
        QVERIFY(match.captured(1).endsWith(QLatin1String("tests/logging/tst_mlog.cpp")));
        QCOMPARE(match.captured(2).toInt(), line);
        QVERIFY2(lines.at(1).startsWith(QLatin1String("[warning]")) &&
                     lines.at(1).contains(QLatin1String("[pcr.ctp]")),
                 qPrintable(lines.at(1)));
    }

    // A second start in the same second shares the file name: what the first
    // wrote must survive.
    void sameSecondStartKeepsEarlierLines() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        const QString first = logger()->currentLogPath();
        qInfo() << "first start";
        // A second start within the same second reuses the name, and the first line must still be
        // there, so the file is not truncated.
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        // Past a second boundary the name differs, so the case cannot be checked and is skipped.
        if (logger()->currentLogPath() != first)
            QSKIP("the second start fell into the next second");
        qInfo() << "second start";
        const QStringList lines = readLines(first);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(QLatin1String("first start")));
    }

    void unwritableFolderKeepsConsoleOnly() {
        QTemporaryDir folder;
        // A regular file stands where a folder is needed, so the logs folder under it cannot be
        // created.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LogCapture capture;
        QVERIFY(!logger()->enableLogToFile(QStringLiteral("Quorvin"),
                                           folder.filePath(QStringLiteral("blocker/logs"))));
        QVERIFY(
            capture.contains(QtCriticalMsg, QStringLiteral("Could not create logs directory!")));
        QVERIFY(logger()->fileDescriptor() < 0);
    }

    void emptyNameLogsToConsoleOnly() {
        Logger::configureLogger(QString());
        QCOMPARE(logger()->logLevel(), MLog::LevelInfo);
        QVERIFY(logger()->fileDescriptor() < 0);
    }

    // Eight threads write 250 lines each; each line must end whole, with its 64 x characters, so
    // no two writes are interleaved within a line.
    void concurrentWritersNeverInterleave() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        // Every line of the one source line is counted: none is folded.
        logger()->setFoldingLimit(0);
        constexpr int threads = 8;
        constexpr int perThread = 250;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    qInfo().noquote() << QStringLiteral("worker %1 line %2 %3")
                                             .arg(t)
                                             .arg(i)
                                             .arg(QString(64, QLatin1Char('x')));
            });
            workers.last()->start();
        }
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(30000));
            delete worker;
        }
        logger()->enableLogToConsole();
        const QStringList lines = readLines(logger()->currentLogPath());
        QCOMPARE(lines.size(), threads * perThread);
        const QRegularExpression whole(QStringLiteral(R"(\] worker \d+ line \d+ x{64}$)"));
        for (const QString& line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

    // The console and level switches change while other threads log: every
    // line still reaches the file whole.
    void switchesChangeWhileOthersLog() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        // Every line of the one source line is counted: none is folded.
        logger()->setFoldingLimit(0);
        constexpr int threads = 2;
        constexpr int perThread = 100;
        // Each worker decrements running when it is done, so the switching loop below stops once
        // both have finished.
        std::atomic<int> running{threads};
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t, &running] {
                for (int i = 0; i < perThread; ++i)
                    qInfo().noquote() << QStringLiteral("worker %1 line %2").arg(t).arg(i);
                --running;
            });
            workers.last()->start();
        }
        for (int turn = 0; running > 0; ++turn) {
            // Never lower than info, so every line is admitted.
            logger()->setLogLevel(turn % 2 ? MLog::LevelInfo : MLog::LevelDebug);
            if (turn % 3 == 0)
                logger()->enableLogToConsole();
            else
                logger()->disableLogToConsole();
            QThread::yieldCurrentThread();
        }
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(30000));
            delete worker;
        }
        logger()->enableLogToConsole();
        logger()->setLogLevel(MLog::LevelInfo);
        QCOMPARE(readLines(logger()->currentLogPath()).size(), threads * perThread);
    }

    // A flood of one line, as from a device sending the same bad frame again and again:
    // ten lines are written, and once the second has passed one line says how many
    // were left out, with the flood's source.
    void floodFoldedIntoOneLineASecond() {
        // 5000 warnings are logged within one second of the test clock: 10 are written, plus the
        // info line, for 11 lines.
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        const qint64 start = useTestClock();
        // The qCWarning sits two lines below; the report must name that line as its source.
        const int line = __LINE__ + 2;
        for (int i = 0; i < 5000; ++i)
            qCWarning(CTPLogs) << "Bad frame received!" << i;
        qInfo() << "within the second";
        QStringList lines = readLines(logger()->currentLogPath());
        QCOMPARE(lines.size(), 11);
        QCOMPARE(lines.filter(QStringLiteral("Bad frame received!")).size(), 10);
        // Once the second has passed, the next log call brings out the report before its own line,
        // so the report is at index 11 and the new line at index 12.
        g_now = start + 1000;
        qInfo() << "after the second";
        logger()->enableLogToConsole();
        lines = readLines(logger()->currentLogPath());
        QCOMPARE(lines.size(), 13);
        const QString report = lines.at(11);
        // 5000 minus the 10 written gives 4990, and the report quotes the text of the last line
        // left out.
        QVERIFY2(report.contains(QStringLiteral("4990 more lines from here left out")),
                 qPrintable(report));
        QVERIFY2(report.endsWith(QStringLiteral("the last left out: Bad frame received! 4999")),
                 qPrintable(report));
        QVERIFY2(report.startsWith(QLatin1String("[warning]")) &&
                     report.contains(QLatin1String("[pcr.ctp]")) &&
                     report.contains(QStringLiteral("tst_mlog.cpp:%1]").arg(line)),
                 qPrintable(report));
        QVERIFY(lines.at(12).endsWith(QLatin1String("after the second")));
    }

    // The count of lines left out is written once the second of the burst has passed,
    // also when nothing more is logged or the next line comes within that second.
    void countWrittenWhenNothingFollows_data() {
        // 25 lines leave 15 to count; 30 lines leave 20, with an info line at 500 ms that must not
        // bring the report out early.
        QTest::addColumn<bool>("lineWithinTheSecond");
        QTest::addColumn<int>("lines");
        QTest::newRow("nothing after the burst") << false << 25;
        QTest::newRow("a line within the second") << true << 30;
    }
    void countWrittenWhenNothingFollows() {
        QFETCH(bool, lineWithinTheSecond);
        QFETCH(int, lines);
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        const qint64 start = useTestClock();
        for (int i = 0; i < lines; ++i)
            qCWarning(CTPLogs) << "Bad frame received!" << i;
        if (lineWithinTheSecond) {
            g_now = start + 500;
            qInfo() << "within the second";
        }
        g_now = start + 1000;
        const QString path = logger()->currentLogPath();
        const QString count = QStringLiteral("%1 more lines from here left out").arg(lines - 10);
        // Nothing is logged after the clock moves, so the count must come from the logger's own
        // thread; the test polls for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!readLines(path).filter(count).isEmpty(), 5000);
        logger()->enableLogToConsole();
        logger()->setClock({});
    }

    // A process that ends right after a flood has its count written before the log ends,
    // with its time like every line.
    void countWrittenAtExit() {
        // Runs this same binary as a child that floods and exits at once.
        QTemporaryDir folder;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--flood-then-exit"), folder.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = readLines(folder.filePath(QStringLiteral("Quorvin-current.log")));
        // 10 written lines plus the report, which quotes the last text left out, make 11 lines
        // with the phrase; 50 minus 10 gives 40.
        QCOMPARE(lines.filter(QStringLiteral("Bad frame received!")).size(), 11);
        QVERIFY2(lines.last().contains(QStringLiteral("40 more lines from here left out")),
                 qPrintable(lines.last()));
        const QRegularExpression timed(
            QStringLiteral(R"(^\[warning\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[pcr\.ctp\])"));
        // The report line must carry the warning level, a timestamp and the category, like every
        // other line.
        for (const QString& line : lines)
            QVERIFY2(timed.match(line).hasMatch(), qPrintable(line));
    }

    // A series of critical lines from one source line keeps every name it carries.
    void criticalsKeepTheirNames() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        useTestClock();
        // 12 criticals from one source line, more than the 10 a window allows, all with different
        // names, and every one must be written.
        for (int i = 0; i < 12; ++i)
            qCritical().noquote() << QStringLiteral("write failed for file %1").arg(i);
        logger()->enableLogToConsole();
        logger()->setClock({});
        const QStringList lines = readLines(logger()->currentLogPath());
        for (int i = 0; i < 12; ++i)
            QVERIFY2(lines.at(i).endsWith(QStringLiteral("write failed for file %1").arg(i)),
                     qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // Threads that each serve one device log from one source line: the lines of the
    // healthy devices are all kept while one device floods, and the flood's count names
    // its device.
    void devicesApart() {
        QTemporaryDir folder;
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->disableLogToConsole();
        const qint64 start = useTestClock();
        constexpr int healthy = 6;
        QList<QThread*> workers;
        // Seven threads each set their own subject; devices 0 to 5 log 8 lines each, well under
        // the limit, and device 6 logs 500.
        for (int t = 0; t <= healthy; ++t) {
            workers << QThread::create([t] {
                LogSubject::setForThread(QStringLiteral("device %1").arg(t));
                for (int i = 0; i < (t == healthy ? 500 : 8); ++i)
                    qInfo().noquote() << QStringLiteral("state of device %1").arg(t);
            });
            workers.last()->start();
        }
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(30000));
            delete worker;
        }
        g_now = start + 1000;
        const QString path = logger()->currentLogPath();
        QTRY_VERIFY_WITH_TIMEOUT(!readLines(path).filter(QStringLiteral("left out")).isEmpty(),
                                 5000);
        logger()->enableLogToConsole();
        logger()->setClock({});
        const QStringList lines = readLines(path);
        for (int t = 0; t < healthy; ++t)
            QCOMPARE(lines.filter(QStringLiteral("state of device %1").arg(t)).size(), 8);
        const QStringList reports = lines.filter(QStringLiteral("left out"));
        QCOMPARE(reports.size(), 1);
        // 500 minus 10 gives 490, and the report names the flooding device as its subject.
        QVERIFY2(reports.first().contains(QStringLiteral("490 more lines from here left out")) &&
                     reports.first().contains(QStringLiteral("about device 6")),
                 qPrintable(reports.first()));
    }

    // A FIFO at the very path of the log file is never opened: the start goes on at
    // once with the log on the console only, saying why.
    void logPathNotARegularFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Quorvin-current.log"));
        // A FIFO is placed where fixed-name rotation puts the current log.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        logger()->setLogRotation(MLog::FixedNames, 5);
        LogCapture capture;
        // If the logger blocks opening the FIFO for writing, the releaser frees it after five
        // seconds, so the test fails instead of hanging.
        FifoReleaser releaser(path);
        QVERIFY(!logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        // A true result means the release never happened, so the logger did not wait on the FIFO.
        QVERIFY2(releaser.cancel(), "the logger waited on the FIFO");
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("is not a regular file")));
        QVERIFY(logger()->fileDescriptor() < 0);
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    }

    // The rotation of log files never moves nor removes something that is not a regular
    // file: a FIFO named as the previous or the oldest log stays where it is.
    void rotationLeavesWhatIsNotAFile_data() {
        // Each row places a FIFO where rotation would shift a previous log or remove the oldest
        // one.
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("fifoName");
        QTest::newRow("fixed names: previous")
            << int(MLog::FixedNames) << QStringLiteral("Quorvin-previous.log");
        QTest::newRow("fixed names: oldest")
            << int(MLog::FixedNames) << QStringLiteral("Quorvin-previous-9.log");
        QTest::newRow("time stamped: oldest")
            << int(MLog::TimeStamped) << QStringLiteral("Quorvin-2000-01-01_00-00-00.log");
    }
    void rotationLeavesWhatIsNotAFile() {
        QFETCH(int, rotation);
        QFETCH(QString, fifoName);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        const QDateTime now = QDateTime::currentDateTime();
        // Seeds five dated files, five numbered previous files and a current file, so both kinds
        // of rotation have files to move and remove.
        for (int i = 1; i <= 5; ++i) {
            touch(dir, QStringLiteral("Quorvin-%1.log").arg(stamp(now.addDays(-i))));
            touch(dir, QStringLiteral("Quorvin-previous-%1.log").arg(i));
        }
        touch(dir, QStringLiteral("Quorvin-current.log"));
        const QString fifo = dir.filePath(fifoName);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        logger()->setLogRotation(MLog::RotationType(rotation), 5);
        FifoReleaser releaser(fifo);
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        // A true result means the FIFO was never opened for writing.
        QVERIFY2(releaser.cancel(), "the logger opened the FIFO");
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        QVERIFY(QFileInfo(logger()->currentLogPath()).isFile());
    }

    // A file stops growing at its limit, with a last line that says so.
    void fileStopsAtItsLimit() {
        QTemporaryDir folder;
        // 400 lines of about 90 bytes each make roughly 36000 bytes, over twice the 16384-byte
        // limit.
        constexpr qint64 limit = 16 * 1024;
        // Set before enabling file logging; folding is off so that no line is left out before the
        // limit is reached.
        logger()->setMaxFileSize(limit);
        QVERIFY(logger()->enableLogToFile(QStringLiteral("Quorvin"), folder.path()));
        logger()->setFoldingLimit(0);
        logger()->disableLogToConsole();
        for (int i = 0; i < 400; ++i)
            qInfo().noquote() << QStringLiteral("line %1 %2").arg(i).arg(QString(80, 'x'));
        logger()->enableLogToConsole();
        const QString path = logger()->currentLogPath();
        // The file stays within the limit, but goes past half of it, so lines were written up to
        // near the cap.
        QVERIFY(QFileInfo(path).size() <= limit);
        QVERIFY(QFileInfo(path).size() > limit / 2);
        const QStringList lines = readLines(path);
        QVERIFY2(lines.last().contains(QStringLiteral("reached its limit of 16384 bytes")),
                 qPrintable(lines.last()));
        // The limit line is written only once, though many more lines arrive after the limit is
        // reached.
        QCOMPARE(lines.filter(QStringLiteral("reached its limit")).size(), 1);
    }

    // Checks that a std::string streamed into QDebug is read as UTF-8 and quoted like a QString.
    void streamsStandardStrings() {
        QString text;
        QDebug(&text) << std::string("caf\xc3\xa9");
        QCOMPARE(text.trimmed(), QStringLiteral("\"café\""));
    }
};

int main(int argc, char** argv) {
    // The child mode is checked before any QCoreApplication exists, and it returns without running
    // the tests.
    if (argc == 3 && qstrcmp(argv[1], "--flood-then-exit") == 0)
        return floodThenExit(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TstMLog test;
    // Needed with a custom main in place of QTEST_MAIN, so source paths resolve as they would
    // under QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mlog.moc"
