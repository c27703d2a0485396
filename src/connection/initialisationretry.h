#pragma once

#include <functional>

#include <QLoggingCategory>
#include <QObject>
#include <QString>

class OneShotTimer;

// The bounded retry of the steps of a connection's initialisation sequence. A step's
// request that is not delivered, or whose answer does not come within
// sc_answerResendTimeouts resend timeouts of the transfer engine after its delivery, is
// asked again, at most sc_attempts times in all; after the last attempt one log line
// says that the device stays uninitialised. A step is retried only while stillNeeded
// says so (the link is open and the connection not yet initialised). Logs in the
// connection's category. Lives in the connection's thread.
class InitialisationRetry : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_attempts = 3;
    static constexpr int sc_answerResendTimeouts = 6;

    // resendTimeout is the engine's (milliseconds).
    InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded, QObject* parent,
                        const QLoggingCategory& logCategory = *QLoggingCategory::defaultCategory());

    // Starts a step (its name is for the log) and sends its request now.
    void begin(const QString& step, std::function<void()> request);
    // The step's request reached the device: its answer is awaited from now on.
    void delivered();
    // The step's request was not delivered, or its answer did not come: asks again, or
    // gives up after the last attempt.
    void retry();
    // The step was answered, or the sequence ended: nothing is awaited any more.
    void finish();
    bool isActive() const { return !m_step.isEmpty(); }
    const QString& step() const { return m_step; }

private:
    OneShotTimer* const m_answerTimer;
    const QLoggingCategory& m_logCategory;
    const std::function<bool()> m_stillNeeded;
    QString m_step;
    std::function<void()> m_request;
    int m_attempts = 0;
};
