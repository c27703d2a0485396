#include <csignal>
#include <sys/resource.h>

#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "core/pcrcore.h"
#include "logcapture.h"
#include "models/languagemodel.h"
#include "utils/bellcontroller.h"

// A settings file that cannot be written: the failure is reported, never
// taken for success. (A file stands where the data folder should be, which
// stops even a privileged user; so does a file-size limit of 0.)
namespace {
constexpr int sc_wait = 10000;

QString settingsPath() {
    return AppLocalStorage::storageDir().filePath(QStringLiteral("settings.ini"));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// While it lives, no file of this process may grow (as on a full disk); a write
// then fails with EFBIG instead of ending the process.
class NoFileGrowth {
public:
    NoFileGrowth() {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit none = m_previous;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrowth() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// The data folder replaced by a file while it lives.
class BlockedFolder {
public:
    BlockedFolder() {
        QDir(AppLocalStorage::STORAGE_PATH).removeRecursively();
        QFile blocker(AppLocalStorage::STORAGE_PATH);
        m_blocked = blocker.open(QIODevice::WriteOnly);
    }
    ~BlockedFolder() {
        QFile::remove(AppLocalStorage::STORAGE_PATH);
        QDir().mkpath(AppLocalStorage::STORAGE_PATH);
    }
    BlockedFolder(const BlockedFolder&) = delete;
    BlockedFolder& operator=(const BlockedFolder&) = delete;
    bool blocked() const { return m_blocked; }

private:
    bool m_blocked = false;
};
} // namespace

class TstAppSettingsUnwritable : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        qRegisterMetaType<QList<HidDeviceEntry>>();
    }

    // A test that failed halfway may leave its blocker behind.
    void init() {
        if (QFileInfo(AppLocalStorage::STORAGE_PATH).isFile())
            QFile::remove(AppLocalStorage::STORAGE_PATH);
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void failedWriteIsReported() {
        QVERIFY(QDir(AppLocalStorage::STORAGE_PATH).removeRecursively());
        QFile blocker(AppLocalStorage::STORAGE_PATH);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        LogCapture capture;
        QSignalSpy failed(AppSettings::instance(), &AppSettings::writeFailed);
        QVERIFY(!AppSettings::setValue(AppSettings::langId, 1));
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Could not write setting")));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), settingsPath());
        // Readers go on with their defaults, and with what is stored.
        QCOMPARE(AppSettings::value(AppSettings::bellActiveForAll, true).toBool(), true);
        QCOMPARE(AppSettings::value(AppSettings::langId, -1).toInt(), -1);

        // Once the folder can be written, so can the settings.
        QVERIFY(QFile::remove(AppLocalStorage::STORAGE_PATH));
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        QVERIFY(AppSettings::setValue(AppSettings::langId, 2));
        QSettings stored(settingsPath(), QSettings::IniFormat);
        QCOMPARE(stored.value("langId").toInt(), 2);
        QVERIFY(AppSettings::setValue(AppSettings::langId, -1));
    }

    // Every settings write of the application, refused by the file system: what
    // is shown and announced stays what is stored, and the user is told once,
    // with the file's name.
    void failedWritesChangeNothingShown_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("data folder blocked") << "blocked";
        QTest::newRow("file-size limit 0") << "limit";
    }

    void failedWritesChangeNothingShown() {
        QFETCH(QString, fault);
        QVERIFY(AppSettings::setValue(AppSettings::langId, -1));
        QVERIFY(AppSettings::setValue(AppSettings::ShowDnaChart, true));
        QVERIFY(AppSettings::setValue(AppSettings::ShowAnimationGifs, false));
        QVERIFY(AppSettings::setValue(AppSettings::bellActiveForAll, true));
        BellController* bell = BellController::instance();
        QVERIFY(bell->activeForAll());
        const QByteArray stored = readFile(settingsPath());

        std::unique_ptr<BlockedFolder> blocked;
        std::unique_ptr<NoFileGrowth> limit;
        if (fault == "blocked")
            QVERIFY((blocked = std::make_unique<BlockedFolder>())->blocked());
        else
            limit = std::make_unique<NoFileGrowth>();

        // The controller's own start-up writes fail first.
        PcrCore core(nullptr, 60000);
        QSignalSpy warning(&core, &PcrCore::showWarningDialog);
        QSignalSpy dna(&core, &PcrCore::showDnaChartChanged);
        QSignalSpy gifs(&core, &PcrCore::showAnimationGifsChanged);
        QSignalSpy bellChanged(bell, &BellController::activeForAllChanged);
        QSignalSpy languageSaved(core.languageModel(), &LanguageModel::languageSaved);
        QVERIFY(core.showDnaChart());
        QVERIFY(!core.showAnimationGifs());

        core.toggleDnaVisibilityButton();
        core.toggleAnimationGifsButton();
        QVERIFY(core.showDnaChart());
        QVERIFY(!core.showAnimationGifs());
        QCOMPARE(dna.size(), 0);
        QCOMPARE(gifs.size(), 0);

        bell->setActiveForAll(false);
        QVERIFY(bell->activeForAll());
        QCOMPARE(bellChanged.size(), 0);

        LanguageModel* languages = core.languageModel();
        QCOMPARE(languages->getCurrentLanguageIndex(), 0);
        languages->setCurrentLanguage(2); // French
        languages->saveLanguage();
        QCOMPARE(languageSaved.size(), 0);
        QCOMPARE(languages->getCurrentLanguageIndex(), 0);
        QCOMPARE(AppSettings::value(AppSettings::langId, -1).toInt(), -1);
        QVERIFY(!AppSettings::isLanguageFrench());

        QTRY_COMPARE_WITH_TIMEOUT(warning.size(), 1, sc_wait);
        QCOMPARE(warning.first().first().toString(), "Settings not saved");
        QVERIFY(warning.first().at(1).toString().contains(settingsPath()));
        // Told once per run, however many writes fail.
        core.toggleDnaVisibilityButton();
        QTest::qWait(50);
        QCOMPARE(warning.size(), 1);

        blocked.reset();
        limit.reset();
        if (fault == "limit")
            QCOMPARE(readFile(settingsPath()), stored);
        // The previous file was kept under a second name only while it was needed.
        QVERIFY(!QFileInfo::exists(settingsPath() + ".old"));
        // Once the file can be written again, the switches work again.
        core.toggleDnaVisibilityButton();
        QCOMPARE(dna.size(), 1);
        QVERIFY(!core.showDnaChart());
        bell->setActiveForAll(false);
        QCOMPARE(bellChanged.size(), 1);
        QVERIFY(!bell->activeForAll());
        bell->setActiveForAll(true);
    }
};

QTEST_MAIN(TstAppSettingsUnwritable)
#include "tst_appsettings_unwritable.moc"
