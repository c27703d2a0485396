/*
 * Tests DeviceChecker, which polls HID devices through the simulated backend and emits one list
 * per device generation that has entries, plus an emulation request when one is asked for. Devices
 * attaches one simulated device of each generation. MainThreadRelay queues the checker's signals
 * to the main thread, and the test reads them there. The cases check list order and contents,
 * changes after unplug and attach, silence with nothing attached, that a stop is final,
 * destruction with lists still queued, and when emulation is asked.
 */
#include <QSignalSpy>
#include <QTest>

#include "connection/devicechecker.h"
#include "simhidbackend.h"
#include "simusbdevice.h"
#include "simusbdevicev1.h"
#include "simusbdevicev3.h"

namespace {
// sc_wait is the upper bound in milliseconds for every QTRY wait. sc_poll is passed to each
// DeviceChecker, and stopsForGood waits in multiples of it.
constexpr int sc_wait = 10000;
constexpr int sc_poll = 10;

// The serial is derived from the path, so entry("v1", ...) carries "SN-v1", which listsInOrder
// checks. The interface defaults to 0; the second generation-4 device uses 1.
HidDeviceEntry entry(const char* path, quint16 vendor, quint16 product, int interface = 0) {
    return {QString::fromLatin1(path), vendor, product, QStringLiteral("SN-%1").arg(path),
            interface};
}

// The three generations' simulated devices on the simulated HID seam.
struct Devices {
    // All three are attached before any checker starts, so the first poll already sees one device
    // per generation.
    Devices() {
        backend.attach(&v1);
        backend.attach(&v3);
        backend.attach(&v4);
    }
    SimHidBackend backend;
    SimUsbDeviceV1 v1{entry("v1", 0x16C0, 0x0487), SimDeviceV1::Config()};
    SimUsbDeviceV3 v3{entry("v3", 0x03EB, 0x2062), SimDeviceV3::Config()};
    SimUsbDevice v4{entry("v4", 0x1A86, 0xE010), SimDeviceV4::Config()};
};

// The poller's signals as the application takes them: queued to the main thread,
// where the test reads them. A spy on the poller itself would record on the
// poller's thread while the test reads the same list.
class MainThreadRelay : public QObject {
    Q_OBJECT
public:
    explicit MainThreadRelay(DeviceChecker* checker) {
        connect(checker, &DeviceChecker::hidDevicesDetected, this,
                &MainThreadRelay::hidDevicesDetected, Qt::QueuedConnection);
        connect(checker, &DeviceChecker::emulateDevices, this, &MainThreadRelay::emulateDevices,
                Qt::QueuedConnection);
    }

signals:
    void hidDevicesDetected(QList<HidDeviceEntry> devices, PCRConst::ConnectionType type);
    void emulateDevices();
};

// Collects the connection type, the second signal argument, of every recorded list in emission
// order.
QList<int> types(const QSignalSpy& spy) {
    QList<int> result;
    for (const auto& arguments : spy) {
        result.append(arguments.at(1).value<PCRConst::ConnectionType>());
    }
    return result;
}
} // namespace

