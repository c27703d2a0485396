// Generation-1 programs: steps built from the editor steps JSON, read back from
// device bytes, the generation-1 limits, copies and clones.

#include <cmath>
#include <limits>

#include <QTest>

#include "core/programv1.h"
#include "logcapture.h"
#include "programtestdata.h"
#include "utils/pcrconst.h"

using namespace TestData;

namespace {
// Serialises the editor parts with json() and builds a generation-1 program from those bytes. The
// name defaults to "Program", so most tests need not pass one.
QSharedPointer<ProgramV1> buildV1(const QJsonArray& parts, Program::ProgramType type,
                                  const QString& name = "Program") {
    return QSharedPointer<ProgramV1>::create(name, json(parts), type);
}

// These are the device steps expected from the default pcrPart(). The CYCLE step at index 4
// carries the cycle count in its time: 30 here, which cycleTotalNumber() reports. Its target 2 is
// the one-based position the loop returns to, the 94-degree hold at index 1. The trailing 41/30
// hold appears in every generation-1 PCR, including one built from an empty part.
const Steps sc_pcrSteps{{HOLD, 94, 120}, {HOLD, 94, 30}, {HOLD, 60, 30}, {HOLD, 72, 30},
                        {CYCLE, 2, 30},  {HOLD, 72, 60}, {HOLD, 41, 30}};
} // namespace

class TestProgramV1 : public QObject {
    Q_OBJECT

private slots:
    void deviceSteps_data();
    void deviceSteps();
    void heatBlockJson();
    void readBackGivesBackTheSteps_data();
    void readBackGivesBackTheSteps();
    void readBackRecognisesTheType_data();
    void readBackRecognisesTheType();
    void readBackRefused_data();
    void readBackRefused();
    void readBackHoldsCyclesAndNames();
    void valuesReadAsVariants();
    void stepsJsonRefused_data();
    void stepsJsonRefused();
    void failedEditKeepsTheProgram();
    void generationOneLimits_data();
    void generationOneLimits();
    void adjustValuesToSupported();
    void names();
    void clonesAndCopies();
    void getters();
};

// Each row pairs one editor part with the device steps, lid temperature and final-cooling flag the
// program must derive from it.
void TestProgramV1::deviceSteps_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("part");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<float>("lidTemp");
    QTest::addColumn<bool>("finalCooling");

    // A PCR with its lid on heats the lid to 105.
    QTest::newRow("PCR") << int(Program::PT_PCR) << pcrPart() << sc_pcrSteps << 105.0f << true;
    // With the lid off, a generation-1 PCR still keeps a lid of 37, not 0, and still ends with the
    // cooling step.
    QTest::newRow("PCR with the lid off still cools")
        << int(Program::PT_PCR) << pcrPart(false) << sc_pcrSteps << 37.0f << true;
    // A heat block becomes a 1-second hold at its temperature followed by the real hold. Its lid
    // is 10 degrees above the block: 25 gives 35.
    QTest::newRow("heat block at 25") << int(Program::PT_HEAT_BLOCK) << heatBlockPart(25, 300)
                                      << Steps{{HOLD, 25, 1}, {HOLD, 25, 300}} << 35.0f << false;
    // At 99 the lid follows the same rule, 99 + 10 = 109, with no cap at 105.
    QTest::newRow("heat block at 99, lid not capped")
        << int(Program::PT_HEAT_BLOCK) << heatBlockPart(99, 300)
        << Steps{{HOLD, 99, 1}, {HOLD, 99, 300}} << 109.0f << false;
    // Only a heat block with the lid off gets a lid of 0.
    QTest::newRow("heat block with the lid off")
        << int(Program::PT_HEAT_BLOCK) << heatBlockPart(50, 300, false)
        << Steps{{HOLD, 50, 1}, {HOLD, 50, 300}} << 0.0f << false;
    // A linear ramp is given a lid of start + 10 = 35, although the part asks for no heated lid.
    QTest::newRow("linear ramp keeps the lid on")
        << int(Program::PT_LINEAR_RAMP) << linearRampPart(25, 99, 600, false)
        << Steps{{HOLD, 25, 1}, {LINEAR_RAMP, 99, 600}} << 35.0f << false;
}

