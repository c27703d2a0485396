#pragma once

#include <string>

#include <QByteArray>

#include "connection/ctpgenerationconnection.h"
#include "connection/initialisationretry.h"
#include "connection/pendingsettings.h"
#include "protocol/pcrprotocolv4.0.h"

class OneShotTimer;
class StateStreamRequest;
class TPManager;

// The transport-independent connection of generation-4 devices. It holds the device's
// last state, machine settings and CTP version, answers the getters from them, sends
// every generation-4 message through the CTP engine that its transport creates, handles
// every message received, and runs the initialisation sequence: after the transport has
// introduced the application, it asks for the CTP version, the machine settings and the
// current program, then declares itself initialised and asks for the state stream. Each
// step is retried by an InitialisationRetry: a request not delivered or not answered is
// asked again, a bounded number of times, and a device that never answers is logged and
// reported by initialisationFailed. An answer moves the sequence on only in the step that
// asked for it; a late answer to a request asked again before its step was answered is
// logged and dropped. The request for the state stream, which follows the sequence, is
// answered by the first state, not by its delivery: it is retried like a step (asked
// again when no state follows within the wait for an answer; when not delivered, refused
// by a busy device or never confirmed, asked again after a resend period), its count
// surviving the link's own reconnections, and a device that never answers it is reported
// by stateStreamNotTaken and initialisationFailed.
//
// Every received message is parsed into a temporary and adopted only when the parse
// succeeds. Machine settings are written back only after the device's own settings have
// arrived. A rename or auto-start change stays pending until the device has confirmed a
// settings message that carries it: it is merged into every machine settings received
// meanwhile, and a write that is not delivered is sent again once the device is heard
// or confirms a transfer, a bounded number of times: then the change is dropped and
// reported at once, the device is shown with the settings it last confirmed, and its own
// settings are read again. Every payload that is
// not delivered is reported through messageNotSent.
class ConnectionV4
    : public CtpGenerationConnection<ProtocolV4::PCRState, ProtocolV4::MachineSettings,
                                     ProtocolV4::NO_POWER> {
    Q_OBJECT

public:
    explicit ConnectionV4(QObject* parent = nullptr);
    ~ConnectionV4() override;

    QString modelName() const override;
    QString serialNumber() const override;
    bool supportsPCRProtocol() const override;
    bool supportsHeatBlockProtocol() const override;
    bool supportsLinearRampProtocol() const override;
    bool supportsFlexProtocol() const override;
    bool supportsAutoStart() const override;
    bool isDeviceBusy() const;

    // The message in length-delimited form with its zero tail (n + 4 bytes); empty when
    // it cannot be written.
    QByteArray serializeDelimetedToByteArray(const google::protobuf::MessageLite* message) const;
    // Reads one length-delimited message from the payload (after its type byte).
    bool parseDelimetedFromByteArray(google::protobuf::Message* message,
                                     const QByteArray& payload) const;

signals:
    void deviceBusyChanged(bool busy);

public slots:
    void sendAction(ProtocolV4::Action* action) override;
    void getProgramFromDevice() override;
    void sendCurrentProgram() override;
    void sendMachineSettings() override;
    void getMachineSettings() override;
    void setMachineName(const QString& newMachineName) override;
    void setAutoStartOn(const bool& on) override;
    void setProgram(ProgramPtr program) override;
    void setState(const int& state) override;
    void getCtpVersion();
    void sendEnablePCRStates();
    void sendDisablePCRStates();

protected slots:
    void handleProtobufMessage(QByteArray serialized);
    void onMessageTransferFinished(QByteArray messageData);

protected:
    // Hands a framed message to the engine, in the connection's thread; reported as not
    // sent while the transport is not connected, before the engine exists, or when the
    // engine refuses it.
    virtual void sendMessageToTPManager(const QByteArray& payload);
    // Connects the engine's signals; called by each transport after creating the engine,
    // with the wait for an initialisation answer to begin, in resend timeouts.
    void prepareTPManagerConnections(
        int answerResendTimeouts = InitialisationRetry::sc_answerResendTimeouts);
    // Starts the initialisation sequence with the software settings; called by each
    // transport once its link is open.
    void startInitialisation();
    // The link closed, or a new attempt begins: the sequence asks nothing more and its
    // counts start afresh.
    void resetInitialisation();
    // The attempt's bound ran out: the sequence ends as on a closed link, and until the
    // next attempt begins, or the initialised device streams on the same link, nothing
    // more is asked of the device, whatever it confirms or answers late.
    void giveUpAttempt();
    // Frames the message with its type byte and sends it.
    void sendMessage(ProtocolV4::MessageType type, const google::protobuf::MessageLite& message);
    void calculateStartTime() override;
    void setDeviceBusy(bool busy);

    TPManager* m_tpManager = nullptr;
    bool m_softwareSettingsSent = false;

private:
    // The steps of the initialisation sequence, in their order.
    enum class InitStep { SoftwareSettings, CtpVersion, MachineSettings, Program };
    // What an answer of a step is to the sequence.
    enum class InitAnswer {
        Awaited, // the answer of the step under way
        Late,    // the answer to an ask repeated before the step was answered: dropped
        Unasked, // no step of the sequence awaits it
    };

    static QString initStepName(InitStep step);
    // Classifies an answer of the step that has just arrived (a late one is logged).
    InitAnswer initAnswerOf(InitStep step);
    // The step's request is asked outside the sequence: its next answer is taken.
    void forgetLateAnswers(InitStep step);
    void askCtpVersion();
    void askMachineSettings();
    void askProgram();
    void handleProgram(const QByteArray& message);

    void sendActionMessage(ProtocolV4::ActionType type, ProtocolV4::Status status);
    // Moves the sequence to step and sends its request.
    void enterInitStep(InitStep step);
    void sendInitRequest(InitStep step);
    // True while step is under way, its answer not yet received.
    bool isInitStepUnderWay(InitStep step) const;
    // True when payload is the request of the step under way.
    bool isInitRequest(const QByteArray& payload) const;
    void handleState(const QByteArray& message);
    void handleMachineSettings(const QByteArray& message);
    void handleCtpVersion(const QByteArray& message);
    // Merges the pending changes into settings received from the device.
    void mergePendingSettings(ProtocolV4::MachineSettings& settings);
    // Sends the held settings when changes are pending, the device's settings have
    // arrived and no settings message is on its way already; while the attempt stands
    // given up, the changes are given up instead (told as not taken).
    void writeBackPendingSettings();
    // A rename or auto-start change asked for: written, kept until the device's settings
    // arrive, or given up when it cannot go.
    void writeChangedSettings();
    void giveUpWaitingSettings() override;
    bool settingsWriteUnderWay() const;
    void onSettingsDelivered(const QByteArray& message);
    void onTransferFailed(const QByteArray& payload);
    // Asks for the state stream, the request that follows the sequence, through its retry.
    void askStateStream();
    // The request for the state stream is awaited and asked no more, and a request on a
    // later link counts afresh: a state answered it, or the link closed.
    void endStateStreamRequest();
    // The device did not take a settings change in the bounded attempts.
    void dropRefusedSettings();
    void reportNotSent(const QByteArray& payload, const char* reason);

    // Guarded by m_lock (read by the getters from other threads).
    ProtocolV4::CTP_version m_ctpVersion;
    // A copy of m_program's message, taken at the hand-over, so that the program object
    // is never read from the connection's thread.
    ProtocolV4::PCRProtocol m_programMessage;
    bool m_hasProgramMessage = false;
    bool m_deviceBusy = false;

    // Used in the connection's thread only.
    bool m_machineSettingsReceived = false;
    // Retries the step under way; made with the engine.
    InitialisationRetry* m_initRetry = nullptr;
    // The step under way while m_initRetry is active.
    InitStep m_initStep = InitStep::SoftwareSettings;
    // The request for the state stream, retried until the first state; made with the
    // engine.
    StateStreamRequest* m_stateStream = nullptr;
};
