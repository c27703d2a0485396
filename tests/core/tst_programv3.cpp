// Conversions between the program generations 1, 3 and 4, and the comparison of
// programs of different generations.

#include <QTest>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "programtestdata.h"

using namespace TestData;

namespace {
// ProgramV1 takes no final-cooling argument, since it derives cooling from the type. Only
// generations 3 and 4 receive the flag.
ProgramPtr build(int generation, const QJsonArray& parts, Program::ProgramType type,
                 bool finalCooling) {
    if (generation == 1)
        return QSharedPointer<ProgramV1>::create("Program", json(parts), type);
    return buildCtp(generation, "Program", parts, finalCooling, type);
}

// Maps 1 and 3 to their clones; any other generation becomes a generation-4 clone.
ProgramPtr convert(const ProgramPtr& program, int generation, bool newId) {
    switch (generation) {
    case 1:
        return program->makeCloneV1(newId);
    case 3:
        return program->makeCloneV3(newId);
    default:
        return program->makeCloneV4(newId);
    }
}

// Reads the text id of the protocol message behind a generation-3 or generation-4 program. A
// generation-1 program gives an empty string.
std::string textId(const ProgramPtr& program) {
    if (auto* v4 = dynamic_cast<ProgramV4*>(program.data()))
        return v4->pcrProtocol()->id();
    if (auto* v3 = dynamic_cast<ProgramV3*>(program.data()))
        return v3->pcrProtocol()->id();
    return {};
}
} // namespace

class TestProgramV3 : public QObject {
    Q_OBJECT

private slots:
    void conversionsGoBothWays_data();
    void conversionsGoBothWays();
    void flexToGenerationFour();
    void noGenerationOneForm_data();
    void noGenerationOneForm();
    void generationOneClonesCarryFinalCooling_data();
    void generationOneClonesCarryFinalCooling();
    void equalAcrossGenerations();
};

// Builds every pair of generations 1, 3 and 4 with each of four parts, 3 × 3 × 4 = 36 rows,
// including conversions to the same generation.
void TestProgramV3::conversionsGoBothWays_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("part");

    const QList<QPair<int, QJsonObject>> parts{{Program::PT_PCR, pcrPart()},
                                               {Program::PT_PCR, pcrPart(false)},
                                               {Program::PT_HEAT_BLOCK, heatBlockPart(50, 600)},
                                               {Program::PT_LINEAR_RAMP, linearRampPart(30, 90)}};
    for (const int from : {1, 3, 4}) {
        for (const int to : {1, 3, 4}) {
            for (const auto& [type, part] : parts) {
                QTest::addRow("%d to %d, %s, lid %s", from, to,
                              qPrintable(part.value("objectType").toString()),
                              part.value("heatedLid").toBool() ? "on" : "off")
                    << from << to << type << part;
            }
        }
    }
}

void TestProgramV3::conversionsGoBothWays() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, type);
    QFETCH(QJsonObject, part);

    // Generation-1 programs cool at the end of a PCR program and nowhere else.
    const bool finalCooling = type == Program::PT_PCR;
    // The cooling flag is passed explicitly to generations 3 and 4, so that all three generations
    // start from the same steps.
    const ProgramPtr original = build(from, {part}, Program::ProgramType(type), finalCooling);
    QVERIFY(original->isValid());
    const ProgramPtr converted = convert(original, to, false);
    QVERIFY(converted->isValid());
    // Cloning without a new id keeps the program id, type and name. The firmware version follows
    // the target generation, for example "3.0".
    QCOMPARE(converted->programId(), original->programId());
    QCOMPARE(converted->programType(), original->programType());
    QCOMPARE(converted->programName(), original->programName());
    QCOMPARE(converted->finalCooling(), finalCooling);
    QCOMPARE(converted->minimumFirmwareVer(), QString("%1.0").arg(to));
    // Equality is checked in both directions, since each side compares through its own
    // generation's code.
    QVERIFY(converted->isEqual(original, true));
    QVERIFY(original->isEqual(converted, true));

    // The way back asks for a new id, so only the id may differ while steps and lid match the
    // original.
    const ProgramPtr back = convert(converted, from, true);
    QVERIFY(back->programId() != original->programId());
    QCOMPARE(stepsOf(back), stepsOf(original));
    QCOMPARE(back->lidTemp(), original->lidTemp());
    // Going through generation 1 names the part after the program.
    QCOMPARE(withoutPartNames(back->toJson().array()),
             withoutPartNames(original->toJson().array()));
}

