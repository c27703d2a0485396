// Thousands of random, mutated and made-up device messages through every path
// that rebuilds a program from a device's bytes. Nothing may crash or read out
// of bounds (the sanitizer build checks), and whatever is accepted must be a
// program that converts and rebuilds like any other.

#include <cmath>
#include <limits>

#include <QRandomGenerator>
#include <QTest>

#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "programtestdata.h"

using namespace TestData;

namespace {
// Each of the three input kinds runs this many times, so each generation reads 6000 messages.
constexpr int sc_casesPerKind = 2000;

class Fuzzer {
public:
    // A fixed seed repeats the same sequence on every run, so a failing case can be replayed.
    explicit Fuzzer(quint32 seed)
        : m_random(seed) {}

    int below(int bound) { return static_cast<int>(m_random.bounded(quint32(bound))); }
    bool chance(int percent) { return below(100) < percent; }

    QByteArray randomBytes() {
        QByteArray bytes(below(160), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = static_cast<char>(below(256));
        return bytes;
    }

    // Makes 1 to 4 changes: overwrite a byte, cut the tail, insert a byte, or repeat up to 11
    // bytes in place. It stops early once a cut empties the message, since below(0) is never asked
    // for.
    QByteArray mutated(QByteArray bytes) {
        const int mutations = 1 + below(4);
        for (int i = 0; i < mutations && !bytes.isEmpty(); ++i) {
            const int at = below(int(bytes.size()));
            switch (below(4)) {
            case 0:
                bytes[at] = static_cast<char>(below(256));
                break;
            case 1:
                bytes.truncate(at);
                break;
            case 2:
                bytes.insert(at, static_cast<char>(below(256)));
                break;
            default:
                bytes.insert(at, bytes.mid(at, below(12)));
                break;
            }
        }
        return bytes;
    }

    // About 1 in 32 is NaN and 1 in 32 is infinity or -3.0e38; the rest run from -50.0 to 149.9 in
    // steps of 0.1.
    float target() {
        switch (below(32)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return chance(50) ? std::numeric_limits<float>::infinity() : -3.0e38f;
        default:
            return static_cast<float>(below(2000)) / 10.0f - 50.0f;
        }
    }

    // 1 in 24 lands at the top of the unsigned range and 1 in 24 has only the top bit set; the
    // rest run from 0 to 39999.
    quint32 time() {
        switch (below(24)) {
        case 0:
            return 0xFFFFFFFFu - quint32(below(5));
        case 1:
            return 0x80000000u;
        default:
            return quint32(below(40000));
        }
    }

    // A program message of any shape: mostly steps of the known kinds, in
    // counts and orders that fit a program or nearly do.
    Steps steps(bool generationOne) {
        Steps steps;
        // For generation one, 60% of messages get exactly a heat-block or PCR step count.
        int count = chance(70) ? below(12) : below(50);
        if (generationOne && chance(60))
            count = chance(50) ? ProgramV1::HB_STEP_COUNT : ProgramV1::PCR_STEP_COUNT;
        // The part type holds across steps and jumps to 0–6 on about one step in ten, so parts
        // come in runs. Generation one always carries 0 there.
        int partType = 1 + below(4);
        for (int i = 0; i < count; ++i) {
            if (chance(10))
                partType = below(7);
            steps.append({chance(95) ? 1 + below(4) : below(9), target(), time(),
                          generationOne ? 0 : partType});
        }
        return steps;
    }

private:
    QRandomGenerator m_random;
};

// Everything a caller may do with a program that came from a device.
void exercise(int generation, const ProgramPtr& program) {
    // Every accessor and the cycle queries for parts -1 to 41 run before the validity check, so
    // refused programs must also be safe to query.
    const int steps = program->stepsSize();
    for (int i = 0; i < steps; ++i) {
        program->getStepTime(i);
        program->getStepTarget(i);
        program->getStepType(i);
        program->isCycleStepType(i);
        program->getStepName(i);
        program->getStepProtocolType(i);
    }
    program->toVariantJson();
    program->isSupportedByV1Device();
    program->initTemp();
    program->initLidTemp();
    for (int part = -1; part < 42; ++part) {
        program->cycleNumberByStep(part);
        program->cycleSumToStep(part);
    }
    if (!program->isValid()) {
        QCOMPARE(program->programType(), Program::PT_INVALID);
        return;
    }
    const int total = program->cycleTotalNumber();
    // 40 * 99 gives an upper bound of 3960.
    QVERIFY(total >= 0 && total <= 40 * 99);
    QVERIFY(program->programName().toUtf8().size() <= 24);

    // A valid program must clone with the same type and step count, and must come back unchanged
    // from device bytes.
    const ProgramPtr clone = program->makeClone(false);
    QVERIFY2(clone->isValid(), program->toJson().toJson(QJsonDocument::Compact).constData());
    QCOMPARE(clone->programType(), program->programType());
    QCOMPARE(clone->stepsSize(), program->stepsSize());
    // Every value was checked: the program equals its own message read again.
    QVERIFY(program->isEqual(readBack(generation, deviceBytes(program)), true));
    // The cross-generation results and adjustValuesToSupported are only run, not compared.
    program->isEqual(program->makeCloneV1(false), true);
    program->makeCloneV3(true)->toJson();
    program->makeCloneV4(true)->toJson();
    program->adjustValuesToSupported();
}

QByteArray messageBytes(int generation, Fuzzer& fuzzer) {
    // One name in ten is 40 two-byte letters, 80 bytes, well over 24; one lid in ten is NaN.
    const QString name = fuzzer.chance(10) ? QString(40, QChar(0x00E9)) : QStringLiteral("Fuzz");
    const float lid = fuzzer.chance(10) ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(fuzzer.below(120));
    if (generation == 1)
        return v1Message(name, lid, fuzzer.steps(true));
    return ctpMessage(generation, name, lid, fuzzer.chance(50), fuzzer.below(4),
                      fuzzer.steps(false));
}

// Valid messages of every type to mutate.
QList<QByteArray> seeds(int generation) {
    QList<QByteArray> seeds;
    if (generation == 1) {
        seeds << deviceBytes(
                     QSharedPointer<ProgramV1>::create("P", json({pcrPart()}), Program::PT_PCR))
              << deviceBytes(QSharedPointer<ProgramV1>::create("H", json({heatBlockPart()}),
                                                               Program::PT_HEAT_BLOCK))
              << deviceBytes(QSharedPointer<ProgramV1>::create("L", json({linearRampPart()}),
                                                               Program::PT_LINEAR_RAMP));
        return seeds;
    }
    seeds << deviceBytes(buildCtp(generation, "P", {pcrPart()}, true, Program::PT_PCR))
          << deviceBytes(buildCtp(generation, "T", {touchdownPart()}, false, Program::PT_TOUCHDOWN))
          << deviceBytes(
                 buildCtp(generation, "F",
                          {heatBlockPart(), flexPcrPart(), linearRampPart(), touchdownPart()}, true,
                          Program::PT_FLEX));
    return seeds;
}
} // namespace

class TestProgramFuzz : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void deviceBytes_data();
    void deviceBytes();
};

