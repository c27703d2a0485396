// Programs of generations 3 and 4: both share one implementation, so every test
// here runs for both generations.

#include <cmath>
#include <limits>

#include <QTest>

#include "core/programv3.h"
#include "core/programv4.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "utils/pcrconst.h"

using namespace TestData;

// Every test takes its generation from the data, and each row is repeated for 3 and 4.
class TestProgramV4 : public QObject {
    Q_OBJECT

private slots:
    void deviceSteps_data();
    void deviceSteps();
    void readBackGivesBackTheSteps_data();
    void readBackGivesBackTheSteps();
    void touchdownStoredAndReadAgain_data();
    void touchdownStoredAndReadAgain();
    void touchdownReadBack_data();
    void touchdownReadBack();
    void deviceMessageRefused_data();
    void deviceMessageRefused();
    void finalCoolingStepIsNotRead_data();
    void finalCoolingStepIsNotRead();
    void deviceCyclesAreHeld_data();
    void deviceCyclesAreHeld();
    void stepsJsonRefused_data();
    void stepsJsonRefused();
    void flexStepLimit_data();
    void flexStepLimit();
    void clonesAndCopies_data();
    void clonesAndCopies();
    void generationOneSupport_data();
    void generationOneSupport();
    void countFlexPcrSteps_data();
    void countFlexPcrSteps();
    void cycleCounts_data();
    void cycleCounts();
    void names_data();
    void names();
    void temperaturesOfTheFirstPart_data();
    void temperaturesOfTheFirstPart();
    void stepGettersOutOfRange_data();
    void stepGettersOutOfRange();

private:
    static void addGenerations();
};

// Adds only the generation column with one row per generation, for tests that need no other data.
void TestProgramV4::addGenerations() {
    QTest::addColumn<int>("generation");
    QTest::newRow("generation 3") << 3;
    QTest::newRow("generation 4") << 4;
}

