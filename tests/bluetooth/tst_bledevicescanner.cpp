/*
 * Tests BLEDeviceScanner against the simulated backend: which advertisement reports are handed on
 * through deviceDiscovered, how reports split by the host stack are joined, starting and stopping,
 * error reporting, and the missing-adapter case on the simulation and on the host's Qt stack. Each
 * test creates the backend first, then attaches peripherals or injects reports and errors through
 * it while a scan runs. LogCapture records log lines so that messages can be counted, and one test
 * checks that a link made from a discovered device outlives the scan.
 */
#include <QSignalSpy>
#include <QTest>

#include "bluetooth/bledevice.h"
#include "bluetooth/bledevicescanner.h"
#include "bluetooth/bleutils.h"
#include "bluetooth/qtblebackend.h"
#include "core/pcrcore.h"
#include "logcapture.h"
#include "simblebackend.h"
#include "simbleperipheral.h"

using PCR::BleUtils;

namespace {
// Upper bound in milliseconds for waits on discovery; only reached when a check fails.
constexpr int sc_wait = 10000;

// Builds a report marked Low Energy so that a test can inject exactly the name and service list it
// needs.
QBluetoothDeviceInfo report(const QString& address, const QString& name,
                            const QList<QBluetoothUuid>& services) {
    QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    info.setServiceUuids(services);
    return info;
}

// Names of every device handed on through deviceDiscovered, in order of arrival.
QStringList names(const QSignalSpy& spy) {
    QStringList result;
    for (const auto& arguments : spy) {
        result.append(arguments.at(0).value<QBluetoothDeviceInfo>().name());
    }
    return result;
}
} // namespace

class TestBleDeviceScanner : public QObject {
    Q_OBJECT

private slots:
    void onlyGenerationsThreeAndFourFound() {
        SimBleBackend backend;
        SimBlePeripheral gen3(QBluetoothAddress(QStringLiteral("00:11:22:33:44:03")),
                              QStringLiteral("Vela v16ER1"), 3);
        SimBlePeripheral gen4(QBluetoothAddress(QStringLiteral("00:11:22:33:44:04")),
                              QStringLiteral("Quorvin 4"), 4);
        // Generation 0 stands for a device outside the family: it is seen but not handed on.
        SimBlePeripheral other(QBluetoothAddress(QStringLiteral("00:11:22:33:44:05")),
                               QStringLiteral("Thermometer"), 0);
        for (auto* peripheral : {&gen3, &gen4, &other}) {
            backend.attach(peripheral);
        }
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy found(&scanner, &BLEDeviceScanner::deviceDiscovered);
        scanner.startScan();
        QVERIFY(scanner.scanActive());
        // Two devices are handed on, in attach order; the third is filtered out.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, sc_wait);
        QCOMPARE(names(found),
                 (QStringList{QStringLiteral("Vela v16ER1"), QStringLiteral("Quorvin 4")}));
        // discoveredDevices still holds all three, so the filter only limits what is signalled.
        QCOMPARE(scanner.discoveredDevices().size(), 3);
        // Two devices of one generation keep two ids.
        QVERIFY(BleUtils::getDeviceId(found[0][0].value<QBluetoothDeviceInfo>()) !=
                BleUtils::getDeviceId(found[1][0].value<QBluetoothDeviceInfo>()));
    }

    void reportsFiltered_data() {
        QTest::addColumn<QBluetoothDeviceInfo>("info");
        QTest::addColumn<bool>("handedOn");
        // A well-known service beside the family's UUID must not hide the family's UUID.
        const QBluetoothUuid battery(QBluetoothUuid::ServiceClassUuid::BatteryService);
        QTest::newRow("gen 4 among others")
            << report(QStringLiteral("01:02:03:04:05:06"), QStringLiteral("Q"),
                      {battery, BleUtils::QUORVIN_UUID_V4})
            << true;
        // A name like the family's, without any of the family's service UUIDs, is not enough to be
        // handed on.
        QTest::newRow("family name, no services")
            << report(QStringLiteral("01:02:03:04:05:07"), QStringLiteral("Vela v16ER"), {})
            << false;
        // Names are the peer's text: markup and broken bytes pass on as they are.
        QTest::newRow("markup name") << report(QStringLiteral("01:02:03:04:05:08"),
                                               QStringLiteral("<img src=x><b>Bold</b>\uFFFD\uFFFD"),
                                               {BleUtils::QUORVIN_UUID_V3})
                                     << true;
    }