void TestProgramV1::deviceSteps() {
    QFETCH(int, type);
    QFETCH(QJsonObject, part);
    QFETCH(Steps, steps);
    QFETCH(float, lidTemp);
    QFETCH(bool, finalCooling);

    // Further parts are ignored: a generation-1 program is one part.
    const auto program = buildV1({part, pcrPart()}, Program::ProgramType(type));
    // The second pcrPart() in the array must neither make the program invalid nor add steps.
    QVERIFY(program->isValid());
    QCOMPARE(stepsOf(program), steps);
    QCOMPARE(program->lidTemp(), lidTemp);
    // Generation 1 has one lid setting, so the initial lid temperature always equals the lid
    // temperature.
    QCOMPARE(program->initLidTemp(), lidTemp);
    QCOMPARE(program->finalCooling(), finalCooling);
    QCOMPARE(program->minimumFirmwareVer(), QString("1.0"));
    // The initial temperature is the first device step's target: 94 for PCR, and the block or ramp
    // start otherwise.
    QCOMPARE(program->initTemp(), steps.first().target);
    // Only the PCR form has a cycle step, so the other types report 0 cycles.
    QCOMPARE(program->cycleTotalNumber(), type == Program::PT_PCR ? 30 : 0);
    // The JSON written back reports a heated lid for a linear ramp even when the input part had it
    // off, matching the lid of 35 above.
    QCOMPARE(program->toJson().array().first().toObject().value("heatedLid").toBool(),
             part.value("heatedLid").toBool() || type == Program::PT_LINEAR_RAMP);
}

// Pins the exact single-part JSON of a heat block. The part is named after the program, and
// firmware is "1.0".
void TestProgramV1::heatBlockJson() {
    const auto program =
        buildV1({heatBlockPart(37, 300)}, Program::PT_HEAT_BLOCK, QStringLiteral("Heat Block"));
    const QJsonObject expected{{"firmware", "1.0"},
                               {"heatedLid", true},
                               {"objectType", "Heat Block"},
                               {"protocolName", "Heat Block"},
                               {"startTemp", 37},
                               {"time", 300}};
    QCOMPARE(program->toJson().array(), QJsonArray{expected});
    QCOMPARE(program->toVariantJson().toList().size(), 1);
    // The lid is 37 + 10 = 47.
    QCOMPARE(program->lidTemp(), 47.0f);
}

// Each row is sent to bytes and read back. The linear ramp starts at 30, so its lid of 40 reads
// back as on.
void TestProgramV1::readBackGivesBackTheSteps_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("part");
    QTest::newRow("PCR") << int(Program::PT_PCR) << pcrPart();
    QTest::newRow("PCR with the lid off") << int(Program::PT_PCR) << pcrPart(false);
    QTest::newRow("heat block") << int(Program::PT_HEAT_BLOCK) << heatBlockPart(50, 900);
    // A ramp from 25 degrees would read back with the lid off (lid 35 is not above 37).
    QTest::newRow("linear ramp") << int(Program::PT_LINEAR_RAMP) << linearRampPart(30, 95, 600);
}

// Device bytes from a generation-1 program, read back as generation 1, must rebuild the same type,
// steps, JSON and cooling flag. The program compares equal to the one sent.
void TestProgramV1::readBackGivesBackTheSteps() {
    QFETCH(int, type);
    QFETCH(QJsonObject, part);
    const auto sent = buildV1({part}, Program::ProgramType(type), "Sent");
    const ProgramPtr received = readBack(1, deviceBytes(sent));
    QVERIFY(received->isValid());
    QCOMPARE(received->programType(), sent->programType());
    QCOMPARE(stepsOf(received), stepsOf(sent));
    QCOMPARE(received->toJson(), sent->toJson());
    QCOMPARE(received->finalCooling(), sent->finalCooling());
    QVERIFY(received->isEqual(sent, true));
}

