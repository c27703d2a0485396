/*
 * Starts a repeating timer at construction; each tick moves the pointer one pixel left and
 * straight back to where it was.
 */
#include "systemsleepguard.h"

#include <QCursor>

SystemSleepGuard::SystemSleepGuard(QObject* parent, int intervalMs)
    : QObject(parent)
    , m_timer(this) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SystemSleepGuard::nudge);
    m_timer.start();
}

void SystemSleepGuard::nudge() {
    const QPoint position = QCursor::pos();
    QCursor::setPos(position.x() - 1, position.y());
    QCursor::setPos(position);
}
