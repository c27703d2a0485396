/*
 * Checks PCRConst through the meta-object system as well as directly. It covers UTF-8 byte
 * counting and trimming that never splits a character, calls to both by name, constant read-only
 * properties with exact types and values, enum keys with their numbers, and shared texts in the
 * PCR namespace. Property and enum checks go through the static meta-object or property(), so they
 * see what any caller using names sees.
 */
#include <QMetaEnum>
#include <QMetaProperty>
#include <QTest>

#include "logcapture.h"
#include "utils/pcrconst.h"

class TstPcrConst : public QObject {
    Q_OBJECT
private slots:
    void byteLength_data();
    void byteLength();
    void trimToByteLength_data();
    void trimToByteLength();
    void negativeLimitIsRefused();
    void invokableFromMetaObject();
    void keyConstantsAreTheirOwnNames();
    void properties_data();
    void properties();
    void enumerations_data();
    void enumerations();
    void sharedTexts();
};

// The counts match UTF-8 lengths: 1 per ASCII character, 2 for the degree sign (so "°C" is 3), 3
// for a CJK character, and 4 for an emoji stored as two QChars.
void TstPcrConst::byteLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << QStringLiteral("PCR") << 3;
    QTest::newRow("degree") << PCRConst::degreeCelcius() << 3;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << 4;
    QTest::newRow("cjk") << QStringLiteral("\u6F22") << 3;
}

void TstPcrConst::byteLength() {
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(PCRConst::byteLength(text), bytes);
}

// Each row expects the longest prefix whose UTF-8 length fits the limit; a character that would
// cross the limit is dropped whole.
void TstPcrConst::trimToByteLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    const QString letters23(23, QLatin1Char('a'));
    const QString letters21(21, QLatin1Char('b'));
    // 23 a's plus é (2 bytes) is 25 bytes, so at limit 24 the é goes entirely rather than being
    // cut to one byte.
    QTest::newRow("two-byte letter cut whole")
        << letters23 + QStringLiteral("\u00E9") << 24 << letters23;
    QTest::newRow("within limit") << QStringLiteral("Mix \u00E9") << 24
                                  << QStringLiteral("Mix \u00E9");
    // 23 + 1 = 24 bytes fits exactly, so nothing is trimmed.
    QTest::newRow("exactly at limit")
        << letters23 + QStringLiteral("z") << 24 << letters23 + QStringLiteral("z");
    QTest::newRow("limit zero") << QStringLiteral("abc") << 0 << QString();
    // 21 + 4 = 25 bytes: at 24 the emoji goes whole, leaving 21 b's, and at 25 it fits.
    QTest::newRow("emoji not split") << letters21 + QStringLiteral("\U0001F600") << 24 << letters21;
    QTest::newRow("emoji fits") << letters21 + QStringLiteral("\U0001F600") << 25
                                << letters21 + QStringLiteral("\U0001F600");
    // Four 3-byte characters are 12 bytes; limit 7 fits two (6 bytes), since a third would need 9.
    QTest::newRow("three-byte characters")
        << QStringLiteral("\u6F22\u5B57\u6F22\u5B57") << 7 << QStringLiteral("\u6F22\u5B57");
    // Thirty ASCII characters trim to 22 at the 22-byte limit, one byte each.
    QTest::newRow("machine name limit")
        << QString(30, QLatin1Char('m')) << 22 << QString(22, QLatin1Char('m'));
}

void TstPcrConst::trimToByteLength() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    const QString trimmed = PCRConst::trimToByteLength(text, limit);
    QCOMPARE(trimmed, expected);
    // Checked on every row besides the text: the result fits the limit and never ends on a high
    // surrogate, the first half of an emoji.
    QVERIFY(PCRConst::byteLength(trimmed) <= limit);
    QVERIFY(trimmed.isEmpty() || !trimmed.back().isHighSurrogate());
}

