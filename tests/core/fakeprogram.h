/*
 * Stands in for a concrete program so that the base class can be tested. Its public fields hold
 * what each override returns. setParts and editProgram keep the steps JSON and rebuild the base
 * class's property model from it. The generation 1, 3 and 4 clone calls all return m_conversion,
 * which a test prepares beforehand.
 */
#pragma once

#include <QJsonArray>
#include <QList>

#include "core/program.h"

// A program of a made-up generation for exercising the base class: it holds its
// device steps and steps JSON as given, and answers conversions with a program
// prepared by the test.
class FakeProgram : public Program {
public:
    // One device step. A type of 2 is what isCycleStepType counts as a cycle step.
    struct Step {
        int time;
        float target;
        int type;
    };

    explicit FakeProgram(ProgramType type, int id = -1)
        : Program(type, id) {}

    QString m_name;
    QString m_firmware = QStringLiteral("3.0");
    float m_lidTemp = 105.0f;
    bool m_finalCooling = true;
    QList<Step> m_steps;
    QJsonArray m_parts;
    ProgramPtr m_conversion;

    void setParts(const QJsonArray& parts) {
        m_parts = parts;
        // The property model is built from the same parts that toJson and toVariantJson return.
        createPropertyModel(parts);
    }

    bool isSupportedByV1Device() const override { return false; }
    bool fillFromPCRProtocol() override { return true; }
    QJsonDocument toJson() const override { return QJsonDocument(m_parts); }
    QVariant toVariantJson() const override { return m_parts.toVariantList(); }
    bool editProgram(const QString& name, const QByteArray& stepsJson, bool finalCooling) override {
        setProgramName(name);
        m_finalCooling = finalCooling;
        // Steps JSON that does not parse to an array becomes an empty array, and the edit still
        // reports success.
        setParts(QJsonDocument::fromJson(stepsJson).array());
        return true;
    }
    // Copies and plain clones are null. m_conversion stays null until a test sets it.
    ProgramPtr makeCopy(const QString&) const override { return nullptr; }
    ProgramPtr makeClone(bool) const override { return nullptr; }
    ProgramPtr makeCloneV1(bool) const override { return m_conversion; }
    ProgramPtr makeCloneV3(bool) const override { return m_conversion; }
    ProgramPtr makeCloneV4(bool) const override { return m_conversion; }
    void adjustValuesToSupported() override {}
    float initTemp() const override { return 0.0f; }
    float initLidTemp() const override { return m_lidTemp; }
    bool finalCooling() const override { return m_finalCooling; }
    QString minimumFirmwareVer() const override { return m_firmware; }
    QString programName() const override { return m_name; }
    // The name goes through the base class's limitedName before it is kept.
    void setProgramName(const QString& name) override { m_name = limitedName(name); }
    int cycleTotalNumber() const override { return 0; }
    int cycleNumberByStep(int) const override { return -1; }
    int cycleSumToStep(int) const override { return 0; }
    int stepsSize() const override { return static_cast<int>(m_steps.size()); }
    float lidTemp() const override { return m_lidTemp; }
    // The step must be below stepsSize(), so a test fills m_steps before calling these accessors.
    int getStepTime(int step) const override { return m_steps.at(step).time; }
    float getStepTarget(int step) const override { return m_steps.at(step).target; }
    int getStepType(int step) const override { return m_steps.at(step).type; }
    bool isCycleStepType(int step) const override { return m_steps.at(step).type == 2; }
    QString getStepName(int) const override { return QString(); }
    ProgramType getStepProtocolType(int) const override { return programType(); }
};
