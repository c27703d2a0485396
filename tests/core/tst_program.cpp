/*
 * Checks the shared behaviour of Program through FakeProgram: id allocation, meta-type
 * registration, copy-name numbering, name limits, equality, the storage record and usage data.
 * Each `_data` function fills rows for the test of the same name, which fetches them. Names are
 * measured in UTF-8 bytes against PCRConst::protocolNameMaxLength(), which the rows show to be 24.
 * makeProgram sets the name through the public setter but writes the lid temperature and steps
 * straight into FakeProgram's fields.
 */
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "fakeprogram.h"
#include "utils/pcrconst.h"

namespace {
// The type is fixed at construction. Name, lid and steps are then set, so isEqual sees all four
// exactly as passed in.
QSharedPointer<FakeProgram> makeProgram(const QString& name, float lid,
                                        const QList<FakeProgram::Step>& steps,
                                        Program::ProgramType type = Program::PT_PCR) {
    auto program = QSharedPointer<FakeProgram>::create(type);
    program->setProgramName(name);
    program->m_lidTemp = lid;
    program->m_steps = steps;
    return program;
}

// Three steps as {time, target, type}, as the field changes in isEqual show: 120 at 94.0, 30 at
// 60.0, then 30 at 2.0 with type 2.
const QList<FakeProgram::Step> sc_steps = {{120, 94.0f, 1}, {30, 60.0f, 1}, {30, 2.0f, 2}};
} // namespace

class TstProgram : public QObject {
    Q_OBJECT
private slots:
    void idsComeFromOneCounter();
    void metaTypesAreRegistered();
    void incrementName_data();
    void incrementName();
    void baseNamesDuplicates_data();
    void baseNamesDuplicates();
    void limitedName_data();
    void limitedName();
    void isEqual_data();
    void isEqual();
    void isEqualConvertsOtherGeneration();
    void storageRecord();
    void storageRecordWithInvalidDate();
    void usageData();
};

// getNextId() and the constructor advance one counter. The call takes first, the default and the
// negative id take first + 1 and first + 2, and the next call gets first + 3. An id of 0 or more,
// here 7 and 0, is kept and takes nothing from the counter.
void TstProgram::idsComeFromOneCounter() {
    const int first = Program::getNextId();
    FakeProgram allocated(Program::PT_PCR);
    QCOMPARE(allocated.programId(), first + 1);
    FakeProgram negative(Program::PT_PCR, -5);
    QCOMPARE(negative.programId(), first + 2);
    FakeProgram given(Program::PT_PCR, 7);
    QCOMPARE(given.programId(), 7);
    FakeProgram zero(Program::PT_PCR, 0);
    QCOMPARE(zero.programId(), 0);
    QCOMPARE(Program::getNextId(), first + 3);
    QCOMPARE(allocated.property("programId").toInt(), first + 1);
}

// Each type looked up by name must be the very meta type taken from the C++ type. The role names
// must match these exact byte strings.
void TstProgram::metaTypesAreRegistered() {
    FakeProgram program(Program::PT_PCR);
    QVERIFY(QMetaType::fromName("ProgramPtr").isValid());
    QCOMPARE(QMetaType::fromName("ProgramPtr"), QMetaType::fromType<ProgramPtr>());
    QCOMPARE(QMetaType::fromName("ProgramList"), QMetaType::fromType<ProgramList>());
    QCOMPARE(Program::roleNames.value(Program::ProtocolArrayRole), QByteArray("protocol_array"));
    QCOMPARE(Program::roleNames.value(Program::FinalCoolingRole), QByteArray("finalCooling"));
}

// A name ending in a blank and a bracketed number gets that number plus one; any other name gets "
// (2)". The base is cut so the whole copy fits 24 bytes: 24 'a' plus the 4 bytes of " (2)" leave
// 20 'a'.
void TstProgram::incrementName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copy");
    QTest::newRow("plain") << "PCR"
                           << "PCR (2)";
    QTest::newRow("numbered") << "PCR (2)"
                              << "PCR (3)";
    QTest::newRow("two digits") << "PCR (9)"
                                << "PCR (10)";
    QTest::newRow("no blank") << "PCR(2)"
                              << "PCR(2) (2)";
    QTest::newRow("empty") << ""
                           << " (2)";
    QTest::newRow("24 characters")
        << QString(24, QLatin1Char('a')) << QString(20, QLatin1Char('a')) + " (2)";
    // A number too large to read is replaced by (1), while 2147483647 still counts on to
    // 2147483648.
    QTest::newRow("number overflow") << "PCR (99999999999999999999)"
                                     << "PCR (1)";
    QTest::newRow("int max") << "PCR (2147483647)"
                             << "PCR (2147483648)";
    // Copy names are limited in UTF-8 bytes and never split a character.
    QTest::newRow("two-byte letters")
        << QString(12, QChar(0x00E9)) << QString(10, QChar(0x00E9)) + " (2)";
    // 19 'x' plus a 4-byte emoji make 23 bytes. With " (2)" only 20 bytes of base fit, the emoji
    // would end at byte 23, and so it is dropped whole.
    QTest::newRow("emoji at the cut")
        << QString(19, QLatin1Char('x')) + QStringLiteral("\U0001F600")
        << QString(19, QLatin1Char('x')) + " (2)";
    // The longer suffix " (100)" takes 6 bytes, so only 18 'b' stay.
    QTest::newRow("long number") << QString(20, QLatin1Char('b')) + " (99)"
                                 << QString(18, QLatin1Char('b')) + " (100)";
}