class TestDeviceChecker : public QObject {
    Q_OBJECT

private slots:
    void listsInOrder() {
        Devices devices;
        DeviceChecker checker(sc_poll);
        MainThreadRelay checkerRelay(&checker);
        QSignalSpy lists(&checkerRelay, &MainThreadRelay::hidDevicesDetected);
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 6, sc_wait);
        // The first six lists are two full polls, each in generation order 1, 3, 4.
        const QList<int> seen = types(lists).mid(0, 6);
        QCOMPARE(seen,
                 (QList<int>{PCRConst::USB_CTP_V1, PCRConst::USB_CTP_V3, PCRConst::USB_CTP_V4,
                             PCRConst::USB_CTP_V1, PCRConst::USB_CTP_V3, PCRConst::USB_CTP_V4}));
        const auto first = lists.first().first().value<QList<HidDeviceEntry>>();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().path, QStringLiteral("v1"));
        QCOMPARE(first.first().serialNumber, QStringLiteral("SN-v1"));

        // Generation 3 unplugged, a generation-4 device with two interfaces.
        devices.v3.unplug();
        SimUsbDevice second(entry("v4b", 0x1A86, 0xE010, 1), SimDeviceV4::Config());
        devices.backend.attach(&second);
        // A poll after the change lists generation 1, then both generation-4 interfaces.
        const auto changed = [&lists] {
            const QList<int> seen = types(lists);
            const int n = int(seen.size());
            return n >= 2 && seen[n - 1] == PCRConst::USB_CTP_V4 &&
                   seen[n - 2] == PCRConst::USB_CTP_V1 &&
                   lists.last().first().value<QList<HidDeviceEntry>>().size() == 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(changed(), sc_wait);
        checker.stop();
    }

    void nothingAttached() {
        SimHidBackend backend;
        DeviceChecker checker(sc_poll);
        MainThreadRelay checkerRelay(&checker);
        QSignalSpy lists(&checkerRelay, &MainThreadRelay::hidDevicesDetected);
        QSignalSpy emulate(&checkerRelay, &MainThreadRelay::emulateDevices);
        checker.start();
        // The backend's enumeration count shows polls have run even though no signal can show it.
        QTRY_VERIFY_WITH_TIMEOUT(backend.enumerations() >= 9, sc_wait);
        // Delivers relay signals still queued, so the zero counts below cannot pass only because a
        // list had not arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(lists.size(), 0);
        QCOMPARE(emulate.size(), 0);
        // The library was initialised on the main thread, before any enumeration.
        QVERIFY(backend.initCalls() >= 1);
        QCOMPARE(backend.firstInitOffMainThread(), 0);
        QCOMPARE(backend.enumerationsBeforeInit(), 0);
    }

    void stopsForGood() {
        Devices devices;
        DeviceChecker checker(sc_poll);
        MainThreadRelay checkerRelay(&checker);
        QSignalSpy lists(&checkerRelay, &MainThreadRelay::hidDevicesDetected);
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(lists.size() >= 3, sc_wait);
        checker.stop();
        // A poll under way may still finish; none starts after it.
        QTest::qWait(5 * sc_poll);
        const int enumerations = devices.backend.enumerations();
        const int received = int(lists.size());
        QTest::qWait(10 * sc_poll);
        QCOMPARE(devices.backend.enumerations(), enumerations);
        QCOMPARE(int(lists.size()), received);
        // Restarting a stopped checker must not enumerate again.
        checker.start(); // never resumes in the same run
        QTest::qWait(10 * sc_poll);
        QCOMPARE(devices.backend.enumerations(), enumerations);
    }

    // Destroying the poller while lists are on their way neither blocks nor crashes.
    void destroyedWhileListsInFlight() {
        Devices devices;
        QList<int> received;
        // The receiver lives on the main thread and outlives every checker, so lists emitted from
        // the poller's thread arrive queued after their checker is destroyed.
        QObject receiver;
        for (int round = 0; round < 20; ++round) {
            auto checker = std::make_unique<DeviceChecker>(1);
            QObject::connect(
                checker.get(), &DeviceChecker::hidDevicesDetected, &receiver,
                [&received](const QList<HidDeviceEntry>& list, PCRConst::ConnectionType) {
                    received.append(int(list.size()));
                });
            checker->start();
            const int before = devices.backend.enumerations();
            // round % 4 varies the wait from one to four new enumerations, so the reset lands at
            // different points of a poll.
            QTRY_VERIFY_WITH_TIMEOUT(devices.backend.enumerations() > before + round % 4, sc_wait);
            checker.reset();
        }
        // Delivers the lists queued from destroyed checkers.
        QCoreApplication::processEvents();
        QVERIFY(!received.isEmpty());
    }

    void emulationAskedOnceAtTheFirstPoll() {
        Devices devices;
        DeviceChecker checker(sc_poll);
        // Asked before start; the emulation signal must precede the first list and come only once
        // among at least seven events.
        checker.requestEmulation();
        QList<QString> events;
        MainThreadRelay relay(&checker);
        QObject::connect(&relay, &MainThreadRelay::emulateDevices, &relay,
                         [&events] { events.append(QStringLiteral("emulate")); });
        QObject::connect(&relay, &MainThreadRelay::hidDevicesDetected, &relay,
                         [&events](const QList<HidDeviceEntry>&, PCRConst::ConnectionType) {
                             events.append(QStringLiteral("list"));
                         });
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 7, sc_wait);
        QCOMPARE(events.first(), QStringLiteral("emulate"));
        QCOMPARE(events.count(QStringLiteral("emulate")), 1);
        checker.stop();
    }

    void emulationSwitch() {
        SimHidBackend backend;
        DeviceChecker::setEmulationSwitch(true);
        DeviceChecker checker(sc_poll);
        // The switch is cleared before start, yet the checker still asks for emulation once, so
        // the switch takes effect when a checker is constructed.
        DeviceChecker::setEmulationSwitch(false);
        MainThreadRelay checkerRelay(&checker);
        QSignalSpy emulate(&checkerRelay, &MainThreadRelay::emulateDevices);
        checker.start();
        QTRY_VERIFY_WITH_TIMEOUT(backend.enumerations() >= 9, sc_wait);
        QTRY_COMPARE_WITH_TIMEOUT(emulate.size(), 1, sc_wait);
        DeviceChecker plain(sc_poll);
        MainThreadRelay plainRelay(&plain);
        QSignalSpy none(&plainRelay, &MainThreadRelay::emulateDevices);
        plain.start();
        // The backend's count covers both checkers, so 18 means at least nine more enumerations
        // after the first check.
        QTRY_VERIFY_WITH_TIMEOUT(backend.enumerations() >= 18, sc_wait);
        QCoreApplication::processEvents();
        QCOMPARE(none.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeviceChecker)
#include "tst_devicechecker.moc"
