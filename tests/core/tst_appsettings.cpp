#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "logcapture.h"

class TstAppSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void keyTexts() {
        QCOMPARE(AppSettings::settingString(AppSettings::ShowDnaChart),
                 QStringLiteral("ShowDnaChart"));
        QCOMPARE(AppSettings::settingString(AppSettings::langId), QStringLiteral("langId"));
        QCOMPARE(AppSettings::settingString(AppSettings::bellActiveForAll),
                 QStringLiteral("bellActiveForAll"));
        QCOMPARE(AppSettings::instance()->fileName(),
                 AppLocalStorage::storageDir().filePath(QStringLiteral("settings.ini")));
    }

    void missingKeysGiveReadersDefaults() {
        QCOMPARE(AppSettings::value(AppSettings::bellActiveForAll, true).toBool(), true);
        QCOMPARE(AppSettings::value(sc_langIdKey, -1).toInt(), -1);
    }

    void languageTests_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected"); // the one test that is true, or none
        QTest::newRow("absent counts as English") << QVariant() << QStringLiteral("en");
        QTest::newRow("auto is none of them") << QVariant(-1) << QString();
        QTest::newRow("English") << QVariant(0) << QStringLiteral("en");
        QTest::newRow("French") << QVariant(1) << QStringLiteral("fr");
        QTest::newRow("Polish") << QVariant(2) << QString();
        QTest::newRow("Russian") << QVariant(3) << QStringLiteral("ru");
        QTest::newRow("Spanish") << QVariant(4) << QStringLiteral("es");
        QTest::newRow("out of range is auto") << QVariant(7) << QString();
        QTest::newRow("a word reads as English")
            << QVariant(QStringLiteral("word")) << QStringLiteral("en");
    }
    void languageTests() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        if (stored.isValid())
            QVERIFY(AppSettings::setValue(AppSettings::langId, stored));
        else
            AppSettings::instance()->remove(sc_langIdKey);
        QCOMPARE(AppSettings::isLanguageEnglish(), expected == QLatin1String("en"));
        QCOMPARE(AppSettings::isLanguageFrench(), expected == QLatin1String("fr"));
        QCOMPARE(AppSettings::isLanguageRussian(), expected == QLatin1String("ru"));
        QCOMPARE(AppSettings::isLanguageSpanish(), expected == QLatin1String("es"));
    }

    void writesReachTheFileAndAreLogged() {
        LogCapture capture;
        QVERIFY(AppSettings::setValue(AppSettings::ShowDnaChart, false));
        QVERIFY(capture.contains(QStringLiteral("Setting value: \"ShowDnaChart\" to: \"false\"")));
        QSettings file(AppSettings::instance()->fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("ShowDnaChart")).toString(), QStringLiteral("false"));
    }

    // A write keeps the mode the person gave the file. A file the user may not
    // write (read-only, for anyone but root) refuses the write, which is told.
    void writesKeepTheFilesMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("read-only") << 0444;
        QTest::newRow("read-only for the owner alone") << 0400;
        QTest::newRow("owner only") << 0600;
        QTest::newRow("group may read") << 0640;
    }
    void writesKeepTheFilesMode() {
        QFETCH(int, mode);
        QVERIFY(AppSettings::setValue(AppSettings::langId, 0));
        const QByteArray path = QFile::encodeName(AppSettings::instance()->fileName());
        QCOMPARE(::chmod(path.constData(), mode), 0);
        const bool writable = ::access(path.constData(), W_OK) == 0;

        QSignalSpy failed(AppSettings::instance(), &AppSettings::writeFailed);
        QCOMPARE(AppSettings::setValue(AppSettings::langId, 4), writable);
        QCOMPARE(failed.size(), writable ? 0 : 1);
        QCOMPARE(AppSettings::value(AppSettings::langId).toInt(), writable ? 4 : 0);
        struct stat status {};
        QCOMPARE(::stat(path.constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
        QCOMPARE(
            QSettings(QString::fromLocal8Bit(path), QSettings::IniFormat).value("langId").toInt(),
            writable ? 4 : 0);

        QCOMPARE(::chmod(path.constData(), 0644), 0);
        QVERIFY(AppSettings::setValue(AppSettings::langId, -1));
    }
};

QTEST_GUILESS_MAIN(TstAppSettings)
#include "tst_appsettings.moc"