// Each step here has a fourth field, the part it belongs to. Several expectations differ from
// generation 1: a lid that is off gives 0 instead of 37, a heat block has no leading 1-second
// hold, and its lid stays at 105.
void TestProgramV4::deviceSteps_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("parts");
    QTest::addColumn<bool>("finalCooling");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<float>("lidTemp");

    const Steps pcr{{HOLD, 94, 120, PCR_PART}, {HOLD, 94, 30, PCR_PART}, {HOLD, 60, 30, PCR_PART},
                    {HOLD, 72, 30, PCR_PART},  {CYCLE, 2, 30, PCR_PART}, {HOLD, 72, 60, PCR_PART}};
    // The cooling hold is added only when the program is built with final cooling on.
    const Steps cooling{{HOLD, 41, 30, PCR_PART}};
    // For the default touchdown, the first TOUCHDOWN step changes the annealing target by -1 per
    // cycle and the second changes the extension time by 3 s. The final CYCLE repeats 11 times
    // from the first step.
    const Steps touchdown{{HOLD, 95, 20, TOUCHDOWN_PART},     {HOLD, 65, 25, TOUCHDOWN_PART},
                          {TOUCHDOWN, -1, 0, TOUCHDOWN_PART}, {HOLD, 72, 30, TOUCHDOWN_PART},
                          {TOUCHDOWN, 0, 3, TOUCHDOWN_PART},  {CYCLE, 1, 11, TOUCHDOWN_PART}};
    for (const int g : {3, 4}) {
        QTest::addRow("g%d PCR with final cooling", g)
            << g << int(Program::PT_PCR) << QJsonArray{pcrPart()} << true << pcr + cooling
            << 105.0f;
        QTest::addRow("g%d PCR without final cooling, lid off", g)
            << g << int(Program::PT_PCR) << QJsonArray{pcrPart(false)} << false << pcr << 0.0f;
        QTest::addRow("g%d heat block with final cooling", g)
            << g << int(Program::PT_HEAT_BLOCK) << QJsonArray{heatBlockPart(37, 600)} << true
            << Steps{{HOLD, 37, 600, HEAT_BLOCK_PART}, {HOLD, 41, 30, HEAT_BLOCK_PART}} << 105.0f;
        QTest::addRow("g%d heat block, lid off", g)
            << g << int(Program::PT_HEAT_BLOCK) << QJsonArray{heatBlockPart(37, 600, false)}
            << false << Steps{{HOLD, 37, 600, HEAT_BLOCK_PART}} << 0.0f;
        QTest::addRow("g%d linear ramp keeps the lid on", g)
            << g << int(Program::PT_LINEAR_RAMP) << QJsonArray{linearRampPart(25, 99, 3600, false)}
            << false
            << Steps{{HOLD, 25, 1, LINEAR_RAMP_PART}, {LINEAR_RAMP, 99, 3600, LINEAR_RAMP_PART}}
            << 105.0f;
        QTest::addRow("g%d touchdown", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart()} << false << touchdown
            << 105.0f;
        // With the extension going from 60 to 30 over 11 cycles, the change is (30 - 60) / (11 -
        // 1) = -3 s. It is held in the unsigned time as 2^32 - 3 = 4294967293.
        QTest::addRow("g%d touchdown with a shrinking extension", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart(65, 55, 60, 30, 11)}
            << false
            << Steps{{HOLD, 95, 20, TOUCHDOWN_PART},
                     {HOLD, 65, 25, TOUCHDOWN_PART},
                     {TOUCHDOWN, -1, 0, TOUCHDOWN_PART},
                     {HOLD, 72, 60, TOUCHDOWN_PART},
                     {TOUCHDOWN, 0, 4294967293u, TOUCHDOWN_PART},
                     {CYCLE, 1, 11, TOUCHDOWN_PART}}
            << 105.0f;
        // With one cycle the divisor is 1, not 1 - 1 = 0. The annealing change is therefore 55 -
        // 65 = -10 and the extension change is 60 - 30 = 30.
        QTest::addRow("g%d touchdown of one cycle divides by 1", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart(65, 55, 30, 60, 1)}
            << false << Steps{{HOLD, 95, 20, TOUCHDOWN_PART},      {HOLD, 65, 25, TOUCHDOWN_PART},
                              {TOUCHDOWN, -10, 0, TOUCHDOWN_PART}, {HOLD, 72, 30, TOUCHDOWN_PART},
                              {TOUCHDOWN, 0, 30, TOUCHDOWN_PART},  {CYCLE, 1, 1, TOUCHDOWN_PART}}
            << 105.0f;
        // Inside a flex, the PCR part loses its initial and final holds and keeps four steps. Its
        // cycle target 2 points at the 94-degree hold at index 1, right after the heat block, and
        // the cooling hold is tagged with the last part.
        QTest::addRow("g%d flex heat block then PCR", g)
            << g << int(Program::PT_FLEX) << QJsonArray{heatBlockPart(37, 600), pcrPart()} << true
            << Steps{{HOLD, 37, 600, HEAT_BLOCK_PART}, {HOLD, 94, 30, PCR_PART},
                     {HOLD, 60, 30, PCR_PART},         {HOLD, 72, 30, PCR_PART},
                     {CYCLE, 2, 30, PCR_PART},         {HOLD, 41, 30, PCR_PART}}
            << 105.0f;
        // The "Flex" object is not a known part and adds no steps. The lid is off because the last
        // part's lid is off, even though the PCR part's lid is on.
        QTest::addRow("g%d flex takes the lid of its last part and skips unknown parts", g)
            << g << int(Program::PT_FLEX)
            << QJsonArray{pcrPart(), QJsonObject{{"objectType", "Flex"}},
                          heatBlockPart(50, 60, false)}
            << false
            << Steps{{HOLD, 94, 30, PCR_PART},
                     {HOLD, 60, 30, PCR_PART},
                     {HOLD, 72, 30, PCR_PART},
                     {CYCLE, 1, 30, PCR_PART},
                     {HOLD, 50, 60, HEAT_BLOCK_PART}}
            << 0.0f;
        // Here the touchdown steps start at index 2, so the cycle target is 3. The cooling hold
        // belongs to the touchdown part.
        QTest::addRow("g%d flex touchdown after a ramp loops to its own first step", g)
            << g << int(Program::PT_FLEX) << QJsonArray{linearRampPart(), touchdownPart()} << true
            << Steps{{HOLD, 25, 1, LINEAR_RAMP_PART},    {LINEAR_RAMP, 99, 3600, LINEAR_RAMP_PART},
                     {HOLD, 95, 20, TOUCHDOWN_PART},     {HOLD, 65, 25, TOUCHDOWN_PART},
                     {TOUCHDOWN, -1, 0, TOUCHDOWN_PART}, {HOLD, 72, 30, TOUCHDOWN_PART},
                     {TOUCHDOWN, 0, 3, TOUCHDOWN_PART},  {CYCLE, 3, 11, TOUCHDOWN_PART},
                     {HOLD, 41, 30, TOUCHDOWN_PART}}
            << 105.0f;
    }
}

void TestProgramV4::deviceSteps() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QJsonArray, parts);
    QFETCH(bool, finalCooling);
    QFETCH(Steps, steps);
    QFETCH(float, lidTemp);

    const ProgramPtr program =
        buildCtp(generation, "Program", parts, finalCooling, Program::ProgramType(type));
    QVERIFY(program->isValid());
    QCOMPARE(stepsOf(program), steps);
    QCOMPARE(program->stepsSize(), steps.size());
    QCOMPARE(program->lidTemp(), lidTemp);
    QCOMPARE(program->finalCooling(), finalCooling);
    QCOMPARE(program->minimumFirmwareVer(), generation == 3 ? QString("3.0") : QString("4.0"));
    // The cycle-step test must agree with the CYCLE type on every step, including touchdown and
    // flex layouts.
    for (int i = 0; i < steps.size(); ++i)
        QCOMPARE(program->isCycleStepType(i), steps.at(i).type == CYCLE);
}

