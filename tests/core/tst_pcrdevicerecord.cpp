/*
 * Checks how PCRDevice validates, reads and writes its saved JSON record. fullRecord gives every
 * key of PCRDevice::roleNames a zero and puts the connection object under m_connectionData, so
 * each row varies only what it names. The tests cover which connection types need which
 * identifying key and how values of the wrong JSON type are read. They also check that a written
 * record reads back the same, and the size and last entry of the two key tables.
 */
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/pcrdevice.h"

namespace {
QJsonObject fullRecord(const QJsonObject& connection) {
    QJsonObject json;
    // A zero is stored for every role key so validation finds each one present; tests that read
    // values insert their own over these zeros.
    for (const QString& key : PCRDevice::roleNames)
        json.insert(key, QJsonValue(0));
    json.insert("m_connectionData", connection);
    return json;
}
} // namespace

class TstPcrDeviceRecord : public QObject {
    Q_OBJECT
private slots:
    void validation_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("accepted");

        const QJsonObject usbV3{{"connectionType", 1}, {"hid_serial_number", "S1"}};
        QTest::newRow("empty") << QJsonObject() << false;
        QTest::newRow("usb v3") << fullRecord(usbV3) << true;
        QTest::newRow("usb v1") << fullRecord({{"connectionType", 0}, {"hid_serial_number", ""}})
                                << true;
        // USB types (1, 5) are rejected without hid_serial_number and BLE types (2, 6) without
        // ble_unique_string, while 3, 4 and 42 need neither.
        QTest::newRow("usb v4 without serial")
            << fullRecord({{"connectionType", 5}, {"ble_unique_string", "B"}}) << false;
        QTest::newRow("usb v3 without serial") << fullRecord({{"connectionType", 1}}) << false;
        QTest::newRow("ble v3") << fullRecord({{"connectionType", 2}, {"ble_unique_string", "B"}})
                                << true;
        QTest::newRow("ble v4 without id")
            << fullRecord({{"connectionType", 6}, {"hid_serial_number", "S"}}) << false;
        QTest::newRow("emulated alone") << fullRecord({{"connectionType", 3}}) << true;
        QTest::newRow("undefined alone") << fullRecord({{"connectionType", 4}}) << true;
        QTest::newRow("unknown type") << fullRecord({{"connectionType", 42}}) << true;
        // With no connectionType, or one given as text, the record is read as type 0, which needs
        // hid_serial_number, so both rows fail even though the second has a BLE id.
        QTest::newRow("type missing counts as usb v1") << fullRecord({}) << false;
        QTest::newRow("type as text counts as usb v1")
            << fullRecord({{"connectionType", "2"}, {"ble_unique_string", "B"}}) << false;
        QTest::newRow("connection data not an object") << [] {
            QJsonObject r = fullRecord({});
            r.insert("m_connectionData", 3);
            return r;
        }() << false;