    void reportsFiltered() {
        QFETCH(QBluetoothDeviceInfo, info);
        QFETCH(bool, handedOn);
        SimBleBackend backend;
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy found(&scanner, &BLEDeviceScanner::deviceDiscovered);
        scanner.startScan();
        // found is checked right after the report without waiting, so a report is handed on before
        // backend.report returns.
        backend.report(info);
        QCOMPARE(found.size(), handedOn ? 1 : 0);
        if (handedOn) {
            // The handed-on info keeps the name and service list as reported.
            const auto passed = found[0][0].value<QBluetoothDeviceInfo>();
            QCOMPARE(passed.name(), info.name());
            QCOMPARE(passed.serviceUuids(), info.serviceUuids());
        }
    }

    // Host stacks that split a device's advertisement: name and services are joined.
    void pairedReports() {
        SimBleBackend backend;
        // The second argument is true here, where every other test passes false, and the joining
        // of split reports is checked below.
        BLEDeviceScanner scanner(nullptr, true);
        QSignalSpy found(&scanner, &BLEDeviceScanner::deviceDiscovered);
        scanner.startScan();
        const QString a = QStringLiteral("01:02:03:04:05:0A");
        // Services alone, with no name, are held back until a named report for the same address
        // arrives.
        backend.report(report(a, QString(), {BleUtils::QUORVIN_UUID_V3}));
        QCOMPARE(found.size(), 0);
        // The named report without services completes the pair: the one device handed on carries
        // the name of the second report and the services of the first.
        backend.report(report(a, QStringLiteral("Vela"), {}));
        QCOMPARE(found.size(), 1);
        const auto joined = found[0][0].value<QBluetoothDeviceInfo>();
        QCOMPARE(joined.name(), QStringLiteral("Vela"));
        QCOMPARE(joined.serviceUuids(), QList<QBluetoothUuid>{BleUtils::QUORVIN_UUID_V3});
        // A pair without a name is never handed on.
        const QString b = QStringLiteral("01:02:03:04:05:0B");
        // Two nameless reports for b give a service list but still no name.
        backend.report(report(b, QString(), {BleUtils::QUORVIN_UUID_V4}));
        backend.report(report(b, QString(), {BleUtils::QUORVIN_UUID_V4}));
        QCOMPARE(found.size(), 1);
    }

    void startAndStop() {
        SimBleBackend backend;
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy active(&scanner, &BLEDeviceScanner::scanActiveChanged);
        LogCapture log;
        scanner.stopScan(); // idle: nothing
        QCOMPARE(log.entries().size(), 0);
        scanner.startScan();
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Start BLE scan")));
        // Starting emits no scanActiveChanged; only the stop below does.
        QCOMPARE(active.size(), 0);
        log.clear();
        scanner.startScan(); // running: nothing
        QCOMPARE(log.entries().size(), 0);
        // One start on the backend, since the second startScan did nothing.
        QCOMPARE(backend.discoveryStarts(), 1);
        scanner.stopScan();
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Stop BLE scan")));
        QCOMPARE(active.size(), 1);
        QVERIFY(!scanner.scanActive());
    }

    void errors() {
        SimBleBackend backend;
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy error(&scanner, &BLEDeviceScanner::scanError);
        scanner.startScan();
        LogCapture log;
        // Even NoError is logged, but only a real error emits scanError.
        backend.reportError(QBluetoothDeviceDiscoveryAgent::NoError);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Error ocurred during BLE scan:")));
        QCOMPARE(error.size(), 0);
        backend.reportError(QBluetoothDeviceDiscoveryAgent::UnknownError);
        QCOMPARE(error.size(), 1);
        // Both reports were logged while only one was signalled.
        QCOMPARE(log.count(QStringLiteral("Error ocurred during BLE scan:")), 2);
    }