// One row per program type plus a flex of every part. Each row is sent to bytes and read back in
// the same generation.
void TestProgramV4::readBackGivesBackTheSteps_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("parts");
    QTest::addColumn<bool>("finalCooling");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d PCR", g) << g << int(Program::PT_PCR) << QJsonArray{pcrPart()} << true;
        QTest::addRow("g%d PCR lid off", g)
            << g << int(Program::PT_PCR) << QJsonArray{pcrPart(false)} << false;
        QTest::addRow("g%d heat block", g) << g << int(Program::PT_HEAT_BLOCK)
                                           << QJsonArray{heatBlockPart(50.5, 90, false)} << true;
        QTest::addRow("g%d linear ramp", g)
            << g << int(Program::PT_LINEAR_RAMP) << QJsonArray{linearRampPart()} << false;
        QTest::addRow("g%d touchdown", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart()} << true;
        QTest::addRow("g%d touchdown lid off", g)
            << g << int(Program::PT_TOUCHDOWN)
            << QJsonArray{touchdownPart(65, 55, 60, 30, 11, false)} << false;
        QTest::addRow("g%d flex of every part", g)
            << g << int(Program::PT_FLEX)
            << QJsonArray{heatBlockPart(), flexPcrPart(), linearRampPart(), touchdownPart(),
                          flexPcrPart(12)}
            << true;
    }
}

void TestProgramV4::readBackGivesBackTheSteps() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QJsonArray, parts);
    QFETCH(bool, finalCooling);

    const ProgramPtr sent =
        buildCtp(generation, "Sent", parts, finalCooling, Program::ProgramType(type));
    QVERIFY(sent->isValid());
    // Unlike generation 1, the reader needs the generation, since the message format depends on
    // it.
    const ProgramPtr received = readBack(generation, deviceBytes(sent));
    QVERIFY(received->isValid());
    QCOMPARE(received->programType(), sent->programType());
    QCOMPARE(received->programName(), QString("Sent"));
    QCOMPARE(received->finalCooling(), finalCooling);
    QCOMPARE(stepsOf(received), stepsOf(sent));
    QCOMPARE(received->lidTemp(), sent->lidTemp());
    // The comparison leaves out the part names, because rebuilt parts take the program's name.
    QCOMPARE(withoutPartNames(received->toJson().array()),
             withoutPartNames(sent->toJson().array()));
    QVERIFY(received->isEqual(sent, true));
    // The parts rebuilt from the device carry the program's name.
    QCOMPARE(received->toJson().array().first().toObject().value("protocolName").toString(),
             QString("Sent"));
    // And the editor form builds the same device steps again.
    const ProgramPtr rebuilt = received->makeClone(true);
    QCOMPARE(stepsOf(rebuilt), stepsOf(sent));
    QCOMPARE(rebuilt->cycleTotalNumber(), sent->cycleTotalNumber());
}

void TestProgramV4::touchdownStoredAndReadAgain_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<double>("extensionStart");
    QTest::addColumn<double>("extensionEnd");
    QTest::addColumn<int>("cycles");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d start 30.5", g) << g << 30.5 << 60.0 << 2;
        QTest::addRow("g%d start 30.5, 11 cycles", g) << g << 30.5 << 60.0 << 11;
        QTest::addRow("g%d shrinking, both fractional", g) << g << 45.2 << 10.9 << 2;
    }
}

// A touchdown part with fractional extension times is stored in whole seconds;
// the program built from its stored record has the same steps.
void TestProgramV4::touchdownStoredAndReadAgain() {
    QFETCH(int, generation);
    QFETCH(double, extensionStart);
    QFETCH(double, extensionEnd);
    QFETCH(int, cycles);
    QJsonObject part = touchdownPart();
    part["extensionTime"] = extensionStart;
    part["extensionEndTime"] = extensionEnd;
    part["cyclesNum"] = cycles;
    const ProgramPtr program = buildCtp(generation, "TD", {part}, false, Program::PT_TOUCHDOWN);
    QVERIFY(program->isValid());
    // The program is built again from its own JSON output. Only the resulting steps and equality
    // are checked, not the stored fractional values.
    const ProgramPtr again =
        buildCtp(generation, "TD", program->toJson().array(), false, Program::PT_TOUCHDOWN);
    QCOMPARE(stepsOf(again), stepsOf(program));
    QVERIFY(program->isEqual(again, true));
}

// readBackEnd is the extension end the reader recomputes from whole-second steps.
void TestProgramV4::touchdownReadBack_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("extensionStart");
    QTest::addColumn<int>("extensionEnd");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<double>("readBackEnd");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d growing", g) << g << 30 << 60 << 11 << 60.0;
        QTest::addRow("g%d shrinking", g) << g << 60 << 30 << 11 << 30.0;
        // Over 8 cycles, (60 - 30) / 7 is about 4.29 and is cut to 4 s. The read-back end is
        // therefore 30 + 4 × 7 = 58.
        QTest::addRow("g%d uneven change is cut", g) << g << 30 << 60 << 8 << 58.0;
    }
}

