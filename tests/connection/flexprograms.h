#pragma once

#include <cstddef>
#include <string>

#include <QByteArray>
#include <QString>

#include "protocol/pcrprotocolv3.8.h"
#include "protocol/pcrprotocolv4.0.h"

// The flex programs the connection tests send, as the device would store them, and the
// bytes by which the tests compare messages.
namespace FlexPrograms {
// A generation-3 flex program of the given number of steps.
inline ProtocolV3::PCRProtocol programV3(int steps, const std::string& name) {
    ProtocolV3::PCRProtocol message;
    message.set_protocolname(name);
    message.set_lidtemp(105.0F);
    message.set_id("f1e2d3c4b5a6f1e2d3c4b5a6f1e2d3c4b5a6f1e2");
    message.set_isflex(1);
    message.set_finalcooling(ProtocolV3::ENABLE_COOLING_STATE);
    for (int i = 0; i < steps; ++i) {
        ProtocolV3::PCRStep* step = message.add_steps();
        step->set_stepname(QStringLiteral("Step %1").arg(i).toStdString());
        step->set_target(50.0F + float(i));
        step->set_time(quint32(30 + i));
        step->set_type(ProtocolV3::HOLD);
        step->set_protocoltype(ProtocolV3::PCR_PROTOCOL_TYPE);
    }
    return message;
}

// A generation-4 flex program of the given number of steps (about 22 bytes each).
inline ProtocolV4::PCRProtocol programV4(int steps = 40) {
    ProtocolV4::PCRProtocol program;
    program.set_protocolname("Flex " + std::to_string(steps));
    program.set_lidtemp(105.0F);
    program.set_id("f1e2d3c4b5a6f1e2d3c4b5a6f1e2d3c4b5a6f1e2");
    program.set_isflex(1);
    for (int i = 0; i < steps; ++i) {
        ProtocolV4::PCRStep* step = program.add_steps();
        step->set_stepname(QStringLiteral("Step %1").arg(i).toStdString());
        step->set_target(50.0F + float(i));
        step->set_time(quint32(30 + i));
        step->set_type(i % 4 == 0 ? ProtocolV4::HOLD : ProtocolV4::CYCLE);
        step->set_protocoltype(ProtocolV4::PCR_PROTOCOL_TYPE);
    }
    return program;
}

// The longest stored program a cycler holds: 8 kB.
constexpr size_t sc_storedProgramBytes = 8192;

inline ProtocolV3::PCRProtocol storedProgramV3() {
    int steps = 100;
    while (programV3(steps, "Stored").ByteSizeLong() < sc_storedProgramBytes) {
        steps += 10;
    }
    return programV3(steps, "Stored");
}

inline ProtocolV4::PCRProtocol storedProgramV4() {
    int steps = 300;
    while (programV4(steps).ByteSizeLong() < sc_storedProgramBytes) {
        steps += 10;
    }
    return programV4(steps);
}

inline QByteArray serialized(const google::protobuf::MessageLite& message) {
    return QByteArray::fromStdString(message.SerializeAsString());
}
} // namespace FlexPrograms
