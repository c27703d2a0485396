#include <csignal>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include "apprunner.h"
#include "core/programv4.h"

// The built application with emulated devices and a library of three programs, started
// as a user would, and killed at any moment.
namespace {
constexpr int sc_startTimeoutMs = 60000;
const QStringList g_names{"Alpha", "Beta", "Gamma"};

QByteArray library() {
    QJsonArray data;
    int minutes = 5;
    for (const QString& name : g_names) {
        const QJsonObject part{{"objectType", "Heat Block"},
                               {"heatedLid", true},
                               {"startTemp", 37.0},
                               {"time", 60 * minutes++}};
        data.append(
            ProgramV4(name, QJsonDocument(QJsonArray{part}).toJson(), false, Program::PT_HEAT_BLOCK)
                .toStorageJson());
    }
    return QJsonDocument(QJsonObject{{"version", "0.0.5"}, {"data", data}}).toJson();
}

QStringList storedNames(const AppRunner& runner) {
    QFile file(runner.dataFolder() + "/protocols0");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll())["data"].toArray())
        names.append(record["name"].toString());
    return names;
}

void prepare(const AppRunner& runner) {
    QVERIFY(QDir().mkpath(runner.dataFolder()));
    QFile file(runner.dataFolder() + "/protocols0");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(library());
}
} // namespace

class TstAppLibrary : public QObject {
    Q_OBJECT

private slots:
    void emulatedDevicesAndTheLibrary() {
        AppRunner runner;
        prepare(runner);
        QProcess* process = runner.start({QStringLiteral("--emulate")});
        QVERIFY2(runner.waitForLog(QStringLiteral("Main window loaded"), sc_startTimeoutMs),
                 qPrintable(QString::fromLocal8Bit(process->readAllStandardError())));
        // Both emulated devices are listed; the connected one's program is read back
        // into the library, which is written at once, next to the three programs.
        QVERIFY(runner.waitForLog(QStringLiteral("Device listed:"), sc_startTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(runner.logText().count("Device listed:"), 2, sc_startTimeoutMs);
        QCOMPARE(runner.logText().count("EMUL"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(storedNames(runner),
                                  (QStringList{"Alpha", "Beta", "Gamma", "Default protocol"}),
                                  sc_startTimeoutMs);
        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(30000));
        QVERIFY(!runner.logText().contains("QThread: Destroyed"));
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
            for (const QString& name : g_names)
                QVERIFY2(names.contains(name), qPrintable(names.join(", ")));
            QVERIFY(names.count("Default protocol") <= 1);
        }
    }
};

QTEST_GUILESS_MAIN(TstAppLibrary)
#include "tst_applibrary.moc"