void TstProgram::incrementName() {
    QFETCH(QString, name);
    QFETCH(QString, copy);
    const QString result = Program::incrementName(name);
    QCOMPARE(result, copy);
    QVERIFY(PCRConst::byteLength(result) <= PCRConst::protocolNameMaxLength());
}

// After the " (n)" suffix is removed, one name being a prefix of the other counts as a duplicate,
// so an empty name clashes with anything. The check is case-sensitive: "mix" and "Mix A" do not
// clash.
void TstProgram::baseNamesDuplicates_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("duplicates");
    QTest::newRow("equal") << "Mix"
                           << "Mix" << true;
    QTest::newRow("numbered") << "Mix"
                              << "Mix (4)" << true;
    QTest::newRow("both numbered") << "Mix (2)"
                                   << "Mix (4)" << true;
    QTest::newRow("prefix") << "Mix A"
                            << "Mix" << true;
    QTest::newRow("prefix reversed") << "Mix"
                                     << "Mix A" << true;
    QTest::newRow("same length") << "Mix A"
                                 << "Mix B" << false;
    QTest::newRow("empty") << ""
                           << "Anything" << true;
    QTest::newRow("case") << "mix"
                          << "Mix A" << false;
}

void TstProgram::baseNamesDuplicates() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, duplicates);
    QCOMPARE(Program::baseNamesDuplicates(first, second), duplicates);
    // A number is stripped only after a blank, as in incrementName's "no blank" row.
    QCOMPARE(Program::baseName(QStringLiteral("Mix (4)")), QStringLiteral("Mix"));
    QCOMPARE(Program::baseName(QStringLiteral("Mix(4)")), QStringLiteral("Mix(4)"));
}

// Names are trimmed and cut to 24 bytes without splitting a character: 13 two-byte letters (26
// bytes) keep 12. In the last row the cut at 24 bytes leaves a trailing blank, which is trimmed as
// well.
void TstProgram::limitedName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short") << "  PCR run "
                           << "PCR run";
    QTest::newRow("ascii") << QString(30, QLatin1Char('a')) << QString(24, QLatin1Char('a'));
    QTest::newRow("two-byte") << QString(13, QChar(0x00E9)) << QString(12, QChar(0x00E9));
    QTest::newRow("emoji") << QString(22, QLatin1Char('a')) + QStringLiteral("\U0001F600")
                           << QString(22, QLatin1Char('a'));
    QTest::newRow("cut after a blank") << "Heat block at 37 degree for 1 h"
                                       << "Heat block at 37 degree";
}

void TstProgram::limitedName() {
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QCOMPARE(Program::limitedName(name), stored);
    // A stored name is stored again unchanged.
    QCOMPARE(Program::limitedName(stored), stored);
}

// With exactName false, names compare by base name, so "Run" matches "Run (2)". A lid 0.0005 off
// still matches, but one 0.01 off does not. changedStep picks the step field to alter, with -1 for
// none.
void TstProgram::isEqual_data() {
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("exactName");
    QTest::addColumn<int>("otherType");
    QTest::addColumn<float>("otherLid");
    QTest::addColumn<int>("changedStep");
    QTest::addColumn<bool>("equal");
    const int pcr = Program::PT_PCR;
    QTest::newRow("same") << "Run" << true << pcr << 105.0f << -1 << true;
    QTest::newRow("other name exact") << "Run (2)" << true << pcr << 105.0f << -1 << false;
    QTest::newRow("copy name by base") << "Run (2)" << false << pcr << 105.0f << -1 << true;
    QTest::newRow("other base") << "Walk" << false << pcr << 105.0f << -1 << false;
    QTest::newRow("other type") << "Run" << true << int(Program::PT_HEAT_BLOCK) << 105.0f << -1
                                << false;
    QTest::newRow("lid 104.99") << "Run" << true << pcr << 104.99f << -1 << false;
    QTest::newRow("lid 105.0005") << "Run" << true << pcr << 105.0005f << -1 << true;
    QTest::newRow("step time") << "Run" << true << pcr << 105.0f << 0 << false;
    QTest::newRow("step target") << "Run" << true << pcr << 105.0f << 1 << false;
    QTest::newRow("step type") << "Run" << true << pcr << 105.0f << 2 << false;
    QTest::newRow("step count") << "Run" << true << pcr << 105.0f << 3 << false;
}

