#pragma once

#include <initializer_list>

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

#include "containers/shortprotocolcontainer.h"
#include "core/program.h"

// The program of a device that speaks CTP (generations 3 and 4). Both schemas
// describe the program message with the same fields, numbers and values, so one
// implementation serves both; Traits names the generation's message classes,
// enumerations and program class (see ProgramV3Traits and ProgramV4Traits).
//
// The program keeps two forms that always agree: the device message, which the
// connection sends, and the parts in editor form. The steps are derived from
// the parts when the program is built from the editor steps JSON; the parts are
// rebuilt from the steps when the program is built from a device's bytes.
template <typename Traits>
class ProgramCtp : public Program {
public:
    using Message = typename Traits::Message;
    using ProtocolType = typename Traits::ProtocolType;
    using StepType = typename Traits::StepType;

    // The device program, for the connection to serialise.
    Message* pcrProtocol() { return &m_message; }
    const Message* pcrProtocol() const { return &m_message; }

    // Device steps that a flex steps JSON needs, final cooling not counted.
    static int countFlexPcrSteps(const QByteArray& stepsJson);

    bool isSupportedByV1Device() const override;
    bool fillFromPCRProtocol() override;
    QJsonDocument toJson() const override;
    QVariant toVariantJson() const override;
    bool editProgram(const QString& name, const QByteArray& stepsJson, bool finalCooling) override;
    // The same from the parts already parsed.
    bool editProgram(const QString& name, const QJsonArray& steps, bool finalCooling);
    ProgramPtr makeCopy(const QString& name) const override;
    ProgramPtr makeClone(bool newId) const override;
    ProgramPtr makeCloneV1(bool newId) const override;
    ProgramPtr makeCloneV3(bool newId) const override;
    ProgramPtr makeCloneV4(bool newId) const override;
    void adjustValuesToSupported() override {}
    float initTemp() const override;
    float initLidTemp() const override;
    bool finalCooling() const override;
    QString minimumFirmwareVer() const override { return Traits::firmware(); }
    QString programName() const override;
    void setProgramName(const QString& name) override;
    int cycleTotalNumber() const override;
    int cycleNumberByStep(int part) const override;
    int cycleSumToStep(int part) const override;
    int stepsSize() const override { return m_message.steps_size(); }
    float lidTemp() const override { return m_message.lidtemp(); }
    int getStepTime(int step) const override;
    float getStepTarget(int step) const override;
    int getStepType(int step) const override;
    bool isCycleStepType(int step) const override;
    QString getStepName(int step) const override;
    ProgramType getStepProtocolType(int step) const override;

protected:
    // An empty placeholder program: invalid, no steps, a fresh text id.
    explicit ProgramCtp(QObject* parent);
    // A program read back from a device: one length-delimited message.
    ProgramCtp(const QByteArray& deviceBytes, QObject* parent);
    // A program built from the editor steps JSON.
    ProgramCtp(const QString& name, const QJsonArray& steps, bool finalCooling, ProgramType type,
               int id, QObject* parent);

    void renewTextId();

private:
    // Building the steps from the parts; false when a value cannot be sent.
    QString buildParts(const QJsonArray& parts);
    bool addProtocol(const QJsonObject& object, ProgramType type);
    bool fillProtocol(const Container::Protocol& part, ProgramType type);
    bool fillProtocolPCR(const Container::Protocol& part);
    bool fillProtocolBlock(const Container::Protocol& part);
    bool fillProtocolLinear(const Container::Protocol& part);
    bool fillProtocolTouchdown(const Container::Protocol& part);
    typename Traits::Step* nextStep(ProtocolType protocolType, StepType type, float target);
    bool addStep(ProtocolType protocolType, StepType type, float target, double seconds);
    bool addCycleStep(ProtocolType protocolType, int firstStep, int cycles);
    void addFinalCoolingStep(ProtocolType protocolType);
    void dropStepsAndParts();

    // Rebuilding the parts from the steps; false when a value is unusable.
    bool addFromProtocol(ProgramType type, int first);
    Container::Protocol cyclingPartFromMessage(ProgramType type) const;
    static bool isUsablePart(const Container::Protocol& part,
                             std::initializer_list<float> temperatures,
                             std::initializer_list<float> times);
    bool appendIfUsable(const Container::Protocol& part, std::initializer_list<float> temperatures,
                        std::initializer_list<float> times);
    bool addFromProtocolPcr(int first);
    bool addFromProtocolBlock(int first);
    bool addFromProtocolLinear(int first);
    bool addFromProtocolTouchdown(int first);
    Container::Protocol createDefaultProtocol(ProgramType type) const;
    bool isValidStepCount(ProgramType type, int count, bool isFlex) const;
    int expectedStepCount(ProgramType type) const;
    static int stepsOfPart(ProgramType type, bool isFlex);
    bool isFlexMessage() const { return m_message.isflex() != 0; }
    bool hasStep(int step) const { return step >= 0 && step < m_message.steps_size(); }
    float stepSeconds(int step) const { return static_cast<float>(getStepTime(step)); }

    template <typename Target>
    ProgramPtr cloneAs(bool newId) const;
    QByteArray stepsJsonBytes() const;

    Message m_message;
    QList<Container::Protocol> m_parts;
};
