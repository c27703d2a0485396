#pragma once

#include <QObject>

#include "core/devicestates/devicestate.h"

// The state a device was last asked to take (requested) and the state it last
// reported and that was accepted (current). Requests go on to the connection
// through stateChangeRequested; reports are filtered, so that the stale states a
// device sends while a new program is loaded and started never reach the views.
class DeviceStateController : public QObject {
    Q_OBJECT

public:
    explicit DeviceStateController(QObject* parent = nullptr);

    PCRConst::DeviceStatus currentState() const { return m_currentState.state(); }
    PCRConst::DeviceStatus requestedState() const { return m_requestedState.state(); }
    // A request is pending: one was made and the device has not yet reported it.
    bool isStateChanging() const;

signals:
    void currentStateChanged(PCRConst::DeviceStatus currentState);
    void stateChangeRequested(PCRConst::DeviceStatus newState);

public slots:
    // Records a requested state without asking the device for it.
    void setRequestedState(PCRConst::DeviceStatus newState);
    // Asks the device for a state, unless that state is already requested.
    void requestState(PCRConst::DeviceStatus newState);
    // Filters a state reported by the device.
    void updateCurrentState(PCRConst::DeviceStatus state);

private:
    DeviceState m_requestedState;
    DeviceState m_currentState;
};