// A flex of three parts is converted from generation 3 to 4 and back.
void TestProgramV3::flexToGenerationFour() {
    const ProgramPtr flex =
        buildCtp(3, "Flex", {heatBlockPart(), pcrPart(), touchdownPart()}, true, Program::PT_FLEX);
    const ProgramPtr v4 = flex->makeCloneV4(false);
    QVERIFY(dynamic_cast<ProgramV4*>(v4.data()));
    QCOMPARE(v4->programId(), flex->programId());
    // The program id is kept, but the protocol's text id is not.
    QVERIFY(textId(v4) != textId(flex));
    QCOMPARE(stepsOf(v4), stepsOf(flex));
    QCOMPARE(v4->lidTemp(), flex->lidTemp());
    QCOMPARE(v4->finalCooling(), true);
    // The generation-4 protocol records the program as flex.
    QCOMPARE(dynamic_cast<ProgramV4*>(v4.data())->pcrProtocol()->isflex(), 1u);

    const ProgramPtr v3 = v4->makeCloneV3(false);
    QVERIFY(dynamic_cast<ProgramV3*>(v3.data()));
    QCOMPARE(stepsOf(v3), stepsOf(flex));
    // The way back to generation 3 keeps both the steps and the total cycle count.
    QCOMPARE(v3->cycleTotalNumber(), flex->cycleTotalNumber());
}

// Flex and touchdown programs, in both newer generations, have no generation-1 form.
void TestProgramV3::noGenerationOneForm_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("parts");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d flex", g) << g << int(Program::PT_FLEX) << QJsonArray{pcrPart()};
        QTest::addRow("g%d touchdown", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart()};
    }
}

// Cloning such a program to generation 1 gives an invalid program with no steps, and it does not
// compare equal to its source.
void TestProgramV3::noGenerationOneForm() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QJsonArray, parts);
    const ProgramPtr program = buildCtp(generation, "P", parts, true, Program::ProgramType(type));
    QVERIFY(program->isValid());
    QVERIFY(!program->isSupportedByV1Device());
    const ProgramPtr v1 = program->makeCloneV1(false);
    QVERIFY(!v1->isValid());
    QCOMPARE(v1->stepsSize(), 0);
    QVERIFY(!program->isEqual(v1, true));
}

// A PCR keeps its seven device steps after conversion, while the heat block becomes a single step.
void TestProgramV3::generationOneClonesCarryFinalCooling_data() {
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("part");
    QTest::addColumn<int>("steps");
    for (const int to : {3, 4}) {
        QTest::addRow("PCR to %d", to) << to << int(Program::PT_PCR) << pcrPart() << 7;
        QTest::addRow("heat block to %d", to)
            << to << int(Program::PT_HEAT_BLOCK) << heatBlockPart() << 1;
    }
}

void TestProgramV3::generationOneClonesCarryFinalCooling() {
    QFETCH(int, to);
    QFETCH(int, type);
    QFETCH(QJsonObject, part);
    QFETCH(int, steps);
    // A heat block read back from a generation-1 device does not cool at its end,
    // so its newer form has no cooling step either.
    const auto sent =
        QSharedPointer<ProgramV1>::create("P", json({part}), Program::ProgramType(type));
    // The program goes through device bytes first, so the converted form starts from what a
    // generation-1 device returns.
    const ProgramPtr received = readBack(1, deviceBytes(sent));
    QVERIFY(received->isValid());
    const ProgramPtr converted = convert(received, to, false);
    QCOMPARE(converted->stepsSize(), steps);
    QCOMPARE(converted->finalCooling(), type == Program::PT_PCR);
}

// Generation-3 and generation-1 PCR programs built from the same part compare equal in both
// directions.
void TestProgramV3::equalAcrossGenerations() {
    const ProgramPtr v3 = buildCtp(3, "Mix", {pcrPart()}, true, Program::PT_PCR);
    const ProgramPtr v1 =
        QSharedPointer<ProgramV1>::create("Mix", json({pcrPart()}), Program::PT_PCR);
    QVERIFY(v3->isEqual(v1, true));
    QVERIFY(v1->isEqual(v3, true));

    QJsonObject changed = pcrPart();
    // A 1-degree change in the annealing temperature is enough to break equality.
    changed["annealingTemp"] = 61.0;
    const ProgramPtr other =
        QSharedPointer<ProgramV1>::create("Mix", json({changed}), Program::PT_PCR);
    QVERIFY(!v3->isEqual(other, true));
    // A V3 PCR without final cooling has one step fewer than any generation-1 PCR.
    const ProgramPtr noCooling = buildCtp(3, "Mix", {pcrPart()}, false, Program::PT_PCR);
    QVERIFY(!noCooling->isEqual(v1, true));
}

QTEST_GUILESS_MAIN(TestProgramV3)
#include "tst_programv3.moc"
