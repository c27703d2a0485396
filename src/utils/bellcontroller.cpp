#include "utils/bellcontroller.h"

#include <QSoundEffect>
#include <QUrl>

#include "core/appsettings.h"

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
    static BellController* const bell = new BellController();
    return bell;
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
