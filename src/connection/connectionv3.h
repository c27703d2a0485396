#pragma once

#include <functional>

#include <QByteArray>

#include "connection/ctpgenerationconnection.h"
#include "connection/initialisationretry.h"
#include "connection/pendingsettings.h"
#include "protocol/pcrprotocolv3.8.h"

class OneShotTimer;
class StateStreamRequest;
class TPManager;

// The transport-independent connection of generation-3 devices. It holds the device's
// last state and machine settings, answers the getters from them, sends every
// generation-3 message through the CTP engine that its transport creates, handles every
// message received, and runs the initialisation sequence: after the transport has
// introduced the application, the first device state makes it ask for the machine
// settings, whose arrival declares the connection initialised and makes it ask for the
// current program.
//
// A request of the sequence that is not delivered or not answered is asked again, a
// bounded number of times; a device that never answers is logged and reported by
// initialisationFailed. The software settings make the device stream its state and are
// answered by the first state, not by their delivery, also when a link that came back on
// its own sends them again once the sequence has ended (retried then by a
// StateStreamRequest, its count surviving the link's own reconnections); a device that
// never answers them is reported by stateStreamNotTaken as well.
//
// It also follows the device's program memory (EEPROM): busy from the link's start,
// after each program upload and after each settings write the device received, until
// the device reports it ready or stays silent about it for the guard's interval. A
// program is sent whatever the memory's flag says; a rename or auto-start change asked
// for while the memory is busy waits and is sent when it is ready, and settings are
// written back only after the device's own have arrived. A settings change that the
// device does not take in a few attempts is dropped and reported at once, the device is
// shown with the settings it last confirmed, and its own settings are read again.
//
// Every received message is parsed into a temporary and adopted only when the parse
// succeeds. The getters may be read from any thread (under the connection's lock).
class ConnectionV3
    : public CtpGenerationConnection<ProtocolV3::PCRState, ProtocolV3::MachineSettings,
                                     ProtocolV3::NO_POWER> {
    Q_OBJECT

public:
    static constexpr int sc_eepromBusyTimeout = 15000; // milliseconds

    explicit ConnectionV3(QObject* parent = nullptr, int eepromBusyTimeout = sc_eepromBusyTimeout);
    ~ConnectionV3() override;

    QString modelName() const override;
    QString serialNumber() const override;
    bool supportsPCRProtocol() const override;
    bool supportsHeatBlockProtocol() const override;
    bool supportsLinearRampProtocol() const override;
    bool supportsFlexProtocol() const override;
    bool supportsAutoStart() const override;
    bool isEepromBusy() const;
    bool isDeviceBusy() const;

    // The generation-3 forms of the message framing.
    static int extractMessageTypeV3(QByteArray& payload);
    QByteArray serializeDelimetedToByteArray(const google::protobuf::MessageLite* message) const;
    bool parseDelimetedFromByteArray(google::protobuf::Message* message,
                                     const QByteArray& payload) const;

signals:
    void eepromBusyChanged(bool busy);
    void deviceBusyChanged(bool busy);

public slots:
    void sendAction(ProtocolV3::Action* action) override;
    void getProgramFromDevice() override;
    void sendCurrentProgram() override;
    void sendSoftwareSettings(bool initial) override;
    void sendSoftwareSettings();
    void sendMachineSettings() override;
    void getMachineSettings() override;
    void setMachineName(const QString& newMachineName) override;
    void setAutoStartOn(const bool& on) override;
    void setProgram(ProgramPtr program) override;
    void setState(const int& state) override;

protected slots:
    void firstPCRStateReceived() override;
    void handleProtobufMessage(QByteArray serialized);
    void onMessageTransferFinished(QByteArray messageData);

private slots:
    void onEepromBusyTimeout();
    void onDeviceBusy();
    void onHandleConnectedChanged(bool isHandleConnected);

protected:
    // Hands a framed message to the engine, in the connection's thread; dropped while
    // the transport is not connected or before the engine exists.
    virtual void sendMessageToTPManager(const QByteArray& payload);
    // Connects the engine's signals; called by each transport after creating the engine,
    // with the wait for an initialisation answer to begin, in resend timeouts.
    void prepareTPManagerConnections(
        int answerResendTimeouts = InitialisationRetry::sc_answerResendTimeouts);
    void calculateStartTime() override;
    void setEepromBusy(bool busy);
    void setDeviceBusy(bool busy);
    // Starts the initialisation sequence with the software settings; called by each
    // transport once its link carries.
    void startInitialisation();
    // The link closed, or a new attempt begins: the sequence asks nothing more and its
    // counts start afresh.
    void resetInitialisation();
    // The attempt's bound ran out: the sequence ends as on a closed link, and until the
    // next attempt begins, or the initialised device streams on the same link, nothing
    // more is asked of the device, whatever it confirms or answers late.
    void giveUpAttempt();
    // The held settings, for transports and the emulated device that fill them.
    void setHeldMachineSettings(const ProtocolV3::MachineSettings& settings);
    void updateHeldState(const std::function<void(ProtocolV3::PCRState&)>& change);
    bool isSoftwareSettingsSent() const { return m_softwareSettingsSent; }
    void setSoftwareSettingsSent(bool sent) { m_softwareSettingsSent = sent; }

    TPManager* m_tpManager = nullptr;

private:
    void sendActionMessage(ProtocolV3::ActionType type, ProtocolV3::Status status);
    void sendFramed(int type, const google::protobuf::MessageLite& message);
    void writeMachineSettings();
    // Asks for the device's settings (the initialisation's request).
    void askMachineSettings();
    // Writes the held settings when a change or a write waits, the device's own
    // settings have arrived, its memory is ready and no settings write is on its way;
    // explain logs why a write waits. While the attempt stands given up, the changes are
    // given up instead (told as not taken) once no write of them is on its way.
    void writeSettingsWhenPossible(bool explain = false);
    void giveUpWaitingSettings() override;
    bool settingsWriteUnderWay() const;
    // True when payload is the request of the initialisation step under way.
    bool isInitRequest(const QByteArray& payload) const;
    // The device did not take a settings change in the bounded attempts.
    void dropRefusedSettings();
    void handleState(const QByteArray& message);
    void handleMachineSettings(const QByteArray& message);
    void onTransferFailed(const QByteArray& payload);
    // Logs and reports a payload that did not reach the device; a settings change in it
    // waits to be written again.
    void reportNotSent(const QByteArray& payload, const char* reason);

    OneShotTimer* m_eepromBusyTimer;
    InitialisationRetry* m_initRetry = nullptr;
    // The software settings of a link that came back once the sequence has ended,
    // retried until the first state; made with the engine.
    StateStreamRequest* m_stateStream = nullptr;
    bool m_softwareSettingsSent = false;

    // Guarded by m_lock (read by the getters from other threads).
    // A copy of m_program's message, taken at the hand-over, so that the program object
    // is never read from the connection's thread.
    ProtocolV3::PCRProtocol m_programMessage;
    bool m_hasProgramMessage = false;
    bool m_eepromBusy = true;
    bool m_deviceBusy = false;

    // Used in the connection's thread only.
    bool m_machineSettingsReceived = false;
    // A write of the held settings asked for that waits.
    bool m_settingsWriteWaiting = false;
};
