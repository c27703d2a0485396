#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>

#include "core/applocalstorage.h"
#include "core/appsettings.h"
#include "utils/bellcontroller.h"

namespace {
const char* const sc_childVariable = "QUORVIN_BELL_CHILD";
// The time all the children of one test may take together.
constexpr int sc_childrenTimeoutMs = 90000;

// The child: makes the bell, which starts loading its sound, and ends after the
// milliseconds the variable gives.
int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppLocalStorage::initialize();
    BellController::instance();
    QTimer::singleShot(qEnvironmentVariableIntValue(sc_childVariable), &app,
                       &QCoreApplication::quit);
    return QApplication::exec();
}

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

    // A process that ends while Qt still loads the bell's sound ends all the same.
    void processEndsWhileTheSoundLoads() {
        // Ended at moments spread over the load.
        constexpr int children = 40;
        std::vector<std::unique_ptr<QProcess>> processes;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A child ends on purpose while Qt's sound cache still loads on its own thread,
        // which exit does not wait for: what that load holds is left to exit, and the
        // sanitizer's leak check of these children would report Qt's loader, not ours.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
        for (int i = 0; i < children; ++i) {
            environment.insert(sc_childVariable, QString::number(i));
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessEnvironment(environment);
            processes.back()->setProcessChannelMode(QProcess::ForwardedChannels);
            processes.back()->start(QCoreApplication::applicationFilePath());
        }
        // One bound for all of them, which a machine many times slower than a quiet
        // one keeps well within, and within the test's own limit.
        const QDeadlineTimer deadline(sc_childrenTimeoutMs);
        for (int i = 0; i < children; ++i) {
            QProcess& process = *processes.at(size_t(i));
            QVERIFY2(process.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime()))),
                     qPrintable(QStringLiteral("the child to end after %1 ms").arg(i)));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 0);
        }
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

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(sc_childVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TstBellController test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bellcontroller.moc"
