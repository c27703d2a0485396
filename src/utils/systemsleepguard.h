#pragma once

#include <QObject>
#include <QTimer>

// Keeps the computer awake while the application runs by nudging the mouse
// pointer one pixel left and back at a fixed interval; the operating system
// counts the moves as user activity.
class SystemSleepGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int sc_nudgeIntervalMs = 55000;

    explicit SystemSleepGuard(QObject* parent = nullptr, int intervalMs = sc_nudgeIntervalMs);

    int interval() const { return m_timer.interval(); }

private:
    void nudge();

    QTimer m_timer;
};