// Rows of raw device messages, built from a lid temperature and steps, together with what the
// reader must decide from them.
void TestProgramV1::readBackRecognisesTheType_data() {
    QTest::addColumn<float>("lidTemp");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("heatedLid");
    QTest::addColumn<bool>("finalCooling");
    QTest::addColumn<double>("startTemp");

    // A lid of exactly 37 reads as a lid that is off.
    QTest::newRow("PCR lid at 37 is off")
        << 37.0f << sc_pcrSteps << int(Program::PT_PCR) << false << true << 94.0;
    // Any lid above 37 reads as on, so 37.5 is enough.
    QTest::newRow("PCR lid at 37.5 is on")
        << 37.5f << sc_pcrSteps << int(Program::PT_PCR) << true << true << 94.0;
    // For a two-hold heat block, the start temperature comes from the second hold (60), not from
    // the 1-second first hold (50).
    QTest::newRow("heat block takes its second step")
        << 60.0f << Steps{{HOLD, 50, 1}, {HOLD, 60, 600}} << int(Program::PT_HEAT_BLOCK) << true
        << false << 60.0;
    // A lid of 35 is not above 37, so a 25-degree heat block comes back with its lid off. The same
    // holds for the ramp row below.
    QTest::newRow("heat block at 25 reads back with the lid off")
        << 35.0f << Steps{{HOLD, 25, 1}, {HOLD, 25, 600}} << int(Program::PT_HEAT_BLOCK) << false
        << false << 25.0;
    QTest::newRow("linear ramp") << 35.0f << Steps{{HOLD, 25, 5}, {LINEAR_RAMP, 90, 600}}
                                 << int(Program::PT_LINEAR_RAMP) << false << false << 25.0;
}

// The reader picks the program type from the shape of the steps alone; the name "Device" is
// carried into both the program and its part.
void TestProgramV1::readBackRecognisesTheType() {
    QFETCH(float, lidTemp);
    QFETCH(Steps, steps);
    QFETCH(int, type);
    QFETCH(bool, heatedLid);
    QFETCH(bool, finalCooling);
    QFETCH(double, startTemp);

    const ProgramPtr program = readBack(1, v1Message("Device", lidTemp, steps));
    QVERIFY(program->isValid());
    QCOMPARE(int(program->programType()), type);
    QCOMPARE(program->finalCooling(), finalCooling);
    const QJsonObject part = program->toJson().array().first().toObject();
    QCOMPARE(part.value("heatedLid").toBool(), heatedLid);
    // A PCR part stores its first temperature under "initTemp", while the heat block and ramp
    // parts use "startTemp".
    QCOMPARE(part.value(type == Program::PT_PCR ? "initTemp" : "startTemp").toDouble(), startTemp);
    QCOMPARE(part.value("protocolName").toString(), QString("Device"));
    QCOMPARE(program->programName(), QString("Device"));
    QCOMPARE(program->stepsSize(), steps.size());
}

