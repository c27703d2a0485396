/*
 * Reads Container::Protocol parts from JSON objects for a given program type and writes them back,
 * checking the written text, validity, lid temperature, the warnings logged for bad or missing
 * values, and the start and lid temperatures a part reports. objectOf and textOf turn bytes into
 * objects and back, so every expected output is compact text with its keys in the sorted order
 * QJsonObject keeps.
 */
#include <QJsonDocument>
#include <QTest>

#include "containers/shortprotocolcontainer.h"
#include "logcapture.h"

// Lets Program::ProgramType be a test data column; initTestCase registers it at run time as well.
Q_DECLARE_METATYPE(Program::ProgramType)

namespace {
QJsonObject objectOf(const QByteArray& json) {
    // Text that is not a JSON object gives an empty object here.
    return QJsonDocument::fromJson(json).object();
}

QByteArray textOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Keys are in sorted order, so the round trip can expect these very bytes back.
const QByteArray sc_pcr =
    R"({"annealingTemp":60.1,"annealingTime":30,"cyclesNum":30,"denaturationTemp":94,)"
    R"("denaturationTime":30,"extensionTemp":72,"extensionTime":30,"finalTemp":72,)"
    R"("finalTime":60,"heatedLid":true,"initTemp":94,"initTime":120,"objectType":"PCR",)"
    R"("protocolName":""})";
const QByteArray sc_touchdown =
    R"({"annealingEndTemp":55.5,"annealingTemp":65,"annealingTime":30,"cyclesNum":10,)"
    R"("denaturationTemp":95,"denaturationTime":30,"extensionEndTime":60,"extensionTemp":72,)"
    R"("extensionTime":45,"heatedLid":false,"objectType":"Touchdown","protocolName":"TD"})";
} // namespace

class TstShortProtocolContainer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Program::ProgramType>(); }
    void readAndWrite_data();
    void readAndWrite();
    void pcrObjectReadAsHeatBlock();
    void badValuesMakeAnInvalidPart_data();
    void badValuesMakeAnInvalidPart();
    void unhandledType();
    void newPartDefaults();
    void initTemperatures_data();
    void initTemperatures();
};

void TstShortProtocolContainer::readAndWrite_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Program::ProgramType>("type");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<float>("lidTemp");
    // The written heat block takes finalTemp from startTemp (37, not the given 50), drops the
    // unknown hidden key, adds an empty protocolName and reports no lid temperature (-1).
    QTest::newRow("heat block")
        << QByteArray(R"({"objectType":"Heat Block","time":1800,"startTemp":37,"heatedLid":true,)"
                      R"("finalTemp":50,"hidden":true})")
        << Program::PT_HEAT_BLOCK
        << QByteArray(R"({"finalTemp":37,"heatedLid":true,"objectType":"Heat Block",)"
                      R"("protocolName":"","startTemp":37,"time":1800})")
        << -1.0f;
    QTest::newRow("pcr unchanged") << sc_pcr << Program::PT_PCR << sc_pcr << 105.0f;
    // With heatedLid missing, the part writes false and its lid temperature becomes 37 instead of
    // 105.
    QTest::newRow("pcr without heated lid")
        << QByteArray(sc_pcr).replace(R"("heatedLid":true,)", "") << Program::PT_PCR
        << QByteArray(sc_pcr).replace(R"("heatedLid":true)", R"("heatedLid":false)") << 37.0f;
    // A fractional time is cut to its whole part (30.7 to 30), and a count given as text is read
    // as that number.
    QTest::newRow("pcr fraction and text")
        << QByteArray(sc_pcr)
               .replace(R"("initTime":120)", R"("initTime":30.7)")
               .replace(R"("cyclesNum":30)", R"("cyclesNum":"25")")
        << Program::PT_PCR
        << QByteArray(sc_pcr)
               .replace(R"("initTime":120)", R"("initTime":30)")
               .replace(R"("cyclesNum":30)", R"("cyclesNum":25)")
        << 105.0f;
    QTest::newRow("linear ramp")
        << QByteArray(R"({"objectType":"Linear Ramp","time":3600,"startTemp":25,)"
                      R"("finalTemp":99.5,"protocolName":"Ramp \u00e9"})")
        << Program::PT_LINEAR_RAMP
        << QByteArray(R"({"finalTemp":99.5,"heatedLid":false,"objectType":"Linear Ramp",)"
                      R"("protocolName":"Ramp )") +
               QByteArray("\xC3\xA9") + QByteArray(R"(","startTemp":25,"time":3600})")
        << -1.0f;
    QTest::newRow("touchdown") << sc_touchdown << Program::PT_TOUCHDOWN << sc_touchdown << -1.0f;
}