// A negative limit returns an empty string and logs a warning containing "negative", which
// LogCapture is asked for.
void TstPcrConst::negativeLimitIsRefused() {
    LogCapture log;
    QCOMPARE(PCRConst::trimToByteLength(QStringLiteral("abc"), -1), QString());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("negative")));
}

// invokeMethod returns true only when a method of that name and signature is registered on the
// meta-object; "abcdef" at limit 4 gives "abcd", and "°C" counts 3 bytes.
void TstPcrConst::invokableFromMetaObject() {
    PCRConst constants;
    QString result;
    QVERIFY(QMetaObject::invokeMethod(&constants, "trimToByteLength", Q_RETURN_ARG(QString, result),
                                      Q_ARG(QString, QStringLiteral("abcdef")), Q_ARG(int, 4)));
    QCOMPARE(result, QStringLiteral("abcd"));
    int bytes = 0;
    QVERIFY(QMetaObject::invokeMethod(&constants, "byteLength", Q_RETURN_ARG(int, bytes),
                                      Q_ARG(QString, QStringLiteral("\u00B0C"))));
    QCOMPARE(bytes, 3);
}

// Each listed property read from an instance must return a string equal to its own name, e.g.
// property "cyclesNum" reads "cyclesNum".
void TstPcrConst::keyConstantsAreTheirOwnNames() {
    const QStringList keys = {"protocolName",
                              "heatedLid",
                              "finalCooling",
                              "time",
                              "temp",
                              "initTemp",
                              "initTime",
                              "finalTemp",
                              "finalTime",
                              "startTemp",
                              "endTemp",
                              "annealingTemp",
                              "annealingTime",
                              "annealingStartTemp",
                              "annealingStartTime",
                              "annealingEndTemp",
                              "annealingEndTime",
                              "denaturationTemp",
                              "denaturationTime",
                              "denaturationStartTemp",
                              "denaturationStartTime",
                              "denaturationEndTemp",
                              "denaturationEndTime",
                              "extensionTemp",
                              "extensionTime",
                              "extensionStartTemp",
                              "extensionStartTime",
                              "extensionEndTemp",
                              "extensionEndTime",
                              "cyclesNum",
                              "objectType"};
    PCRConst constants;
    for (const QString& key : keys)
        QCOMPARE(constants.property(key.toLatin1().constData()).toString(), key);
}

// The QVariant's type is part of each row: 105.0f makes a float, so a property of another type
// fails the metaType comparison even with an equal value.
void TstPcrConst::properties_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("defaultHeatBlockTemp") << QByteArray("defaultHeatBlockTemp") << QVariant(37);
    QTest::newRow("defaultLinearRampStartTemp")
        << QByteArray("defaultLinearRampStartTemp") << QVariant(25);
    QTest::newRow("defaultLinearRampFinalTemp")
        << QByteArray("defaultLinearRampFinalTemp") << QVariant(99);
    QTest::newRow("maxFlexPcrSteps") << QByteArray("maxFlexPcrSteps") << QVariant(40);
    QTest::newRow("protocolNameMaxLength") << QByteArray("protocolNameMaxLength") << QVariant(24);
    QTest::newRow("machineNameMaxLength") << QByteArray("machineNameMaxLength") << QVariant(22);
    QTest::newRow("nullID") << QByteArray("nullID") << QVariant(-1);
    QTest::newRow("defaultExtentionTime") << QByteArray("defaultExtentionTime") << QVariant(30);
    QTest::newRow("defaultLidMaxTemp") << QByteArray("defaultLidMaxTemp") << QVariant(105.0f);
    QTest::newRow("defaultHeatedLid") << QByteArray("defaultHeatedLid") << QVariant(true);
    QTest::newRow("applicationVersion")
        << QByteArray("applicationVersion") << QVariant(QStringLiteral("5b07e724"));
    QTest::newRow("objectTypeHeatBlock")
        << QByteArray("objectTypeHeatBlock") << QVariant(QStringLiteral("Heat Block"));
    QTest::newRow("translatedObjectTypeTouchdown")
        << QByteArray("translatedObjectTypeTouchdown") << QVariant(QStringLiteral("Touchdown"));
}

