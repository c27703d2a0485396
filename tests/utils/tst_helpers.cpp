/*
 * Table-driven checks of free functions in the PCR namespace and their edge cases. The functions
 * covered are clamped double-to-int truncation, duration text, status and step captions, step
 * classification for plain and flex programs, program type names, mapping of each protocol
 * generation's enums, and random identifiers. Each test pairs a _data method that fills rows with
 * a body that fetches one row and compares the function's result with it.
 */
#include <QRegularExpression>
#include <QTest>

#include "utils/helpers.h"

// Registering these enums as metatypes lets addColumn and QFETCH carry them directly;
// statusAndErrorTexts instead carries ints and casts back.
Q_DECLARE_METATYPE(PCRConst::DeviceStatus)
Q_DECLARE_METATYPE(PCRConst::StepNames)
Q_DECLARE_METATYPE(Program::ProgramType)

class TstHelpers : public QObject {
    Q_OBJECT
private slots:
    void secondsToString_data();
    void secondsToString();
    void statusAndErrorTexts_data();
    void statusAndErrorTexts();
    void complexStepString_data();
    void complexStepString();
    void stepType_data();
    void stepType();
    void programTypeNames_data();
    void programTypeNames();
    void stepProtocolTypes();
    void deviceStatusPerGeneration_data();
    void deviceStatusPerGeneration();
    void truncatedToInt_data();
    void truncatedToInt();
    void randomStrings();
};

// The rows pin down the clamp. Fractions truncate toward zero (30.7 gives 30, -30.7 gives -30),
// values beyond the int range and both infinities saturate at the int limits, and NaN maps to 0.
void TstHelpers::truncatedToInt_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");
    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    QTest::newRow("fraction") << 30.7 << 30;
    QTest::newRow("negative fraction") << -30.7 << -30;
    QTest::newRow("huge") << 1e20 << max;
    QTest::newRow("huge negative") << -1e20 << min;
    // double(INT_MAX) is exact, because 2147483647 fits a double's 53-bit mantissa, so this row
    // checks that the upper boundary itself gives max.
    QTest::newRow("int max") << double(max) << max;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << max;
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << min;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TstHelpers::truncatedToInt() {
    QFETCH(double, value);
    QFETCH(int, result);
    QCOMPARE(PCR::truncatedToInt(value), result);
}

// A zero unit is left out, hours and minutes each carry a trailing space, and seconds do not. Zero
// or negative input gives an empty string. Hours never roll over into days, so 90000 s gives "25 h
// ".
void TstHelpers::secondsToString_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << QString();
    QTest::newRow("30") << qint64(30) << QStringLiteral("30 s");
    QTest::newRow("90") << qint64(90) << QStringLiteral("1 m 30 s");
    QTest::newRow("3600") << qint64(3600) << QStringLiteral("1 h ");
    // 3725 = 3600 + 120 + 5, so all three units appear: 1 h, 2 m and 5 s.
    QTest::newRow("3725") << qint64(3725) << QStringLiteral("1 h 2 m 5 s");
    QTest::newRow("5400") << qint64(5400) << QStringLiteral("1 h 30 m ");
    QTest::newRow("negative") << qint64(-5) << QString();
    QTest::newRow("90000") << qint64(90000) << QStringLiteral("25 h ");
}

void TstHelpers::secondsToString() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(PCR::secondsToString(seconds), text);
}

