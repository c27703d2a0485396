#pragma once

#include <functional>

#include <QObject>

class Connection;
class OneShotTimer;

// The bound of a USB connection attempt: from the opening of the link until the device
// is initialised and streams its state (the request for the stream is the attempt's
// last). Nothing the device sends extends it, neither an answer it starts over nor
// payloads it announces in turn without end: when it runs out before, one log line says
// so, the connection gives its initialisation up (nothing is asked or awaited any more)
// and reports attemptTimedOut(), once per attempt. It follows the connection's own
// signals (the link opened or closed, the device initialised, a state received). Lives
// in the connection's thread.
class UsbAttemptBound : public QObject {
    Q_OBJECT

public:
    // Longest USB connection attempt, all told: the slowest stored program, every step of
    // the initialisation asked as often as it may be and the program's transfer started
    // over fit in it several times.
    static constexpr int sc_timeout = 60000; // milliseconds

    // giveUp ends the connection's initialisation sequence.
    UsbAttemptBound(Connection* connection, int timeout, std::function<void()> giveUp);

private:
    void onHandleConnectedChanged(bool connected);
    void onDeviceInitFinished();
    void onStateReceived();
    // The device is initialised and has sent a state since the link opened.
    bool isAttemptOver() const;
    void onTimeout();

    Connection* const m_connection;
    OneShotTimer* const m_timer;
    const std::function<void()> m_giveUp;
    // A state arrived since the link opened.
    bool m_stateReceived = false;
};
