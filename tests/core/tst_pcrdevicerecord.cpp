#include <QJsonObject>
#include <QtTest>

#include "core/pcrdevice.h"

namespace {
QJsonObject fullRecord(const QJsonObject& connection) {
    QJsonObject json;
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
        QTest::newRow("type missing counts as usb v1") << fullRecord({}) << false;
        QTest::newRow("type as text counts as usb v1")
            << fullRecord({{"connectionType", "2"}, {"ble_unique_string", "B"}}) << false;
        QTest::newRow("connection data not an object") << [] {
            QJsonObject r = fullRecord({});
            r.insert("m_connectionData", 3);
            return r;
        }() << false;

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

    void keyTables() {
        QCOMPARE(PCRDevice::roleNames.size(), 14);
        QCOMPARE(PCRDevice::roleNames.value(13), "bleId");
        QCOMPARE(PCRDevice::subRoles.size(), 7);
        QCOMPARE(PCRDevice::subRoles.value(6), "dnaSamples");
    }
};

QTEST_GUILESS_MAIN(TstPcrDeviceRecord)
#include "tst_pcrdevicerecord.moc"