// With DE_NO_ERROR the status caption shows. With DS_RUNNING each error shows its own number and
// letters, and DS_OFFLINE shows instead of any error.
void TstHelpers::statusAndErrorTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const int none = PCRConst::DE_NO_ERROR;
    QTest::newRow("paused") << int(PCRConst::DS_PAUSED) << none << "Paused";
    QTest::newRow("running") << int(PCRConst::DS_RUNNING) << none << "Running";
    QTest::newRow("stopped") << int(PCRConst::DS_STOPPED) << none << "Stopped";
    QTest::newRow("start up") << int(PCRConst::DS_START_UP) << none << "Heating lid";
    QTest::newRow("reset") << int(PCRConst::DS_RESET) << none << "Loading...";
    // An error of -1 still yields the loading caption.
    QTest::newRow("loading") << int(PCRConst::DS_LOADING) << -1 << "Loading...";
    QTest::newRow("finished") << int(PCRConst::DS_FINISHED) << none << "Finished";
    QTest::newRow("no power") << int(PCRConst::DS_NO_POWER) << none << "No power";
    QTest::newRow("offline") << int(PCRConst::DS_OFFLINE) << none << "Offline";
    QTest::newRow("unknown") << int(PCRConst::DS_UNKNOWN) << none << "";
    // The lid error, which alone would read "Error 2 LL", is hidden while offline.
    QTest::newRow("offline hides error")
        << int(PCRConst::DS_OFFLINE) << int(PCRConst::DE_LOW_LID_TEMPERATURE) << "Offline";
    const int running = PCRConst::DS_RUNNING;
    QTest::newRow("LB") << running << int(PCRConst::DE_LOW_BLOCK_TEMPERATURE) << "Error 1 LB";
    QTest::newRow("LL") << running << int(PCRConst::DE_LOW_LID_TEMPERATURE) << "Error 2 LL";
    QTest::newRow("SB") << running << int(PCRConst::DE_SLOW_BLOCK_HEATER) << "Error 5 SB";
    QTest::newRow("SL") << running << int(PCRConst::DE_SLOW_LID_HEATER) << "Error 6 SL";
    // DE_NO_POWER as an error reads like the no-power status, with no error number.
    QTest::newRow("power") << running << int(PCRConst::DE_NO_POWER) << "No power";
    QTest::newRow("HB") << running << int(PCRConst::DE_HIGH_BLOCK_TEMPERATURE) << "Error 3 HB";
    QTest::newRow("HL") << running << int(PCRConst::DE_HIGH_LID_TEMPERATURE) << "Error 4 HL";
    // An error code with no caption of its own falls back to "Unknown error".
    QTest::newRow("NVS") << running << int(PCRConst::DE_NVS_READ_FAULT) << "Unknown error";
}

void TstHelpers::statusAndErrorTexts() {
    QFETCH(int, status);
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(PCR::complexStatusString(static_cast<PCRConst::DeviceStatus>(status), error), text);
}

// Start-up and reset read "Initialization" whatever the step. While running, heat-block and
// linear-ramp programs are named by type and PCR steps by step name, SN_OTHER in a PCR gives empty
// text, and final cooling reads "Cool down".
void TstHelpers::complexStepString_data() {
    QTest::addColumn<PCRConst::StepNames>("step");
    QTest::addColumn<PCRConst::DeviceStatus>("status");
    QTest::addColumn<Program::ProgramType>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("start up") << PCRConst::SN_ANNEALING << PCRConst::DS_START_UP << Program::PT_PCR
                              << "Initialization";
    QTest::newRow("reset") << PCRConst::SN_OTHER << PCRConst::DS_RESET << Program::PT_PCR
                           << "Initialization";
    QTest::newRow("heat block") << PCRConst::SN_OTHER << PCRConst::DS_RUNNING
                                << Program::PT_HEAT_BLOCK << "Heat Block";
    QTest::newRow("linear ramp") << PCRConst::SN_OTHER << PCRConst::DS_RUNNING
                                 << Program::PT_LINEAR_RAMP << "Linear Ramp";
    QTest::newRow("pcr other") << PCRConst::SN_OTHER << PCRConst::DS_RUNNING << Program::PT_PCR
                               << "";
    QTest::newRow("initial") << PCRConst::SN_INITIAL_DENATURATION << PCRConst::DS_RUNNING
                             << Program::PT_PCR << "Initial denaturation";
    QTest::newRow("denaturation") << PCRConst::SN_DENATURATION << PCRConst::DS_RUNNING
                                  << Program::PT_PCR << "Denaturation";
    QTest::newRow("annealing") << PCRConst::SN_ANNEALING << PCRConst::DS_RUNNING << Program::PT_PCR
                               << "Annealing";
    QTest::newRow("extension") << PCRConst::SN_EXTENSION << PCRConst::DS_RUNNING << Program::PT_PCR
                               << "Extension";
    QTest::newRow("cycle") << PCRConst::SN_CYCLE << PCRConst::DS_RUNNING << Program::PT_PCR
                           << "Cycle";
    QTest::newRow("final extension") << PCRConst::SN_FINAL_EXTENSION << PCRConst::DS_RUNNING
                                     << Program::PT_PCR << "Final extension";
    QTest::newRow("cool down") << PCRConst::SN_FINAL_COOLING << PCRConst::DS_RUNNING
                               << Program::PT_HEAT_BLOCK << "Cool down";
    QTest::newRow("finished") << PCRConst::SN_FINISHED << PCRConst::DS_FINISHED << Program::PT_PCR
                              << "Finished";
}

