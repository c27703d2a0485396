#include <csignal>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "core/applocalstorage.h"

// Every file the application writes, written by a child process whose files may
// not grow beyond a limit (as on a full disk): the write is reported as failed
// and the file it would have replaced keeps its old content.
namespace {
constexpr rlim_t sc_limit = 1024;

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Old content larger than the limit, so that copying it fails too.
QByteArray oldContent(const QByteArray& head) {
    return head + QByteArray(int(sc_limit) * 2, ' ') + '\n';
}

using Files = QMap<QString, QByteArray>;

// The child's own log lines are left out; its warnings still show.
QProcessEnvironment quietEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "*.info=false");
    return environment;
}
} // namespace

class TstFileSizeLimit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(AppLocalStorage::STORAGE_PATH.startsWith(QDir::homePath()));
    }

    void init() { QDir(AppLocalStorage::STORAGE_PATH).removeRecursively(); }

    void failedWriteKeepsOldFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("kept");

        const QDir data(AppLocalStorage::STORAGE_PATH);
        const QString library = data.filePath(AppLocalStorage::PROTOCOLS_FILE_NAME);
        const QString exchange = QDir::home().filePath("library");
        QTest::newRow("library and its backup")
            << "library" << QString() << 20 << QStringList{library, library + ".bak"};
        QTest::newRow("exchange pair") << "exchange" << exchange + ".plfx" << 20
                                       << QStringList{exchange + ".plf", exchange + ".plfx"};
        const QString csv = QDir::home().filePath("run.csv");
        QTest::newRow("run data") << "csv" << csv << 300 << QStringList{csv};
        QTest::newRow("settings") << "settings" << QString() << 1
                                  << QStringList{data.filePath("settings.ini")};
        // The target here is the file the settings file links to.
        QTest::newRow("settings through a link")
            << "settings" << QDir::home().filePath("settings-linked.ini") << 1
            << QStringList{data.filePath("settings.ini")};
    }

    void failedWriteKeepsOldFile() {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(int, count);
        QFETCH(QStringList, kept);

        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        // The person's own files beside the one the settings file links to are
        // left alone, whatever their names.
        const QStringList beside{target + ".old"};
        if (kind == "settings" && !target.isEmpty()) {
            QFile::remove(target);
            QVERIFY(QFile::link(target, kept.constFirst()));
            for (const QString& path : beside)
                writeFile(path, "the person's\n");
        }
        Files before;
        for (const QString& path : kept) {
            QByteArray head = "old " + QFileInfo(path).fileName().toUtf8();
            if (path.endsWith(AppLocalStorage::PROTOCOLS_FILE_NAME))
                head = R"({"version":"0.0.5","data":[]})";
            else if (path.endsWith("settings.ini"))
                head = "[General]\nlangId=1\npad=" + QByteArray(int(sc_limit), 'x') + '\n';
            before.insert(path, path.endsWith(".bak") ? head : oldContent(head));
            writeFile(path, before.value(path));
        }

        QCOMPARE(runWriter(kind, target, count, sc_limit), 1);
        for (const QString& path : kept)
            QCOMPARE(readFile(path), before.value(path));
        // Nothing half written is left beside them either.
        const QStringList left = QDir(AppLocalStorage::STORAGE_PATH).entryList(QDir::Files);
        for (const QString& name : left)
            QVERIFY2(kept.contains(QDir(AppLocalStorage::STORAGE_PATH).filePath(name)),
                     qPrintable(name));

        // Without the limit the same write succeeds.
        QCOMPARE(runWriter(kind, target, count, RLIM_INFINITY), 0);
        for (const QString& path : kept)
            if (!path.endsWith(".bak"))
                QVERIFY(readFile(path) != before.value(path));
        if (kind == "settings" && !target.isEmpty())
            for (const QString& path : beside)
                QCOMPARE(readFile(path), "the person's\n");
    }

private:
    static int runWriter(const QString& kind, const QString& target, int count, rlim_t limit) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setProcessEnvironment(quietEnvironment());
        process.setChildProcessModifier([limit] {
            // A write beyond the limit then fails with EFBIG instead of ending the process.
            signal(SIGXFSZ, SIG_IGN);
            rlimit bounds{};
            getrlimit(RLIMIT_FSIZE, &bounds);
            bounds.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &bounds);
        });
        process.start(QStringLiteral(QUORVIN_STORAGE_WRITER),
                      {kind, target, QString::number(count)});
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

QTEST_GUILESS_MAIN(TstFileSizeLimit)
#include "tst_filesizelimit.moc"
