#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "core/program.h"
#include "protocol/pcrprotocolv1.h"

// A user program in the form that a generation-1 device runs: PCR, heat block or
// linear ramp. It holds the device's program message, which the generation-1
// connection sends, and beside it the editor's values in the generation-1 short
// messages (the short forms), from which the steps are built and the editor
// steps JSON is written.
class ProgramV1 : public Program {
public:
    // Indices of the device steps of a PCR program.
    static constexpr int PCR_STEP_INIT = 0;
    static constexpr int PCR_STEP_DENATURATION = 1;
    static constexpr int PCR_STEP_ANNEALING = 2;
    static constexpr int PCR_STEP_EXTENSION = 3;
    static constexpr int PCR_CYCLE_COUNT = 4;
    static constexpr int PCR_STEP_FINAL = 5;
    static constexpr int PCR_STEP_COUNT = 7;
    // Indices of the device steps of a linear ramp and of a heat block.
    static constexpr int LINEAR_START = 0;
    static constexpr int LINEAR_FINAL = 1;
    static constexpr int HB_START = 1;
    static constexpr int HB_STEP_COUNT = 2;
    static constexpr int HB_INIT_TIME = 1;

    // An empty program, a device's program before any other is chosen.
    ProgramV1();
    // A program read back from a device: the bytes of one program message. The
    // caller tests isValid().
    explicit ProgramV1(const QByteArray& deviceBytes, QObject* parent = nullptr);
    // A program built from the editor steps JSON, with a new id.
    ProgramV1(const QString& name, const QByteArray& stepsJson, ProgramType type,
              QObject* parent = nullptr);
    // A program built from the editor steps JSON, with the given id.
    ProgramV1(const QString& name, const QByteArray& stepsJson, ProgramType type, int id,
              QObject* parent = nullptr);
    // A program built from the parts of the editor steps JSON, already parsed, with a new id.
    ProgramV1(const QString& name, const QJsonArray& steps, ProgramType type,
              QObject* parent = nullptr);

    // The device program, for the connection to serialise and the file import to fill.
    ProtocolV1::PCRProtocol* pcrProtocol() { return &m_message; }
    const ProtocolV1::PCRProtocol* pcrProtocol() const { return &m_message; }
    const ProtocolV1::ShortPCRProtocol* getShortPcrProtocol() const { return &m_shortPcrProtocol; }
    const ProtocolV1::ShortLinearRampProtocol* getShortLinearRampProtocol() const {
        return &m_shortLinearRampProtocol;
    }
    // Whether the device steps have the step types of the program type.
    bool areStepTypesValid(ProgramType type) const;

    bool isSupportedByV1Device() const override;
    bool fillFromPCRProtocol() override;
    QJsonDocument toJson() const override;
    QVariant toVariantJson() const override;
    // The final cooling choice plays no part: a PCR program always cools at its end.
    bool editProgram(const QString& name, const QByteArray& stepsJson, bool finalCooling) override;
    // The same from the parts already parsed.
    bool editProgram(const QString& name, const QJsonArray& steps);
    ProgramPtr makeCopy(const QString& name) const override;
    ProgramPtr makeClone(bool newId) const override;
    ProgramPtr makeCloneV1(bool newId) const override;
    ProgramPtr makeCloneV3(bool newId) const override;
    ProgramPtr makeCloneV4(bool newId) const override;
    void adjustValuesToSupported() override;
    float initTemp() const override;
    float initLidTemp() const override { return m_message.lidtemp(); }
    bool finalCooling() const override { return m_finalCooling; }
    QString minimumFirmwareVer() const override;
    QString programName() const override;
    void setProgramName(const QString& name) override;
    int cycleTotalNumber() const override;
    int cycleNumberByStep(int) const override { return 0; }
    int cycleSumToStep(int) const override { return 0; }
    int stepsSize() const override { return m_message.steps_size(); }
    float lidTemp() const override { return m_message.lidtemp(); }
    int getStepTime(int step) const override;
    float getStepTarget(int step) const override;
    int getStepType(int step) const override;
    bool isCycleStepType(int step) const override;
    QString getStepName(int) const override { return {}; }
    ProgramType getStepProtocolType(int) const override { return programType(); }

private:
    // Reading one part object of the steps JSON into a short form; false when a
    // value cannot be sent to a device.
    bool fillShortPcrProtocol(const QJsonObject& part, ProtocolV1::ShortPCRProtocol& shortForm,
                              bool& heatedLid) const;
    bool fillShortLinearRampProtocol(const QJsonObject& part,
                                     ProtocolV1::ShortLinearRampProtocol& shortForm,
                                     bool& heatedLid) const;
    // Building the device steps from the short forms.
    void fillProgramFromShortProtocol();
    void fillProtocolBlock();
    void fillProtocolLinear();
    ProtocolV1::PCRStep* addStep(ProtocolV1::StepType type, float target, quint32 seconds);
    // Taking the short form of the program's type from the device steps.
    bool readPcrSteps();
    bool readRampSteps(ProgramType type);
    void refuseSteps(const QString& reason);
    int cloneId(bool newId) const { return newId ? getNextId() : programId(); }
    QByteArray stepsJsonBytes() const;
    bool hasStep(int step) const { return step >= 0 && step < m_message.steps_size(); }

    ProtocolV1::PCRProtocol m_message;
    bool m_heatedLid = true;
    bool m_finalCooling = true;
    ProtocolV1::ShortPCRProtocol m_shortPcrProtocol;
    ProtocolV1::ShortLinearRampProtocol m_shortLinearRampProtocol;
};
