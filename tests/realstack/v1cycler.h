#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "Pcr.pb.h"
#include "uhidctpdevice.h"

// The message side of a generation-1 cycler on a uhid device, written from the wire
// format: each message is a type byte, its length and the protobuf message, zero-padded
// to whole 64-byte reports; a message may span several reports. Lengths below 0x80 take
// one byte; this device writes longer ones as a two-byte base-128 varint and reads a
// first byte of 0x80 or more as such a varint only when the second byte is at most 0x07
// (the host writes one length byte up to 255).
//
// It answers the requests for its machine settings and current program, stores a
// program sent to it (a new run starts from 0 s), follows SET_STATE actions and reports
// its state on its own every state interval while the host has it open, and at once
// after each change.
class V1Cycler : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_reportSize = 64;
    static constexpr int sc_stateInterval = 200; // milliseconds

    explicit V1Cycler(UhidCtpDevice* device, QObject* parent = nullptr);

    const ProtocolV1::PCRProtocol& program() const { return m_program; }
    int programsReceived() const { return m_programsReceived; }
    int softwareSettingsReceived() const { return m_softwareSettingsReceived; }
    int statesSent() const { return m_statesSent; }
    int status() const { return m_state.status(); }
    // Reports the host sent that this device could not read as messages.
    int badMessages() const { return m_badMessages; }

    // One message framed as this device sends it.
    static QByteArray frame(ProtocolV1::MessageType type,
                            const google::protobuf::MessageLite& message);

private:
    void onReport(const QByteArray& report);
    // Takes every complete message off the front of the received bytes.
    void takeMessages();
    void onMessage(int type, const QByteArray& message);
    void onAction(const ProtocolV1::Action& action);
    void send(ProtocolV1::MessageType type, const google::protobuf::MessageLite& message);
    void sendState();
    void onStateTick();

    UhidCtpDevice* const m_device;
    QTimer m_stateTimer;
    QByteArray m_received;
    ProtocolV1::PCRProtocol m_program;
    ProtocolV1::PCRState m_state;
    ProtocolV1::MachineSettings m_settings;
    int m_programsReceived = 0;
    int m_softwareSettingsReceived = 0;
    int m_statesSent = 0;
    int m_badMessages = 0;
};
