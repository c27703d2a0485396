#include <csignal>

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include "apprunner.h"
#include "threeprograms.h"

// The built application with emulated devices and a library of three programs, started
// as a user would, closed by the user and killed at any moment.
namespace {
constexpr int sc_startTimeoutMs = 60000;

void prepare(const AppRunner& runner) {
    QVERIFY(ThreePrograms::write(runner.dataFolder()));
}

QStringList storedNames(const AppRunner& runner) {
    return ThreePrograms::stored(runner.dataFolder());
}

// Waits until the application's window is up, both emulated devices are listed and
// the online one's program is read back into the library file.
void waitForStart(const AppRunner& runner, QProcess* process) {
    QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs),
             qPrintable(QString::fromLocal8Bit(process->readAllStandardError())));
    QTRY_COMPARE_WITH_TIMEOUT(runner.logText().count("Device listed:"), 2, sc_startTimeoutMs);
    QCOMPARE(runner.logText().count("EMUL"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(storedNames(runner),
                              (QStringList{"Alpha", "Beta", "Gamma", "Default protocol"}),
                              sc_startTimeoutMs);
}

// A virtual X display for as long as it lives.
class XDisplay {
public:
    XDisplay() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server picks a free display and writes its number to standard output.
        m_server.start(server,
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(sc_startTimeoutMs))
            number += m_server.readAllStandardOutput();
        if (number.contains('\n'))
            m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~XDisplay() {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

#ifdef QUORVIN_WINDOW_CLOSER
// The window manager's close request to the window of the title; false while there
// is no such window yet.
bool requestClose(const QString& display, const QString& title) {
    QProcess closer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    closer.setProcessEnvironment(environment);
    closer.start(QStringLiteral(QUORVIN_WINDOW_CLOSER), {title});
    return closer.waitForFinished(10000) && closer.exitStatus() == QProcess::NormalExit &&
           closer.exitCode() == 0;
}
#endif
} // namespace

class TstAppLibrary : public QObject {
    Q_OBJECT

private slots:
    void emulatedDevicesAndTheLibrary() {
        AppRunner runner;
        prepare(runner);
        QProcess* process = runner.start({QStringLiteral("--emulate")});
        // Both emulated devices are listed; the connected one's program is read back
        // into the library, which is written at once, next to the three programs.
        waitForStart(runner, process);
        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(30000));
        QVERIFY(!runner.logText().contains("QThread: Destroyed"));
    }

    // The user closes the window, as the window manager asks it to on a click of the
    // close button: the application quits with status 0 and keeps its library.
    void closingTheWindowQuitsWithStatusZero() {
#ifndef QUORVIN_WINDOW_CLOSER
        QSKIP("Built without the X11 window closer");
#else
        const XDisplay display;
        if (display.name().isEmpty())
            QSKIP("No virtual X server (Xvfb) to show the window on");
        AppRunner runner;
        prepare(runner);
        runner.setEnvironmentValue(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        runner.setEnvironmentValue(QStringLiteral("DISPLAY"), display.name());
        // Drawn in software, as on the offscreen platform of the other tests: the GL
        // render thread of the X11 platform can hang in the sanitizer's unwinder.
        runner.setEnvironmentValue(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // In the sanitizer build the status is the application's own: Qt's D-Bus
        // connection and Qt Quick's canvas painters stay allocated to the end of the
        // process, which the leak check would report. Our code's leaks are checked by
        // the tests that run it in-process.
        const QString sanitizer = runner.environment().value(QStringLiteral("ASAN_OPTIONS"));
        runner.setEnvironmentValue(QStringLiteral("ASAN_OPTIONS"),
                                   sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0")
                                                       : sanitizer + ":detect_leaks=0");
        QProcess* process = runner.start({QStringLiteral("--emulate")});
        waitForStart(runner, process);
        QTRY_VERIFY_WITH_TIMEOUT(requestClose(display.name(), QStringLiteral("Quorvin")),
                                 sc_startTimeoutMs);
        QVERIFY(process->waitForFinished(sc_startTimeoutMs));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(process->readAllStandardError())));
        const QString log = runner.logText();
        QVERIFY(log.contains("Stopping PCR Core: done"));
        QVERIFY(!log.contains("QThread: Destroyed"));
        QVERIFY(!log.contains("Termination requested"));
        QCOMPARE(storedNames(runner), (QStringList{"Alpha", "Beta", "Gamma", "Default protocol"}));
#endif
    }

    // Killed at any moment of its start, of the read-back and of the library write,
    // the application loses no stored program.
    void killedAtAnyMomentLosesNothing() {
        AppRunner runner;
        runner.setDiscardOutput(true);
        prepare(runner);
        for (int round = 0; round < 6; ++round) {
            QProcess* process = runner.start({QStringLiteral("--emulate")});
            QVERIFY(process->waitForStarted(sc_startTimeoutMs));
            QTest::qWait(int(QRandomGenerator::global()->bounded(300, 3000)));
            ::kill(pid_t(process->processId()), SIGKILL);
            QVERIFY(process->waitForFinished(30000));
            const QStringList names = storedNames(runner);
            for (const QString& name : ThreePrograms::names())
                QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
            QVERIFY(names.count("Default protocol") <= 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstAppLibrary)
#include "tst_applibrary.moc"
