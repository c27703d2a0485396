#include "manualtimers.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

ManualTimer::ManualTimer(const QString& name, int interval, QObject* parent)
    : OneShotTimer(name, interval, parent) {}

void ManualTimer::start() {
    m_active = true;
    m_started.start();
}

void ManualTimer::stop() {
    m_active = false;
}

bool ManualTimer::isActive() const {
    return m_active;
}

bool ManualTimer::fire() {
    if (!m_active) {
        return false;
    }
    m_active = false;
    emit timeout();
    return true;
}

ManualTimers::ManualTimers()
    : ManualTimers(QStringList()) {}

ManualTimers::ManualTimers(const QStringList& names) {
    OneShotTimer::setFactory(
        [this, names](const QString& name, int interval, QObject* parent) -> OneShotTimer* {
            if (!names.isEmpty() && !names.contains(name)) {
                return nullptr;
            }
            auto* timer = new ManualTimer(name, interval, parent);
            QMutexLocker locker(&m_lock);
            m_timers.append(timer);
            return timer;
        });
}

ManualTimers::~ManualTimers() {
    OneShotTimer::setFactory({});
}

ManualTimer* ManualTimers::newest(const QString& name) const {
    QMutexLocker locker(&m_lock);
    for (auto it = m_timers.crbegin(); it != m_timers.crend(); ++it) {
        if (*it && (*it)->objectName() == name) {
            return *it;
        }
    }
    return nullptr;
}

bool ManualTimers::fire(const QString& name) const {
    ManualTimer* const timer = newest(name);
    if (!timer) {
        return false;
    }
    if (timer->thread() == QThread::currentThread()) {
        return timer->fire();
    }
    bool fired = false;
    QMetaObject::invokeMethod(
        timer, [timer, &fired] { fired = timer->fire(); }, Qt::BlockingQueuedConnection);
    return fired;
}