void TstShortProtocolContainer::readAndWrite() {
    QFETCH(QByteArray, input);
    QFETCH(Program::ProgramType, type);
    QFETCH(QByteArray, output);
    QFETCH(float, lidTemp);
    LogCapture log;
    const Container::Protocol part(objectOf(input), type);
    QVERIFY(part.isValid());
    QCOMPARE(part.lidTemp, lidTemp);
    QCOMPARE(textOf(part.toJson()), output);
    // Reading the written object gives the same part again.
    const Container::Protocol again(part.toJson(), type);
    QCOMPARE(textOf(again.toJson()), output);
    // None of these inputs may log anything, whether on reading or on writing.
    QVERIFY(log.entries().isEmpty());
}

void TstShortProtocolContainer::pcrObjectReadAsHeatBlock() {
    LogCapture log;
    const Container::Protocol part(objectOf(sc_pcr), Program::PT_HEAT_BLOCK);
    // Keys a heat block reads but the PCR object lacks come out as 0, while heatedLid, which both
    // have, is read as given.
    QCOMPARE(part.time, 0.0f);
    QCOMPARE(part.initialTemp, 0.0f);
    QCOMPARE(part.finalTemp, 0.0f);
    QCOMPARE(part.heatedLid, true);
    QCOMPARE(part.cycles, -1);
    // Fields a heat block does not read keep -1, the value of an unset number.
    const QList<float> untouched = {
        part.lidTemp,       part.initialTime,      part.denaturationTemp, part.denaturationTime,
        part.annealingTemp, part.annealingEndTemp, part.annealingTime,    part.extensionTemp,
        part.extensionTime, part.extensionEndTime, part.finalTime};
    for (float value : untouched)
        QCOMPARE(value, -1.0f);
    // The keys of a heat block are missing: the part is not usable.
    QVERIFY(!part.isValid());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("time")));
}

void TstShortProtocolContainer::badValuesMakeAnInvalidPart_data() {
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("output");
    // Each bad value is brought into range when written: above the int range to 2147483647,
    // negative to 0, true to 1, and a word, "nan" text, null or a missing key to 0.
    QTest::newRow("huge time") << QByteArray(R"("time":1e20)")
                               << QByteArray(R"("time":2147483647)");
    QTest::newRow("negative time") << QByteArray(R"("time":-5)") << QByteArray(R"("time":0)");
    QTest::newRow("time as bool") << QByteArray(R"("time":true)") << QByteArray(R"("time":1)");
    QTest::newRow("time as word") << QByteArray(R"("time":"long")") << QByteArray(R"("time":0)");
    QTest::newRow("time as nan text") << QByteArray(R"("time":"nan")") << QByteArray(R"("time":0)");
    QTest::newRow("time missing") << QByteArray(R"("other":1)") << QByteArray(R"("time":0)");
    QTest::newRow("time null") << QByteArray(R"("time":null)") << QByteArray(R"("time":0)");
    QTest::newRow("temperature inf text")
        << QByteArray(R"("startTemp":"inf")") << QByteArray(R"("startTemp":0)");
    // A temperature beyond float is held at the largest float, while "inf" given as text reads as
    // 0.
    QTest::newRow("temperature beyond float")
        << QByteArray(R"("startTemp":1e300)") << QByteArray(R"("startTemp":3.4028235e+38)");
}

void TstShortProtocolContainer::badValuesMakeAnInvalidPart() {
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, output);
    // startTemp rows overwrite the temperature and all others the time; the missing-time row swaps
    // the time for an unrelated key, leaving no time at all.
    const QByteArray input =
        QByteArray(R"({"objectType":"Heat Block","time":1800,"startTemp":37,"heatedLid":true})")
            .replace(replacement.startsWith(R"("startTemp")") ? QByteArray(R"("startTemp":37)")
                                                              : QByteArray(R"("time":1800)"),
                     replacement);
    LogCapture log;
    const Container::Protocol part(objectOf(input), Program::PT_HEAT_BLOCK);
    QVERIFY(!part.isValid());
    // Each bad input logs exactly one warning mentioning Steps JSON; QVERIFY2 prints the written
    // object when the expected value is absent.
    QCOMPARE(log.count(QStringLiteral("Steps JSON")), 1);
    QVERIFY2(textOf(part.toJson()).contains(output), textOf(part.toJson()).constData());
}

