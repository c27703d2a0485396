#pragma once

#include <functional>

#include <QLoggingCategory>
#include <QObject>

class InitialisationRetry;
class OneShotTimer;
class TPManager;

// The request that makes a device stream its state once its initialisation sequence has
// ended, answered by the first state and not by its delivery: it is retried like a step
// of the sequence. It is asked again when no state follows within the wait for an
// answer, and, when it was not delivered (refused by a busy device or never confirmed),
// asked again after a resend period of the engine; its count survives the link's own
// reconnections, and a device that never answers it is logged once and reported by
// gaveUp(). Asked only while wanted says so (the link is open and the sequence has
// ended). Lives in the connection's thread, made with the engine.
class StateStreamRequest : public QObject {
    Q_OBJECT

public:
    // request sends the request; answerResendTimeouts is the wait for the first state to
    // begin, in resend timeouts of the engine.
    StateStreamRequest(TPManager* engine, std::function<bool()> wanted,
                       std::function<void()> request, int answerResendTimeouts, QObject* parent,
                       const QLoggingCategory& logCategory);

    // Asks now; a request still unanswered, from a link that came back on its own, counts
    // as unanswered.
    void ask();
    // The request reached the device: its first state is awaited from now on.
    void delivered();
    // The request was not delivered: asks again after a resend period, or gives up.
    void notDelivered();
    // Awaited and asked no more, and a request on a later link counts afresh: a state
    // answered it, or the link closed.
    void end();
    bool isAwaited() const;

signals:
    // The device never answered the request with a state in all its attempts: it is
    // never heard of again.
    void gaveUp();

private:
    InitialisationRetry* const m_retry;
    // Asks again a resend period after a request not delivered.
    OneShotTimer* const m_resend;
    const QLoggingCategory& m_logCategory;
    const std::function<bool()> m_wanted;
    const std::function<void()> m_request;
    // The last request was not delivered: the next waits for m_resend.
    bool m_notDelivered = false;
};