void TstHelpers::complexStepString() {
    QFETCH(PCRConst::StepNames, step);
    QFETCH(PCRConst::DeviceStatus, status);
    QFETCH(Program::ProgramType, type);
    QFETCH(QString, text);
    QCOMPARE(PCR::complexStepString(step, status, type), text);
}

// Each row fixes the inputs stepType takes after the step number: program type, whether the
// program is a flex part, whether final cooling ends it, step count, and the 0-based index where
// the part begins. Names are held as int so that a QList<int> column can carry them.
void TstHelpers::stepType_data() {
    QTest::addColumn<Program::ProgramType>("type");
    QTest::addColumn<bool>("isFlex");
    QTest::addColumn<bool>("finalCooling");
    QTest::addColumn<int>("stepsSize");
    QTest::addColumn<int>("partStart");
    // Expected step names for the 1-based steps listed in "steps".
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<int>>("names");
    using S = PCRConst::StepNames;
    // A plain 7-step PCR with cooling names steps 4 and 5 both extension, and puts final extension
    // and cooling at 6 and 7.
    QTest::newRow("pcr") << Program::PT_PCR << false << true << 7 << 0
                         << QList<int>{1, 2, 3, 4, 5, 6, 7}
                         << QList<int>{S::SN_INITIAL_DENATURATION,
                                       S::SN_DENATURATION,
                                       S::SN_ANNEALING,
                                       S::SN_EXTENSION,
                                       S::SN_EXTENSION,
                                       S::SN_FINAL_EXTENSION,
                                       S::SN_FINAL_COOLING};
    // Without final cooling, step 6 of 6 is the final extension. Any step past the count (7, 9) or
    // not positive (0, -3) gives SN_OTHER.
    QTest::newRow("pcr without cooling")
        << Program::PT_PCR << false << false << 6 << 0 << QList<int>{6, 7, 9, 0, -3}
        << QList<int>{S::SN_FINAL_EXTENSION, S::SN_OTHER, S::SN_OTHER, S::SN_OTHER, S::SN_OTHER};
    // A heat block names no step of its own: step 1 is SN_OTHER and only the trailing cooling step
    // is named.
    QTest::newRow("heat block") << Program::PT_HEAT_BLOCK << false << true << 2 << 0
                                << QList<int>{1, 2} << QList<int>{S::SN_OTHER, S::SN_FINAL_COOLING};
    // A 6-step touchdown without cooling has steps 1 denaturation, 2-3 annealing and 4-6
    // extension, with no initial denaturation; step 7, past the count, is SN_OTHER.
    QTest::newRow("touchdown") << Program::PT_TOUCHDOWN << false << false << 6 << 0
                               << QList<int>{1, 2, 3, 4, 5, 6, 7}
                               << QList<int>{S::SN_DENATURATION, S::SN_ANNEALING, S::SN_ANNEALING,
                                             S::SN_EXTENSION,    S::SN_EXTENSION, S::SN_EXTENSION,
                                             S::SN_OTHER};
    // A flex program: heat block (step 1), PCR part (steps 2-5), final cooling 6.
    QTest::newRow("flex pcr part")
        << Program::PT_PCR << true << true << 6 << 1 << QList<int>{2, 3, 4, 5, 6}
        << QList<int>{S::SN_DENATURATION, S::SN_ANNEALING, S::SN_EXTENSION, S::SN_EXTENSION,
                      S::SN_FINAL_COOLING};
    // The same four PCR steps, now starting the program at partStart 0, map as at steps 2-5 of the
    // previous row; step 5, past the 4 steps with no cooling, is SN_OTHER.
    QTest::newRow("flex pcr part first")
        << Program::PT_PCR << true << false << 4 << 0 << QList<int>{1, 2, 3, 4, 5}
        << QList<int>{S::SN_DENATURATION, S::SN_ANNEALING, S::SN_EXTENSION, S::SN_EXTENSION,
                      S::SN_OTHER};
    // A touchdown part from index 1 in 8 steps puts its six steps at 2-7, so step 7 is its last
    // extension and step 8 the final cooling.
    QTest::newRow("flex touchdown part")
        << Program::PT_TOUCHDOWN << true << true << 8 << 1 << QList<int>{2, 7, 8}
        << QList<int>{S::SN_DENATURATION, S::SN_EXTENSION, S::SN_FINAL_COOLING};
    // PT_FLEX itself, as a part's type, names no step.
    QTest::newRow("flex invalid") << Program::PT_FLEX << true << false << 4 << 0 << QList<int>{1}
                                  << QList<int>{S::SN_OTHER};
}