void TstShortProtocolContainer::unhandledType() {
    // An unhandled program type still gives a valid part.
    Container::Protocol part(objectOf(sc_pcr), Program::PT_FLEX);
    QVERIFY(part.isValid());
    // The capture starts after construction, so the three not-handled entries counted below come
    // only from toJson, initTemp and initLidTemp.
    LogCapture log;
    QCOMPARE(textOf(part.toJson()), QByteArray(R"({"heatedLid":true,"protocolName":""})"));
    QVERIFY(log.contains(QtCriticalMsg,
                         QStringLiteral("Error: ProgramType Program::PT_FLEX not handled!")));
    QCOMPARE(part.initTemp(), 0.0f);
    QCOMPARE(part.initLidTemp(), 0.0f);
    QCOMPARE(log.count(QStringLiteral("not handled!")), 3);
}

void TstShortProtocolContainer::newPartDefaults() {
    // A part made from a type alone is valid, with the heated lid on and the numbers checked here
    // at -1.
    const Container::Protocol part(Program::PT_PCR);
    QCOMPARE(part.type, Program::PT_PCR);
    QVERIFY(part.name.isEmpty());
    QVERIFY(part.heatedLid);
    QCOMPARE(part.cycles, -1);
    QCOMPARE(part.time, -1.0f);
    QCOMPARE(part.finalTime, -1.0f);
    QVERIFY(part.isValid());
}

void TstShortProtocolContainer::initTemperatures_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Program::ProgramType>("type");
    QTest::addColumn<float>("deviceLid");
    QTest::addColumn<float>("initTemp");
    QTest::addColumn<float>("initLidTemp");
    // These inputs carry no objectType: the type passed to the constructor alone decides how they
    // are read.
    const QByteArray heatBlockOn = R"({"time":60,"startTemp":50,"heatedLid":true})";
    const QByteArray heatBlockOff = R"({"time":60,"startTemp":50,"heatedLid":false})";
    const QByteArray ramp = R"({"time":60,"startTemp":30,"finalTemp":60})";
    // PCR starts at its initTemp 94 with a lid of 105; touchdown has no initTemp, starts at its
    // denaturationTemp 95 and gives no lid temperature (-1).
    QTest::newRow("pcr") << sc_pcr << Program::PT_PCR << -1.0f << 94.0f << 105.0f;
    QTest::newRow("touchdown") << sc_touchdown << Program::PT_TOUCHDOWN << -1.0f << 95.0f << -1.0f;
    // A heat block starts at startTemp; its lid is 105 when heated and 0 when not, unless the
    // device gave a lid temperature, which is used even with heatedLid false.
    QTest::newRow("heat block lid on")
        << heatBlockOn << Program::PT_HEAT_BLOCK << -1.0f << 50.0f << 105.0f;
    QTest::newRow("heat block lid off")
        << heatBlockOff << Program::PT_HEAT_BLOCK << -1.0f << 50.0f << 0.0f;
    QTest::newRow("heat block from device")
        << heatBlockOff << Program::PT_HEAT_BLOCK << 80.0f << 50.0f << 80.0f;
    QTest::newRow("linear ramp") << ramp << Program::PT_LINEAR_RAMP << -1.0f << 30.0f << 105.0f;
    QTest::newRow("linear ramp from device")
        << ramp << Program::PT_LINEAR_RAMP << 0.0f << 30.0f << 0.0f;
}

void TstShortProtocolContainer::initTemperatures() {
    QFETCH(QByteArray, input);
    QFETCH(Program::ProgramType, type);
    QFETCH(float, deviceLid);
    QFETCH(float, initTemp);
    QFETCH(float, initLidTemp);
    Container::Protocol part(objectOf(input), type);
    // A deviceLid of -1 leaves the lid temperature as read; any value from 0 up, 0 included,
    // stands for one the device reported.
    if (deviceLid >= 0.0f)
        part.lidTemp = deviceLid;
    QCOMPARE(part.initTemp(), initTemp);
    QCOMPARE(part.initLidTemp(), initLidTemp);
}

QTEST_GUILESS_MAIN(TstShortProtocolContainer)
#include "tst_shortprotocolcontainer.moc"