void TestProgramV4::touchdownReadBack() {
    QFETCH(int, generation);
    QFETCH(int, extensionStart);
    QFETCH(int, extensionEnd);
    QFETCH(int, cycles);
    QFETCH(double, readBackEnd);

    const ProgramPtr sent =
        buildCtp(generation, "TD", {touchdownPart(65, 55, extensionStart, extensionEnd, cycles)},
                 false, Program::PT_TOUCHDOWN);
    const ProgramPtr received = readBack(generation, deviceBytes(sent));
    QVERIFY(received->isValid());
    const QJsonObject part = received->toJson().array().first().toObject();
    // The annealing end is expected to come back as 55 in every row.
    QCOMPARE(part.value("annealingEndTemp").toDouble(), 55.0);
    QCOMPARE(part.value("extensionEndTime").toDouble(), readBackEnd);
    QCOMPARE(part.value("cyclesNum").toInt(), cycles);
    QCOMPARE(part.value("heatedLid").toBool(), true);
}

// Device messages the generation-3 and generation-4 readers must refuse, each with the warning it
// must log. Part tag 0 and part tag 7 stand for parts the reader does not know.
void TestProgramV4::deviceMessageRefused_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("log");

    const Steps pcrSteps{{HOLD, 94, 120, PCR_PART}, {HOLD, 94, 30, PCR_PART},
                         {HOLD, 60, 30, PCR_PART},  {HOLD, 72, 30, PCR_PART},
                         {CYCLE, 2, 30, PCR_PART},  {HOLD, 72, 60, PCR_PART}};
    const Steps flexPcr{{HOLD, 94, 30, PCR_PART},
                        {HOLD, 60, 30, PCR_PART},
                        {HOLD, 72, 30, PCR_PART},
                        {CYCLE, 1, 30, PCR_PART}};
    const Steps touchdownStart{{HOLD, 95, 20, TOUCHDOWN_PART},
                               {HOLD, 65, 25, TOUCHDOWN_PART},
                               {TOUCHDOWN, -1, 0, TOUCHDOWN_PART},
                               {HOLD, 72, 30, TOUCHDOWN_PART}};
    // 41 steps, one more than the limit of 40.
    Steps tooMany;
    for (int i = 0; i < 41; ++i)
        tooMany.append({HOLD, 50, 10, HEAT_BLOCK_PART});
    Steps withNaN = pcrSteps;
    withNaN[2].target = std::nanf("");
    Steps withHugeTime = pcrSteps;
    // 0x80000000 is just past the signed int range.
    withHugeTime[1].time = 0x80000000u;

    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    Steps cycleOfOtherType = pcrSteps;
    cycleOfOtherType[4].type = LINEAR_RAMP;
    Steps cycleNotANumber = pcrSteps;
    cycleNotANumber[4].target = nan;
    const Steps touchdown = touchdownStart + Steps{{TOUCHDOWN, 0, 0, TOUCHDOWN_PART},
                                                   {LINEAR_RAMP, 1, 30, TOUCHDOWN_PART}};

    for (const int g : {3, 4}) {
        // This valid message serves only as the source of the truncated row.
        const QByteArray valid = ctpMessage(g, "PCR", 105, false, 2, pcrSteps);
        QTest::addRow("g%d final cooling not a number", g)
            << g << ctpMessage(g, "PCR", 105, false, 1, pcrSteps + Steps{{HOLD, nan, 30, PCR_PART}})
            << "out-of-range value";
        QTest::addRow("g%d final cooling infinite", g)
            << g << ctpMessage(g, "PCR", 105, false, 1, pcrSteps + Steps{{HOLD, inf, 30, PCR_PART}})
            << "out-of-range value";
        QTest::addRow("g%d cycle step of another type", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, cycleOfOtherType) << "out-of-range value";
        QTest::addRow("g%d cycle step not a number", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, cycleNotANumber) << "out-of-range value";
        // A LINEAR_RAMP in place of the touchdown's CYCLE step is refused as out of range.
        QTest::addRow("g%d touchdown cycle step of another type", g)
            << g << ctpMessage(g, "TD", 105, false, 2, touchdown) << "out-of-range value";
        QTest::addRow("g%d no bytes", g) << g << QByteArray() << "unreadable protocol";
        QTest::addRow("g%d truncated", g)
            << g << valid.left(valid.size() / 2) << "unreadable protocol";
        QTest::addRow("g%d garbage", g)
            << g << QByteArray("\x05\xff\xff\xff\xff\xff", 6) << "unreadable protocol";
        QTest::addRow("g%d no steps", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, {}) << "empty protocol";
        QTest::addRow("g%d unknown part type", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, {{HOLD, 50, 10, 0}, {HOLD, 50, 10, 0}})
            << "Parse error 1: Unrecognized protocol received from device.";
        // Seven PCR steps with 2 as the fifth argument are refused as "PT_PCR 7 false". The same
        // steps with 1 read as a PCR with cooling in finalCoolingStepIsNotRead.
        QTest::addRow("g%d PCR of seven steps without final cooling", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, pcrSteps + Steps{{HOLD, 41, 30, PCR_PART}})
            << "Parse error 2: Unrecognized protocol received from device. Program::PT_PCR 7 false";
        // 4 flex PCR steps plus 4 touchdown steps make 8, which is too few for the touchdown's six
        // steps, so the message names PT_TOUCHDOWN with 8 steps.
        QTest::addRow("g%d flex touchdown cut short", g)
            << g << ctpMessage(g, "Flex", 105, true, 2, flexPcr + touchdownStart)
            << "Parse error 2: Unrecognized protocol received from device. Program::PT_TOUCHDOWN 8 "
               "true";
        // 4 PCR steps plus one step of the unknown part 7 give "PT_INVALID 5 true".
        QTest::addRow("g%d flex with an unknown part", g)
            << g << ctpMessage(g, "Flex", 105, true, 2, flexPcr + Steps{{HOLD, 50, 10, 7}})
            << "Parse error 2: Unrecognized protocol received from device. Program::PT_INVALID 5 "
               "true";
        QTest::addRow("g%d more than 40 steps", g)
            << g << ctpMessage(g, "Flex", 105, true, 2, tooMany) << "Parse error 2";
        // A flex made of nothing but a cooling hold is refused as well.
        QTest::addRow("g%d final cooling step only", g)
            << g << ctpMessage(g, "Flex", 105, true, 1, {{HOLD, 41, 30, PCR_PART}})
            << "Parse error 2";
        QTest::addRow("g%d temperature not a number", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, withNaN) << "out-of-range value";
        QTest::addRow("g%d time beyond the signed range", g)
            << g << ctpMessage(g, "PCR", 105, false, 2, withHugeTime) << "out-of-range value";
        QTest::addRow("g%d lid temperature not a number", g)
            << g << ctpMessage(g, "PCR", std::nanf(""), false, 2, pcrSteps) << "out-of-range value";
    }
}

