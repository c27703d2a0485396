#include "connection/initialisationretry.h"

#include <utility>

#include <QDebug>

#include "utils/oneshottimer.h"

InitialisationRetry::InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded,
                                         std::function<bool()> answerArriving, QObject* parent,
                                         const QLoggingCategory& logCategory,
                                         int answerResendTimeouts)
    : QObject(parent)
    , m_answerTimer(OneShotTimer::create(QStringLiteral("initialisation"),
                                         answerResendTimeouts * resendTimeout, this))
    , m_logCategory(logCategory)
    , m_stillNeeded(std::move(stillNeeded))
    , m_answerArriving(std::move(answerArriving)) {
    connect(m_answerTimer, &OneShotTimer::timeout, this, &InitialisationRetry::onAnswerWaitOver);
}

void InitialisationRetry::begin(const QString& step, std::function<void()> request) {
    m_answerTimer->stop();
    m_answerDue = false;
    m_step = step;
    m_request = std::move(request);
    m_attempts = 1;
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
    m_answerDue = false;
    if (!m_stillNeeded()) {
        finish();
        return;
    }
    if (m_attempts >= sc_attempts) {
        qCWarning(m_logCategory).nospace().noquote()
            << "The device did not answer its initialisation (" << m_step << ") after "
            << sc_attempts << " attempts; the device stays uninitialised";
        finish();
        return;
    }
    ++m_attempts;
    qCWarning(m_logCategory).nospace().noquote()
        << "Initialisation step not answered (" << m_step << "); asked again, attempt "
        << m_attempts << " of " << sc_attempts;
    m_request();
    emit progressed();
}

void InitialisationRetry::onAnswerWaitOver() {
    if (isActive() && m_answerArriving && m_answerArriving()) {
        // Perhaps the answer, perhaps another payload: decided when it has ended.
        m_answerDue = true;
        emit progressed();
        return;
    }
    retry();
}

void InitialisationRetry::receptionEnded() {
    if (std::exchange(m_answerDue, false)) {
        retry();
    }
}

void InitialisationRetry::finish() {
    m_answerTimer->stop();
    m_answerDue = false;
    m_step.clear();
    m_request = nullptr;
}
