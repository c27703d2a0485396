#pragma once

#include <QElapsedTimer>

#include "connection/connectionv3.h"

// A generation-3 connection without a device. It fills the held machine settings and
// state itself, produces new readings every second, keeps the program sent to it and
// hands it back when asked, so that the application can be shown and tested without
// hardware. A device with an even index is initialised but never connected. Lives in
// the main thread.
class ConnectionV3Emul : public ConnectionV3 {
    Q_OBJECT

public:
    static constexpr int sc_tickInterval = 1000;  // milliseconds
    static constexpr int sc_resendTimeout = 1300; // milliseconds (the engine is never fed)
    static constexpr int sc_ticksPerCycle = 140;
    static const QByteArray sc_pcrProgram;

    explicit ConnectionV3Emul(int index, QObject* parent = nullptr,
                              int tickInterval = sc_tickInterval,
                              int eepromBusyTimeout = sc_eepromBusyTimeout);
    ~ConnectionV3Emul() override;

    bool isConnected() const override;
    QString connectionID() const override;
    QString getRandomString() const;
    // The tick counter shared by every emulated device starts again (tests).
    static void resetTickCounter();

public slots:
    void sendAction(ProtocolV3::Action* action) override;
    void connectionInit() override;
    void connectDevice() override;
    void disconnectHandle() override;

protected:
    void sendMessageToTPManager(const QByteArray& payload) override;
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onGetCurrentProgramTimeout();

private:
    const int m_emulIndex;
    const int m_tickInterval;
    const QString m_randomSerial;
    bool m_isConnected = false;
    QElapsedTimer m_elapsedTimer;
    int m_cycle = 0;
    QByteArray m_programBytes;
};