// A refused message leaves no type, no name and an empty JSON array, unlike a refused generation-1
// program, which still has one part.
void TestProgramV4::deviceMessageRefused() {
    QFETCH(int, generation);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, log);

    LogCapture capture;
    const ProgramPtr program = readBack(generation, bytes);
    QVERIFY(!program->isValid());
    QCOMPARE(program->programType(), Program::PT_INVALID);
    QCOMPARE(program->programName(), QString());
    QVERIFY(program->toJson().array().isEmpty());
    QVERIFY2(capture.contains(QtWarningMsg, log), qPrintable(log));
}

void TestProgramV4::finalCoolingStepIsNotRead_data() {
    addGenerations();
}

// The trailing 41/30 hold with 1 as the fifth argument reads as a PCR whose final cooling is on.
// The step count stays 7, and the cycle count is 30.
void TestProgramV4::finalCoolingStepIsNotRead() {
    QFETCH(int, generation);
    const Steps steps{{HOLD, 94, 120, PCR_PART}, {HOLD, 94, 30, PCR_PART}, {HOLD, 60, 30, PCR_PART},
                      {HOLD, 72, 30, PCR_PART},  {CYCLE, 2, 30, PCR_PART}, {HOLD, 72, 60, PCR_PART},
                      {HOLD, 41, 30, PCR_PART}};
    const ProgramPtr program =
        readBack(generation, ctpMessage(generation, "PCR", 105, false, 1, steps));
    QVERIFY(program->isValid());
    QCOMPARE(program->programType(), Program::PT_PCR);
    QCOMPARE(program->stepsSize(), 7);
    QVERIFY(program->finalCooling());
    QCOMPARE(program->cycleTotalNumber(), 30);
    // The device's text id is kept.
    if (auto* v4 = dynamic_cast<ProgramV4*>(program.data()))
        QCOMPARE(v4->pcrProtocol()->id(), std::string("device-id"));
    if (auto* v3 = dynamic_cast<ProgramV3*>(program.data()))
        QCOMPARE(v3->pcrProtocol()->id(), std::string("device-id"));
}

void TestProgramV4::deviceCyclesAreHeld_data() {
    addGenerations();
}

// Two flex PCR parts each carry 4000000000 cycles. Each is held to 99, for a total of 198.
void TestProgramV4::deviceCyclesAreHeld() {
    QFETCH(int, generation);
    const Steps steps{{HOLD, 94, 30, PCR_PART}, {HOLD, 60, 30, PCR_PART},
                      {HOLD, 72, 30, PCR_PART}, {CYCLE, 1, 4000000000u, PCR_PART},
                      {HOLD, 94, 30, PCR_PART}, {HOLD, 60, 30, PCR_PART},
                      {HOLD, 72, 30, PCR_PART}, {CYCLE, 5, 4000000000u, PCR_PART}};
    const ProgramPtr program =
        readBack(generation, ctpMessage(generation, "Flex", 105, true, 2, steps));
    QVERIFY(program->isValid());
    QCOMPARE(program->cycleNumberByStep(0), 99);
    QCOMPARE(program->cycleTotalNumber(), 198);
}

