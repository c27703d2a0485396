#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "protocol/pcrprotocolv4.0.h"
#include "simctppeer.h"

// A generation-4 cycler's firmware on top of the device-side CTP peer: it answers the
// initialisation sequence, keeps the program it is sent, runs it in simulated time and
// streams its state while asked to. It frames and reads its messages itself (type byte,
// varint length, message, zero tail) and counts payloads that break that layout.
class SimDeviceV4 : public QObject {
    Q_OBJECT

public:
    struct Config {
        int maxFrameSize = 31;
        int resendTimeout = 500;
        int statePeriod = 1000;  // milliseconds between two states
        int secondsPerState = 1; // simulated run time per state
        // Stops streaming its state when the link drops, until asked again.
        bool stopsStreamingOnLinkLoss = false;
        bool refusesSettings = false; // answers every settings write with DeviceBusy
        // Answers every payload with DeviceBusy, as while busy (just after a program).
        bool refusesTransfers = false;
        // When above 0, the settings writes still taken before the cycler turns busy: the
        // last of them is taken, and from then on refusesTransfers holds.
        int settingsBeforeBusy = 0;
        bool refusesPrograms = false; // answers every program sent with DeviceBusy
        // Answers every request for its state stream with DeviceBusy.
        bool refusesStateStream = false;
        // Milliseconds the firmware takes to begin its answer to a request.
        int answerDelay = 0;
        // The run moves on only once the state last sent has left for the host, so that
        // every state of the run reaches the host however slow the link.
        bool pacedByHost = false;
    };

    explicit SimDeviceV4(const Config& config, QObject* parent = nullptr);

    // The program the cycler holds when it is made: a PCR program the application reads.
    static ProtocolV4::PCRProtocol storedProgram();
    // A stored program the application cannot read (five holds, no cycle step), for a
    // cycler whose program cannot be read back: give it with setProgram.
    static ProtocolV4::PCRProtocol unreadableProgram();
    // The payload asks for the state stream (START_SEND_CURRENT_STATE).
    static bool isStateStreamRequest(const QByteArray& payload);

    SimCtpPeer& peer() { return m_peer; }
    Config& config() { return m_config; }
    ProtocolV4::MachineSettings& settings() { return m_settings; }
    const ProtocolV4::PCRProtocol& program() const { return m_program; }
    void setProgram(const ProtocolV4::PCRProtocol& program) { m_program = program; }
    const ProtocolV4::SoftwareSettings& softwareSettings() const { return m_softwareSettings; }
    ProtocolV4::Status status() const { return m_status; }
    // Received messages in order: "SOFTWARE_SETTINGS", "ACTION GET_CTP_VER", ...
    QStringList receivedLog() const { return m_receivedLog; }
    int badPayloads() const { return m_badPayloads; }
    int programsReceived() const { return m_programsReceived; }
    int settingsReceived() const { return m_settingsReceived; }
    int stateRequests() const { return m_stateRequests; }
    quint32 elapsed() const { return m_elapsed; }
    bool isStreaming() const { return m_stateTimer.isActive(); }
    // Sends a message of the given type as the device would.
    void sendMessage(int type, const google::protobuf::MessageLite& message);
    // Sends any payload bytes, well-formed or not.
    void sendRawPayload(const QByteArray& payload);
    // Power cycle: forgets the link (CTP state, streaming), keeps settings and program.
    void powerCycle();
    // The radio link dropped: the transfers start afresh, the answers kept back are lost
    // with it, and the stream stops when the
    // firmware is made so.
    void linkLost();
    // Sends one state now.
    void sendState();
    // The run goes on by the given seconds (when it runs) and the state is sent, as
    // at the end of a state period.
    void advanceBy(quint32 seconds);
    // The next action of this type is received (and logged) but not acted upon, as by
    // firmware that lost it.
    void ignoreNextAction(ProtocolV4::ActionType type) { m_ignoredActions.append(type); }
    // Every action of this type is received (and logged) but never acted upon.
    void ignoreAction(ProtocolV4::ActionType type) { m_alwaysIgnored.append(type); }
    // While held, a request for the program is answered with the program held at that
    // moment, but the answer is kept back until releaseProgramAnswers sends it, as by a
    // slow link that delivers a long answer late.
    void holdProgramAnswers() { m_holdProgramAnswers = true; }
    void releaseProgramAnswers();
    int heldProgramAnswers() const { return int(m_heldProgramAnswers.size()); }

public slots:
    void receiveBytes(const QByteArray& bytes);

signals:
    void frameOut(QByteArray frame);
    void messageReceived(QString name);
    // A payload the device sent was confirmed by the host.
    void payloadSent(QByteArray payload);
    // A state was queued for the host; one that dropped an older state still waiting is
    // not told again.
    void stateQueued(quint32 timeInSec);

private:
    void handlePayload(const QByteArray& payload);
    void handleAction(const ProtocolV4::Action& action);
    // Sends the answer to a request, after the firmware's answer delay.
    void answer(int type, const google::protobuf::MessageLite& message);
    // Reads the message after the type byte; false (and counted) when malformed.
    bool readMessage(const QByteArray& payload, google::protobuf::MessageLite& message);
    void advance();
    quint32 totalTime() const;

    Config m_config;
    SimCtpPeer m_peer;
    QTimer m_stateTimer;
    ProtocolV4::MachineSettings m_settings;
    ProtocolV4::PCRProtocol m_program;
    ProtocolV4::SoftwareSettings m_softwareSettings;
    ProtocolV4::Status m_status = ProtocolV4::STOPPED;
    quint32 m_elapsed = 0;
    QStringList m_receivedLog;
    int m_badPayloads = 0;
    int m_programsReceived = 0;
    int m_settingsReceived = 0;
    int m_stateRequests = 0;
    QList<ProtocolV4::ActionType> m_ignoredActions;
    QList<ProtocolV4::ActionType> m_alwaysIgnored;
    bool m_holdProgramAnswers = false;
    QList<QByteArray> m_heldProgramAnswers;
};
