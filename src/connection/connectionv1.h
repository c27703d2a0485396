#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include "connection/generationconnection.h"
#include "protocol/pcrprotocolv1.h"

// Takes the type byte off the front of a generation-1 buffer and returns the message
// type; 0, with the warning that says why, when there is none or it is not one of
// generation 1.
ProtocolV1::MessageType extractMessageTypeV1(QByteArray& buffer);
// Takes the length field off the front of a generation-1 buffer and returns the
// message length; -1 when the buffer ends inside the field. A first byte below 0x80 is
// the length; a first byte of 0x80 or more followed by a byte of at most 0x07 is a
// two-byte base-128 varint; otherwise the first byte alone is the length.
int extractMessageLength(QByteArray& buffer);

// The connection of generation-1 devices, independent of the transport. It holds the
// device's machine settings and last state, reads the generation-1 framing of incoming
// buffers (several messages in a buffer, each followed by zero padding; a message cut
// off at the end of one buffer is completed from the next), runs the initialisation
// sequence and sends actions, settings and programs through the transport's
// sendMessage.
//
// After a program is sent or a reset asked for, the device goes on reporting its old
// run for a moment: such stale states (elapsed time above 3 s) are dropped until the
// new run reports, at most 10 of them or for 10 s, after which states are taken again
// as the device's own run; a program, or a reset, is then reported as not sent. What
// the device sent before the write is read first and its states are dropped, whatever
// their time: they belong to the run before, so a host late in reading neither takes
// one read after the write for the new run nor tells one after the new run was asked
// for. A rename that the device does not report back is written again a few times,
// then dropped and reported.
class ConnectionV1 : public GenerationConnection<ProtocolV1::PCRState, ProtocolV1::MachineSettings,
                                                 ProtocolV1::NO_POWER> {
    Q_OBJECT

public:
    static constexpr int sc_reportSize = 64;
    static constexpr int sc_maxMessageSize = 255; // the one-byte length of our writer
    static constexpr int sc_staleStateLimit = 10;
    static constexpr int sc_staleTimeLimit = 10000; // milliseconds
    static constexpr int sc_maxCarriedBytes = 4096;
    // Writes of a name again while the device's settings still report the old one.
    static constexpr int sc_nameRewrites = 3;

    explicit ConnectionV1(QObject* parent = nullptr, int staleTimeLimit = sc_staleTimeLimit);
    ~ConnectionV1() override;

    int remainingTimeInSec() const override;
    bool autoStartOn() const override;
    QString modelName() const override;
    QString serialNumber() const override;
    QString connectionID() const override;
    bool supportsPCRProtocol() const override;
    bool supportsHeatBlockProtocol() const override;
    bool supportsLinearRampProtocol() const override;
    bool supportsFlexProtocol() const override;
    bool supportsAutoStart() const override;

    static ProgramPtr nullProgram();
    // One message framed for the device: type byte, length byte, the message, zero
    // padding up to a multiple of 64 bytes. Empty when the message is longer than the
    // length byte allows.
    static QByteArray frameMessage(ProtocolV1::MessageType type,
                                   const google::protobuf::MessageLite& message);

public slots:
    void connectionInit() override;
    void sendCurrentProgram() override;
    void getProgramFromDevice() override;
    void connectDevice() override;
    void sendAction(ProtocolV1::Action* action) override;
    void sendSoftwareSettings(bool initial) override;
    void sendSoftwareSettings();
    void sendMachineSettings() override;
    void getMachineSettings() override;
    void setMachineName(const QString& newMachineName) override;
    void setProgram(ProgramPtr program) override;
    void initStartProgram() override;
    void setState(const int& state) override;
    void setAutoStartOn(const bool& on) override;
    void handleProtobufMessage(QByteArray rawData);
    void setSerialNumber(const QString& serialNumber);

protected slots:
    void disconnectHandle() override;

protected:
    // Writes one message to the device (the transport's part); false when it could not
    // be written whole (the link is closed or a write failed).
    virtual bool sendMessage(const ProtocolV1::MessageType& type,
                             google::protobuf::Message* message) = 0;
    // Handles what the device sent before now and the transport has not read yet (the
    // transport's part; nothing by default).
    virtual void takeWaitingInput() {}
    void calculateStartTime() override;

private:
    // Sends a message unless it is too long for the framing; false when refused
    // (reported) or not written whole.
    bool send(ProtocolV1::MessageType type, google::protobuf::Message& message);
    bool sendActionMessage(ProtocolV1::ActionType type, ProtocolV1::Status status);
    void handleMessage(int type, const QByteArray& message);
    void handleState(const QByteArray& message);
    void handleMachineSettings(const QByteArray& message);
    // True when the state belongs to the run before a program change or reset.
    bool isStaleState(const ProtocolV1::PCRState& state);
    // Called before a write that asks for a new run: what the device sent before it is
    // read, its settings and program answers handled, its states dropped as the old run's.
    void dropOldRunInput();
    void startStaleFilter();
    // The filter gave up on a program upload: the device runs its own program.
    void programNotTaken();
    // Whether a name the device does not report yet is written to it again; after the
    // bounded rewrites the change is dropped instead.
    bool nameWrittenAgain();
    void writeMachineSettings();

    // Guarded by m_lock (read by the getters from other threads).
    QString m_serialNumber;
    ProtocolV1::PCRProtocol m_programMessage;
    bool m_hasProgramMessage = false;

    // Used in the connection's thread only.
    bool m_programSent = false;
    bool m_resetRequested = false;
    int m_staleDropped = 0;
    // While the input sent before a request for a new run is read.
    bool m_readingOldRun = false;
    int m_oldRunStatesDropped = 0;
    QElapsedTimer m_staleSince;
    const int m_staleTimeLimit;
    QByteArray m_carried;
    bool m_machineSettingsReceived = false;
    // How often a name the device has not reported back yet was written again.
    int m_nameRewrites = 0;
};
