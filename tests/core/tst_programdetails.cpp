/*
 * Checks the rows a program's PropertyModel shows after setParts, flattened by rowsOf into one
 * string per row. It covers each part type, flex programs with a header per step, and empty,
 * incomplete and unrecognised parts. rows and invalidPart watch the log through LogCapture for the
 * "Invalid protocol." warning. rebuildReplacesRows checks that a later edit replaces the rows
 * rather than adding to them.
 */
#include <QTest>

#include "fakeprogram.h"
#include "logcapture.h"
#include "models/propertymodel.h"

namespace {
// One row as "name|value|time|temp|H" (H for a header row).
QStringList rowsOf(const PropertyModel* model) {
    // Flattening every role into one string lets a whole model compare as a single QStringList and
    // show its difference in one line.
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex index = model->index(i, 0);
        rows << QStringList{model->data(index, PropertyModel::NameRole).toString(),
                            model->data(index, PropertyModel::ValueRole).toString(),
                            model->data(index, PropertyModel::TimeRole).toString(),
                            model->data(index, PropertyModel::TempRole).toString(),
                            model->data(index, PropertyModel::IsHeaderRole).toBool()
                                ? QStringLiteral("H")
                                : QString()}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

// Values are rounded for display: an extensionTime of 30.6 shows as "31 s", and an annealingTemp
// of 60.5 shows as "60.5°C".
const QJsonObject sc_pcr{
    {"objectType", "PCR"},    {"initTemp", 94},         {"initTime", 120},
    {"denaturationTemp", 94}, {"denaturationTime", 30}, {"annealingTemp", 60.5},
    {"annealingTime", 30},    {"extensionTemp", 72},    {"extensionTime", 30.6},
    {"cyclesNum", 30},        {"finalTemp", 72},        {"finalTime", 60},
    {"heatedLid", true}};
const QJsonObject sc_heatBlock{
    {"objectType", "Heat Block"}, {"time", 5400}, {"startTemp", 37}, {"heatedLid", false}};
// This part has no heatedLid key, yet the stand-alone linear ramp row list shows "Heated lid|On".
const QJsonObject sc_linearRamp{
    {"objectType", "Linear Ramp"}, {"time", 90}, {"startTemp", 25}, {"finalTemp", 99}};
// Touchdown gives no Heated lid row at all, even though heatedLid is present.
const QJsonObject sc_touchdown{
    {"objectType", "Touchdown"}, {"denaturationTemp", 95}, {"denaturationTime", 30},
    {"annealingTemp", 65},       {"annealingEndTemp", 55}, {"annealingTime", 30},
    {"extensionTemp", 72},       {"extensionTime", 45},    {"extensionEndTime", 60},
    {"cyclesNum", 10},           {"heatedLid", false}};
const QString sc_deg = QStringLiteral("\u00B0C");
} // namespace

class TstProgramDetails : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void invalidPart();
    void rebuildReplacesRows();
};

