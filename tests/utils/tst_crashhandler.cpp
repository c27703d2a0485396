/*
 * Runs a crash helper as a child process through AppRunner and checks two things. Fatal signals
 * end it with a crash exit whose log has a "Crash detected" line, then directly a backtrace block.
 * A SIGTERM is logged as a termination request and not as a crash. fatalSignals takes one row per
 * helper mode, giving the signal expected as exit code, an optional top frame and a frame that
 * must appear somewhere in the trace.
 */
#include <csignal>

#include <QTest>

#include "apprunner.h"

// Runs the crash helper as a child and reads its log.
class TstCrashHandler : public QObject {
    Q_OBJECT
private:
    // The helper executable comes from a compile-time path macro, and each test passes the mode as
    // its only argument.
    static QString helperPath() { return QStringLiteral(QUORVIN_CRASH_HELPER); }

private slots:
    void fatalSignals_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("firstFrame"); // the crash site, when it is our code
        // listedFrame is text that at least one backtrace line must contain, wherever in the trace
        // it falls.
        QTest::addColumn<QString>("listedFrame");
        QTest::newRow("null pointer")
            << "segv" << int(SIGSEGV) << "quorvinCrashingFunction(int volatile*)"
            << "quorvinCrashingFunction(int volatile*)";
        // An empty firstFrame skips the check on the top frame, so the abort rows only require
        // "abort" somewhere among the frames.
        QTest::newRow("abort") << "abort" << int(SIGABRT) << ""
                               << "abort";
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator replaces the C library's and reports the
        // double free itself.
        QTest::newRow("abort inside the allocator") << "double-free" << int(SIGABRT) << ""
                                                    << "abort";
#endif
    }
    void fatalSignals() {
        QFETCH(QString, mode);
        QFETCH(int, signalNumber);
        QFETCH(QString, firstFrame);
        QFETCH(QString, listedFrame);
        AppRunner runner;
        QProcess* process = runner.start({mode}, helperPath());
        // The test expects a child killed by a signal to show as CrashExit, with that signal's
        // number as the exit code.
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QCOMPARE(process->exitCode(), signalNumber);

        const QStringList lines = runner.logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Returns the index of the first line ending with the text, or -1 if none does; matching
        // on the ending ignores the bracketed prefix each log line starts with.
        const auto at = [&lines](const QString& text) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).endsWith(text))
                    return i;
            return -1;
        };
        const int crash = at(QStringLiteral("] Crash detected"));
        const int begin = at(QStringLiteral("] .Backtrace begin"));
        const int end = at(QStringLiteral("] .Backtrace end"));
        QVERIFY2(crash >= 0 && begin == crash + 1 && end > begin + 1, qPrintable(runner.logText()));
        QVERIFY(lines.at(crash).startsWith(QLatin1String("[critical][")));
        if (!firstFrame.isEmpty())
            QVERIFY2(lines.at(begin + 1).contains(firstFrame), qPrintable(lines.at(begin + 1)));
        const QStringList frames = lines.mid(begin + 1, end - begin - 1);
        QVERIFY2(frames.filter(listedFrame).size() > 0, qPrintable(frames.join(QLatin1Char('\n'))));
        // The handler's own frames must not show anywhere in the printed trace.
        QVERIFY(frames.filter(QStringLiteral("crashHandler")).isEmpty());
    }

    void terminationRequestIsNoCrash_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("idle") << "wait";
        QTest::newRow("interrupting a log write") << "log-busy";
    }
    // After logging the request, SIGTERM must still end the process by that signal (CrashExit,
    // code 15) and must not be reported as a crash. The log-busy row sends it while a log write
    // may be in progress.
    void terminationRequestIsNoCrash() {
        QFETCH(QString, mode);
        AppRunner runner;
        runner.setDiscardOutput(true);
        QProcess* process = runner.start({mode}, helperPath());
        // Waiting for the ready line keeps the signal from arriving before the helper has reached
        // its mode.
        QVERIFY(runner.waitForLog(QStringLiteral("crash helper ready")));
        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY2(process->waitForFinished(10000),
                 "the termination request did not end the process");
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        QCOMPARE(process->exitCode(), int(SIGTERM));
        const QString log = runner.logText();
        QVERIFY(log.contains(QLatin1String("] Termination requested by signal 15")));
        QVERIFY(!log.contains(QLatin1String("Crash detected")));
    }
};

QTEST_GUILESS_MAIN(TstCrashHandler)
#include "tst_crashhandler.moc"