// Each row is a device message the generation-1 reader must refuse, together with the warning text
// it must log. An empty text means no "Parse error" warning may appear.
void TestProgramV1::readBackRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("log");

    // Turning the cycle step into a hold leaves seven steps of a shape no generation-1 type has.
    Steps noCycle = sc_pcrSteps;
    noCycle[4].type = HOLD;
    Steps wrongType = sc_pcrSteps;
    wrongType[6].type = LINEAR_RAMP;
    Steps withNaN = sc_pcrSteps;
    withNaN[3].target = std::nanf("");
    // 0x80000000 is 2147483648, one past the largest int, so the time cannot become an int step
    // time.
    Steps hugeTime = sc_pcrSteps;
    hugeTime[2].time = 0x80000000u;
    const QByteArray valid = v1Message("PCR", 105, sc_pcrSteps);

    QTest::newRow("seven steps without a cycle step")
        << v1Message("PCR", 105, noCycle)
        << "Parse error.. Unrecognized protocol received from device. ";
    QTest::newRow("no steps") << v1Message("PCR", 105, {}) << "Parse error.. Unrecognized protocol";
    QTest::newRow("three steps") << v1Message("PCR", 105, sc_pcrSteps.mid(0, 3))
                                 << "Parse error.. Unrecognized protocol";
    // A hold followed by a cycle has a heat block's step count but the wrong step types. It is
    // refused without a parse-error warning.
    QTest::newRow("hold then cycle: a heat block of wrong steps, no log")
        << v1Message("HB", 105, {{HOLD, 50, 1}, {CYCLE, 2, 30}}) << QString();
    // Likewise, a PCR-shaped message whose last step is a ramp is refused silently.
    QTest::newRow("PCR of a wrong step type, no log")
        << v1Message("PCR", 105, wrongType) << QString();
    QTest::newRow("temperature not a number")
        << v1Message("PCR", 105, withNaN) << "out-of-range value";
    QTest::newRow("lid not a number")
        << v1Message("HB", std::nanf(""), {{HOLD, 50, 1}, {HOLD, 60, 30}}) << "out-of-range value";
    QTest::newRow("time beyond the int range")
        << v1Message("PCR", 105, hugeTime) << "out-of-range value";
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("heat block start not a number")
        << v1Message("HB", 47, {{HOLD, nan, 1}, {HOLD, 37, 300}}) << "out-of-range value";
    QTest::newRow("heat block start infinite")
        << v1Message("HB", 47, {{HOLD, -inf, 1}, {HOLD, 37, 300}}) << "out-of-range value";
    // Puts an infinite target on each of the two indices listed. The row name shows the one-based
    // position.
    for (const int step : {ProgramV1::PCR_CYCLE_COUNT, ProgramV1::PCR_STEP_COUNT - 1}) {
        Steps steps = sc_pcrSteps;
        steps[step].target = inf;
        QTest::addRow("PCR step %d infinite", step + 1)
            << v1Message("PCR", 105, steps) << "out-of-range value";
    }
    // Dropping the last 3 bytes leaves a message that cannot be decoded at all.
    QTest::newRow("truncated") << valid.left(valid.size() - 3) << "unreadable protocol";
    QTest::newRow("garbage") << QByteArray("\x1a\x7f\x01", 3) << "unreadable protocol";
}

// Every refused message still yields a program object, only an invalid one.
void TestProgramV1::readBackRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, log);
    LogCapture capture;
    const ProgramPtr program = readBack(1, bytes);
    QVERIFY(!program->isValid());
    if (log.isEmpty())
        QVERIFY(!capture.contains(QtWarningMsg, "Parse error"));
    else
        QVERIFY2(capture.contains(QtWarningMsg, log), qPrintable(log));
}

// A cycle step time of 4000000000 exceeds the int range. The reader holds it to 99 cycles instead
// of refusing the message.
void TestProgramV1::readBackHoldsCyclesAndNames() {
    Steps steps = sc_pcrSteps;
    steps[4].time = 4000000000u;
    const QString longName = QString(20, 'n') + QString(3, QChar(0x263A)); // 20 + 9 bytes
    const ProgramPtr program = readBack(1, v1Message(longName, 105, steps));
    QVERIFY(program->isValid());
    QCOMPARE(program->cycleTotalNumber(), 99);
    // The 29-byte name is cut at a character boundary. Twenty ASCII bytes plus one 3-byte
    // character make 23 bytes, while a second one would make 26, past the 24-byte limit seen in
    // names().
    QCOMPARE(program->programName(), QString(20, 'n') + QChar(0x263A));
    QCOMPARE(program->toJson().array().first().toObject().value("protocolName").toString(),
             program->programName());
}