// Steps JSON the newer constructors must refuse. Unlike generation 1, a PCR given two parts is
// refused rather than having the second part ignored.
void TestProgramV4::stepsJsonRefused_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("stepsJson");

    QJsonObject negativeTime = pcrPart();
    negativeTime["annealingTime"] = -5;
    QJsonObject textNaN = heatBlockPart();
    textNaN["startTemp"] = "nan";
    QJsonObject negativeCycles = pcrPart();
    negativeCycles["cyclesNum"] = -1;
    QJsonObject hugeTemperature = linearRampPart();
    hugeTemperature["finalTemp"] = 1e300;

    for (const int g : {3, 4}) {
        QTest::addRow("g%d not JSON", g) << g << int(Program::PT_PCR) << QByteArray("[{");
        QTest::addRow("g%d an object", g) << g << int(Program::PT_PCR) << QByteArray("{}");
        QTest::addRow("g%d empty array", g) << g << int(Program::PT_PCR) << QByteArray("[]");
        QTest::addRow("g%d PCR of two parts", g)
            << g << int(Program::PT_PCR) << json({pcrPart(), pcrPart()});
        // A lowercase "pcr" object type is not recognised, so the flex has no known part.
        QTest::addRow("g%d flex without a known part", g)
            << g << int(Program::PT_FLEX) << json({QJsonObject{{"objectType", "pcr"}}});
        QTest::addRow("g%d invalid type", g) << g << int(Program::PT_INVALID) << json({pcrPart()});
        // 9 is passed as a bare number because no named type lies beyond the known ones.
        QTest::addRow("g%d type beyond the known ones", g) << g << 9 << json({pcrPart()});
        QTest::addRow("g%d negative time", g) << g << int(Program::PT_PCR) << json({negativeTime});
        QTest::addRow("g%d temperature NaN as text", g)
            << g << int(Program::PT_HEAT_BLOCK) << json({textNaN});
        QTest::addRow("g%d negative cycles", g)
            << g << int(Program::PT_FLEX) << json({heatBlockPart(), negativeCycles});
        QTest::addRow("g%d temperature beyond float", g)
            << g << int(Program::PT_LINEAR_RAMP) << json({hugeTemperature});
    }
}

// A refused program keeps neither steps nor JSON, and not even the name "Name" it was given.
void TestProgramV4::stepsJsonRefused() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QByteArray, stepsJson);

    LogCapture capture;
    const ProgramPtr program =
        generation == 3 ? ProgramPtr(QSharedPointer<ProgramV3>::create("Name", stepsJson, true,
                                                                       Program::ProgramType(type)))
                        : ProgramPtr(QSharedPointer<ProgramV4>::create("Name", stepsJson, true,
                                                                       Program::ProgramType(type)));
    QVERIFY(!program->isValid());
    QCOMPARE(program->stepsSize(), 0);
    QVERIFY(program->toJson().array().isEmpty());
    QCOMPARE(program->programName(), QString());
    QVERIFY(capture.contains(QtWarningMsg, "Protocol steps refused:"));
}

// Each PCR part of a flex gives 4 device steps, and the cooling hold adds one. The limit is 40
// steps in all: 9 parts with cooling make 37 and 10 parts make 40, both accepted, while 41 and 44
// are refused.
void TestProgramV4::flexStepLimit_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("pcrParts");
    QTest::addColumn<bool>("finalCooling");
    QTest::addColumn<bool>("valid");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d 36 steps and cooling", g) << g << 9 << true << true;
        QTest::addRow("g%d 40 steps", g) << g << 10 << false << true;
        QTest::addRow("g%d 40 steps and cooling", g) << g << 10 << true << false;
        QTest::addRow("g%d 44 steps", g) << g << 11 << false << false;
    }
}

void TestProgramV4::flexStepLimit() {
    QFETCH(int, generation);
    QFETCH(int, pcrParts);
    QFETCH(bool, finalCooling);
    QFETCH(bool, valid);

    QJsonArray parts;
    for (int i = 0; i < pcrParts; ++i)
        parts.append(pcrPart());
    const ProgramPtr program = buildCtp(generation, "Flex", parts, finalCooling, Program::PT_FLEX);
    QCOMPARE(program->isValid(), valid);
    // Every accepted flex must also survive the trip through device bytes.
    if (valid)
        QVERIFY(readBack(generation, deviceBytes(program))->isValid());
}

void TestProgramV4::clonesAndCopies_data() {
    addGenerations();
}

// Clones and copies in both generations get new text ids and drop favourite and used count; each
// keeps its class and steps.
void TestProgramV4::clonesAndCopies() {
    QFETCH(int, generation);
    const ProgramPtr program =
        buildCtp(generation, "Flex", {heatBlockPart(), pcrPart()}, true, Program::PT_FLEX);
    program->setIsFavorite(true);
    program->setUsedCount(4);
    const auto textId = [](const ProgramPtr& p) {
        if (auto* v4 = dynamic_cast<ProgramV4*>(p.data()))
            return v4->pcrProtocol()->id();
        return dynamic_cast<ProgramV3*>(p.data())->pcrProtocol()->id();
    };
    // Newly built programs carry a 40-character text id.
    QCOMPARE(textId(program).size(), size_t(40));
    QCOMPARE(program->metaObject()->className(), generation == 3 ? "ProgramV3" : "ProgramV4");

    const ProgramPtr sameId = program->makeClone(false);
    QCOMPARE(sameId->programId(), program->programId());
    // Even a clone with the same program id gets a new text id.
    QVERIFY(textId(sameId) != textId(program));
    QCOMPARE(stepsOf(sameId), stepsOf(program));
    QCOMPARE(sameId->programName(), QString("Flex"));
    QVERIFY(!sameId->isFavorite());
    QCOMPARE(sameId->usedCount(), 0);

    const ProgramPtr newId = program->makeClone(true);
    QVERIFY(newId->programId() > program->programId());

    const ProgramPtr copy = program->makeCopy("Copy");
    QCOMPARE(copy->programName(), QString("Copy"));
    QVERIFY(copy->programId() != program->programId());
    QVERIFY(textId(copy) != textId(program));
    QCOMPARE(copy->metaObject()->className(), program->metaObject()->className());
    QCOMPARE(stepsOf(copy), stepsOf(program));
}

