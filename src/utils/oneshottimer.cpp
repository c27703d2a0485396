/*
 * Creates single-shot timers through a process-wide factory, guarded by a mutex, or else as a
 * QtOneShotTimer whose QTimer's timeout is forwarded as the timer's own.
 */
#include "utils/oneshottimer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

namespace {
QMutex g_factoryLock;
OneShotTimer::Factory g_factory;

// The timer of production code.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer(const QString& name, int interval, QObject* parent)
        : OneShotTimer(name, interval, parent)
        , m_timer(this) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(interval);
        connect(&m_timer, &QTimer::timeout, this, &OneShotTimer::timeout);
    }

    // A running QTimer restarts from the full interval.
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

OneShotTimer::OneShotTimer(const QString& name, int interval, QObject* parent)
    : QObject(parent)
    , m_interval(interval) {
    setObjectName(name);
}

OneShotTimer* OneShotTimer::create(const QString& name, int interval, QObject* parent) {
    Factory factory;
    {
        QMutexLocker locker(&g_factoryLock);
        // Copied under the lock and called after it is released, so a factory that itself calls
        // create or setFactory does not block on the mutex, and a setFactory meanwhile leaves this
        // call's copy intact.
        factory = g_factory;
    }
    if (factory) {
        if (OneShotTimer* made = factory(name, interval, parent)) {
            return made;
        }
    }
    return new QtOneShotTimer(name, interval, parent);
}

void OneShotTimer::setFactory(Factory factory) {
    QMutexLocker locker(&g_factoryLock);
    g_factory = std::move(factory);
}

int OneShotTimer::interval() const {
    return m_interval;
}