// Part values are read as variants. Text that converts to a number is used, text that does not
// becomes 0, and the part's own "protocolName" is overridden by the trimmed constructor name.
void TestProgramV1::valuesReadAsVariants() {
    QJsonObject part = pcrPart();
    part["initTemp"] = "92.5";
    part["denaturationTemp"] = "hot";
    part["cyclesNum"] = "25";
    part["protocolName"] = "Ignored";
    const auto program = buildV1({part}, Program::PT_PCR, "  Given  ");
    QVERIFY(program->isValid());
    QCOMPARE(program->getStepTarget(ProgramV1::PCR_STEP_INIT), 92.5f);
    // "hot" does not convert, so the denaturation target is 0 rather than a refusal.
    QCOMPARE(program->getStepTarget(ProgramV1::PCR_STEP_DENATURATION), 0.0f);
    // The cycle step's time holds the cycle count, here taken from the text "25".
    QCOMPARE(program->getStepTime(ProgramV1::PCR_CYCLE_COUNT), 25);
    QCOMPARE(program->programName(), QString("Given"));
    QCOMPARE(program->toJson().array().first().toObject().value("protocolName").toString(),
             QString("Given"));

    // Missing keys read as 0, the heated lid as off.
    const auto empty = buildV1({QJsonObject{{"objectType", "PCR"}}}, Program::PT_PCR);
    QVERIFY(empty->isValid());
    // The cycle target 2 and the 41/30 cooling hold are fixed by the program, so they appear even
    // though the part gives no values.
    QCOMPARE(stepsOf(empty), (Steps{{HOLD, 0, 0},
                                    {HOLD, 0, 0},
                                    {HOLD, 0, 0},
                                    {HOLD, 0, 0},
                                    {CYCLE, 2, 0},
                                    {HOLD, 0, 0},
                                    {HOLD, 41, 30}}));
    // A part without "heatedLid" counts as lid off, which for a generation-1 PCR means a lid of
    // 37.
    QCOMPARE(empty->lidTemp(), 37.0f);
}

// Steps JSON that the generation-1 constructor must refuse: malformed input, types with no
// generation-1 form, and values outside the int or float range.
void TestProgramV1::stepsJsonRefused_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("stepsJson");

    QJsonObject negativeTime = pcrPart();
    negativeTime["annealingTime"] = -1;
    QJsonObject negativeCycles = pcrPart();
    negativeCycles["cyclesNum"] = -1;
    QJsonObject hugeCycles = pcrPart();
    // 1e12 cycles is past the largest int.
    hugeCycles["cyclesNum"] = 1e12;
    QJsonObject textNaN = heatBlockPart();
    textNaN["startTemp"] = "nan";
    QJsonObject hugeTemperature = heatBlockPart();
    // 1e39 exceeds the largest float, about 3.4e38.
    hugeTemperature["startTemp"] = 1e39;

    QTest::newRow("not JSON") << int(Program::PT_PCR) << QByteArray("{[");
    QTest::newRow("an object") << int(Program::PT_PCR) << QByteArray("{}");
    QTest::newRow("empty array") << int(Program::PT_PCR) << QByteArray("[]");
    QTest::newRow("first element no object") << int(Program::PT_HEAT_BLOCK) << QByteArray("[1]");
    QTest::newRow("flex") << int(Program::PT_FLEX) << json({pcrPart()});
    QTest::newRow("touchdown") << int(Program::PT_TOUCHDOWN) << json({touchdownPart()});
    QTest::newRow("negative time") << int(Program::PT_PCR) << json({negativeTime});
    QTest::newRow("negative cycles") << int(Program::PT_PCR) << json({negativeCycles});
    QTest::newRow("cycles beyond the int range") << int(Program::PT_PCR) << json({hugeCycles});
    QTest::newRow("temperature NaN as text") << int(Program::PT_HEAT_BLOCK) << json({textNaN});
    QTest::newRow("temperature beyond float")
        << int(Program::PT_HEAT_BLOCK) << json({hugeTemperature});
}

