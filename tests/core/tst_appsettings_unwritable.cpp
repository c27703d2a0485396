#include <QTest>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "logcapture.h"

// A settings file that cannot be written: the failure is reported, never
// taken for success. (A file stands where the data folder should be, which
// stops even a privileged user.)
class TstAppSettingsUnwritable : public QObject {
    Q_OBJECT
private slots:
    void failedWriteIsReported() {
        AppLocalStorage::initialize();
        const QString documents = QFileInfo(AppLocalStorage::STORAGE_PATH).path();
        QVERIFY(QDir().mkpath(documents));
        QFile blocker(AppLocalStorage::STORAGE_PATH);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        LogCapture capture;
        QVERIFY(!AppSettings::setValue(AppSettings::langId, 1));
        QVERIFY(capture.contains(QtWarningMsg, QStringLiteral("Could not write setting")));
        // Readers go on with their defaults.
        QCOMPARE(AppSettings::value(AppSettings::bellActiveForAll, true).toBool(), true);

        // Once the folder can be written, so can the settings.
        QVERIFY(QFile::remove(AppLocalStorage::STORAGE_PATH));
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
        QVERIFY(AppSettings::setValue(AppSettings::langId, 2));
        QSettings stored(AppLocalStorage::storageDir().filePath("settings.ini"),
                         QSettings::IniFormat);
        QCOMPARE(stored.value("langId").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TstAppSettingsUnwritable)
#include "tst_appsettings_unwritable.moc"
