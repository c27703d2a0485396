#include "utils/bellcontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include "core/appsettings.h"

namespace {
// How long the end of the process waits for the sound to finish loading.
constexpr int sc_loadWaitMs = 10000;
} // namespace

BellController::BellController(QObject* parent)
    : QObject(parent)
    , m_soundPath(QStringLiteral("qrc:/resources/alarms.wav"))
    , m_activeForAll(AppSettings::value(AppSettings::bellActiveForAll, true).toBool())
    , m_player(new QSoundEffect(this)) {
    m_player->setSource(QUrl(m_soundPath));
    m_player->setLoopCount(1);
}

BellController::~BellController() = default;

BellController* BellController::instance() {
    // Lives until the process ends, like the sound system it plays through.
    static BellController* const bell = [] {
        auto* const created = new BellController();
        qAddPostRoutine(&BellController::finishLoading);
        return created;
    }();
    return bell;
}

void BellController::finishLoading() {
    // Qt's sound cache, destroyed when the process exits, waits for its loading
    // thread while holding the lock that the thread needs to end a load: a
    // process ending while the sound still loads would never end. The load is
    // let finish while the application object goes, before the exit.
    QSoundEffect* const player = instance()->m_player;
    if (player->status() != QSoundEffect::Loading)
        return;
    QEventLoop loading;
    QObject::connect(player, &QSoundEffect::statusChanged, &loading, &QEventLoop::quit);
    QTimer::singleShot(sc_loadWaitMs, &loading, &QEventLoop::quit);
    loading.exec();
    if (player->status() == QSoundEffect::Loading)
        qWarning() << "The bell's sound is still loading at exit";
}

void BellController::setActiveForAll(bool activeForAll) {
    if (m_activeForAll == activeForAll) {
        return;
    }
    // A switch that cannot be stored would ring again after the next start, so it
    // stays as stored; the settings store tells of the failure.
    if (!AppSettings::setValue(AppSettings::bellActiveForAll, activeForAll))
        return;
    m_activeForAll = activeForAll;
    emit activeForAllChanged(activeForAll);
}

void BellController::ring() {
    if (!m_activeForAll) {
        return;
    }
    ++m_ringCount;
    m_player->play();
}