// Generation-1 support for newer programs: each step is limited to 32760 s, a linear ramp fits,
// and touchdown and flex programs never do.
void TestProgramV4::generationOneSupport_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("parts");
    QTest::addColumn<bool>("supported");

    QJsonObject longest = pcrPart();
    longest["annealingTime"] = 32760;
    QJsonObject tooLong = pcrPart();
    tooLong["annealingTime"] = 32761;
    for (const int g : {3, 4}) {
        QTest::addRow("g%d PCR of 32760 s", g)
            << g << int(Program::PT_PCR) << QJsonArray{longest} << true;
        QTest::addRow("g%d PCR of 32761 s", g)
            << g << int(Program::PT_PCR) << QJsonArray{tooLong} << false;
        QTest::addRow("g%d heat block of 32761 s", g)
            << g << int(Program::PT_HEAT_BLOCK) << QJsonArray{heatBlockPart(37, 32761)} << false;
        QTest::addRow("g%d linear ramp", g)
            << g << int(Program::PT_LINEAR_RAMP) << QJsonArray{linearRampPart()} << true;
        QTest::addRow("g%d touchdown", g)
            << g << int(Program::PT_TOUCHDOWN) << QJsonArray{touchdownPart()} << false;
        QTest::addRow("g%d flex", g)
            << g << int(Program::PT_FLEX) << QJsonArray{pcrPart()} << false;
    }
}

void TestProgramV4::generationOneSupport() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QJsonArray, parts);
    QFETCH(bool, supported);
    const ProgramPtr program = buildCtp(generation, "P", parts, true, Program::ProgramType(type));
    QVERIFY(program->isValid());
    QCOMPARE(program->isSupportedByV1Device(), supported);
}

// Counts the device steps of a flex described by the steps JSON, without cooling: 4 per PCR, 6 per
// touchdown, 1 per heat block and 2 per linear ramp. For example, 4 + 1 + 2 + 6 = 13. Input with
// no known part, or input that is not an array, counts 0.
void TestProgramV4::countFlexPcrSteps_data() {
    QTest::addColumn<QByteArray>("stepsJson");
    QTest::addColumn<int>("steps");
    QTest::newRow("PCR and touchdown") << json({pcrPart(), touchdownPart()}) << 10;
    QTest::newRow("every part") << json({pcrPart(), heatBlockPart(), linearRampPart(),
                                         touchdownPart()})
                                << 13;
    QTest::newRow("unknown part") << json({QJsonObject{{"objectType", "Flex"}}}) << 0;
    QTest::newRow("an object") << QByteArray("{}") << 0;
    QTest::newRow("not JSON") << QByteArray("][") << 0;
}

void TestProgramV4::countFlexPcrSteps() {
    QFETCH(QByteArray, stepsJson);
    QFETCH(int, steps);
    // The count is static and gives the same result in both classes.
    QCOMPARE(ProgramV3::countFlexPcrSteps(stepsJson), steps);
    QCOMPARE(ProgramV4::countFlexPcrSteps(stepsJson), steps);
}

void TestProgramV4::cycleCounts_data() {
    addGenerations();
}

// The flex holds a heat block, a 25-cycle PCR, the default 11-cycle touchdown and a 5-cycle PCR,
// for 25 + 11 + 5 = 41 cycles.
void TestProgramV4::cycleCounts() {
    QFETCH(int, generation);
    const ProgramPtr program = buildCtp(
        generation, "Flex", {heatBlockPart(), pcrPart(true, 25), touchdownPart(), pcrPart(true, 5)},
        true, Program::PT_FLEX);
    QVERIFY(program->isValid());
    QCOMPARE(program->cycleTotalNumber(), 41);
    // The expected values follow the part order. Index 1 is the 25-cycle PCR, index 2 is the
    // touchdown, and -1 or index 4, past the four parts, give -1.
    QCOMPARE(program->cycleNumberByStep(-1), -1);
    QCOMPARE(program->cycleNumberByStep(1), 25);
    QCOMPARE(program->cycleNumberByStep(2), 11);
    QCOMPARE(program->cycleNumberByStep(4), -1);
    // The sum counts the cycles of the parts before the index: up to index 2 that is 0 + 25. Index
    // 4 gives the whole 41, and indices outside 0 to 4 give 0.
    QCOMPARE(program->cycleSumToStep(0), 0);
    QCOMPARE(program->cycleSumToStep(-1), 0);
    QCOMPARE(program->cycleSumToStep(2), 25);
    QCOMPARE(program->cycleSumToStep(4), program->cycleTotalNumber());
    QCOMPARE(program->cycleSumToStep(5), 0);
}

