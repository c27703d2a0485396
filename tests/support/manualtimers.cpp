/*
 * While a ManualTimers lives, its factory turns OneShotTimers of the held names, or every one when
 * none are given, into ManualTimers that expire only when the test fires them. A lock guards the
 * made timers and names, since they may be created in other threads. Destruction restores the
 * default factory, then checks that every held name was made.
 */
#include "manualtimers.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include "harnesscheck.h"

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
    // Cleared before emitting, so a slot that restarts the timer leaves it active.
    m_active = false;
    emit timeout();
    return true;
}

ManualTimers::ManualTimers()
    : ManualTimers(QStringList()) {}

ManualTimers::ManualTimers(const QStringList& names)
    : m_names(names) {
    OneShotTimer::setFactory(
        [this](const QString& name, int interval, QObject* parent) -> OneShotTimer* {
            // Returning null for a name not held leaves that timer to run on its own.
            if (!m_names.isEmpty() && !m_names.contains(name)) {
                return nullptr;
            }
            auto* timer = new ManualTimer(name, interval, parent);
            QMutexLocker locker(&m_lock);
            m_timers.append(timer);
            if (!m_namesMade.contains(name)) {
                m_namesMade.append(name);
            }
            return timer;
        });
}

ManualTimers::~ManualTimers() {
    OneShotTimer::setFactory({});
    const QStringList never = namesNeverMade();
    // A row that has failed has said why; one that has skipped never got to make its
    // timers.
    if (never.isEmpty() || QTest::currentTestFailed() || HarnessCheck::rowSkipped()) {
        return;
    }
    const QByteArray message =
        "The test holds timers that were never made: " + never.join(QStringLiteral(", ")).toUtf8() +
        " (renamed in the code?)";
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    } else {
        // Outside a test function there is no row to fail, so the program is stopped instead.
        qFatal("%s", message.constData());
    }
}

bool ManualTimers::made(const QString& name) const {
    QMutexLocker locker(&m_lock);
    return m_namesMade.contains(name);
}

QStringList ManualTimers::namesNeverMade() const {
    QMutexLocker locker(&m_lock);
    QStringList never;
    for (const QString& name : m_names) {
        if (!m_namesMade.contains(name)) {
            never.append(name);
        }
    }
    return never;
}

ManualTimer* ManualTimers::newest(const QString& name) const {
    QMutexLocker locker(&m_lock);
    for (auto it = m_timers.crbegin(); it != m_timers.crend(); ++it) {
        // Timers already destroyed read as null through QPointer and are skipped; among live ones
        // the last created wins.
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
    // BlockingQueuedConnection returns only once the timer's thread has run fire, so fired holds
    // its result; that thread must be running an event loop, or the call never returns.
    QMetaObject::invokeMethod(
        timer, [timer, &fired] { fired = timer->fire(); }, Qt::BlockingQueuedConnection);
    return fired;
}