void TstProgram::isEqual() {
    QFETCH(QString, otherName);
    QFETCH(bool, exactName);
    QFETCH(int, otherType);
    QFETCH(float, otherLid);
    QFETCH(int, changedStep);
    QFETCH(bool, equal);
    const auto program = makeProgram(QStringLiteral("Run"), 105.0f, sc_steps);
    QList<FakeProgram::Step> steps = sc_steps;
    if (changedStep == 0)
        steps[0].time += 1;
    else if (changedStep == 1)
        steps[1].target += 0.5f;
    else if (changedStep == 2)
        steps[2].type = 1;
    else if (changedStep == 3)
        steps.append({30, 41.0f, 1});
    const auto other =
        makeProgram(otherName, otherLid, steps, static_cast<Program::ProgramType>(otherType));
    QCOMPARE(program->isEqual(other, exactName), equal);
    // A null program never equals, whatever the name mode.
    QVERIFY(!program->isEqual(ProgramPtr(), exactName));
}

void TstProgram::isEqualConvertsOtherGeneration() {
    const auto program = makeProgram(QStringLiteral("Run"), 105.0f, sc_steps);
    // The other program holds its steps in another generation's layout; only its
    // conversion to this program's generation matches.
    const auto other = makeProgram(QStringLiteral("Run"), 105.0f, {{1, 1.0f, 1}});
    // Firmware 1.0 makes isEqual compare against m_conversion; before that is set, there is no
    // match.
    other->m_firmware = QStringLiteral("1.0");
    QVERIFY(!program->isEqual(other, true));
    other->m_conversion = makeProgram(QStringLiteral("Run"), 105.0f, sc_steps);
    QVERIFY(program->isEqual(other, true));
    // Same generation: no conversion is made.
    other->m_firmware = QStringLiteral("3.0");
    QVERIFY(!program->isEqual(other, true));
}

// The record holds exactly these eight keys, without lid or steps. lastUsed is written to the
// second, so the 250 ms are lost. Firmware reads 3.0 without being set, and QJsonObject's sorted
// keys put finalCooling first in the compact text.
void TstProgram::storageRecord() {
    const auto program = makeProgram(QStringLiteral("Mix \u00E9"), 105.0f, sc_steps);
    const QJsonArray parts = {QJsonObject{{"objectType", "Heat Block"}, {"time", 1800}}};
    program->setParts(parts);
    program->setIsFavorite(true);
    program->setUsedCount(4);
    program->setLastUsed(QDateTime(QDate(2022, 8, 19), QTime(14, 23, 4, 250)));
    program->m_finalCooling = false;
    const QJsonObject record = program->toStorageJson();
    QCOMPARE(record.keys(), QStringList({"finalCooling", "firmware", "isFavorite", "lastUsed",
                                         "name", "protocol_array", "type", "usedCount"}));
    QCOMPARE(record.value("name").toString(), QStringLiteral("Mix \u00E9"));
    QCOMPARE(record.value("type").toInt(), int(Program::PT_PCR));
    QCOMPARE(record.value("lastUsed").toString(), QStringLiteral("2022-08-19T14:23:04"));
    QCOMPARE(record.value("usedCount").toInt(), 4);
    QCOMPARE(record.value("firmware").toString(), QStringLiteral("3.0"));
    QCOMPARE(record.value("isFavorite").toBool(), true);
    QCOMPARE(record.value("finalCooling").toBool(), false);
    QCOMPARE(record.value("protocol_array").toArray(), parts);
    const QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact);
    QVERIFY(text.startsWith("{\"finalCooling\":false,\"firmware\":\"3.0\""));
}

// An invalid date is stored as an empty string, not as null or a missing key.
void TstProgram::storageRecordWithInvalidDate() {
    const auto program = makeProgram(QStringLiteral("Run"), 105.0f, sc_steps);
    program->setLastUsed(QDateTime());
    const QJsonValue lastUsed = program->toStorageJson().value("lastUsed");
    QVERIFY(lastUsed.isString());
    QCOMPARE(lastUsed.toString(), QString());
}

// setIsFavorite emits no usageDataChanged, while setUsedCount and setLastUsed emit once each.
// incParameters emits once, raises the count by one and moves lastUsed past the date set before
// it.
void TstProgram::usageData() {
    FakeProgram program(Program::PT_PCR);
    QVERIFY(!program.isFavorite());
    QCOMPARE(program.usedCount(), 0);
    QVERIFY(qAbs(program.lastUsed().secsTo(QDateTime::currentDateTime())) < 5);
    QVERIFY(program.isValid());

    QSignalSpy spy(&program, &Program::usageDataChanged);
    program.setIsFavorite(true);
    QCOMPARE(spy.count(), 0);
    program.setUsedCount(2);
    program.setLastUsed(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QCOMPARE(spy.count(), 2);
    program.incParameters();
    QCOMPARE(spy.count(), 3);
    QCOMPARE(program.usedCount(), 3);
    QVERIFY(program.lastUsed().date() > QDate(2020, 1, 1));

    program.markAsInvalid();
    QVERIFY(!program.isValid());
    QCOMPARE(program.programType(), Program::PT_INVALID);
}

QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
