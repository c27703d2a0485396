/*
 * Drives the request for a device's state stream through an InitialisationRetry under the step
 * "state stream", so its unanswered asks are counted and bounded like the sequence's steps. For
 * each ask, the retry calls a lambda that sends at once or, after a request not delivered, starts
 * the resend timer, whose timeout sends while still wanted. The engine's reception signals keep
 * the wait open while a payload arrives. The retry's gaveUp ends everything and is passed on.
 */
#include "connection/statestreamrequest.h"

#include <utility>

#include <QDebug>

#include "connection/initialisationretry.h"
#include "protocol/ctpmanager.h"
#include "utils/oneshottimer.h"

StateStreamRequest::StateStreamRequest(TPManager* engine, std::function<bool()> wanted,
                                       std::function<void()> request, int answerResendTimeouts,
                                       QObject* parent, const QLoggingCategory& logCategory)
    : QObject(parent)
    , m_retry(new InitialisationRetry(
          engine->resendTimeout(), wanted, [engine] { return engine->isReceiving(); }, this,
          logCategory, answerResendTimeouts, QStringLiteral("stateStream")))
    , m_resend(
          OneShotTimer::create(QStringLiteral("stateStreamResend"), engine->resendTimeout(), this))
    , m_logCategory(logCategory)
    , m_wanted(std::move(wanted))
    , m_request(std::move(request)) {
    connect(m_retry, &InitialisationRetry::gaveUp, this, [this] {
        qCWarning(m_logCategory).nospace()
            << "The device did not take the request for its state stream in "
            << InitialisationRetry::sc_attempts << " attempts; it sends no state";
        // end() runs before the signal, so listeners already find nothing awaited.
        end();
        emit gaveUp();
    });
    connect(engine, &TPManager::receptionProgressed, m_retry,
            &InitialisationRetry::answerFrameReceived);
    connect(engine, &TPManager::receptionEnded, m_retry, &InitialisationRetry::receptionEnded);
    connect(m_resend, &OneShotTimer::timeout, this, [this] {
        m_notDelivered = false;
        if (m_wanted()) {
            m_request();
        }
    });
}

void StateStreamRequest::ask() {
    m_notDelivered = false;
    m_resend->stop();
    // Without the stream the device is never heard of again: no state, no run followed.
    m_retry->begin(QStringLiteral("state stream"), [this] {
        // After a request that was not delivered, the next ask waits one resend period instead of
        // going out at once.
        if (m_notDelivered) {
            m_resend->start();
        } else {
            m_request();
        }
    });
}

void StateStreamRequest::delivered() {
    m_retry->delivered();
}

void StateStreamRequest::notDelivered() {
    if (!m_retry->isActive()) {
        return;
    }
    qCWarning(m_logCategory) << "The request for the state stream was not delivered";
    // Set before retry(), so that an ask the retry makes goes through the resend timer.
    m_notDelivered = true;
    m_retry->retry();
}

void StateStreamRequest::end() {
    m_retry->reset();
    m_resend->stop();
    m_notDelivered = false;
}

bool StateStreamRequest::isAwaited() const {
    return m_retry->isActive();
}