        // One rejected row per role key, each removed from an otherwise accepted record, so a key
        // added to roleNames is covered here too.
        for (const QString& key : PCRDevice::roleNames) {
            QJsonObject record = fullRecord(usbV3);
            record.remove(key);
            QTest::newRow(qPrintable("without " + key)) << record << false;
        }
    }

    void validation() {
        QFETCH(QJsonObject, record);
        QFETCH(bool, accepted);
        QCOMPARE(PCRDevice::validateDeviceJson(record), accepted);
    }

    void constructorReadsRecord() {
        QJsonObject record = fullRecord({{"connectionType", 1}, {"hid_serial_number", "S1"}});
        record.insert("m_deviceId", 7);
        record.insert("ProtocolTempChartData", QJsonArray{QJsonObject{{"time", 1.5}, {"temp", 95}},
                                                          QJsonObject{{"time", 2}}});
        record.insert("ProtocolDnaChartData",
                      QJsonArray{QJsonObject{{"cycle", 0}, {"dnaSamples", 0}},
                                 QJsonObject{{"cycle", 1}, {"dnaSamples", 2}}});
        record.insert("autoStartOn", "true");
        record.insert("firmware", "3.8");
        record.insert("serialNumber", "SN");
        record.insert("machineName", "Lab A");
        record.insert("modelName", "Q-3");
        record.insert("m_finishTime", 1e300);
        record.insert("m_secPauseCounter", 4);
        record.insert("m_secStopCounter", "5");
        record.insert("bleName", 3);
        record.insert("bleId", "ID");

        // Ids are handed out per construction whatever m_deviceId the record holds: the device
        // built right after `before` gets the next id, not 7.
        const PCRDevice before(QJsonObject{});
        const PCRDevice device(record);
        QCOMPARE(device.deviceId(), before.deviceId() + 1);
        QCOMPARE(device.connectionType(), PCRConst::USB_CTP_V3);
        QCOMPARE(device.hidSerialNumber(), "S1");
        QVERIFY(!device.connection());
        // The second temperature point has no temp but still counts.
        QCOMPARE(device.getTempChartData()->count(), 2);
        QCOMPARE(device.getTempChartData()->timeAt(0), 1.5);
        QCOMPARE(device.getTempChartData()->tempAt(0), 95.0);
        QCOMPARE(device.getDnaChartData()->count(), 2);
        // Values of the wrong JSON type are not converted: the text "true" reads as false,
        // m_secStopCounter as text reads as 0, and a numeric bleName reads as empty, while 1e300
        // for m_finishTime is clamped to the int maximum.
        QVERIFY(!device.autoStartOn());
        QCOMPARE(device.firmwareVersion(), "3.8");
        QCOMPARE(device.serialNumber(), "SN");
        QCOMPARE(device.machineName(), "Lab A");
        QCOMPARE(device.model(), "Q-3");
        QCOMPARE(device.finishTime(), std::numeric_limits<int>::max());
        QCOMPARE(device.pauseCounter(), 4);
        QCOMPARE(device.stopCounter(), 0);
        QCOMPARE(device.bleName(), QString());
        QCOMPARE(device.bleId(), "ID");
        // No program: the device was never connected.
        QVERIFY(!device.getProgram());
        QCOMPARE(device.stepNumber(), 0);
        QVERIFY(!device.isFlexProtocol());
    }

    void estimatorOnlyForGenerationOne_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("estimator");
        QTest::newRow("usb v1") << 0 << true;
        QTest::newRow("ble v4") << 6 << false;
        QTest::newRow("undefined") << 4 << false;
        QTest::newRow("unknown") << 42 << false;
    }

    void estimatorOnlyForGenerationOne() {
        QFETCH(int, type);
        QFETCH(bool, estimator);
        // Each row carries only a connection type, which is stored as given even when no
        // enumerator names it, and only type 0 gets a duration estimator. A device never connected
        // has no program or connection, zero lid temperature, an offline state and step type
        // SN_OTHER.
        const PCRDevice device(fullRecord({{"connectionType", type}}));
        QCOMPARE(int(device.connectionType()), type);
        QCOMPARE(device.hasDurationEstimator(), estimator);
        QVERIFY(!device.getProgram());
        QVERIFY(!device.connection());
        QCOMPARE(device.lidTemp(), 0.0F);
        QCOMPARE(device.currentStatusType(), PCRConst::DS_OFFLINE);
        QCOMPARE(device.stepType(), PCRConst::SN_OTHER);
    }

    void roundTrip_data() {
        QTest::addColumn<QJsonObject>("connection");
        QTest::newRow("usb v4") << QJsonObject{{"connectionType", 5}, {"hid_serial_number", "S"}};
        QTest::newRow("ble v3") << QJsonObject{{"connectionType", 2}, {"ble_unique_string", "B"}};
        QTest::newRow("emulated") << QJsonObject{{"connectionType", 3}};
    }

    void roundTrip() {
        QFETCH(QJsonObject, connection);
        QJsonObject record = fullRecord(connection);
        record.insert("ProtocolTempChartData",
                      QJsonArray{QJsonObject{{"temp", 25.5}, {"time", 0}},
                                 QJsonObject{{"temp", 94.25}, {"time", 61}}});
        record.insert("ProtocolDnaChartData",
                      QJsonArray{QJsonObject{{"cycle", 0}, {"dnaSamples", 0}},
                                 QJsonObject{{"cycle", 1}, {"dnaSamples", 2}}});
        record.insert("autoStartOn", true);
        for (const char* key :
             {"firmware", "serialNumber", "machineName", "modelName", "bleName", "bleId"})
            record.insert(key, QStringLiteral("%1 text").arg(key));
        record.insert("m_finishTime", 3600);
        record.insert("m_secPauseCounter", 12);
        record.insert("m_secStopCounter", 3);

        const PCRDevice device(record);
        // toJson writes indented text, which the check for a newline followed by four spaces
        // shows; parsed back it must equal the input record apart from m_deviceId.
        const QJsonDocument text = QJsonDocument::fromJson(device.toJson().toUtf8());
        QVERIFY(text.isObject());
        QVERIFY(device.toJson().contains("\n    \""));
        const QJsonObject written = text.object();
        QVERIFY(PCRDevice::validateDeviceJson(written));
        QCOMPARE(written.value("m_deviceId").toInt(), device.deviceId());
        // The written id is the device's newly assigned one, so the expected record takes it
        // before the whole-object comparison.
        record.insert("m_deviceId", device.deviceId());
        QCOMPARE(written, record);

        // A second device built from the written record gets yet another id, so its output has the
        // first device's id put back before comparing.
        const PCRDevice again(written);
        QJsonObject rewritten = again.toJsonObject();
        rewritten.insert("m_deviceId", device.deviceId());
        QCOMPARE(rewritten, record);
    }

    void keyTables() {
        // These counts and last entries pin the key tables that fullRecord and the per-key
        // validation rows iterate over.
        QCOMPARE(PCRDevice::roleNames.size(), 14);
        QCOMPARE(PCRDevice::roleNames.value(13), "bleId");
        QCOMPARE(PCRDevice::subRoles.size(), 7);
        QCOMPARE(PCRDevice::subRoles.value(6), "dnaSamples");
    }
};

QTEST_GUILESS_MAIN(TstPcrDeviceRecord)
#include "tst_pcrdevicerecord.moc"
