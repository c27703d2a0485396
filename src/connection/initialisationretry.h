#pragma once

#include <functional>

#include <QLoggingCategory>
#include <QObject>
#include <QString>

class OneShotTimer;

// The bounded retry of the steps of a connection's initialisation sequence. A step's
// request that is not delivered, or whose answer has not begun to arrive
// sc_answerResendTimeouts resend timeouts of the transfer engine after its delivery, is
// asked again, at most sc_attempts times in all; after the last attempt one log line
// says that the device stays uninitialised. A step is retried only while stillNeeded
// says so (the link is open and the connection not yet initialised). Logs in the
// connection's category. Lives in the connection's thread.
//
// The wait covers only the time a device takes to begin its answer: the answer's own
// length (seconds for a stored program over Bluetooth LE) never counts against it. A
// wait that ends while answerArriving says that a payload is being received asks again
// only once that payload has ended (receptionEnded) without being the answer. A link
// that is taken for lost after a silence (Bluetooth LE) waits fewer resend timeouts, so
// that a request the device missed is asked again before the link is torn down.
// Each request sent and each answer still arriving is reported by progressed(), which
// the connecting time of a link follows.
class InitialisationRetry : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_attempts = 3;
    static constexpr int sc_answerResendTimeouts = 6;

    // resendTimeout is the engine's (milliseconds); answerArriving is true while the
    // engine receives a payload from the device; answerResendTimeouts is the wait for
    // an answer to begin, in resend timeouts.
    InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded,
                        std::function<bool()> answerArriving, QObject* parent,
                        const QLoggingCategory& logCategory = *QLoggingCategory::defaultCategory(),
                        int answerResendTimeouts = sc_answerResendTimeouts);

    // Starts a step (its name is for the log) and sends its request now.
    void begin(const QString& step, std::function<void()> request);
    // The step's request reached the device: its answer is awaited from now on.
    void delivered();
    // The step's request was not delivered, or its answer did not come: asks again, or
    // gives up after the last attempt.
    void retry();
    // The step was answered, or the sequence ended: nothing is awaited any more.
    void finish();
    // The payload the engine was receiving has ended (and was handled).
    void receptionEnded();
    bool isActive() const { return !m_step.isEmpty(); }
    const QString& step() const { return m_step; }

signals:
    // The sequence goes on: a request was sent, or an answer is still arriving.
    void progressed();

private:
    void onAnswerWaitOver();

    OneShotTimer* const m_answerTimer;
    const QLoggingCategory& m_logCategory;
    const std::function<bool()> m_stillNeeded;
    const std::function<bool()> m_answerArriving;
    QString m_step;
    std::function<void()> m_request;
    int m_attempts = 0;
    // The wait for the answer ended while a payload was arriving.
    bool m_answerDue = false;
};
