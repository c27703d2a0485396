#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "utils/oneshottimer.h"

// A timer that expires only when the test fires it.
class ManualTimer : public OneShotTimer {
public:
    ManualTimer(const QString& name, int interval, QObject* parent);

    void start() override;
    void stop() override;
    bool isActive() const override;
    // Runs the expiry now when the timer is active; false when it was not.
    bool fire();
    // Milliseconds since the timer was last started; read in the timer's thread.
    qint64 sinceStart() const { return m_started.elapsed(); }

private:
    bool m_active = false;
    QElapsedTimer m_started;
};

// While it lives, every OneShotTimer created (or every one of the names given) is a
// ManualTimer. It keeps them, so that a test fires them, each in its own thread, in the
// order the test chooses; a timer of another name runs on its own.
class ManualTimers {
public:
    ManualTimers();
    explicit ManualTimers(const QStringList& names);
    ~ManualTimers();
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

    // The newest live timer of the given name; null when there is none.
    ManualTimer* newest(const QString& name) const;
    // Fires the newest timer of the given name in its thread and returns once the expiry
    // has run there; false when there is no such timer or it was not active.
    bool fire(const QString& name) const;

private:
    mutable QMutex m_lock;
    QList<QPointer<ManualTimer>> m_timers;
};
