#pragma once

#include <functional>

#include <QObject>
#include <QString>

// A single-shot timer behind a seam. Production code gets one that runs on QTimer; a
// test may install a factory that makes timers it fires itself, so that the order in
// which timeouts happen is the test's and never the wall clock's. A timer lives in the
// thread of its parent and is only used there.
class OneShotTimer : public QObject {
    Q_OBJECT

public:
    // Makes a timer of the given name and interval (milliseconds) with the given parent.
    using Factory =
        std::function<OneShotTimer*(const QString& name, int interval, QObject* parent)>;

    // A timer made by the installed factory, or else (also when the factory makes none
    // for the name) one that runs on QTimer. The name becomes its object name, by which
    // tests find it.
    static OneShotTimer* create(const QString& name, int interval, QObject* parent);
    // Installs the factory for the timers created afterwards; an empty one restores the
    // QTimer-based timers.
    static void setFactory(Factory factory);

    int interval() const;
    // Starts the countdown, or starts it again from the full interval.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();

protected:
    OneShotTimer(const QString& name, int interval, QObject* parent);

private:
    const int m_interval;
};