// Requires the property to be CONSTANT and not writable, then compares its type and the value read
// from a fresh instance.
void TstPcrConst::properties() {
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    const QMetaObject& meta = PCRConst::staticMetaObject;
    const int index = meta.indexOfProperty(name.constData());
    // indexOfProperty gives -1 for an unknown name, and the name is printed on failure.
    QVERIFY2(index >= 0, name.constData());
    const QMetaProperty property = meta.property(index);
    QVERIFY(property.isConstant());
    QVERIFY(!property.isWritable());
    QCOMPARE(property.metaType(), value.metaType());
    PCRConst constants;
    QCOMPARE(property.read(&constants), value);
}

// Each row names an enum on PCRConst, one key and the number that key must have, e.g. DS_UNKNOWN
// -1 and DS_LOADING 8.
void TstPcrConst::enumerations_data() {
    QTest::addColumn<QByteArray>("enumeration");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("value");
    QTest::newRow("unknown") << QByteArray("DeviceStatus") << QByteArray("DS_UNKNOWN") << -1;
    QTest::newRow("loading") << QByteArray("DeviceStatus") << QByteArray("DS_LOADING") << 8;
    QTest::newRow("nvs") << QByteArray("DeviceError") << QByteArray("DE_NVS_READ_FAULT") << 8;
    QTest::newRow("finished") << QByteArray("StepNames") << QByteArray("SN_FINISHED") << 8;
    QTest::newRow("cooling") << QByteArray("HeatType") << QByteArray("HT_COOLING") << 2;
    QTest::newRow("undefined") << QByteArray("ConnectionType") << QByteArray("UNDEFINED") << 4;
    QTest::newRow("ble v4") << QByteArray("ConnectionType") << QByteArray("BLE_CTP_V4") << 6;
}

void TstPcrConst::enumerations() {
    QFETCH(QByteArray, enumeration);
    QFETCH(QByteArray, key);
    QFETCH(int, value);
    const QMetaObject& meta = PCRConst::staticMetaObject;
    // An unknown enum name gives index -1, and the enumerator at that index is invalid, which the
    // next check catches.
    const QMetaEnum metaEnum = meta.enumerator(meta.indexOfEnumerator(enumeration.constData()));
    QVERIFY(metaEnum.isValid());
    bool ok = false;
    // A missing key returns -1 with ok false, which alone would pass the DS_UNKNOWN row whose
    // value is -1; checking ok tells the two apart.
    QCOMPARE(metaEnum.keyToValue(key.constData(), &ok), value);
    QVERIFY(ok);
}

// The degree text must be U+00B0 followed by C. The busy text keeps a %1 slot before "device". The
// firmware strings are compared only as their concatenation.
void TstPcrConst::sharedTexts() {
    QCOMPARE(PCRConst::degreeCelcius(), QString(QChar(0x00B0)) + QLatin1Char('C'));
    QCOMPARE(PCR::InfoMessages::DEVICE_BUSY_TITLE, QStringLiteral("Device is busy"));
    QCOMPARE(PCR::InfoMessages::DEVICE_BUSY_TEXT,
             QStringLiteral("The %1 device is busy, try again in a moment."));
    QCOMPARE(PCR::DEFAULT_PROTOCOL_NAME, QStringLiteral("New Protocol"));
    QCOMPARE(PCR::FIRMWARE_V1 + PCR::FIRMWARE_V3 + PCR::FIRMWARE_V4, QStringLiteral("1.03.04.0"));
    QCOMPARE(PCR::IS_SELECTED_PROPERTY, QByteArray("isSelected"));
    const PCRConst constants;
    // fromName finds a type only if it was registered under that qualified name, so the result
    // must equal the compile-time fromType.
    QCOMPARE(QMetaType::fromName("PCRConst::DeviceStatus"),
             QMetaType::fromType<PCRConst::DeviceStatus>());
}

QTEST_GUILESS_MAIN(TstPcrConst)
#include "tst_pcrconst.moc"
