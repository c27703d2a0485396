// The run time estimate of generation-1 programs.

#include <QTest>

#include "core/programdurationestimator.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "programtestdata.h"

using namespace TestData;

namespace {
ProgramPtr v1(Program::ProgramType type, const QJsonObject& part) {
    return QSharedPointer<ProgramV1>::create("Program", json({part}), type);
}

// A heat block program holds its start temperature and has no lid target with
// the lid off, so its estimate shows the block part alone (plus its steps).
ProgramPtr blockAt(double temperature, int seconds = 0) {
    return v1(Program::PT_HEAT_BLOCK, heatBlockPart(temperature, seconds, false));
}
} // namespace

class TestDurationEstimate : public QObject {
    Q_OBJECT

private slots:
    void estimate_data();
    void estimate();
    void withoutProgram();
    void readyAndClear();
    void hugeProgramDoesNotOverflow();
};

void TestDurationEstimate::estimate_data() {
    QTest::addColumn<ProgramPtr>("program");
    QTest::addColumn<float>("lidTemp");
    QTest::addColumn<float>("blockTemp");
    QTest::addColumn<qint64>("seconds");

    // Block heating and cooling toward the first temperature.
    QTest::newRow("heating 25 to 94")
        << v1(Program::PT_HEAT_BLOCK, heatBlockPart(94, 0, false)) << 0.0f << 25.0f << qint64(40);
    QTest::newRow("heating 60 to 65") << blockAt(65) << 0.0f << 60.0f << qint64(17);
    QTest::newRow("already at the target") << blockAt(65) << 0.0f << 65.0f << qint64(15);
    QTest::newRow("cooling 94 to 60") << blockAt(60) << 0.0f << 94.0f << qint64(48);
    QTest::newRow("cooling 94 to 25") << blockAt(25) << 0.0f << 94.0f << qint64(455);
    QTest::newRow("cooling 99 to 96") << blockAt(96) << 0.0f << 99.0f << qint64(0);
    QTest::newRow("cooling 68 to 60") << blockAt(60) << 0.0f << 68.0f << qint64(10);
    QTest::newRow("cooling 62 to 61") << blockAt(61) << 0.0f << 62.0f << qint64(2);
    QTest::newRow("cooling 45 to 37") << blockAt(37) << 0.0f << 45.0f << qint64(55);

    // Lid warm-up: the heated lid of a heat block at 95 runs at 105.
    QTest::newRow("lid 25 to 105")
        << v1(Program::PT_HEAT_BLOCK, heatBlockPart(95, 0)) << 25.0f << 95.0f << qint64(160 + 15);
    QTest::newRow("lid above its target")
        << v1(Program::PT_HEAT_BLOCK, heatBlockPart(95, 0)) << 110.0f << 95.0f << qint64(15);

    // Steps of each generation-1 type.
    QTest::newRow("heat block of 600 s") << blockAt(50, 600) << 0.0f << 50.0f << qint64(600 + 15);
    QTest::newRow("linear ramp of 600 s")
        << v1(Program::PT_LINEAR_RAMP, linearRampPart(50, 90, 600, false)) << 60.0f << 50.0f
        << qint64(601 + 15);
    QTest::newRow("editor's default PCR")
        << v1(Program::PT_PCR, pcrPart()) << 25.0f << 25.0f << qint64(160 + 40 + 4740);
    QTest::newRow("not connected: all from 0")
        << v1(Program::PT_PCR, pcrPart()) << 0.0f << 0.0f << qint64(210 + 55 + 4740);

    // Newer generations get lid and block parts only.
    QTest::newRow("generation-3 PCR") << ProgramPtr(QSharedPointer<ProgramV3>::create(
                                             "P", json({pcrPart()}), true, Program::PT_PCR))
                                      << 25.0f << 25.0f << qint64(160 + 40);
    QTest::newRow("generation-3 touchdown")
        << ProgramPtr(QSharedPointer<ProgramV3>::create("P", json({touchdownPart()}), true,
                                                        Program::PT_TOUCHDOWN))
        << 110.0f << 95.0f << qint64(15);
}

void TestDurationEstimate::estimate() {
    QFETCH(ProgramPtr, program);
    QFETCH(float, lidTemp);
    QFETCH(float, blockTemp);
    QFETCH(qint64, seconds);

    QVERIFY(program->isValid());
    ProgramDurationEstimator estimator;
    estimator.setProgram(program);
    estimator.estimate(lidTemp, blockTemp);
    QVERIFY(estimator.isEstimationReady());
    QCOMPARE(estimator.estimatedDuration(), seconds);
}

void TestDurationEstimate::withoutProgram() {
    ProgramDurationEstimator estimator;
    estimator.estimate(25.0f, 25.0f);
    QVERIFY(!estimator.isEstimationReady());
    QCOMPARE(estimator.estimatedDuration(), qint64(-1));
}

void TestDurationEstimate::readyAndClear() {
    ProgramDurationEstimator estimator;
    estimator.setProgram(blockAt(50, 600));
    estimator.estimate(0.0f, 50.0f);
    QCOMPARE(estimator.estimatedDuration(), qint64(615));
    // A new program leaves the estimate as it was.
    estimator.setProgram(blockAt(50, 60));
    QVERIFY(estimator.isEstimationReady());
    QCOMPARE(estimator.estimatedDuration(), qint64(615));
    estimator.clear();
    QVERIFY(!estimator.isEstimationReady());
    QCOMPARE(estimator.estimatedDuration(), qint64(0));
    estimator.estimate(0.0f, 50.0f);
    QCOMPARE(estimator.estimatedDuration(), qint64(75));
}

void TestDurationEstimate::hugeProgramDoesNotOverflow() {
    QJsonObject part = pcrPart();
    for (const char* key : {"cyclesNum", "denaturationTime", "annealingTime", "extensionTime"})
        part[key] = std::numeric_limits<int>::max();
    const ProgramPtr program = v1(Program::PT_PCR, part);
    QVERIFY(program->isValid());
    ProgramDurationEstimator estimator;
    estimator.setProgram(program);
    estimator.estimate(std::numeric_limits<float>::quiet_NaN(), -1e30f);
    QVERIFY(estimator.isEstimationReady());
    // The cycle count is held to 99; the three loop steps of each cycle still
    // add up beyond the int range without wrapping.
    QVERIFY(estimator.estimatedDuration() >= 99 * 3 * qint64(std::numeric_limits<int>::max()));
}

QTEST_GUILESS_MAIN(TestDurationEstimate)
#include "tst_durationestimate.moc"
