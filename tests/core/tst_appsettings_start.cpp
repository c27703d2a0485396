#include <sys/stat.h>

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrcore.h"
#include "fifowatch.h"

// A settings file that cannot be read or written, found at start: it is set
// aside under a ".bad-" name before anything reads it, the user is told where it
// was kept, and the settings are written again. The settings store is built
// once per process, so each start runs in a child process: this program itself,
// started with the variable below.
namespace {
const char* const sc_childVariable = "QUORVIN_SETTINGS_START_CHILD";
constexpr int sc_wait = 10000;

// The child: starts the controller as the application does, prints the first
// warning it shows, and succeeds when a settings write succeeds afterwards.
int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppLocalStorage::initialize();
    PcrCore core(nullptr, 60000);
    QSignalSpy warning(&core, &PcrCore::showWarningDialog);
    core.start();
    if (!warning.wait(sc_wait))
        return 2;
    QTextStream(stdout) << warning.first().at(0).toString() << '\n'
                        << warning.first().at(1).toString() << '\n';
    const bool shown = core.showDnaChart();
    core.toggleDnaVisibilityButton();
    return core.showDnaChart() != shown ? 0 : 1;
}

QStringList asideFiles() {
    return AppLocalStorage::storageDir().entryList(
        {"settings.ini.bad-*"}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

class TstAppSettingsStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppLocalStorage::initialize(); }

    void init() {
        QDir(AppLocalStorage::STORAGE_PATH).removeRecursively();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void unusableFileIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("binary junk") << "file" << QByteArray("\x00\xff\xfe\x01junk\x80\n", 10);
        QTest::newRow("text that is no settings") << "file" << QByteArray("just some words\n");
        QTest::newRow("folder") << "folder" << QByteArray();
        QTest::newRow("fifo") << "fifo" << QByteArray();
    }

    void unusableFileIsSetAside() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        const QString path = AppLocalStorage::storageDir().filePath("settings.ini");
        std::unique_ptr<FifoWatch> fifo;
        if (kind == "fifo") {
            QVERIFY((fifo = std::make_unique<FifoWatch>(path))->made());
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(sc_childVariable, "1");
        environment.insert("QT_LOGGING_RULES", "*.info=false");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QString shown = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        if (fifo)
            QCOMPARE(fifo->readers(), 0);

        const QStringList aside = asideFiles();
        QCOMPARE(aside.size(), 1);
        const QString kept = AppLocalStorage::storageDir().filePath(aside.first());
        QVERIFY2(shown.startsWith("Settings not loaded\n"), qPrintable(shown));
        QVERIFY2(shown.contains(kept), qPrintable(shown));
        // Kept whole, whatever it is.
        if (kind == "file") {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
        QCOMPARE(QFileInfo::exists(kept + "/inside"), kind == "folder");
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &status), 0);
        QCOMPARE(S_ISFIFO(status.st_mode), kind == "fifo");
        // The settings are a file of their own again.
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(QSettings(path, QSettings::IniFormat).contains("ShowDnaChart"));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(sc_childVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TstAppSettingsStart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appsettings_start.moc"
