/*
 * Build programs, device messages and step lists that the program tests compare. Programs come
 * from buildCtp, or device bytes are written directly with ctpMessage or v1Message. deviceBytes
 * turns a program into the bytes a device would send. readBack parses such bytes again, and
 * stepsOf flattens any of these into Steps. QTest compares and prints Steps through operator== and
 * the toString specialisation at the end.
 */
#pragma once

// Steps JSON parts, device messages and step lists shared by the program tests.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "protocol/protoio.h"

namespace TestData {

// One device step as the tests compare it. protocolType is 0 for generation 1.
struct Step {
    int type = 0;
    float target = 0.0f;
    quint32 time = 0;
    int protocolType = 0;

    // Adding 1000 to both targets avoids qFuzzyCompare's failure with a zero operand. For example,
    // targets of 0.0 and 0.0 become 1000.0 and 1000.0, which compare equal.
    bool operator==(const Step& other) const {
        return type == other.type && qFuzzyCompare(target + 1000.0f, other.target + 1000.0f) &&
               time == other.time && protocolType == other.protocolType;
    }
};
using Steps = QList<Step>;

// These are the numbers that Step.type holds. CYCLE is 2, the same type FakeProgram treats as a
// cycle step.
enum StepType { HOLD = 1, CYCLE = 2, LINEAR_RAMP = 3, TOUCHDOWN = 4 };
enum PartType { PCR_PART = 1, HEAT_BLOCK_PART = 2, LINEAR_RAMP_PART = 3, TOUCHDOWN_PART = 4 };

// The temperatures and times are fixed; only lid heating and the cycle count vary.
inline QJsonObject pcrPart(bool heatedLid = true, int cycles = 30) {
    return QJsonObject{
        {"objectType", "PCR"},   {"heatedLid", heatedLid},   {"initTemp", 94.0},
        {"initTime", 120},       {"denaturationTemp", 94.0}, {"denaturationTime", 30},
        {"annealingTemp", 60.0}, {"annealingTime", 30},      {"extensionTemp", 72.0},
        {"extensionTime", 30},   {"cyclesNum", cycles},      {"finalTemp", 72.0},
        {"finalTime", 60}};
}

// A PCR part of a flex program: the initial and final steps are not sent.
inline QJsonObject flexPcrPart(int cycles = 30) {
    QJsonObject part = pcrPart(true, cycles);
    // The four keys stay in the part but are set to -1, so the part has the same keys as pcrPart.
    for (const char* key : {"initTemp", "initTime", "finalTemp", "finalTime"})
        part[key] = -1;
    return part;
}

inline QJsonObject heatBlockPart(double temperature = 37.0, int seconds = 600,
                                 bool heatedLid = true) {
    return QJsonObject{{"objectType", "Heat Block"},
                       {"heatedLid", heatedLid},
                       {"startTemp", temperature},
                       {"time", seconds}};
}

inline QJsonObject linearRampPart(double start = 25.0, double final = 99.0, int seconds = 3600,
                                  bool heatedLid = true) {
    return QJsonObject{{"objectType", "Linear Ramp"},
                       {"heatedLid", heatedLid},
                       {"startTemp", start},
                       {"finalTemp", final},
                       {"time", seconds}};
}

inline QJsonObject touchdownPart(double annealingStart = 65.0, double annealingEnd = 55.0,
                                 int extensionStart = 30, int extensionEnd = 60, int cycles = 11,
                                 bool heatedLid = true) {
    return QJsonObject{{"objectType", "Touchdown"},
                       {"heatedLid", heatedLid},
                       {"denaturationTemp", 95.0},
                       {"denaturationTime", 20},
                       {"annealingTemp", annealingStart},
                       {"annealingEndTemp", annealingEnd},
                       {"annealingTime", 25},
                       {"extensionTemp", 72.0},
                       {"extensionTime", extensionStart},
                       {"extensionEndTime", extensionEnd},
                       {"cyclesNum", cycles}};
}

inline QByteArray json(const QJsonArray& parts) {
    // Gives the stepsJson bytes that buildCtp passes to the generation 3 and 4 constructors.
    return QJsonDocument(parts).toJson(QJsonDocument::Compact);
}

// A generation-3 or -4 program built from the steps JSON.
inline ProgramPtr buildCtp(int generation, const QString& name, const QJsonArray& parts,
                           bool finalCooling, Program::ProgramType type) {
    // Any generation other than 3 builds a ProgramV4, including 1.
    if (generation == 3)
        return QSharedPointer<ProgramV3>::create(name, json(parts), finalCooling, type);
    return QSharedPointer<ProgramV4>::create(name, json(parts), finalCooling, type);
}

// The message a device would send back for the program, in its wire form.
inline QByteArray deviceBytes(const ProgramPtr& program) {
    // Generations 3 and 4 are written delimited, and generation 1 as a bare message. Any other
    // program yields empty bytes.
    if (auto* v4 = dynamic_cast<ProgramV4*>(program.data()))
        return ProtoIO::serializeDelimited(*v4->pcrProtocol());
    if (auto* v3 = dynamic_cast<ProgramV3*>(program.data()))
        return ProtoIO::serializeDelimited(*v3->pcrProtocol());
    if (auto* v1 = dynamic_cast<ProgramV1*>(program.data())) {
        std::string bytes;
        v1->pcrProtocol()->SerializeToString(&bytes);
        return QByteArray::fromStdString(bytes);
    }
    return {};
}

inline ProgramPtr readBack(int generation, const QByteArray& bytes) {
    // Mirrors deviceBytes. Generation 1 reads bare bytes, generation 3 reads delimited bytes, and
    // any other generation is parsed as generation 4.
    if (generation == 1)
        return QSharedPointer<ProgramV1>::create(bytes);
    if (generation == 3)
        return QSharedPointer<ProgramV3>::create(bytes);
    return QSharedPointer<ProgramV4>::create(bytes);
}

template <typename Message>
Steps stepsOfMessage(const Message& message) {
    Steps steps;
    for (const auto& step : message.steps()) {
        Step s{static_cast<int>(step.type()), step.target(), step.time(), 0};
        // The protocoltype call is compiled only for generations 3 and 4, so generation-1 steps
        // keep protocolType 0.
        if constexpr (!std::is_same_v<Message, ProtocolV1::PCRProtocol>)
            s.protocolType = static_cast<int>(step.protocoltype());
        steps.append(s);
    }
    return steps;
}

inline Steps stepsOf(const ProgramPtr& program) {
    if (auto* v4 = dynamic_cast<ProgramV4*>(program.data()))
        return stepsOfMessage(*v4->pcrProtocol());
    if (auto* v3 = dynamic_cast<ProgramV3*>(program.data()))
        return stepsOfMessage(*v3->pcrProtocol());
    if (auto* v1 = dynamic_cast<ProgramV1*>(program.data()))
        return stepsOfMessage(*v1->pcrProtocol());
    return {};
}

// A generation-3 or -4 program message in its delimited wire form.
template <typename Message>
QByteArray ctpMessageOf(const QString& name, float lidTemp, bool isFlex, int cooling,
                        const Steps& steps) {
    Message message;
    message.set_protocolname(name.toStdString());
    message.set_lidtemp(lidTemp);
    message.set_isflex(isFlex ? 1 : 0);
    // The casts let one template fill the enum fields of either generation's message from the
    // plain ints a test gives.
    message.set_finalcooling(static_cast<decltype(message.finalcooling())>(cooling));
    // Every message built here carries this same fixed id.
    message.set_id("device-id");
    for (const Step& s : steps) {
        auto* step = message.add_steps();
        step->set_type(static_cast<decltype(step->type())>(s.type));
        step->set_target(s.target);
        step->set_time(s.time);
        step->set_protocoltype(static_cast<decltype(step->protocoltype())>(s.protocolType));
    }
    return ProtoIO::serializeDelimited(message);
}

inline QByteArray ctpMessage(int generation, const QString& name, float lidTemp, bool isFlex,
                             int cooling, const Steps& steps) {
    // Any generation other than 3 is written as a generation-4 message.
    if (generation == 3)
        return ctpMessageOf<ProtocolV3::PCRProtocol>(name, lidTemp, isFlex, cooling, steps);
    return ctpMessageOf<ProtocolV4::PCRProtocol>(name, lidTemp, isFlex, cooling, steps);
}

// A generation-1 program message in its plain wire form.
inline QByteArray v1Message(const QString& name, float lidTemp, const Steps& steps) {
    ProtocolV1::PCRProtocol message;
    message.set_protocolname(name.toStdString());
    message.set_lidtemp(lidTemp);
    for (const Step& s : steps) {
        auto* step = message.add_steps();
        step->set_type(static_cast<ProtocolV1::StepType>(s.type));
        step->set_target(s.target);
        step->set_time(s.time);
    }
    // Unlike ctpMessageOf, the bytes have no delimiting prefix, which matches what deviceBytes
    // gives for generation 1.
    std::string bytes;
    message.SerializeToString(&bytes);
    return QByteArray::fromStdString(bytes);
}

// The steps JSON without the part names, which a device read-back fills in.
inline QJsonArray withoutPartNames(QJsonArray parts) {
    // The loop works on the by-value copy, so the caller's array is unchanged. A non-object entry
    // comes back as an empty object.
    for (int i = 0; i < parts.size(); ++i) {
        QJsonObject part = parts.at(i).toObject();
        part.remove("protocolName");
        parts[i] = part;
    }
    return parts;
}

} // namespace TestData

// Declared so that Steps can be a column of a QTest data table.
Q_DECLARE_METATYPE(TestData::Steps)

namespace QTest {
// QCOMPARE shows a failed Steps comparison with this text. Each step is printed as "{type, target,
// time, protocolType}". The string is allocated with qstrdup, as QTest expects, so that QTest can
// free it.
template <>
inline char* toString(const TestData::Steps& steps) {
    QByteArray text;
    for (const TestData::Step& s : steps) {
        text += QByteArray("{") + QByteArray::number(s.type) + ", " + QByteArray::number(s.target) +
                ", " + QByteArray::number(s.time) + ", " + QByteArray::number(s.protocolType) +
                "} ";
    }
    return qstrdup(text.constData());
}
} // namespace QTest
