/*
 * Checks the static helpers of BleUtils with Qt Test. It covers the protocol constants, how a
 * device's id is derived from a host-stack identifier or from its address, when two devices count
 * as the same, which advertised services mark the device family, and which names carry a model
 * code. Each `_data` slot fills a table whose rows Qt Test feeds one by one to the slot of the
 * same name without the suffix, fetched there with QFETCH.
 */
#include <QTest>

#include "bluetooth/bleutils.h"

using PCR::BleUtils;

namespace {
// Builds a device named "Cycler" from an address string and its advertised services; the family
// and id checks vary only these two.
QBluetoothDeviceInfo byAddress(const QString& address, const QList<QBluetoothUuid>& services) {
    QBluetoothDeviceInfo info(QBluetoothAddress(address), QStringLiteral("Cycler"), 0);
    info.setServiceUuids(services);
    return info;
}
} // namespace

class TestBleUtils : public QObject {
    Q_OBJECT

private slots:
    void constants() {
        QCOMPARE(BleUtils::QUORVIN_UUID_V3.toString(QUuid::WithoutBraces),
                 QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e"));
        QCOMPARE(BleUtils::READ_CHARACTERISTIC_V4.toString(QUuid::WithoutBraces),
                 QStringLiteral("6e400013-b5a3-f393-e0a9-e50e24dcca9e"));
        QCOMPARE(BleUtils::ENABLE_NOTIFICATION_VALUE, QByteArray::fromHex("0100"));
        QCOMPARE(BleUtils::DISABLE_NOTIFICATION_VALUE, QByteArray::fromHex("0000"));
        QCOMPARE(BleUtils::SOF, char(0x7E));
        QCOMPARE(BleUtils::BLE_DATA_SIZE, 20);
    }

    // With only an address, the id is a braced UUID whose last 12 hex digits are the address in
    // lower case, and the rest are zeros. For example, C4:4F:33:0A:1B:7E gives
    // ...0000-c44f330a1b7e. Leading zero bytes of the address stay, as the small address row
    // shows.
    void deviceId_data() {
        QTest::addColumn<QBluetoothDeviceInfo>("info");
        QTest::addColumn<QString>("id");
        // How macOS reports a device: an identifier of the host stack.
        QTest::newRow("identifier")
            << QBluetoothDeviceInfo(
                   QBluetoothUuid(QStringLiteral("{6E40AB01-B5A3-F393-E0A9-E50E24DCCA9E}")),
                   QStringLiteral("Cycler"), 0)
            << QStringLiteral("{6e40ab01-b5a3-f393-e0a9-e50e24dcca9e}");
        // How Linux reports a device: the address only.
        QTest::newRow("address") << byAddress(QStringLiteral("C4:4F:33:0A:1B:7E"), {})
                                 << QStringLiteral("{00000000-0000-0000-0000-c44f330a1b7e}");
        QTest::newRow("small address") << byAddress(QStringLiteral("00:00:00:00:01:02"), {})
                                       << QStringLiteral("{00000000-0000-0000-0000-000000000102}");
        // A default device has neither an identifier nor an address, and its id is empty.
        QTest::newRow("neither") << QBluetoothDeviceInfo() << QString();
    }

    void deviceId() {
        QFETCH(QBluetoothDeviceInfo, info);
        QFETCH(QString, id);
        QCOMPARE(BleUtils::getDeviceId(info), id);
        // A non-empty id is 38 characters long: 32 hex digits, 4 hyphens and 2 braces.
        if (!id.isEmpty()) {
            QCOMPARE(id.size(), 38);
        }
    }

    void devicesCompared() {
        const auto a = byAddress(QStringLiteral("C4:4F:33:0A:1B:7E"), {});
        const auto b = byAddress(QStringLiteral("C4:4F:33:0A:1B:7F"), {});
        // Letter case of the address does not matter, but one differing digit does.
        QVERIFY(BleUtils::compareDevices(a, byAddress(QStringLiteral("c4:4f:33:0a:1b:7e"), {})));
        QVERIFY(!BleUtils::compareDevices(a, b));
        // Two devices without any address or identifier do not count as the same.
        QVERIFY(!BleUtils::compareDevices(QBluetoothDeviceInfo(), QBluetoothDeviceInfo()));
    }

    void family_data() {
        QTest::addColumn<QList<QBluetoothUuid>>("services");
        QTest::addColumn<bool>("quorvin");
        const QBluetoothUuid battery(QBluetoothUuid::ServiceClassUuid::BatteryService);
        QTest::newRow("none") << QList<QBluetoothUuid>{} << false;
        QTest::newRow("gen 3") << QList<QBluetoothUuid>{BleUtils::QUORVIN_UUID_V3} << true;
        // A service of either generation marks the family wherever it sits in the list, but a
        // characteristic UUID of the family alone does not.
        QTest::newRow("gen 4 among others")
            << QList<QBluetoothUuid>{battery, BleUtils::QUORVIN_UUID_V4} << true;
        QTest::newRow("characteristic only")
            << QList<QBluetoothUuid>{BleUtils::WRITE_CHARACTERISTIC_V3} << false;
        QTest::newRow("other") << QList<QBluetoothUuid>{battery} << false;
    }

    void family() {
        QFETCH(QList<QBluetoothUuid>, services);
        QFETCH(bool, quorvin);
        QCOMPARE(
            BleUtils::isDeviceQuorvin(byAddress(QStringLiteral("01:02:03:04:05:06"), services)),
            quorvin);
    }

    void modelCode_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("model");
        // The code must be the name's last word, in upper case, and may end in digits, as
        // "v16ER12" shows. A trailing blank or a word after it makes it fail.
        QTest::newRow("vela16") << QStringLiteral("Foo v16ER12") << true;
        QTest::newRow("vela8") << QStringLiteral("Lab 2 v8ER") << true;
        QTest::newRow("case matters") << QStringLiteral("Foo v16er") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Foo v16ER ") << false;
        QTest::newRow("not last word") << QStringLiteral("v16ER Foo") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void modelCode() {
        QFETCH(QString, name);
        QFETCH(bool, model);
        QCOMPARE(BleUtils::isESP32Device(name), model);
        BleUtils::removeFromCache(name); // has no effect
    }
};

// Runs the slots on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBleUtils)
#include "tst_bleutils.moc"
