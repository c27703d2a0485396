/*
 * Keeps the state last requested of a device and the state last accepted from it. Each request is
 * passed on once. Each report is checked against the pending request before it becomes current and
 * reaches the views.
 */
#include "core/devicestates/devicestatecontroller.h"

#include <QDebug>

DeviceStateController::DeviceStateController(QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<PCRConst::DeviceStatus>("PCRConst::DeviceStatus");
}

bool DeviceStateController::isStateChanging() const {
    // An unknown request means none was made, so a fresh controller is never changing.
    return !m_requestedState.isUnknown() && m_requestedState != m_currentState;
}

void DeviceStateController::setRequestedState(PCRConst::DeviceStatus newState) {
    m_requestedState.setState(newState);
}

void DeviceStateController::requestState(PCRConst::DeviceStatus newState) {
    // Asking again for the pending state emits nothing, so the device is asked once.
    if (m_requestedState.state() == newState) {
        return;
    }
    m_requestedState.setState(newState);
    emit stateChangeRequested(newState);
}

void DeviceStateController::updateCurrentState(PCRConst::DeviceStatus state) {
    const DeviceState report(state);
    if (m_currentState == report) {
        return;
    }
    // After a start the device may still report the run it had before: the first
    // running report only moves the request on, the next one is believed.
    if (m_requestedState.isReset() && report.isRunning()) {
        m_requestedState.setState(PCRConst::DS_START_UP);
        return;
    }
    if (m_requestedState.isStartUp() && (report.isStopped() || report.isFinished())) {
        m_requestedState.setState(PCRConst::DS_RUNNING);
        return;
    }
    if ((m_requestedState.isLoading() || m_requestedState.isReset()) &&
        (report.isStopped() || report.isFinished() || report.isPaused())) {
        qInfo() << "Stopped/Finished/Paused state received during protocol loading. Ignoring...";
        return;
    }
    // An accepted report also becomes the request, which ends the pending change: requested
    // RUNNING and then reported RUNNING turns isStateChanging false.
    m_requestedState = report;
    m_currentState = report;
    emit currentStateChanged(state);
}
