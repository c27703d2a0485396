#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "connection/connectionv4usb.h"
#include "connection/devicechecker.h"
#include "uhidctpdevice.h"

// The generation-4 USB transport through the real stack: a cycler made through uhid,
// found by hidapi over hidraw, opened and written by the application's HID backend.
// Runs only inside the test guest, where /dev/uhid exists.
class TestRealStackUsb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pollerFindsTheCycler();
    void connectionTransfersItsSettings_data();
    void connectionTransfersItsSettings();
    void unplugReachesTheConnection();
    void cleanup();

private:
    // Plugs the cycler and waits until the poller lists it; found gets the entry.
    void plugAndFind(HidDeviceEntry* found);
    void startConnection(const HidDeviceEntry& entry);

    static constexpr int sc_wait = 30000;
    const UhidCtpDevice::Ids m_ids{0x1A86, 0xE010, QStringLiteral("PCR cycler"),
                                   QStringLiteral("RS4-0001")};
    std::unique_ptr<UhidCtpDevice> m_device;
    QThread m_thread;
    ConnectionV4USB* m_connection = nullptr;
};

void TestRealStackUsb::initTestCase() {
    if (!QFile::exists(QStringLiteral("/dev/uhid"))) {
        QFAIL("/dev/uhid is missing: this program runs inside the test guest only");
    }
}

void TestRealStackUsb::plugAndFind(HidDeviceEntry* found) {
    m_device = std::make_unique<UhidCtpDevice>(m_ids);
    QVERIFY2(m_device->plug(), qPrintable(m_device->errorText()));
    DeviceChecker checker(100);
    connect(&checker, &DeviceChecker::hidDevicesDetected, this,
            [found, this](const QList<HidDeviceEntry>& devices, PCRConst::ConnectionType type) {
                for (const HidDeviceEntry& entry : devices) {
                    if (type == PCRConst::USB_CTP_V4 && entry.serialNumber == m_ids.serialNumber) {
                        *found = entry;
                    }
                }
            });
    checker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!found->path.isEmpty(), sc_wait);
}

void TestRealStackUsb::startConnection(const HidDeviceEntry& entry) {
    m_connection = new ConnectionV4USB(entry);
    m_connection->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_connection, "connectionInit", Qt::QueuedConnection);
}

void TestRealStackUsb::cleanup() {
    if (m_connection) {
        ConnectionV4USB* doomed = m_connection;
        m_connection = nullptr;
        QMetaObject::invokeMethod(
            doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    m_device.reset();
}

void TestRealStackUsb::pollerFindsTheCycler() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(entry.path.startsWith(QStringLiteral("/dev/hidraw")));
    QCOMPARE(entry.vendorId, m_ids.vendorId);
    QCOMPARE(entry.productId, m_ids.productId);
    // A uhid device has no interface number; the poller must not need one.
    qInfo() << "hidapi entry:" << entry.path << "interface" << entry.interfaceNumber;
}

void TestRealStackUsb::connectionTransfersItsSettings_data() {
    QTest::addColumn<UhidCtpDevice::Fault>("fault");
    QTest::newRow("clean link") << UhidCtpDevice::Fault::None;
    // The host announces the payload anew after its resend timeout.
    QTest::newRow("first answer lost") << UhidCtpDevice::Fault::DropFirstAnswer;
    // The host asks for the answer again with a Nack.
    QTest::newRow("first answer corrupted") << UhidCtpDevice::Fault::CorruptFirstAnswer;
}

void TestRealStackUsb::connectionTransfersItsSettings() {
    QFETCH(UhidCtpDevice::Fault, fault);
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    m_device->setFault(fault);
    QVERIFY(!entry.path.isEmpty());
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QVERIFY(payloads.first().first().toByteArray().contains("Quorvin_V3"));
    QVERIFY(m_device->isOpenedByHost());
    QCOMPARE(m_device->badFrames(), 0);
    // Every frame went out as one report: the report number 0, 0x1F, the frame, padding.
    for (const QByteArray& report : m_device->reports()) {
        QCOMPARE(report.size(), ConnectionV4USB::sc_reportSize);
    }
    QVERIFY(m_connection->isConnected());
}

void TestRealStackUsb::unplugReachesTheConnection() {
    HidDeviceEntry entry;
    plugAndFind(&entry);
    QVERIFY(!entry.path.isEmpty());
    startConnection(entry);
    QSignalSpy payloads(m_device.get(), &UhidCtpDevice::payloadReceived);
    QVERIFY(payloads.wait(sc_wait));
    QSignalSpy handle(m_connection, &Connection::isHandleConnectedChanged);
    m_device->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!handle.isEmpty() && !handle.last().first().toBool(), sc_wait);
    QVERIFY(!m_connection->isConnected());
}

QTEST_GUILESS_MAIN(TestRealStackUsb)
#include "tst_realstackusb.moc"
