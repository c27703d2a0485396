#include "connection/initialisationretry.h"

#include <utility>

#include <QDebug>

#include "utils/oneshottimer.h"

InitialisationRetry::InitialisationRetry(int resendTimeout, std::function<bool()> stillNeeded,
                                         QObject* parent, const QLoggingCategory& logCategory)
    : QObject(parent)
    , m_answerTimer(OneShotTimer::create(QStringLiteral("initialisation"),
                                         sc_answerResendTimeouts * resendTimeout, this))
    , m_logCategory(logCategory)
    , m_stillNeeded(std::move(stillNeeded)) {
    connect(m_answerTimer, &OneShotTimer::timeout, this, &InitialisationRetry::retry);
}

void InitialisationRetry::begin(const QString& step, std::function<void()> request) {
    m_answerTimer->stop();
    m_step = step;
    m_request = std::move(request);
    m_attempts = 1;
    m_request();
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
}

void InitialisationRetry::finish() {
    m_answerTimer->stop();
    m_step.clear();
    m_request = nullptr;
}