void TstProgramDetails::rows_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("finalCooling");
    QTest::addColumn<QJsonArray>("parts");
    QTest::addColumn<QStringList>("rows");
    // These are PCR's cycle rows. They are reused where PCR is a flex step, which leaves out
    // Initial denaturation, Final extension and Heated lid.
    const QStringList pcrRows = {"Denaturation||30 s|94.0" + sc_deg + "|",
                                 "Annealing||30 s|60.5" + sc_deg + "|",
                                 "Extension||31 s|72.0" + sc_deg + "|", "Number of cycles|30|||"};
    QTest::newRow("pcr") << int(Program::PT_PCR) << true << QJsonArray{sc_pcr}
                         << QStringList{"Initial denaturation||120 s|94.0" + sc_deg + "|"} +
                                pcrRows +
                                QStringList{"Final extension||60 s|72.0" + sc_deg + "|",
                                            "Heated lid|On|||"};
    // 5400 s shows as "1 h 30 m " with a trailing blank; 90 s shows as "1 m 30 s" without one.
    QTest::newRow("heat block") << int(Program::PT_HEAT_BLOCK) << true << QJsonArray{sc_heatBlock}
                                << QStringList{"Time||1 h 30 m ||",
                                               "Temperature|||37.0" + sc_deg + "|",
                                               "Heated lid|Off|||"};
    QTest::newRow("linear ramp") << int(Program::PT_LINEAR_RAMP) << true
                                 << QJsonArray{sc_linearRamp}
                                 << QStringList{"Time||1 m 30 s||",
                                                "Start temperature|||25.0" + sc_deg + "|",
                                                "Final temperature|||99.0" + sc_deg + "|",
                                                "Heated lid|On|||"};
    // Annealing end has a single blank as its value and no time. Extension end has a time but no
    // temperature.
    const QStringList touchdownRows = {"Denaturation||30 s|95.0" + sc_deg + "|",
                                       "Annealing||30 s|65.0" + sc_deg + "|",
                                       "Annealing end| ||55.0" + sc_deg + "|",
                                       "Extension||45 s|72.0" + sc_deg + "|",
                                       "Extension end||60 s||",
                                       "Number of cycles|10|||"};
    QTest::newRow("touchdown") << int(Program::PT_TOUCHDOWN) << true << QJsonArray{sc_touchdown}
                               << touchdownRows;
    // A non-flex program is described by its first part only.
    QTest::newRow("first part only")
        << int(Program::PT_HEAT_BLOCK) << true << QJsonArray{sc_heatBlock, sc_pcr}
        << QStringList{"Time||1 h 30 m ||", "Temperature|||37.0" + sc_deg + "|",
                       "Heated lid|Off|||"};
    // A flex program opens with Final cooling from m_finalCooling and one Heated lid row for the
    // whole program. That row is On here, where only the PCR part has heatedLid true. Each part
    // then gets a "Step n: objectType" header followed by its rows.
    QTest::newRow("flex") << int(Program::PT_FLEX) << false
                          << QJsonArray{sc_heatBlock, sc_pcr, sc_linearRamp, sc_touchdown}
                          << QStringList{"Final cooling|Off|||",
                                         "Heated lid|On|||",
                                         "Step 1: Heat Block||||H",
                                         "Time||1 h 30 m ||",
                                         "Temperature|||37.0" + sc_deg + "|",
                                         "Step 2: PCR||||H"} +
                                 pcrRows +
                                 QStringList{"Step 3: Linear Ramp||||H", "Time||1 m 30 s||",
                                             "Start temperature|||25.0" + sc_deg + "|",
                                             "Final temperature|||99.0" + sc_deg + "|",
                                             "Step 4: Touchdown||||H"} +
                                 touchdownRows;
    // With the heat block Off and the keyless linear ramp, the flex Heated lid row is Off, unlike
    // a stand-alone linear ramp.
    QTest::newRow("flex without heated lid")
        << int(Program::PT_FLEX) << true << QJsonArray{sc_heatBlock, sc_linearRamp}
        << QStringList{"Final cooling|On|||",
                       "Heated lid|Off|||",
                       "Step 1: Heat Block||||H",
                       "Time||1 h 30 m ||",
                       "Temperature|||37.0" + sc_deg + "|",
                       "Step 2: Linear Ramp||||H",
                       "Time||1 m 30 s||",
                       "Start temperature|||25.0" + sc_deg + "|",
                       "Final temperature|||99.0" + sc_deg + "|"};
    QTest::newRow("empty") << int(Program::PT_PCR) << true << QJsonArray() << QStringList();
    // Absent keys show as 0 s and 0.0°C, an empty cycle count and a heated lid that is Off.
    QTest::newRow("missing keys") << int(Program::PT_PCR) << true
                                  << QJsonArray{QJsonObject{{"objectType", "PCR"}}}
                                  << QStringList{"Initial denaturation||0 s|0.0" + sc_deg + "|",
                                                 "Denaturation||0 s|0.0" + sc_deg + "|",
                                                 "Annealing||0 s|0.0" + sc_deg + "|",
                                                 "Extension||0 s|0.0" + sc_deg + "|",
                                                 "Number of cycles||||",
                                                 "Final extension||0 s|0.0" + sc_deg + "|",
                                                 "Heated lid|Off|||"};
}

void TstProgramDetails::rows() {
    QFETCH(int, type);
    QFETCH(bool, finalCooling);
    QFETCH(QJsonArray, parts);
    QFETCH(QStringList, rows);
    FakeProgram program(static_cast<Program::ProgramType>(type));
    // This is set before setParts because the rows, including Final cooling, are built when the
    // parts are set.
    program.m_finalCooling = finalCooling;
    // The capture starts before setParts so that any warning it logs is seen.
    LogCapture log;
    program.setParts(parts);
    QCOMPARE(rowsOf(program.propertyModel()), rows);
    QVERIFY(!log.contains(QStringLiteral("Invalid protocol.")));
}

// An objectType that a PCR program does not accept gives no rows and a warning. In a flex program
// the lowercase "pcr" is not recognised: it still gets a header with an empty name but no rows, so
// step 2's header follows at once.
void TstProgramDetails::invalidPart() {
    FakeProgram program(Program::PT_PCR);
    LogCapture log;
    program.setParts(QJsonArray{QJsonObject{{"objectType", "Flex"}, {"time", 30}}});
    QCOMPARE(program.propertyModel()->count(), 0);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Invalid protocol.")));

    FakeProgram flex(Program::PT_FLEX);
    flex.setParts(QJsonArray{QJsonObject{{"objectType", "pcr"}}, sc_heatBlock});
    const QStringList rows = rowsOf(flex.propertyModel());
    QCOMPARE(rows.mid(0, 4), QStringList({"Final cooling|On|||", "Heated lid|Off|||",
                                          "Step 1: ||||H", "Step 2: Heat Block||||H"}));
}

// Editing to an empty part array leaves no rows, and the model stays a child of the program.
void TstProgramDetails::rebuildReplacesRows() {
    FakeProgram program(Program::PT_HEAT_BLOCK);
    program.setParts(QJsonArray{sc_heatBlock});
    QCOMPARE(program.propertyModel()->count(), 3);
    program.editProgram(QStringLiteral("Block"), QByteArray("[]"), true);
    QCOMPARE(program.propertyModel()->count(), 0);
    QCOMPARE(program.propertyModel()->QObject::parent(), &program);
}

QTEST_GUILESS_MAIN(TstProgramDetails)
#include "tst_programdetails.moc"