// Names are trimmed, including tabs, and limited to 24 UTF-8 bytes. Thirteen 2-byte characters
// make 26 bytes, so 12 are kept.
void TestProgramV4::names_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d trimmed", g) << g << "  Mix A \t"
                                        << "Mix A";
        QTest::addRow("g%d 24 bytes", g) << g << QString(24, 'x') << QString(24, 'x');
        QTest::addRow("g%d cut at 24 bytes", g) << g << QString(30, 'x') << QString(24, 'x');
        QTest::addRow("g%d cut at a character boundary", g)
            << g << QString(13, QChar(0xE9)) << QString(12, QChar(0xE9));
    }
}

void TestProgramV4::names() {
    QFETCH(int, generation);
    QFETCH(QString, name);
    QFETCH(QString, stored);
    const ProgramPtr program = buildCtp(generation, name, {pcrPart()}, true, Program::PT_PCR);
    QCOMPARE(program->programName(), stored);
    // Doubling the name must still stay within the 24-byte limit.
    program->setProgramName(name + name);
    QVERIFY(PCRConst::byteLength(program->programName()) <= 24);

    // A device's name is held to the same limit.
    const QByteArray bytes =
        deviceBytes(buildCtp(generation, "x", {pcrPart()}, true, Program::PT_PCR));
    // The message type depends on the generation. The unique_ptr on the next line deletes it
    // whichever type was chosen.
    auto* message = generation == 3
                        ? static_cast<google::protobuf::Message*>(new ProtocolV3::PCRProtocol)
                        : static_cast<google::protobuf::Message*>(new ProtocolV4::PCRProtocol);
    const std::unique_ptr<google::protobuf::Message> owner(message);
    QVERIFY(ProtoIO::parseDelimited(*message, bytes));
    // protobuf reflection writes the full, uncut name straight into the decoded message, so the
    // reader receives a name longer than the limit.
    message->GetReflection()->SetString(
        message, message->GetDescriptor()->FindFieldByName("protocolName"), name.toStdString());
    const ProgramPtr received = readBack(generation, ProtoIO::serializeDelimited(*message));
    QVERIFY(received->isValid());
    QCOMPARE(received->programName(), stored);
}

// The initial temperatures come from the first part only. A PCR whose lid is off starts its lid at
// 37, even though its lidTemp() is 0 in deviceSteps.
void TestProgramV4::temperaturesOfTheFirstPart_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("parts");
    QTest::addColumn<float>("initTemp");
    QTest::addColumn<float>("initLidTemp");
    for (const int g : {3, 4}) {
        QTest::addRow("g%d PCR", g)
            << g << int(Program::PT_PCR) << QJsonArray{pcrPart()} << 94.0f << 105.0f;
        QTest::addRow("g%d PCR lid off", g)
            << g << int(Program::PT_PCR) << QJsonArray{pcrPart(false)} << 94.0f << 37.0f;
        QTest::addRow("g%d flex heat block first", g)
            << g << int(Program::PT_FLEX) << QJsonArray{heatBlockPart(50), pcrPart()} << 50.0f
            << 105.0f;
    }
}

void TestProgramV4::temperaturesOfTheFirstPart() {
    QFETCH(int, generation);
    QFETCH(int, type);
    QFETCH(QJsonArray, parts);
    QFETCH(float, initTemp);
    QFETCH(float, initLidTemp);
    const ProgramPtr program = buildCtp(generation, "P", parts, true, Program::ProgramType(type));
    QCOMPARE(program->initTemp(), initTemp);
    QCOMPARE(program->initLidTemp(), initLidTemp);
}

void TestProgramV4::stepGettersOutOfRange_data() {
    addGenerations();
}

// Default-constructed programs answer every getter with a zero or empty value. The step protocol
// type is PT_INVALID at every index, unlike generation 1, which reports PCR.
void TestProgramV4::stepGettersOutOfRange() {
    QFETCH(int, generation);
    const ProgramPtr empty = generation == 3 ? ProgramPtr(QSharedPointer<ProgramV3>::create())
                                             : ProgramPtr(QSharedPointer<ProgramV4>::create());
    QVERIFY(!empty->isValid());
    QCOMPARE(empty->stepsSize(), 0);
    QCOMPARE(empty->initTemp(), 0.0f);
    QCOMPARE(empty->cycleTotalNumber(), 0);
    for (const int step : {-1, 0, 7}) {
        QCOMPARE(empty->getStepTime(step), 0);
        QCOMPARE(empty->getStepTarget(step), 0.0f);
        QCOMPARE(empty->getStepType(step), 0);
        QCOMPARE(empty->getStepName(step), QString());
        QCOMPARE(empty->getStepProtocolType(step), Program::PT_INVALID);
    }
}

QTEST_GUILESS_MAIN(TestProgramV4)
#include "tst_programv4.moc"