void TstHelpers::stepType() {
    QFETCH(Program::ProgramType, type);
    QFETCH(bool, isFlex);
    QFETCH(bool, finalCooling);
    QFETCH(int, stepsSize);
    QFETCH(int, partStart);
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, names);
    // Each listed step needs exactly one expected name, or the loop below would read past one
    // list.
    QCOMPARE(steps.size(), names.size());
    for (int i = 0; i < steps.size(); ++i) {
        const int name =
            PCR::stepType(steps.at(i), type, isFlex, finalCooling, stepsSize, partStart);
        // On failure the message names the step and the int it got.
        QVERIFY2(name == names.at(i),
                 qPrintable(QStringLiteral("step %1 gave %2").arg(steps.at(i)).arg(name)));
    }
}

// Each row is checked in both directions plus flexPcrSteps, which gives 4 for PCR, 1 for heat
// block, 2 for linear ramp, 6 for touchdown and 0 for flex and invalid. The empty name pairs with
// PT_INVALID.
void TstHelpers::programTypeNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Program::ProgramType>("type");
    QTest::addColumn<int>("flexSteps");
    QTest::newRow("pcr") << "PCR" << Program::PT_PCR << 4;
    QTest::newRow("heat block") << "Heat Block" << Program::PT_HEAT_BLOCK << 1;
    QTest::newRow("linear ramp") << "Linear Ramp" << Program::PT_LINEAR_RAMP << 2;
    QTest::newRow("touchdown") << "Touchdown" << Program::PT_TOUCHDOWN << 6;
    QTest::newRow("flex") << "Flex" << Program::PT_FLEX << 0;
    QTest::newRow("invalid") << "" << Program::PT_INVALID << 0;
}

