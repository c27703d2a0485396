#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "protocol/pcrprotocolv3.8.h"
#include "simctppeer.h"

// A generation-3 cycler's firmware on top of the device-side CTP peer. Once the
// application has introduced itself it streams its state; it answers the requests for
// its machine settings and program, keeps the program and settings it is written, and
// reports its program memory (EEPROM) busy while it stores them and ready afterwards.
// A write that arrives while the memory is busy is refused and counted (lost).
class SimDeviceV3 : public QObject {
    Q_OBJECT

public:
    struct Config {
        int maxFrameSize = 64;
        int resendTimeout = 500;
        int statePeriod = 1000;       // milliseconds between two states
        int secondsPerState = 1;      // simulated run time per state
        int eepromWriteTime = 50;     // milliseconds the memory stays busy after a write
        bool readyAtLink = true;      // reports its memory ready when the application arrives
        bool silentEeprom = false;    // never reports its memory's state
        bool refusesSettings = false; // answers every settings write with DeviceBusy
        // Answers every payload with DeviceBusy, as while busy (just after a program).
        bool refusesTransfers = false;
        // When above 0, the settings writes still taken before the cycler turns busy: the
        // last of them is taken, and from then on refusesTransfers holds.
        int settingsBeforeBusy = 0;
        bool refusesPrograms = false; // answers every program sent with DeviceBusy
        // Milliseconds the firmware takes to begin its answer to a request.
        int answerDelay = 0;
        // The first introductions of the application (every one when negative) are taken,
        // and logged, without streaming, as by firmware whose stream stalled.
        int introductionsIgnored = 0;
        // The run moves on only once the state last sent has left for the host, so that
        // every state of the run reaches the host however slow the link.
        bool pacedByHost = false;
    };

    explicit SimDeviceV3(const Config& config, QObject* parent = nullptr);

    // The program the cycler holds when it is made: a PCR program the application reads.
    static ProtocolV3::PCRProtocol storedProgram();
    // A stored program the application cannot read (five holds, no cycle step), for a
    // cycler whose program cannot be read back: give it with setProgram.
    static ProtocolV3::PCRProtocol unreadableProgram();

    SimCtpPeer& peer() { return m_peer; }
    Config& config() { return m_config; }
    ProtocolV3::MachineSettings& settings() { return m_settings; }
    const ProtocolV3::PCRProtocol& program() const { return m_program; }
    void setProgram(const ProtocolV3::PCRProtocol& program) { m_program = program; }
    const ProtocolV3::SoftwareSettings& softwareSettings() const { return m_softwareSettings; }
    ProtocolV3::Status status() const { return m_status; }
    quint32 elapsed() const { return m_elapsed; }
    // Received messages in order: "SOFTWARE_SETTINGS", "ACTION GET_MACHINE_SETTINGS", ...
    QStringList receivedLog() const { return m_receivedLog; }
    int badPayloads() const { return m_badPayloads; }
    int programsReceived() const { return m_programsReceived; }
    int settingsReceived() const { return m_settingsReceived; }
    int writesWhileBusy() const { return m_writesWhileBusy; }
    int stateRequests() const { return m_stateRequests; }
    bool isStreaming() const { return m_stateTimer.isActive(); }
    bool isEepromBusy() const { return m_eepromBusy; }
    void sendMessage(int type, const google::protobuf::MessageLite& message);
    void sendRawPayload(const QByteArray& payload);
    // The memory becomes busy (reported) until releaseEeprom.
    void holdEeprom();
    void releaseEeprom();
    // Power cycle: forgets the link (CTP state, streaming), keeps settings and program.
    void powerCycle();
    // The radio link dropped: the transfers start afresh, and the answers kept back are
    // lost with it.
    void linkLost() {
        m_peer.reset();
        m_heldProgramAnswers.clear();
    }
    void sendState();
    // The run goes on by the given seconds (when it runs) and the state is sent, as
    // at the end of a state period.
    void advanceBy(quint32 seconds);
    // The next action of this type is received (and logged) but not acted upon, as by
    // firmware that lost it.
    void ignoreNextAction(ProtocolV3::ActionType type) { m_ignoredActions.append(type); }
    // Every action of this type is received (and logged) but never acted upon.
    void ignoreAction(ProtocolV3::ActionType type) { m_alwaysIgnored.append(type); }
    // The stream stalls, as in firmware that lost it: no state is sent from now on, and
    // the next introductions of the application (every one when negative) are taken,
    // and logged, without streaming again.
    void stopStreaming(int introductionsIgnored = -1);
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
    // A state was queued for the host; one that dropped an older state still waiting is
    // not told again.
    void stateQueued(quint32 timeInSec);

private:
    void handlePayload(const QByteArray& payload);
    void handleAction(const ProtocolV3::Action& action);
    // Sends the answer to a request, after the firmware's answer delay.
    void answer(int type, const google::protobuf::MessageLite& message);
    bool readMessage(const QByteArray& payload, google::protobuf::MessageLite& message);
    // Starts storing a write; false (counted) when the memory is busy.
    bool beginWrite();
    void setEeprom(bool busy);
    void log(const QString& entry);
    void advance();
    quint32 totalTime() const;

    Config m_config;
    SimCtpPeer m_peer;
    QTimer m_stateTimer;
    QTimer m_eepromTimer;
    ProtocolV3::MachineSettings m_settings;
    ProtocolV3::PCRProtocol m_program;
    ProtocolV3::SoftwareSettings m_softwareSettings;
    ProtocolV3::Status m_status = ProtocolV3::STOPPED;
    quint32 m_elapsed = 0;
    bool m_eepromBusy = false;
    bool m_eepromHeld = false;
    QStringList m_receivedLog;
    int m_badPayloads = 0;
    int m_programsReceived = 0;
    int m_settingsReceived = 0;
    int m_writesWhileBusy = 0;
    int m_stateRequests = 0;
    QList<ProtocolV3::ActionType> m_ignoredActions;
    QList<ProtocolV3::ActionType> m_alwaysIgnored;
    // Introductions still taken without streaming; negative: all of them.
    int m_introductionsIgnored = 0;
    bool m_holdProgramAnswers = false;
    QList<QByteArray> m_heldProgramAnswers;
};
