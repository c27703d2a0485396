// Cycle counters following the states of a PCR and of a flex program.

#include <QTest>

#include "core/cyclesdata.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "programtestdata.h"
#include "utils/pcrconst.h"

using namespace TestData;

namespace {
// A generation-1 PCR program of 30 cycles.
ProgramPtr pcrProgram() {
    // Every call builds a new program object, so passing two calls' results hands the data two
    // different programs; sameProgramChangesNothing instead reuses one pointer.
    return QSharedPointer<ProgramV1>::create("PCR", json({pcrPart()}), Program::PT_PCR);
}

// A flex program of 10, 25 and no cycles in its three parts.
ProgramPtr flexProgram() {
    // Its parts total 10 + 25 + 0 = 35 cycles, the fourth counter in every flex row; an item's
    // part number counts from 1, so part 2 is the 25-cycle part.
    return QSharedPointer<ProgramV3>::create(
        "Flex", json({flexPcrPart(10), flexPcrPart(25), heatBlockPart()}), true, Program::PT_FLEX);
}

// Finished comes last here so it can default to false, but the brace list below must follow the
// field order of CycleUpdateItem.
CycleUpdateItem item(int flexStepNumber, bool init, int stepName, int deviceCycle, int flexCycle,
                     bool finished = false) {
    return CycleUpdateItem{finished, flexStepNumber, init, stepName, deviceCycle, flexCycle};
}

using Counters = QList<int>;

// Order: current cycle of the current part, that part's cycle total, overall current cycle,
// overall total; every Counters literal follows it.
Counters countersOf(const CyclesData& data) {
    return {data.currentStepCurrentCycle(), data.currentStepTotalCycle(), data.currentCycle(),
            data.totalCycle()};
}
} // namespace

// Lets the data-driven test keep CycleUpdateItem in a column and fetch it back through QVariant.
Q_DECLARE_METATYPE(CycleUpdateItem)

class TestCyclesData : public QObject {
    Q_OBJECT

private slots:
    void counters_data();
    void counters();
    void sameProgramChangesNothing();
    void newProgramKeepsTheCountersUntilTheNextItem();
    void withoutProgram();
};

void TestCyclesData::counters_data() {
    QTest::addColumn<bool>("flex");
    QTest::addColumn<CycleUpdateItem>("update");
    QTest::addColumn<Counters>("counters");

    // During the cycling steps the device cycle, 12 here, feeds both current counters and the
    // program's 30 feeds both totals.
    QTest::newRow("PCR annealing of cycle 12")
        << false << item(0, false, PCRConst::SN_ANNEALING, 12, 0) << Counters{12, 30, 12, 30};
    QTest::newRow("PCR cycle step")
        << false << item(0, false, PCRConst::SN_CYCLE, 13, 0) << Counters{13, 30, 13, 30};
    QTest::newRow("PCR final extension")
        << false << item(0, false, PCRConst::SN_FINAL_EXTENSION, 30, 0) << Counters{30, 30, 30, 30};
    // Final cooling reports device cycle 1, yet the expected counters stay at the full 30, as they
    // do once finished.
    QTest::newRow("PCR final cooling")
        << false << item(0, false, PCRConst::SN_FINAL_COOLING, 1, 0) << Counters{30, 30, 30, 30};
    // An init item zeroes both current counters although the device reports cycle 5.
    QTest::newRow("PCR loading") << false << item(0, true, PCRConst::SN_OTHER, 5, 0)
                                 << Counters{0, 30, 0, 30};
    QTest::newRow("PCR finished") << false << item(0, false, PCRConst::SN_FINISHED, 2, 0, true)
                                  << Counters{30, 30, 30, 30};
    // Part 2 has 25 cycles: device cycle 4 is the part counter and flex cycle 14 the overall one,
    // out of 35.
    QTest::newRow("flex second part, cycle 4")
        << true << item(2, false, PCRConst::SN_EXTENSION, 4, 14) << Counters{4, 25, 14, 35};
    QTest::newRow("flex first part, initial phase")
        << true << item(1, true, PCRConst::SN_INITIAL_DENATURATION, 3, 3) << Counters{0, 10, 0, 35};
    QTest::newRow("flex before its first part")
        << true << item(0, false, PCRConst::SN_DENATURATION, 1, 1) << Counters{1, 0, 1, 35};
    QTest::newRow("flex part without cycles")
        << true << item(3, false, PCRConst::SN_OTHER, 0, 35) << Counters{0, 0, 35, 35};
    QTest::newRow("flex final cooling")
        << true << item(3, false, PCRConst::SN_FINAL_COOLING, 0, 35) << Counters{0, 0, 35, 35};
    // Final extension puts the part counter at the part's total of 25 although the device reports
    // 9, while the overall counter keeps flex cycle 20.
    QTest::newRow("flex past the cycles of a part")
        << true << item(2, false, PCRConst::SN_FINAL_EXTENSION, 9, 20) << Counters{25, 25, 20, 35};
    QTest::newRow("flex finished")
        << true << item(3, false, PCRConst::SN_FINISHED, 0, 35, true) << Counters{35, 35, 35, 35};
}

void TestCyclesData::counters() {
    QFETCH(bool, flex);
    QFETCH(CycleUpdateItem, update);
    QFETCH(Counters, counters);

    CyclesData data;
    data.update(flex ? flexProgram() : pcrProgram());
    QCOMPARE(data.isFlexProtocol(), flex);
    data.update(update);
    QCOMPARE(countersOf(data), counters);
}

void TestCyclesData::sameProgramChangesNothing() {
    CyclesData data;
    const ProgramPtr program = pcrProgram();
    data.update(program);
    QJsonObject more = pcrPart();
    more["cyclesNum"] = 40;
    program->editProgram("PCR", json({more}), true);
    QCOMPARE(program->cycleTotalNumber(), 40);
    // Same pointer again: the expected total stays at the 30 read on the first update, not the 40
    // the edited program now reports.
    data.update(program);
    QCOMPARE(data.totalCycle(), 30);
}

void TestCyclesData::newProgramKeepsTheCountersUntilTheNextItem() {
    CyclesData data;
    data.update(pcrProgram());
    data.update(item(0, false, PCRConst::SN_ANNEALING, 12, 0));
    // The new program's overall total of 35 shows at once, while the part counters keep 12 of 30
    // from the previous item.
    data.update(flexProgram());
    QCOMPARE(countersOf(data), (Counters{12, 30, 12, 35}));
    data.update(item(1, false, PCRConst::SN_ANNEALING, 2, 2));
    QCOMPARE(countersOf(data), (Counters{2, 10, 2, 35}));

    // A copy is a value of its own.
    CyclesData copy = data;
    copy.update(pcrProgram());
    QCOMPARE(data.totalCycle(), 35);
    QCOMPARE(copy.totalCycle(), 30);
}

void TestCyclesData::withoutProgram() {
    CyclesData data;
    // With no program both totals are 0, and the current counters take device cycle 7 rather than
    // flex cycle 9.
    data.update(item(2, false, PCRConst::SN_ANNEALING, 7, 9));
    QCOMPARE(countersOf(data), (Counters{7, 0, 7, 0}));
    data.update(flexProgram());
    // A null program clears the flex flag and the total left by the flex program.
    data.update(ProgramPtr());
    QVERIFY(!data.isFlexProtocol());
    QCOMPARE(data.totalCycle(), 0);
}

QTEST_GUILESS_MAIN(TestCyclesData)
#include "tst_cyclesdata.moc"
