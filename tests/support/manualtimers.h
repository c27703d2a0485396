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
// order the test chooses; a timer of another name runs on its own. A name given that no
// timer was ever made with fails the test when this ends, unless the row has failed
// already or skipped (it never got to make its timers): a timer renamed in the code would
// otherwise run on its own, unheld, and the test meet again by chance the stall it holds
// the timer to rule out.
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
    // Whether a timer of the given name has been made while this lives.
    bool made(const QString& name) const;
    // The names given that no timer has been made with so far.
    QStringList namesNeverMade() const;

private:
    const QStringList m_names;
    mutable QMutex m_lock;
    QList<QPointer<ManualTimer>> m_timers;
    QStringList m_namesMade;
};
