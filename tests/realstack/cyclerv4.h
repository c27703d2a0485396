#pragma once

#include <QByteArray>
#include <QObject>

#include "Quorvin_v4.0_2022.09.01.pb.h"

class UhidCtpDevice;

// The message side of a generation-4 cycler on a uhid device: every message is a type
// byte followed by the protobuf message in length-delimited form. It answers the
// requests for its CTP version, machine settings and current program, stores a program
// sent to it, follows SET_STATE actions and reports its state after each change once
// the host has asked for states.
class CyclerV4 : public QObject {
    Q_OBJECT

public:
    explicit CyclerV4(UhidCtpDevice* device, QObject* parent = nullptr);

    const ProtocolV4::PCRProtocol& program() const { return m_program; }
    int programsReceived() const { return m_programsReceived; }
    ProtocolV4::Status status() const { return m_state.status(); }
    bool sendsStates() const { return m_sendStates; }

    static QByteArray message(int type, const google::protobuf::MessageLite& body);
    // Reads the delimited message after the type byte; false when it does not parse.
    static bool read(const QByteArray& payload, google::protobuf::MessageLite* body);

private:
    void onPayload(const QByteArray& payload);
    void onAction(const ProtocolV4::Action& action);
    void sendState();

    UhidCtpDevice* const m_device;
    ProtocolV4::PCRProtocol m_program;
    ProtocolV4::PCRState m_state;
    int m_programsReceived = 0;
    bool m_sendStates = false;
};