void TstHelpers::programTypeNames() {
    QFETCH(QString, text);
    QFETCH(Program::ProgramType, type);
    QFETCH(int, flexSteps);
    QCOMPARE(PCR::programTypeFromString(text), type);
    QCOMPARE(PCR::programTypeToString(type), text);
    QCOMPARE(PCR::flexPcrSteps(type), flexSteps);
    // No row text equals "pcr", so every lowercased name, "pcr" included, is expected to parse as
    // PT_INVALID; the name lookup is case-sensitive.
    QCOMPARE(PCR::programTypeFromString(text.toLower()),
             text == QLatin1String("pcr") ? Program::PT_PCR : Program::PT_INVALID);
}

// Raw indices 0-5 are cast to the V3 and V4 protocol type enums, and both must map alike. 0 and 5
// give PT_INVALID, and 1-4 give PCR, heat block, linear ramp and touchdown in that order.
void TstHelpers::stepProtocolTypes() {
    const QList<Program::ProgramType> expected = {Program::PT_INVALID,    Program::PT_PCR,
                                                  Program::PT_HEAT_BLOCK, Program::PT_LINEAR_RAMP,
                                                  Program::PT_TOUCHDOWN,  Program::PT_INVALID};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(PCR::stepProtocolTypeToProgramType(static_cast<ProtocolV3::ProtocolType>(i)),
                 expected.at(i));
        QCOMPARE(PCR::stepProtocolTypeToProgramType(static_cast<ProtocolV4::ProtocolType>(i)),
                 expected.at(i));
    }
}

// Raw status values 0-5 map in order from paused to finished, and 6 or -1 give DS_UNKNOWN. The
// body casts the same int to each generation's Status enum and expects one result.
void TstHelpers::deviceStatusPerGeneration_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<PCRConst::DeviceStatus>("expected");
    QTest::newRow("paused") << 0 << PCRConst::DS_PAUSED;
    QTest::newRow("running") << 1 << PCRConst::DS_RUNNING;
    QTest::newRow("stopped") << 2 << PCRConst::DS_STOPPED;
    QTest::newRow("start up") << 3 << PCRConst::DS_START_UP;
    QTest::newRow("reset") << 4 << PCRConst::DS_RESET;
    QTest::newRow("finished") << 5 << PCRConst::DS_FINISHED;
    QTest::newRow("6") << 6 << PCRConst::DS_UNKNOWN;
    QTest::newRow("negative") << -1 << PCRConst::DS_UNKNOWN;
}

void TstHelpers::deviceStatusPerGeneration() {
    QFETCH(int, status);
    QFETCH(PCRConst::DeviceStatus, expected);
    QCOMPARE(PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV1::Status>(status)),
             expected);
    QCOMPARE(PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV3::Status>(status)),
             expected);
    QCOMPARE(PCR::pcrStateStatusToPCRConstDeviceStatus(static_cast<ProtocolV4::Status>(status)),
             expected);
}

// All 200 draws of length 3 must use only the 62 ASCII letters and digits; a zero or negative
// length gives an empty string.
void TstHelpers::randomStrings() {
    const QRegularExpression alphabet(QStringLiteral("^[0-9A-Za-z]{3}$"));
    for (int i = 0; i < 200; ++i)
        QVERIFY(alphabet.match(PCR::generateRandomString(3)).hasMatch());
    QCOMPARE(PCR::generateRandomString(0), QString());
    QCOMPARE(PCR::generateRandomString(-4), QString());

    // The id must be a lowercase hex UUID in 8-4-4-4-12 form (36 characters), a dash and three
    // alphanumerics: 36 + 1 + 3 = 40.
    const QRegularExpression idPattern(QStringLiteral(
        "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}-[0-9A-Za-z]{3}$"));
    const std::string id = PCR::generateStrId();
    QCOMPARE(id.size(), size_t(40));
    QVERIFY(idPattern.match(QString::fromStdString(id)).hasMatch());
    // A second call must differ, which catches an id that never changes.
    QVERIFY(PCR::generateStrId() != id);
}

QTEST_GUILESS_MAIN(TstHelpers)
#include "tst_helpers.moc"