// A refused program has no steps and logs the refusal. Its JSON is still one part, but that part
// holds only the firmware key.
void TestProgramV1::stepsJsonRefused() {
    QFETCH(int, type);
    QFETCH(QByteArray, stepsJson);
    LogCapture capture;
    const auto program =
        QSharedPointer<ProgramV1>::create("Name", stepsJson, Program::ProgramType(type));
    QVERIFY(!program->isValid());
    QCOMPARE(program->stepsSize(), 0);
    QVERIFY(capture.contains(QtWarningMsg, "Protocol steps refused:"));
    const QJsonObject part = program->toJson().array().first().toObject();
    QCOMPARE(part, (QJsonObject{{"firmware", "1.0"}}));
}

// Both edits are refused, one for a negative final time and one for an empty array. Each is logged
// once, and the program keeps its earlier valid steps.
void TestProgramV1::failedEditKeepsTheProgram() {
    const auto program = buildV1({pcrPart()}, Program::PT_PCR);
    const Steps before = stepsOf(program);
    QJsonObject bad = pcrPart();
    bad["finalTime"] = -30;
    LogCapture capture;
    program->editProgram("Program", json({bad}), true);
    program->editProgram("Program", "[]", true);
    QCOMPARE(capture.count("Protocol steps refused:"), 2);
    QVERIFY(program->isValid());
    QCOMPARE(stepsOf(program), before);
}

// The generation-1 device limit is 32760 seconds per step. One second more is unsupported, while
// 500 cycles stays within the limit.
void TestProgramV1::generationOneLimits_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("part");
    QTest::addColumn<bool>("supported");

    QJsonObject longest = pcrPart();
    longest["finalTime"] = 32760;
    QJsonObject tooLong = pcrPart();
    tooLong["initTime"] = 32761;
    QJsonObject manyCycles = pcrPart();
    manyCycles["cyclesNum"] = 500;
    QTest::newRow("PCR of 32760 s") << int(Program::PT_PCR) << longest << true;
    QTest::newRow("PCR of 32761 s") << int(Program::PT_PCR) << tooLong << false;
    QTest::newRow("500 cycles") << int(Program::PT_PCR) << manyCycles << true;
    QTest::newRow("heat block of 32760 s")
        << int(Program::PT_HEAT_BLOCK) << heatBlockPart(37, 32760) << true;
    QTest::newRow("linear ramp of 32761 s")
        << int(Program::PT_LINEAR_RAMP) << linearRampPart(25, 99, 32761) << false;
}

void TestProgramV1::generationOneLimits() {
    QFETCH(int, type);
    QFETCH(QJsonObject, part);
    QFETCH(bool, supported);
    QCOMPARE(buildV1({part}, Program::ProgramType(type))->isSupportedByV1Device(), supported);
}

// adjustValuesToSupported() clamps a 40000-second initial hold to 32760. The change shows both in
// the short protocol field and in the device steps.
void TestProgramV1::adjustValuesToSupported() {
    QJsonObject part = pcrPart();
    part["initTime"] = 40000;
    const auto program = buildV1({part}, Program::PT_PCR);
    QVERIFY(!program->isSupportedByV1Device());
    program->adjustValuesToSupported();
    QVERIFY(program->isSupportedByV1Device());
    QCOMPARE(program->getShortPcrProtocol()->initializationtime(), 32760u);
    Steps expected = sc_pcrSteps;
    expected[0].time = 32760;
    QCOMPARE(stepsOf(program), expected);

    // A cycle count beyond the signed range is held too, not taken as negative.
    Steps huge = sc_pcrSteps;
    huge[ProgramV1::PCR_CYCLE_COUNT].time = 3000000000u;
    const ProgramPtr received = readBack(1, v1Message("Huge", 105, huge));
    QVERIFY(received->isValid());
    // The 3000000000 cycle count reads back as 99 cycles.
    QCOMPARE(received->cycleTotalNumber(), 99);
    received->adjustValuesToSupported();
    // After adjusting, the raw cycle step time is clamped to 32760 rather than left at the 99
    // reported above.
    QCOMPARE(received->getStepTime(ProgramV1::PCR_CYCLE_COUNT), 32760);
}

