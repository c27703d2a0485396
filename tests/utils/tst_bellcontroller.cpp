#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "utils/bellcontroller.h"

namespace {
QString settingsPath() {
    return AppLocalStorage::storageDir().filePath(QStringLiteral("settings.ini"));
}

bool keyStored() {
    return QSettings(settingsPath(), QSettings::IniFormat).contains("bellActiveForAll");
}

// Qt loads the bell's sound in a thread of its own and keeps it in a cache shared by
// every sound effect of the same source. Once the load is over, no later bell starts
// another, and nothing is left half-loaded when the process ends.
bool soundLoadFinished(const BellController& bell) {
    const auto* player = bell.findChild<QSoundEffect*>();
    return player && QTest::qWaitFor(
                         [player] {
                             return player->status() == QSoundEffect::Ready ||
                                    player->status() == QSoundEffect::Error;
                         },
                         30000);
}
} // namespace

class TstBellController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        AppLocalStorage::initialize();
        QVERIFY(QDir().mkpath(AppLocalStorage::STORAGE_PATH));
    }

    void ringsWithoutStoredSetting() {
        QVERIFY(!keyStored());
        BellController* bell = BellController::instance();
        QCOMPARE(BellController::instance(), bell);
        QVERIFY(bell->activeForAll());
        QCOMPARE(bell->soundPath(), QStringLiteral("qrc:/resources/alarms.wav"));
        QVERIFY(soundLoadFinished(*bell));
        bell->ring();
        QCOMPARE(bell->ringCount(), 1);
        QVERIFY(!keyStored());
    }

    void sameValueWritesNothing() {
        BellController* bell = BellController::instance();
        QSignalSpy changed(bell, &BellController::activeForAllChanged);
        bell->setActiveForAll(true);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!keyStored());
    }

    void switchGovernsNextRing() {
        BellController* bell = BellController::instance();
        QSignalSpy changed(bell, &BellController::activeForAllChanged);
        const int before = bell->ringCount();
        bell->setActiveForAll(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), false);
        bell->ring();
        QCOMPARE(bell->ringCount(), before);
        bell->setActiveForAll(true);
        bell->ring();
        QCOMPARE(bell->ringCount(), before + 1);
    }

    void switchSurvivesRestart() {
        BellController::instance()->setActiveForAll(false);
        QVERIFY(keyStored());
        const BellController restarted;
        QVERIFY(!restarted.activeForAll());
        BellController::instance()->setActiveForAll(true);
        const BellController again;
        QVERIFY(again.activeForAll());
        QVERIFY(soundLoadFinished(restarted));
        QVERIFY(soundLoadFinished(again));
    }

    // The sound is compiled in as plain PCM, which every audio backend plays.
    void soundIsPlainPcmWave() {
        QFile file(QStringLiteral(":/resources/alarms.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(44);
        QCOMPARE(header.left(4), QByteArray("RIFF"));
        QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(quint8(header.at(20)) | (quint8(header.at(21)) << 8), 1); // PCM
        QVERIFY(file.size() > 1000);
    }
};

QTEST_MAIN(TstBellController)
#include "tst_bellcontroller.moc"
