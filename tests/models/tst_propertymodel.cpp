/*
 * Tests how the property model turns a name and typed values into display rows: seconds, durations
 * and temperatures become time and temperature text, plain values pass through, and header rows
 * carry a name and a flag. rowAt reads all roles of a row in order, so each test compares a whole
 * row as one list. Also checks the count and row signals around clear, and that invalid indexes
 * and roles give no data.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "models/propertymodel.h"

namespace {
// Degree sign followed by C, the unit each temperature string ends with.
const QString sc_deg = QStringLiteral("\u00B0C");

QVariantList rowAt(const PropertyModel& model, int row) {
    const QModelIndex index = model.index(row, 0);
    QVariantList values;
    // Relies on the roles being consecutive from NameRole to IsHeaderRole (257 to 261, see
    // roleNames), giving name, value, time, temperature and header flag in that order.
    for (int role = PropertyModel::NameRole; role <= PropertyModel::IsHeaderRole; ++role)
        values << model.data(index, role);
    return values;
}
} // namespace

class TstPropertyModel : public QObject {
    Q_OBJECT
private slots:
    void roleNames();
    void rendering_data();
    void rendering();
    void headerRow();
    void stepRow();
    void laterPairReplacesEarlier();
    void clearAndSignals();
    void invalidIndexAndRole();
};

void TstPropertyModel::roleNames() {
    PropertyModel model;
    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.value(257), QByteArray("propertyName"));
    QCOMPARE(roles.value(258), QByteArray("propertyValue"));
    QCOMPARE(roles.value(259), QByteArray("propertyTime"));
    QCOMPARE(roles.value(260), QByteArray("propertyTemp"));
    QCOMPARE(roles.value(261), QByteArray("propertyIsHeader"));
    QCOMPARE(roles.size(), 5);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.property("count").toInt(), 0);
}

void TstPropertyModel::rendering_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("propertyValue");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("temp");
    // Seconds are rounded: 90.6 gives 91 s.
    QTest::newRow("seconds") << int(PropertyModel::PRT_SECONDS) << QVariant(30) << QVariant("")
                             << "30 s"
                             << "";
    QTest::newRow("seconds rounded")
        << int(PropertyModel::PRT_SECONDS) << QVariant(90.6) << QVariant("") << "91 s"
        << "";
    // Durations drop the fraction instead of rounding: 3725.9 becomes 3725 s, which is 1 h (3600)
    // plus 2 m (120) plus 5 s; a negative or NaN duration gives empty text.
    QTest::newRow("duration") << int(PropertyModel::PRT_DURATION) << QVariant(3725.9)
                              << QVariant("") << "1 h 2 m 5 s"
                              << "";
    QTest::newRow("negative duration")
        << int(PropertyModel::PRT_DURATION) << QVariant(-30) << QVariant("") << ""
        << "";
    // The expected text splits 9223372036854775807 s, the largest qint64: 2562047788015215 h
    // leaves 1807 s, that is 30 m 7 s.
    QTest::newRow("huge duration") << int(PropertyModel::PRT_DURATION) << QVariant(1e300)
                                   << QVariant("") << "2562047788015215 h 30 m 7 s"
                                   << "";
    QTest::newRow("nan duration") << int(PropertyModel::PRT_DURATION)
                                  << QVariant(std::numeric_limits<double>::quiet_NaN())
                                  << QVariant("") << ""
                                  << "";
    // Temperatures get one decimal and the unit; PRT_VALUE passes the value through unchanged, and
    // unknown type 9 leaves the value an empty string and time and temperature empty.
    QTest::newRow("temperature") << int(PropertyModel::PRT_TEMPERATURE) << QVariant(94)
                                 << QVariant("") << ""
                                 << "94.0" + sc_deg;
    QTest::newRow("value text") << int(PropertyModel::PRT_VALUE) << QVariant("On") << QVariant("On")
                                << ""
                                << "";
    QTest::newRow("value number") << int(PropertyModel::PRT_VALUE) << QVariant(30) << QVariant(30)
                                  << ""
                                  << "";
    QTest::newRow("unknown type") << 9 << QVariant(30) << QVariant("") << ""
                                  << "";
}

void TstPropertyModel::rendering() {
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, propertyValue);
    QFETCH(QString, time);
    QFETCH(QString, temp);
    PropertyModel model;
    // The int column is cast back to the enum, which lets type 9 reach the model.
    model.addProperty(QStringLiteral("Row"), static_cast<PropertyModel::PropertyType>(type), value);
    QCOMPARE(rowAt(model, 0),
             QVariantList({QStringLiteral("Row"), propertyValue, time, temp, false}));
}

void TstPropertyModel::headerRow() {
    PropertyModel model;
    // A header sets the flag and leaves value, time and temperature as null strings.
    model.addHeader(QStringLiteral("Step 1: PCR"));
    QCOMPARE(rowAt(model, 0),
             QVariantList({QStringLiteral("Step 1: PCR"), QString(), QString(), QString(), true}));
}

void TstPropertyModel::stepRow() {
    PropertyModel model;
    // This overload takes seconds and a temperature: 90.6 rounds to 91 s, and 60.04 shows as 60.0.
    model.addProperty(QStringLiteral("Extension"), 30.0, 72.0);
    model.addProperty(QStringLiteral("Rounded"), 90.6, 60.04);
    QCOMPARE(rowAt(model, 0), QVariantList({QStringLiteral("Extension"), QString(),
                                            QStringLiteral("30 s"), "72.0" + sc_deg, false}));
    QCOMPARE(model.data(model.index(1, 0), PropertyModel::TimeRole).toString(),
             QStringLiteral("91 s"));
    QCOMPARE(model.data(model.index(1, 0), PropertyModel::TempRole).toString(), "60.0" + sc_deg);
}

void TstPropertyModel::laterPairReplacesEarlier() {
    PropertyModel model;
    // Of the two temperature pairs the later 55 replaces 50, and the value pair's single space is
    // kept as given, not trimmed.
    model.addProperty(QStringLiteral("Two"),
                      QList<PropertyModel::Value>{{PropertyModel::PRT_TEMPERATURE, 50},
                                                  {PropertyModel::PRT_TEMPERATURE, 55},
                                                  {PropertyModel::PRT_VALUE, QStringLiteral(" ")}});
    QCOMPARE(rowAt(model, 0), QVariantList({QStringLiteral("Two"), QStringLiteral(" "), QString(),
                                            "55.0" + sc_deg, false}));
}

void TstPropertyModel::clearAndSignals() {
    PropertyModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &PropertyModel::countChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Clearing an empty model emits neither countChanged nor rowsRemoved.
    model.clear();
    QCOMPARE(count.count(), 0);
    QCOMPARE(removed.count(), 0);

    model.addHeader(QStringLiteral("A"));
    model.addProperty(QStringLiteral("B"), 1.0, 2.0);
    model.addProperty(QStringLiteral("C"), PropertyModel::PRT_VALUE, QVariant(3));
    // Each add inserts one row at the end and emits countChanged, so the third insert starts at
    // row 2.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(inserted.at(2).at(1).toInt(), 2);
    QCOMPARE(count.count(), 3);
    QCOMPARE(model.count(), 3);

    // Clearing three rows emits one rowsRemoved spanning rows 0 to 2 and one more countChanged.
    model.clear();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(count.count(), 4);
    QCOMPARE(model.rowCount(), 0);
}

void TstPropertyModel::invalidIndexAndRole() {
    PropertyModel model;
    model.addHeader(QStringLiteral("A"));
    QVERIFY(!model.data(QModelIndex(), PropertyModel::NameRole).isValid());
    // Qt::DisplayRole is not served, and role 262 lies just past IsHeaderRole.
    QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0, 0), 262).isValid());
    // Only row 0 of column 0 exists, and the model is flat, so no index has a parent.
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.parent(model.index(0, 0)).isValid());
}

QTEST_GUILESS_MAIN(TstPropertyModel)
#include "tst_propertymodel.moc"