// Names are trimmed and limited to 24 UTF-8 bytes, cut at a character boundary.
void TestProgramV1::names() {
    const auto program = buildV1({heatBlockPart()}, Program::PT_HEAT_BLOCK, "Block");
    program->setProgramName("  Renamed  ");
    QCOMPARE(program->programName(), QString("Renamed"));
    // The steps JSON keeps the short form's name until the next edit.
    QCOMPARE(program->toJson().array().first().toObject().value("protocolName").toString(),
             QString("Block"));
    // Each of the 30 characters is 2 bytes in UTF-8, so 12 of them fill the 24 bytes.
    program->setProgramName(QString(30, QChar(0xE9)));
    QCOMPARE(program->programName(), QString(12, QChar(0xE9)));
    // When the name is given at construction, the part's name is cut to the same 24 characters.
    const auto longName = buildV1({pcrPart()}, Program::PT_PCR, QString(40, 'a'));
    QCOMPARE(longName->programName(), QString(24, 'a'));
    QCOMPARE(longName->toJson().array().first().toObject().value("protocolName").toString(),
             QString(24, 'a'));
}

// Clones and copies keep the steps but drop user state, and ids given to new programs grow.
void TestProgramV1::clonesAndCopies() {
    const auto program = buildV1({pcrPart()}, Program::PT_PCR, "PCR");
    program->setIsFavorite(true);
    program->setUsedCount(3);

    // A clone with the same id stays a ProgramV1 but starts with favourite and used count reset
    // and with no parent.
    const ProgramPtr sameId = program->makeClone(false);
    QCOMPARE(sameId->programId(), program->programId());
    QVERIFY(dynamic_cast<ProgramV1*>(sameId.data()));
    QCOMPARE(stepsOf(sameId), stepsOf(program));
    QVERIFY(!sameId->isFavorite());
    QCOMPARE(sameId->usedCount(), 0);
    QVERIFY(sameId->parent() == nullptr);

    // Requesting a new id gives a larger id, and the copy after it a larger one still.
    const ProgramPtr newId = program->makeCloneV1(true);
    QVERIFY(newId->programId() > program->programId());
    const ProgramPtr copy = program->makeCopy("Copy");
    QCOMPARE(copy->programName(), QString("Copy"));
    QVERIFY(copy->programId() > newId->programId());
}

// The step getters tolerate out-of-range indices, and a default-constructed program is an invalid
// empty one.
void TestProgramV1::getters() {
    const auto program = buildV1({pcrPart()}, Program::PT_PCR);
    // A generation-1 program reports its own type for every index, even -1 and 7 past its seven
    // steps.
    for (const int step : {-1, 0, 6, 7})
        QCOMPARE(program->getStepProtocolType(step), Program::PT_PCR);
    QVERIFY(program->isCycleStepType(ProgramV1::PCR_CYCLE_COUNT));
    QVERIFY(!program->isCycleStepType(ProgramV1::PCR_STEP_FINAL));
    // Generation-1 steps have no names, no per-step cycle number and no cycle sum, so each of
    // these gives an empty value.
    QCOMPARE(program->getStepName(0), QString());
    QCOMPARE(program->cycleNumberByStep(0), 0);
    QCOMPARE(program->cycleSumToStep(1), 0);
    QCOMPARE(program->getStepTime(7), 0);
    QCOMPARE(program->getStepTarget(-1), 0.0f);
    QCOMPARE(program->getStepType(99), 0);
    // The step shapes match only the program's own PCR type.
    QVERIFY(program->areStepTypesValid(Program::PT_PCR));
    QVERIFY(!program->areStepTypesValid(Program::PT_HEAT_BLOCK));

    // An empty program is invalid with no steps, yet reports final cooling on.
    const ProgramV1 empty;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.stepsSize(), 0);
    QVERIFY(empty.finalCooling());
}

QTEST_GUILESS_MAIN(TestProgramV1)
#include "tst_programv1.moc"
