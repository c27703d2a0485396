#include <memory>
#include <sys/stat.h>
#include <vector>

#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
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

// Reads the next line a helper start writes; empty when it ended first.
QByteArray nextLine(QProcess* process) {
    while (!process->canReadLine() && process->state() != QProcess::NotRunning)
        process->waitForReadyRead(sc_processTimeoutMs);
    return process->readLine().trimmed();
}

// Starts the helper as an ordinary user with its own server name, optionally
// with no file allowed to grow (a file size limit of 0), and lets it go.
QProcess* startAsUser(AppRunner& runner, const QString& serverName, bool sizeLimit) {
    const QString helper = QStringLiteral(QUORVIN_SINGLE_INSTANCE_HELPER);
    QProcess* process = sizeLimit
                            ? runner.start(UnprivilegedUser::arguments(
                                               QStringLiteral("prlimit"),
                                               {QStringLiteral("--fsize=0"), helper, serverName}),
                                           UnprivilegedUser::program(QStringLiteral("prlimit")))
                            : runner.start(UnprivilegedUser::arguments(helper, {serverName}),
                                           UnprivilegedUser::program(helper));
    if (nextLine(process) != "ready")
        return process;
    process->write("go\n");
    process->waitForBytesWritten(sc_processTimeoutMs);
    return process;
}

// A folder of its own for an ordinary user's starts.
bool giveFolder(const QTemporaryDir& folder, QFile::Permissions permissions) {
    return folder.isValid() && UnprivilegedUser::give(folder.path()) &&
           QFile::setPermissions(folder.path(), permissions);
}

const QFile::Permissions sc_ownFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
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
        QCOMPARE(nextLine(first), QByteArray("running"));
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

QTEST_MAIN(TstSingleAppManager)
#include "tst_singleappmanager.moc"
