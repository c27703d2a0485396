#pragma once

#include <functional>

#include <QHash>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

class OneShotTimer;

// The bounded retry of the steps of a connection's initialisation sequence. A step's
// request that is not delivered, or whose answer has not begun to arrive
// sc_answerResendTimeouts resend timeouts of the transfer engine after its delivery, is
// asked again; once a step has gone unanswered sc_attempts times the sequence gives up:
// one log line says that the device stays uninitialised and gaveUp() is emitted. A step
// is retried only while stillNeeded says so (the link is open and the connection not yet
// initialised). Logs in the connection's category. Lives in the connection's thread.
//
// The count of a step's unanswered asks holds for the whole connection attempt: a step
// begun again because the sequence started over (the link came back on its own) keeps
// it, and the ask that was awaited then counts as unanswered. reset() forgets the counts
// when the link closes or a new attempt begins, and ends every wait.
//
// An answer is taken only in the step that asked for it. Once a step is answered, the
// other asks of it still outstanding may be answered late: such a late answer is
// recognised (isLateAnswer) and logged, and the connection drops it.
//
// The wait covers only the time a device takes to begin its answer: the answer's own
// length (seconds for a stored program over Bluetooth LE) never counts against it. A
// wait that ends while answerArriving says that a payload is being received asks again
// only once that payload has ended (receptionEnded) without being the answer, or once a
// whole wait has passed without new data of it (answerFrameReceived): a payload
// announced again and again without its data is no answer. A link
// that is taken for lost after a silence (Bluetooth LE) waits fewer resend timeouts, so
// that a request the device missed is asked again before the link is torn down.
// Each request sent and each new data of a payload received while a step is under way
// is reported by progressed(), which the connecting time of a link follows.
class InitialisationRetry : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_attempts = 3;
    static constexpr int sc_answerResendTimeouts = 6;

    // resendTimeout is the engine's (milliseconds); answerArriving is true while the
    // engine receives a payload from the device; answerResendTimeouts is the wait for
    // an answer to begin, in resend timeouts; timerName names the timer of that wait.
    InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded,
                        std::function<bool()> answerArriving, QObject* parent,
                        const QLoggingCategory& logCategory = *QLoggingCategory::defaultCategory(),
                        int answerResendTimeouts = sc_answerResendTimeouts,
                        const QString& timerName = QStringLiteral("initialisation"));

    // Starts a step (its name is for the log) and sends its request now.
    void begin(const QString& step, std::function<void()> request);
    // The step's request reached the device: its answer is awaited from now on.
    void delivered();
    // The step's request was not delivered: asks again, or gives up.
    void retry();
    // The step under way was answered: nothing is awaited any more, and the step's other
    // asks still outstanding may be answered late.
    void answered();
    // True, with a log line, when an answer of the given step, which is not under way,
    // answers an ask repeated before the step was answered: the caller drops it.
    bool isLateAnswer(const QString& step);
    // The step's request was asked outside the sequence: its next answer is taken.
    void forgetLateAnswers(const QString& step) { m_lateAnswers.remove(step); }
    // The sequence ended: nothing is awaited any more.
    void finish();
    // The link closed, or a new attempt begins: nothing is awaited or asked again, and the
    // counts of unanswered asks and late answers are forgotten.
    void reset();
    // The payload the engine was receiving has ended (and was handled).
    void receptionEnded();
    // New data of a payload from the device arrived.
    void answerFrameReceived();
    bool isActive() const { return !m_step.isEmpty(); }
    const QString& step() const { return m_step; }

signals:
    // The sequence goes on: a request was sent, or new data of an answer arrived.
    void progressed();
    // The given step went unanswered in all its attempts: the device stays uninitialised.
    void gaveUp(const QString& step);

private:
    void onAnswerWaitOver();
    // The ask under way went unanswered: asks again, or gives up.
    void askAgain();
    // Counts the ask under way as unanswered; true (logged, and the sequence ended) when
    // that was the step's last attempt.
    bool countUnanswered();
    void send();

    OneShotTimer* const m_answerTimer;
    const QLoggingCategory& m_logCategory;
    const std::function<bool()> m_stillNeeded;
    const std::function<bool()> m_answerArriving;
    QString m_step;
    std::function<void()> m_request;
    // Asks of the step under way that the device may still answer.
    int m_outstanding = 0;
    // The wait for the answer ended while a payload was arriving: it is prolonged by
    // one wait at a time while new data of the payload comes.
    bool m_answerDue = false;
    // New data of a payload arrived since the wait was last prolonged.
    bool m_dataSinceWait = false;
    // Unanswered asks of each step in the attempt.
    QHash<QString, int> m_unanswered;
    // Answers still expected to asks of steps already answered.
    QHash<QString, int> m_lateAnswers;
};