void TestProgramFuzz::initTestCase() {
    // Thousands of refusals would flood the output; the refusals themselves are
    // checked by the program tests.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Only warnings are dropped; every other message still reaches stderr.
        if (type != QtWarningMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
}

void TestProgramFuzz::deviceBytes_data() {
    QTest::addColumn<int>("generation");
    QTest::newRow("generation 1") << 1;
    QTest::newRow("generation 3") << 3;
    QTest::newRow("generation 4") << 4;
}

void TestProgramFuzz::deviceBytes() {
    QFETCH(int, generation);
    Fuzzer fuzzer(0x5eed0000u + quint32(generation));
    const QList<QByteArray> valid = seeds(generation);
    int accepted = 0;
    for (int i = 0; i < sc_casesPerKind; ++i) {
        // Braced-list elements are evaluated in order, so the fuzzer draws in a fixed order. Seeds
        // are mutated in turn.
        for (const QByteArray& bytes :
             {fuzzer.randomBytes(), fuzzer.mutated(valid.at(i % valid.size())),
              messageBytes(generation, fuzzer)}) {
            const ProgramPtr program = readBack(generation, bytes);
            exercise(generation, program);
            // A failed QCOMPARE or QVERIFY returns only from exercise, so the loop has to stop
            // here.
            if (QTest::currentTestFailed())
                return;
            accepted += program->isValid() ? 1 : 0;
        }
    }
    // The made-up messages reach the part readers, not only the first checks.
    qInfo() << "generation" << generation << "accepted" << accepted << "of" << 3 * sc_casesPerKind;
    // More than 2000 / 20 = 100 of the 6000 messages must be accepted.
    QVERIFY2(accepted > sc_casesPerKind / 20, qPrintable(QString::number(accepted)));
}

QTEST_GUILESS_MAIN(TestProgramFuzz)
#include "tst_programfuzz.moc"
