#include <memory>
#include <vector>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "apprunner.h"
#include "utils/singleappmanager.h"

namespace {
constexpr int sc_processTimeoutMs = 60000;

// Reads the next line a helper start writes; empty when it ended first.
QByteArray nextLine(QProcess* process) {
    while (!process->canReadLine() && process->state() != QProcess::NotRunning)
        process->waitForReadyRead(sc_processTimeoutMs);
    return process->readLine().trimmed();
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
    void serverLivesInTheUsersRuntimeFolder() {
        const QString name = SingleAppManager::serverNameFor(QStringLiteral("Quorvin"));
        QVERIFY(name.endsWith(QLatin1String("/Quorvin_SINGLE-APP-SERVER")));
        QVERIFY(name.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
    }

    void secondInstanceIsTurnedAwayAndFirstIsPinged() {
        SingleAppManager first(serverName("one"));
        QVERIFY(first.canRun());
        QSignalSpy pinged(&first, &SingleAppManager::anotherAppStarted);

        SingleAppManager second(serverName("one"));
        QVERIFY(!second.canRun());
        QVERIFY(pinged.wait(5000));
        QTest::qWait(50);
        QCOMPARE(pinged.count(), 1);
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
    // not keep the next round from running.
    void exactlyOneOfSimultaneousStartsRuns() {
        constexpr int rounds = 20;
        constexpr int starts = 10;
        AppRunner runner;
        for (int round = 0; round < rounds; ++round) {
            std::vector<QProcess*> processes;
            for (int i = 0; i < starts; ++i) {
                processes.push_back(
                    runner.start({}, QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER)));
            }
            for (QProcess* process : processes)
                QCOMPARE(nextLine(process), QByteArray("ready"));
            for (QProcess* process : processes)
                process->write("go\n");
            for (QProcess* process : processes)
                QVERIFY(process->waitForBytesWritten(sc_processTimeoutMs));

            QProcess* survivor = nullptr;
            int running = 0;
            for (QProcess* process : processes) {
                if (nextLine(process) == "running") {
                    ++running;
                    survivor = process;
                    continue;
                }
                QVERIFY(process->state() == QProcess::NotRunning ||
                        process->waitForFinished(sc_processTimeoutMs));
                QCOMPARE(process->exitStatus(), QProcess::NormalExit);
                QCOMPARE(process->exitCode(), 1);
            }
            QVERIFY2(
                running == 1,
                qPrintable(QStringLiteral("round %1: %2 instances run").arg(round).arg(running)));
            survivor->kill();
            QVERIFY(survivor->waitForFinished(sc_processTimeoutMs));
        }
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
        // The server reads one message and closes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(pinged.count(), pings);
    }

    void nullSocketIsRefused() {
        SingleAppManager manager(serverName("null"));
        QTest::ignoreMessage(QtWarningMsg, "Cannot check ping for a null socket instance!");
        manager.checkPing(nullptr);
    }
};

QTEST_GUILESS_MAIN(TstSingleAppManager)
#include "tst_singleappmanager.moc"
