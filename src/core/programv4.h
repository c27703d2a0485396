#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/programctp.h"
#include "protocol/pcrprotocolv4.0.h"
#include "utils/pcrconst.h"

class ProgramV4;

// The generation-4 schema's program message, enumerations and program class.
struct ProgramV4Traits {
    using Message = ProtocolV4::PCRProtocol;
    using Step = ProtocolV4::PCRStep;
    using StepType = ProtocolV4::StepType;
    using ProtocolType = ProtocolV4::ProtocolType;
    using Self = ProgramV4;

    static constexpr StepType hold = ProtocolV4::HOLD;
    static constexpr StepType cycle = ProtocolV4::CYCLE;
    static constexpr StepType linearRamp = ProtocolV4::LINEAR_RAMP;
    static constexpr StepType touchdown = ProtocolV4::TOUCHDOWN;
    static constexpr ProtocolType pcrPart = ProtocolV4::PCR_PROTOCOL_TYPE;
    static constexpr ProtocolType heatBlockPart = ProtocolV4::HEAT_BLOCK_PROTOCOL_TYPE;
    static constexpr ProtocolType linearRampPart = ProtocolV4::LINEAR_RAMP_PROTOCOL_TYPE;
    static constexpr ProtocolType touchdownPart = ProtocolV4::TOUCHDOWN_PROTOCOL_TYPE;
    static constexpr ProtocolV4::Cooling coolingOn = ProtocolV4::ENABLE_COOLING_STATE;
    static constexpr ProtocolV4::Cooling coolingOff = ProtocolV4::DISABLE_COOLING_STATE;

    static QString firmware() { return PCR::FIRMWARE_V4; }
};

extern template class ProgramCtp<ProgramV4Traits>;

// A user program in the form that generation-4 devices run.
class ProgramV4 : public ProgramCtp<ProgramV4Traits> {
    Q_OBJECT

public:
    // An empty placeholder: invalid, without steps.
    ProgramV4();
    // A program read back from a device: one length-delimited program message.
    // The caller tests isValid().
    explicit ProgramV4(const QByteArray& deviceBytes, QObject* parent = nullptr);
    // A program built from the editor steps JSON, with the given id.
    ProgramV4(const QString& name, const QByteArray& stepsJson, bool finalCooling, ProgramType type,
              int id, QObject* parent = nullptr);
    // A program built from the editor steps JSON, with a new id.
    ProgramV4(const QString& name, const QByteArray& stepsJson, bool finalCooling, ProgramType type,
              QObject* parent = nullptr);
    // A program built from the parts of the editor steps JSON, already parsed, with a new id.
    ProgramV4(const QString& name, const QJsonArray& steps, bool finalCooling, ProgramType type,
              QObject* parent = nullptr);
};
