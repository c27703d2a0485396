/*
 * Retries one initialisation request at a time until it is answered: begin sends it, delivered
 * starts the answer wait, and an expired wait, failed delivery or reception that was not the
 * answer asks again, counting unanswered asks per step until the limit gives up; answers to
 * earlier copies are counted so they can be dropped later.
 */
#include "connection/initialisationretry.h"

#include <utility>

#include <QDebug>

#include "utils/oneshottimer.h"

InitialisationRetry::InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded,
                                         std::function<bool()> answerArriving, QObject* parent,
                                         const QLoggingCategory& logCategory,
                                         int answerResendTimeouts, const QString& timerName)
    : QObject(parent)
    , m_answerTimer(OneShotTimer::create(timerName, answerResendTimeouts * resendTimeout, this))
    , m_logCategory(logCategory)
    , m_stillNeeded(std::move(stillNeeded))
    , m_answerArriving(std::move(answerArriving)) {
    connect(m_answerTimer, &OneShotTimer::timeout, this, &InitialisationRetry::onAnswerWaitOver);
}

void InitialisationRetry::begin(const QString& step, std::function<void()> request) {
    // The sequence started over while an ask was awaited: the link came back on its own,
    // and the ask went unanswered.
    if (isActive() && m_stillNeeded() && countUnanswered()) {
        return;
    }
    m_answerTimer->stop();
    m_answerDue = false;
    m_step = step;
    m_request = std::move(request);
    m_outstanding = 0;
    send();
}

void InitialisationRetry::send() {
    ++m_outstanding;
    m_request();
    emit progressed();
}

void InitialisationRetry::delivered() {
    if (isActive()) {
        m_answerTimer->start();
    }
}

void InitialisationRetry::retry() {
    if (!isActive()) {
        return;
    }
    // Not delivered: never answered.
    m_outstanding = qMax(0, m_outstanding - 1);
    askAgain();
}

void InitialisationRetry::askAgain() {
    // Also while the wait was prolonged for a payload arriving.
    m_answerTimer->stop();
    m_answerDue = false;
    if (!m_stillNeeded()) {
        finish();
        return;
    }
    if (countUnanswered()) {
        return;
    }
    qCWarning(m_logCategory).nospace().noquote()
        << "Initialisation step not answered (" << m_step << "); asked again, attempt "
        << m_unanswered.value(m_step) + 1 << " of " << sc_attempts;
    send();
}

bool InitialisationRetry::countUnanswered() {
    // The counts survive finish and begin and are cleared only by reset, so unanswered asks of one
    // step add up across restarts of the sequence.
    if (++m_unanswered[m_step] < sc_attempts) {
        return false;
    }
    qCWarning(m_logCategory).nospace().noquote()
        << "The device did not answer its initialisation (" << m_step << ") after " << sc_attempts
        << " attempts; the device stays uninitialised";
    // The step is copied because finish clears it before gaveUp is emitted.
    const QString step = m_step;
    finish();
    emit gaveUp(step);
    return true;
}

void InitialisationRetry::onAnswerWaitOver() {
    // Perhaps the answer, perhaps another payload: decided when it has ended, as long as
    // its new data keeps coming. A payload announced again and again without its data
    // never ends, and is no answer.
    const bool arriving = isActive() && m_answerArriving && m_answerArriving();
    // The first expiry during an arrival always extends the wait and marks the answer as due; a
    // later expiry extends it only if data came in meanwhile.
    if (arriving && (!m_answerDue || m_dataSinceWait)) {
        m_answerDue = true;
        m_dataSinceWait = false;
        m_answerTimer->start();
        return;
    }
    askAgain();
}

void InitialisationRetry::receptionEnded() {
    // An answer calls finish, which clears m_answerDue, so a reception that ends with the flag
    // still set was not the answer and the step is asked again.
    if (std::exchange(m_answerDue, false)) {
        askAgain();
    }
}

void InitialisationRetry::answerFrameReceived() {
    if (isActive()) {
        m_dataSinceWait = true;
        emit progressed();
    }
}

void InitialisationRetry::answered() {
    if (!isActive()) {
        return;
    }
    if (m_outstanding > 1) {
        // Each extra copy sent may still be answered; for three sends answered once, two late
        // answers of this step are recorded for isLateAnswer to drop.
        m_lateAnswers[m_step] += m_outstanding - 1;
    }
    finish();
}

bool InitialisationRetry::isLateAnswer(const QString& step) {
    const auto late = m_lateAnswers.find(step);
    if (late == m_lateAnswers.end()) {
        return false;
    }
    if (--late.value() <= 0) {
        m_lateAnswers.erase(late);
    }
    qCWarning(m_logCategory).nospace().noquote()
        << "A late answer to the initialisation step " << step << ", already answered, is dropped";
    return true;
}

void InitialisationRetry::finish() {
    m_answerTimer->stop();
    m_answerDue = false;
    m_step.clear();
    m_request = nullptr;
    m_outstanding = 0;
}

void InitialisationRetry::reset() {
    finish();
    m_unanswered.clear();
    m_lateAnswers.clear();
}