    // Each visit of the Devices page starts the scan; without an adapter the first start
    // reports it, later ones stay quiet, nothing retries, and an adapter that appears is
    // used at the next start.
    void missingAdapterReportedOnce() {
        SimBleBackend backend;
        backend.setAdapterPresent(false);
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy error(&scanner, &BLEDeviceScanner::scanError);
        LogCapture log;
        // Three visits in a row, each a start followed by a stop, as leaving and entering the page
        // would do.
        for (int visit = 0; visit < 3; ++visit) {
            scanner.startScan(); // the error arrives inside the agent's start()
            QVERIFY(!scanner.scanActive());
            scanner.stopScan();
        }
        QTest::qWait(50); // nothing is pending that could retry
        // Only the first visit reached the backend; later starts without an adapter make no
        // discovery attempt.
        QCOMPARE(backend.discoveryStarts(), 1);
        QCOMPARE(error.size(), 1);
        // The missing adapter and the start are each logged once over all three visits.
        QCOMPARE(log.count(QStringLiteral("no Bluetooth adapter")), 1);
        QCOMPARE(log.count(QStringLiteral("Start BLE scan")), 1);

        // Once an adapter is present, the next start reaches the backend again and the scan runs.
        backend.setAdapterPresent(true);
        scanner.startScan();
        QVERIFY(scanner.scanActive());
        QCOMPARE(backend.discoveryStarts(), 2);
    }

    // The same on this machine's own Bluetooth stack, through Qt Bluetooth, with the
    // controller's scanner that the Devices page starts at each visit and stops when left.
    void missingAdapterOnThisHost() {
        QtBleBackend qt;
        if (qt.hasAdapter()) {
            QSKIP("this host has a Bluetooth adapter");
        }
        LogCapture log;
        PcrCore core;
        // The scanner is the one the core owns, not one built for the test.
        BLEDeviceScanner& scanner = *core.bleScanner();
        QSignalSpy error(&scanner, &BLEDeviceScanner::scanError);
        for (int visit = 0; visit < 3; ++visit) {
            scanner.startScan();
            scanner.stopScan();
        }
        // The error is waited for here instead of checked right after startScan as with the
        // simulation.
        QTRY_COMPARE_WITH_TIMEOUT(error.size(), 1, sc_wait);
        QTest::qWait(200); // nothing pending retries
        // After the wait the scan is still inactive and no second error or log line has come.
        QVERIFY(!scanner.scanActive());
        QCOMPARE(error.size(), 1);
        QCOMPARE(log.count(QStringLiteral("no Bluetooth adapter")), 1);
        QCOMPARE(log.count(QStringLiteral("Start BLE scan")), 1);
    }

    // Stopping the scan closes no link made from its reports.
    void stopLeavesLinksOpen() {
        SimBleBackend backend;
        SimBlePeripheral gen4(QBluetoothAddress(QStringLiteral("00:11:22:33:44:04")),
                              QStringLiteral("Quorvin 4"), 4);
        backend.attach(&gen4);
        BLEDeviceScanner scanner(nullptr, false);
        QSignalSpy found(&scanner, &BLEDeviceScanner::deviceDiscovered);
        scanner.startScan();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, sc_wait);
        // The link is built from the discovered info with default timings and is connected before
        // the scan stops.
        BLEDevice link(found[0][0].value<QBluetoothDeviceInfo>());
        QSignalSpy connected(&link, &BLEDevice::connected);
        QSignalSpy down(&link, &BLEDevice::disconnected);
        QVERIFY(link.initialize());
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, sc_wait);
        // Stopping must leave the link initialized and the peripheral connected, with no
        // disconnected signal within 50 ms.
        scanner.stopScan();
        QTest::qWait(50);
        QVERIFY(link.isInitialized());
        QVERIFY(gen4.isConnected());
        QCOMPARE(down.size(), 0);
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestBleDeviceScanner)
#include "tst_bledevicescanner.moc"
