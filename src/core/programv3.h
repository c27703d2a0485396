#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/programctp.h"
#include "protocol/pcrprotocolv3.8.h"
#include "utils/pcrconst.h"

class ProgramV3;

// The generation-3 schema's program message, enumerations and program class.
struct ProgramV3Traits {
    using Message = ProtocolV3::PCRProtocol;
    using Step = ProtocolV3::PCRStep;
    using StepType = ProtocolV3::StepType;
    using ProtocolType = ProtocolV3::ProtocolType;
    using Self = ProgramV3;

    static constexpr StepType hold = ProtocolV3::HOLD;
    static constexpr StepType cycle = ProtocolV3::CYCLE;
    static constexpr StepType linearRamp = ProtocolV3::LINEAR_RAMP;
    static constexpr StepType touchdown = ProtocolV3::TOUCHDOWN;
    static constexpr ProtocolType pcrPart = ProtocolV3::PCR_PROTOCOL_TYPE;
    static constexpr ProtocolType heatBlockPart = ProtocolV3::HEAT_BLOCK_PROTOCOL_TYPE;
    static constexpr ProtocolType linearRampPart = ProtocolV3::LINEAR_RAMP_PROTOCOL_TYPE;
    static constexpr ProtocolType touchdownPart = ProtocolV3::TOUCHDOWN_PROTOCOL_TYPE;
    static constexpr ProtocolV3::Cooling coolingOn = ProtocolV3::ENABLE_COOLING_STATE;
    static constexpr ProtocolV3::Cooling coolingOff = ProtocolV3::DISABLE_COOLING_STATE;

    static QString firmware() { return PCR::FIRMWARE_V3; }
};

extern template class ProgramCtp<ProgramV3Traits>;

// A user program in the form that generation-3 devices run.
class ProgramV3 : public ProgramCtp<ProgramV3Traits> {
    Q_OBJECT

public:
    // An empty placeholder: invalid, without steps.
    ProgramV3();
    // A program read back from a device: one length-delimited program message.
    // The caller tests isValid().
    explicit ProgramV3(QByteArray deviceBytes, QObject* parent = nullptr);
    // A program built from the editor steps JSON, with the given id.
    ProgramV3(const QString& name, const QByteArray& stepsJson, bool finalCooling, ProgramType type,
              int id, QObject* parent = nullptr);
    // A program built from the editor steps JSON, with a new id.
    ProgramV3(const QString& name, const QByteArray& stepsJson, bool finalCooling, ProgramType type,
              QObject* parent = nullptr);
    // A program built from the parts of the editor steps JSON, already parsed, with a new id.
    ProgramV3(const QString& name, const QJsonArray& steps, bool finalCooling, ProgramType type,
              QObject* parent = nullptr);
};
