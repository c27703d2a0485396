#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "protocol/pcrprotocolv1.h"

// A generation-1 cycler's firmware, written from the generation-1 wire format: every
// message is a type byte, a length field and the protobuf message, padded with zeros to
// a multiple of 64 bytes, and travels in 64-byte reports. Once a host talks to it, it
// reports its state on its own. After a program change or a reset it goes on reporting
// its previous run for a few states (stale states) before the new run starts.
class SimDeviceV1 : public QObject {
    Q_OBJECT

public:
    // How the device writes a length of 128 bytes or more.
    enum class LongLength { Varint, PlainByte };

    struct Config {
        int statePeriod = 1000;  // milliseconds between two states
        int secondsPerState = 1; // simulated run time per state
        int staleStates = 0;     // states of the old run after a program change or reset
        LongLength longLength = LongLength::Varint;
        bool packMessages = false; // a reply and a state share one report
        bool keepsOldRun = false;  // takes a program in, but keeps its program and run
        bool keepsOldName = false; // takes settings in, but keeps its own
        // No clock of its own: the run goes on, and a state is sent, only at advanceBy,
        // so that the test steps the run as far as a check needs and no further.
        bool steppedByTest = false;
    };

    static constexpr int sc_reportSize = 64;

    explicit SimDeviceV1(const Config& config, QObject* parent = nullptr);

    // The program the cycler holds when it is made: a PCR program the application reads.
    static ProtocolV1::PCRProtocol storedProgram();
    // A stored program the application cannot read (five holds, no cycle step), for a
    // cycler whose program cannot be read back: give it with setProgram.
    static ProtocolV1::PCRProtocol unreadableProgram();

    Config& config() { return m_config; }
    ProtocolV1::MachineSettings& settings() { return m_settings; }
    const ProtocolV1::PCRProtocol& program() const { return m_program; }
    void setProgram(const ProtocolV1::PCRProtocol& program) { m_program = program; }
    const ProtocolV1::SoftwareSettings& softwareSettings() const { return m_softwareSettings; }
    ProtocolV1::Status status() const { return m_status; }
    quint32 elapsed() const { return m_elapsed; }
    // Received messages in order: "ACTION GET_MACHINE_SETTINGS", "SOFTWARE_SETTINGS", ...
    QStringList receivedLog() const { return m_receivedLog; }
    int badMessages() const { return m_badMessages; }
    int programsReceived() const { return m_programsReceived; }
    int stateRequests() const { return m_stateRequests; }
    bool isStreaming() const { return m_stateTimer.isActive(); }

    // The framed bytes of messages sent together: each padded to 64 bytes, or back to
    // back and padded once when packed.
    QByteArray frame(const QList<QPair<int, QByteArray>>& messages, bool packed) const;
    void sendMessages(const QList<QPair<int, QByteArray>>& messages, bool packed);
    void sendState();
    // The run goes on by the given seconds (when it runs) and the state is sent, as
    // at the end of a state period.
    void advanceBy(quint32 seconds);
    // Power cycle: stops reporting and forgets half-received messages.
    void powerCycle();
    // While held, a request for the program is answered with the program held at that
    // moment, but the answer is kept back until releaseProgramAnswers sends it, as by a
    // slow link that delivers a long answer late.
    void holdProgramAnswers() { m_holdProgramAnswers = true; }
    void releaseProgramAnswers();
    int heldProgramAnswers() const { return int(m_heldProgramAnswers.size()); }

public slots:
    // One output report's 64 bytes from the host.
    void receiveReport(const QByteArray& bytes);

signals:
    void reportOut(QByteArray report);
    void stateQueued(quint32 timeInSec);

private:
    void handleMessage(int type, const QByteArray& body);
    void handleAction(const ProtocolV1::Action& action);
    QByteArray stateMessage();
    void startNewRun();
    void log(const QString& entry);
    void advance();
    quint32 totalTime() const;

    Config m_config;
    QTimer m_stateTimer;
    QByteArray m_inbox;
    ProtocolV1::MachineSettings m_settings;
    ProtocolV1::PCRProtocol m_program;
    ProtocolV1::SoftwareSettings m_softwareSettings;
    ProtocolV1::Status m_status = ProtocolV1::STOPPED;
    quint32 m_elapsed = 0;
    int m_staleLeft = 0;
    QStringList m_receivedLog;
    int m_badMessages = 0;
    int m_programsReceived = 0;
    int m_stateRequests = 0;
    bool m_holdProgramAnswers = false;
    QList<QByteArray> m_heldProgramAnswers;
};
