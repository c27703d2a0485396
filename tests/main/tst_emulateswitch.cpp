/*
 * Starts the built application as a child process through AppRunner, once with --emulate and once
 * with an unknown argument. It waits for the main window to load, then checks whether the log
 * reports emulated devices. An unknown argument must neither stop the start nor turn emulation on.
 */
#include <csignal>

#include <QTest>

#include "apprunner.h"

// The built application with the switch that brings up emulated devices.
class TstEmulateSwitch : public QObject {
    Q_OBJECT

private slots:
    void switchIsTakenAndOtherArgumentsLeftAlone_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("emulated");
        QTest::newRow("--emulate") << QStringList{QStringLiteral("--emulate")} << true;
        QTest::newRow("an unknown argument") << QStringList{QStringLiteral("--unknown")} << false;
    }

    void switchIsTakenAndOtherArgumentsLeftAlone() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, emulated);
        AppRunner runner;
        QProcess* process = runner.start(arguments);
        // On a timeout, the failure message carries the child's standard error.
        QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), 60000),
                 qPrintable(QString::fromLocal8Bit(process->readAllStandardError())));
        QCOMPARE(runner.logText().contains(QLatin1String("Emulated devices requested")), emulated);
        ::kill(pid_t(process->processId()), SIGTERM);
        process->waitForFinished(30000);
    }
};

QTEST_GUILESS_MAIN(TstEmulateSwitch)
#include "tst_emulateswitch.moc"
