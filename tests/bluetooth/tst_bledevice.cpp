/*
 * Drives BLEDevice against a simulated peripheral and checks set-up, frame reassembly, service
 * choice, stalled set-ups, reconnection windows, tear-down and destruction from inside a signal.
 * Each test builds a Rig, which attaches the peripheral to the simulated backend before the link
 * is made, and records every signal of the link with a spy. Timings come from scaled(), so
 * reconnection windows end well inside the waiting limit. Rig::sync sends a marker frame and waits
 * for it, so notifications sent before it have been handled when it returns. Tests that use sync
 * drop the marker before comparing frames.
 */
#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "bluetooth/bledevice.h"
#include "bluetooth/bleutils.h"
#include "bluetooth/qtblebackend.h"
#include "logcapture.h"
#include "simblebackend.h"
#include "simbleperipheral.h"

using PCR::BleUtils;
using Connect = SimBlePeripheral::Connect;
using Switch = SimBlePeripheral::Switch;

namespace {
// Upper bound in milliseconds for every wait on the link; the QTRY and qWaitFor calls return as
// soon as their condition holds, so the bound is only reached when a check fails.
constexpr int sc_wait = 20000;

// Scaled supervision: the ratios of the specified times, fifty times faster; the
// watchdog long enough that a quiet test never trips it.
BleLinkTimings scaled(int watchdog = 60000) {
    // With these values a reconnection window of 600 ms holds at most 600 / 20 = 30 pauses, which
    // firstConnectionFails uses to bound the attempts it counts.
    BleLinkTimings timings;
    timings.watchdog = watchdog;
    timings.connecting = 1000;
    timings.reconnectPause = 20;
    timings.reconnectWindow = 600;
    return timings;
}

// Every byte is fill except the first, which is the start byte SOF; a size below BLE_DATA_SIZE
// gives a short frame whose head matches the full one with the same fill.
QByteArray frame(char fill, int size = BleUtils::BLE_DATA_SIZE) {
    QByteArray bytes(size, fill);
    bytes[0] = BleUtils::SOF;
    return bytes;
}

// Pads a short frame with zero bytes up to BLE_DATA_SIZE, the shape the tests expect the link to
// hand on for a frame cut short by the next start byte.
QByteArray padded(const QByteArray& bytes) {
    return bytes + QByteArray(BleUtils::BLE_DATA_SIZE - bytes.size(), '\0');
}

// A simulated peripheral and a link to it, with a spy on every signal of the link.
class Rig {
public:
    // The address also fixes the device id that setUp checks.
    explicit Rig(int generation = 4, const BleLinkTimings& timings = scaled())
        : peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:7E")),
                     QStringLiteral("Cycler"), generation) {
        // The peripheral is attached before the link is made, and the spies are made before any
        // initialize call, so every signal of a connection attempt is recorded.
        backend.attach(&peripheral);
        link = std::make_unique<BLEDevice>(peripheral.info(), nullptr, timings);
        connected = std::make_unique<QSignalSpy>(link.get(), &BLEDevice::connected);
        disconnected = std::make_unique<QSignalSpy>(link.get(), &BLEDevice::disconnected);
        failed = std::make_unique<QSignalSpy>(link.get(), &BLEDevice::connectingFailed);
        data = std::make_unique<QSignalSpy>(link.get(), &BLEDevice::dataReceived);
    }

    // False when initialize refuses or when exactly one connected signal has not been seen within
    // sc_wait.
    bool connect() {
        return link->initialize() &&
               QTest::qWaitFor([this] { return connected->size() == 1; }, sc_wait);
    }
    // Takes the first argument of each recorded dataReceived signal, in order of arrival.
    QList<QByteArray> frames() const {
        QList<QByteArray> result;
        for (const auto& arguments : *data) {
            result.append(arguments.at(0).toByteArray());
        }
        return result;
    }
    // Waits until a notification sent now has reached the link, by a marker frame.
    bool sync() {
        // The count before the marker is kept so that frames already recorded cannot satisfy the
        // wait; the last frame must then be the marker itself.
        const int before = int(data->size());
        peripheral.notify(frame('\x55'));
        return QTest::qWaitFor([&] { return data->size() > before; }, sc_wait) &&
               frames().constLast() == frame('\x55');
    }

    // Members are destroyed in reverse order: the spies first, then the link, then the peripheral,
    // then the backend, so nothing outlives what it watches or talks to.
    SimBleBackend backend;
    SimBlePeripheral peripheral;
    std::unique_ptr<BLEDevice> link;
    std::unique_ptr<QSignalSpy> connected, disconnected, failed, data;
};
} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row of that table.
class TestBleDevice : public QObject {
    Q_OBJECT

private slots:
    void setUp_data() {
        QTest::addColumn<int>("generation");
        QTest::addColumn<QBluetoothUuid>("read");
        QTest::addColumn<QBluetoothUuid>("write");
        QTest::newRow("gen 3") << 3 << BleUtils::READ_CHARACTERISTIC_V3
                               << BleUtils::WRITE_CHARACTERISTIC_V3;
        QTest::newRow("gen 4") << 4 << BleUtils::READ_CHARACTERISTIC_V4
                               << BleUtils::WRITE_CHARACTERISTIC_V4;
    }

    void setUp() {
        QFETCH(int, generation);
        QFETCH(QBluetoothUuid, read);
        QFETCH(QBluetoothUuid, write);
        LogCapture log;
        Rig rig(generation);
        QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Creating BLE device")));
        // The link is created but not yet initialized, so even a one-byte send is refused.
        QVERIFY(!rig.link->sendData(reinterpret_cast<const unsigned char*>("\x7e"), 1));
        QVERIFY(rig.connect());
        QVERIFY(rig.link->isInitialized());
        QCOMPARE(rig.link->status(), QLowEnergyController::DiscoveredState);
        // The address bytes c4 4f 33 0a 1b 7e fill the last group of the id and every other digit
        // is zero.
        QCOMPARE(rig.link->deviceId(), QStringLiteral("{00000000-0000-0000-0000-c44f330a1b7e}"));
        // Connecting makes exactly one write: the enable-notification value to the client
        // configuration of the generation's read characteristic.
        const auto writes = rig.peripheral.writes();
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes[0].clientConfig);
        QCOMPARE(writes[0].characteristic, read);
        QCOMPARE(writes[0].value, BleUtils::ENABLE_NOTIFICATION_VALUE);

        // A seven-byte frame, shorter than BLE_DATA_SIZE, checks that sends are neither padded nor
        // cut to a full frame and go to the write characteristic.
        const QByteArray bytes = frame('\x11', 7);
        QVERIFY(rig.link->sendData(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   uint(bytes.size())));
        QCOMPARE(rig.peripheral.writesTo(write), QList<QByteArray>{bytes}); // as given
        // A null buffer or a zero length is refused; neither refused send emits a signal, so the
        // counts below still show one connection and no failure or disconnection.
        QVERIFY(!rig.link->sendData(nullptr, 5));
        QVERIFY(!rig.link->sendData(reinterpret_cast<const unsigned char*>(bytes.constData()), 0));
        QCOMPARE(rig.connected->size(), 1);
        QCOMPARE(rig.failed->size() + rig.disconnected->size(), 0);
    }

    // Notification values of every shape and the frames that come out of them.
    void reassembly_data() {
        QTest::addColumn<QList<QByteArray>>("notifications");
        QTest::addColumn<QList<QByteArray>>("frames");
        // a and b differ only in their fill bytes, so frames swapped or merged between them show
        // in the comparison.
        const QByteArray a = frame('\x0a');
        const QByteArray b = frame('\x0b');
        QTest::newRow("one frame") << QList<QByteArray>{a} << QList<QByteArray>{a};
        QTest::newRow("split in two")
            << QList<QByteArray>{a.left(10), a.mid(10)} << QList<QByteArray>{a};
        QTest::newRow("split in three")
            << QList<QByteArray>{a.left(1), a.mid(1, 18), a.mid(19)} << QList<QByteArray>{a};
        // Bytes before the first start byte are dropped, whatever they are.
        QTest::newRow("junk before")
            << QList<QByteArray>{QByteArray::fromHex("0102037d") + a} << QList<QByteArray>{a};
        // A notification without a start byte yields no frame and leaves nothing to prefix the
        // frame after it.
        QTest::newRow("no start byte, then a frame")
            << QList<QByteArray>{QByteArray(15, '\x01'), b} << QList<QByteArray>{b};
        QTest::newRow("two frames together") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b};
        // a and b come out at once; the first five bytes of the next a wait in the buffer until
        // its rest arrives in the second notification.
        QTest::newRow("two and a half")
            << QList<QByteArray>{a + b + a.left(5), a.mid(5)} << QList<QByteArray>{a, b, a};
        // A start byte inside an unfinished frame ends it: the first eight bytes of a come out
        // padded with zeros to a full frame, then b follows.
        QTest::newRow("frame cut short by the next")
            << QList<QByteArray>{a.left(8) + b} << QList<QByteArray>{padded(a.left(8)), b};
        // Each short frame is closed by the start byte of the next notification; the last one is
        // closed only by the start byte of sync's marker.
        QTest::newRow("bare short frames")
            << QList<QByteArray>{a.left(9), b.left(6), a.left(3)}
            << QList<QByteArray>{padded(a.left(9)), padded(b.left(6)), padded(a.left(3))};
        // A notification one byte over sc_maxNotificationSize is dropped whole, start byte
        // included, and the next frame still comes through.
        QTest::newRow("oversized notification")
            << QList<QByteArray>{frame('\x0c', BLEDevice::sc_maxNotificationSize + 1), b}
            << QList<QByteArray>{b};
        // An empty notification adds nothing and does not disturb the frame after it.
        QTest::newRow("empty notification")
            << QList<QByteArray>{QByteArray(), a} << QList<QByteArray>{a};
    }

    void reassembly() {
        QFETCH(QList<QByteArray>, notifications);
        QFETCH(QList<QByteArray>, frames);
        Rig rig;
        QVERIFY(rig.connect());
        for (const QByteArray& value : notifications) {
            rig.peripheral.notify(value);
        }
        // sync's marker also closes any short frame still open, which is why the expected list can
        // end with a padded frame.
        QVERIFY(rig.sync());
        QList<QByteArray> received = rig.frames();
        // Drops the marker frame that sync appended.
        received.removeLast();
        QCOMPARE(received, frames);
        // Once the marker went through nothing may stay buffered; a leftover fragment would show
        // here.
        QCOMPARE(rig.link->bufferedBytes(), 0);
    }

    // A peer that sends without end: the buffer never holds a frame's worth.
    void hostileStreamBounded() {
        Rig rig;
        QVERIFY(rig.connect());
        // noStart holds no start byte at all; starts holds one every 37 bytes, so it is cut into
        // many frames, each ended by the next start byte.
        QByteArray noStart(BLEDevice::sc_maxNotificationSize, '\x42');
        QByteArray starts(BLEDevice::sc_maxNotificationSize, '\x42');
        for (int i = 0; i < starts.size(); i += 37) {
            starts[i] = BleUtils::SOF;
        }
        for (int i = 0; i < 2048; ++i) { // 1 MiB without a start byte
            rig.peripheral.notify(noStart);
        }
        // A notification full of start bytes follows the flood.
        rig.peripheral.notify(starts);
        // Ends on five start bytes and three filler bytes, so an open frame shorter than
        // BLE_DATA_SIZE stays in the buffer.
        rig.peripheral.notify(QByteArray(5, BleUtils::SOF) + QByteArray(3, '\x01'));
        // However much came before, the buffer must end up non-empty but below one frame's length.
        QTRY_VERIFY_WITH_TIMEOUT(rig.link->bufferedBytes() > 0, sc_wait);
        QVERIFY(rig.link->bufferedBytes() < BleUtils::BLE_DATA_SIZE);
        // Every frame handed on, including those cut short, is BLE_DATA_SIZE bytes long.
        for (const QByteArray& f : rig.frames()) {
            QCOMPARE(f.size(), BleUtils::BLE_DATA_SIZE);
        }
        // The flood does not take the link down.
        QVERIFY(rig.link->isInitialized());
    }

    // Only the read characteristic's notifications carry frames, and only once
    // notifications are on.
    void foreignNotificationsIgnored() {
        Rig rig;
        // With the switch ignored, the enable write is made but never confirmed, so notifications
        // are never on.
        rig.peripheral.setSwitch(Switch::Ignore);
        QVERIFY(rig.link->initialize());
        // Waiting for the enable write means the notification below arrives after the link asked
        // for notifications but before they were confirmed.
        QTRY_COMPARE_WITH_TIMEOUT(rig.peripheral.writes().size(), 1, sc_wait);
        rig.peripheral.notify(frame('\x01'));
        // The short wait gives a wrongly accepted frame time to arrive.
        QTest::qWait(20);
        QCOMPARE(rig.data->size(), 0);
        QCOMPARE(rig.link->bufferedBytes(), 0);
        rig.link.reset();

        Rig carrying;
        QVERIFY(carrying.connect());
        // Frames on the write characteristic and on the other generation's read characteristic are
        // both dropped; the one frame counted is sync's marker.
        carrying.peripheral.notify(BleUtils::WRITE_CHARACTERISTIC_V4, frame('\x02'));
        carrying.peripheral.notify(BleUtils::READ_CHARACTERISTIC_V3, frame('\x03'));
        QVERIFY(carrying.sync());
        QCOMPARE(carrying.data->size(), 1);
    }

    void missingWriteCharacteristic() {
        Rig rig;
        auto service = SimBlePeripheral::serviceOfGeneration(4);
        // Without a write characteristic the link still connects, but every send is refused.
        service.hasWrite = false;
        rig.peripheral.setGattServices({service});
        QVERIFY(rig.connect());
        const QByteArray bytes = frame('\x01');
        QVERIFY(!rig.link->sendData(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    uint(bytes.size())));
    }

    // Which service is taken up; a set-up that finds nothing to take up ends after the
    // connecting time.
    void serviceChoice_data() {
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QBluetoothUuid>("switched"); // null: the set-up fails
        // An expected value of 0 sets no expected service; the link then takes generation 4's
        // service when both are offered, and a foreign service alone is not taken.
        QTest::newRow("foreign service") << QList<int>{0} << 0 << QBluetoothUuid();
        QTest::newRow("both, either taken")
            << QList<int>{3, 4} << 0 << BleUtils::READ_CHARACTERISTIC_V4;
        QTest::newRow("both, gen 3 expected")
            << QList<int>{3, 4} << 3 << BleUtils::READ_CHARACTERISTIC_V3;
        // An expected generation that is not offered is not swapped for another one: the set-up
        // fails.
        QTest::newRow("gen 4 only, gen 3 expected") << QList<int>{4} << 3 << QBluetoothUuid();
    }

    void serviceChoice() {
        QFETCH(QList<int>, offered);
        QFETCH(int, expected);
        QFETCH(QBluetoothUuid, switched);
        Rig rig;
        QList<SimBlePeripheral::GattService> services;
        for (int generation : offered) {
            services.append(SimBlePeripheral::serviceOfGeneration(generation));
        }
        rig.peripheral.setGattServices(services);
        // setExpectedService is called only when a generation is named, and always before
        // initialize.
        if (expected) {
            rig.link->setExpectedService(SimBlePeripheral::serviceOfGeneration(expected).uuid);
        }
        LogCapture log;
        QVERIFY(rig.link->initialize());
        if (switched.isNull()) {
            // A failed set-up ends with one connectingFailed after the connecting time, having
            // written nothing and left the peripheral disconnected.
            QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("BLE connecting timeout")));
            QCOMPARE(rig.peripheral.writes().size(), 0);
            QVERIFY(!rig.peripheral.isConnected());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rig.connected->size(), 1, sc_wait);
            // The first write shows which service was taken: its notification switch is on that
            // generation's read characteristic.
            QCOMPARE(rig.peripheral.writes().constFirst().characteristic, switched);
        }
    }

    void setUpStalls_data() {
        QTest::addColumn<int>("stall");
        QTest::addColumn<QString>("warning");
        // stall picks the fault below: 0 the connection hangs, 1 the notification switch is never
        // confirmed, 2 the service lacks its read characteristic, 3 the read characteristic lacks
        // its client configuration descriptor.
        QTest::newRow("connect hangs") << 0 << QStringLiteral("BLE connecting timeout");
        QTest::newRow("switch never confirmed") << 1 << QStringLiteral("BLE connecting timeout");
        // The first two stalls end on the connecting timeout; the last two are found during set-up
        // and reported by their own warnings.
        QTest::newRow("no read characteristic")
            << 2 << QStringLiteral("Read characteristic is invalid");
        QTest::newRow("no notification switch")
            << 3 << QStringLiteral("Read characteristic descriptor is invalid");
    }

    void setUpStalls() {
        QFETCH(int, stall);
        QFETCH(QString, warning);
        Rig rig;
        auto service = SimBlePeripheral::serviceOfGeneration(4);
        switch (stall) {
        case 0:
            rig.peripheral.setConnect(Connect::Hang);
            break;
        case 1:
            rig.peripheral.setSwitch(Switch::Ignore);
            break;
        case 2:
            service.hasRead = false;
            break;
        default:
            service.hasClientConfig = false;
            break;
        }
        rig.peripheral.setGattServices({service});
        LogCapture log;
        QVERIFY(rig.link->initialize());
        // Each stall ends in exactly one connectingFailed, with no connected or disconnected, and
        // the link back to unconnected, neither initialized nor initializing.
        QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
        QVERIFY(log.contains(warning));
        QCOMPARE(rig.connected->size(), 0);
        QCOMPARE(rig.disconnected->size(), 0);
        QVERIFY(!rig.link->isInitialized() && !rig.link->isInitializing());
        QCOMPARE(rig.link->status(), QLowEnergyController::UnconnectedState);
    }

    // A failed first connection opens a reconnection window; attempts follow one pause
    // apart and end with the window, whether the error comes later or at once.
    void firstConnectionFails_data() {
        QTest::addColumn<Connect>("mode");
        QTest::newRow("error later") << Connect::Fail;
        // FailAtOnce reports the error from inside connectToDevice, before that call returns.
        QTest::newRow("error inside connectToDevice") << Connect::FailAtOnce;
    }

    void firstConnectionFails() {
        QFETCH(Connect, mode);
        const BleLinkTimings timings = scaled();
        Rig rig(4, timings);
        rig.peripheral.setConnect(mode);
        LogCapture log;
        QVERIFY(rig.link->initialize());
        // A link that never carried reports the end of its window as connectingFailed, not as
        // disconnected.
        QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, sc_wait);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Reinitialize timer has expired!")));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Error occured:")));
        // With the scaled timings the upper bound checked next is 600 / 20 + 2 = 32 attempts; at
        // least two means the window did retry after the first attempt.
        QVERIFY(rig.peripheral.connectAttempts() >= 2);
        // One attempt per pause at most: stale reports of released controllers start none.
        QVERIFY2(rig.peripheral.connectAttempts() <=
                     timings.reconnectWindow / timings.reconnectPause + 2,
                 qPrintable(QString::number(rig.peripheral.connectAttempts())));
        QCOMPARE(rig.disconnected->size(), 0);
        const int attempts = rig.peripheral.connectAttempts();
        // Five pauses, 100 ms with the scaled timings, give a leftover retry time to fire and show
        // in the count.
        QTest::qWait(5 * timings.reconnectPause);
        QCOMPARE(rig.peripheral.connectAttempts(), attempts); // nothing retries after the end
    }

    void linkLossRecovered_data() {
        // bySilence lets the watchdog end the link instead of a dropped link; sharedLink and
        // switchFailsOnce set the peripheral's behaviour for the cases named at their rows.
        QTest::addColumn<bool>("bySilence");
        QTest::addColumn<bool>("sharedLink");
        QTest::addColumn<bool>("switchFailsOnce");
        QTest::newRow("link dropped") << false << false << false;
        QTest::newRow("watchdog") << true << false << false;
        // The link is still up when the watchdog fires: the next attempt must not start
        // before the old controller has let go of the host's link.
        QTest::newRow("watchdog, shared host link") << true << true << false;
        // The host still takes the lost link for up: the first controller after the loss
        // fails to switch notifications on. That is one failed attempt of the window, not
        // a device gone.
        QTest::newRow("link dropped, first switch fails") << false << false << true;
    }

    void linkLossRecovered() {
        QFETCH(bool, bySilence);
        QFETCH(bool, sharedLink);
        QFETCH(bool, switchFailsOnce);
        // With bySilence the watchdog is cut to 100 ms so that the silence after one frame trips
        // it quickly; otherwise it stays at 60 s and never fires within the test.
        Rig rig(4, scaled(bySilence ? 100 : 60000));
        rig.peripheral.setSharedLink(sharedLink);
        QVERIFY(rig.connect());
        LogCapture log;
        // FailOnce is set only after the first connection, so it is the first switch after the
        // loss that fails.
        if (switchFailsOnce) {
            rig.peripheral.setSwitch(Switch::FailOnce);
        }
        if (bySilence) {
            rig.peripheral.notify(frame('\x01')); // starts the watchdog, then silence
        } else {
            rig.peripheral.dropLink();
        }
        // Recovery shows as a second connected signal, while neither disconnected nor
        // connectingFailed is emitted.
        QTRY_COMPARE_WITH_TIMEOUT(rig.connected->size(), 2, sc_wait);
        if (bySilence) {
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("BLE watchdog timeout")));
        }
        if (switchFailsOnce) {
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("DescriptorWriteError")));
        }
        QCOMPARE(rig.disconnected->size(), 0);
        QCOMPARE(rig.failed->size(), 0);
        QVERIFY(rig.link->isInitialized());
        QVERIFY(rig.peripheral.isConnected());
        // After recovery notifications reach the link and sends reach the peripheral again.
        QVERIFY(rig.sync());
        const QByteArray bytes = frame('\x02');
        QVERIFY(rig.link->sendData(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   uint(bytes.size())));
    }

    void linkLossNotRecovered() {
        Rig rig;
        QVERIFY(rig.connect());
        // Every reconnection attempt fails, so the window runs out; a link that had carried
        // reports that as disconnected, unlike firstConnectionFails, where it is connectingFailed.
        rig.peripheral.setConnect(Connect::Fail);
        LogCapture log;
        rig.peripheral.dropLink();
        QTRY_COMPARE_WITH_TIMEOUT(rig.disconnected->size(), 1, sc_wait);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Reinitialize timer has expired!")));
        QCOMPARE(rig.failed->size(), 0);
        QCOMPARE(rig.connected->size(), 1);
        QVERIFY(!rig.link->isInitialized());
        // During the window the link still counted as carrying, but wrote nothing.
    }

    // A plain disconnection, with no error before it, is a tear-down without retry.
    void plainDisconnection_data() {
        QTest::addColumn<bool>("carrying");
        QTest::newRow("carrying") << true;
        QTest::newRow("connecting") << false;
    }

    void plainDisconnection() {
        QFETCH(bool, carrying);
        Rig rig;
        if (carrying) {
            QVERIFY(rig.connect());
        } else {
            // When not carrying, the switch is ignored, so the link stays in set-up while the
            // peripheral is connected.
            rig.peripheral.setSwitch(Switch::Ignore);
            QVERIFY(rig.link->initialize());
            QTRY_VERIFY_WITH_TIMEOUT(rig.peripheral.isConnected(), sc_wait);
        }
        // The attempts made so far are kept to show that the drop below starts no retry.
        const int attempts = rig.peripheral.connectAttempts();
        rig.peripheral.dropLink(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.disconnected->size() + rig.failed->size(), 1, sc_wait);
        // A carrying link reports the end as disconnected; a link still in set-up reports it as
        // connectingFailed.
        QCOMPARE(rig.disconnected->size(), carrying ? 1 : 0);
        // The 50 ms wait, more than two pauses of 20 ms, gives any retry time to start and show in
        // the count.
        QTest::qWait(50);
        QCOMPARE(rig.peripheral.connectAttempts(), attempts);
        QCOMPARE(rig.disconnected->size() + rig.failed->size(), 1);
    }

    void closed_data() {
        QTest::addColumn<int>("when");
        QTest::newRow("carrying") << 0;
        // when picks the state uninitialize is called in: 0 carrying, 1 carrying with the
        // switch-off write never confirmed, 2 still connecting with the connection hanging.
        QTest::newRow("carrying, switch-off never confirmed") << 1;
        QTest::newRow("while connecting") << 2;
    }

    void closed() {
        QFETCH(int, when);
        Rig rig;
        if (when == 2) {
            rig.peripheral.setConnect(Connect::Hang);
            QVERIFY(rig.link->initialize());
        } else {
            QVERIFY(rig.connect());
        }
        if (when == 1) {
            rig.peripheral.setSwitch(Switch::Ignore);
        }
        rig.link->uninitialize();
        // isInitialized turns false at once, while disconnected may come later.
        QVERIFY(!rig.link->isInitialized());
        QTRY_COMPARE_WITH_TIMEOUT(rig.disconnected->size(), 1, sc_wait);
        // A link that carried writes the disable-notification value as its last write; with the
        // switch-off unconfirmed it still goes down.
        if (when != 2) {
            QCOMPARE(rig.peripheral.writes().constLast().value,
                     BleUtils::DISABLE_NOTIFICATION_VALUE);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), sc_wait);
        // The wait checks that no second disconnected and no failure follow the tear-down.
        QTest::qWait(50);
        QCOMPARE(rig.disconnected->size(), 1);
        QCOMPARE(rig.failed->size(), 0);
        QCOMPARE(rig.link->status(), QLowEnergyController::UnconnectedState);
        // The link can be opened again.
        rig.peripheral.setConnect(Connect::Succeed);
        rig.peripheral.setSwitch(Switch::Confirm);
        QVERIFY(rig.link->initialize());
        // In the connecting case no connected came before, so the reopened link counts one;
        // otherwise two.
        QTRY_COMPARE_WITH_TIMEOUT(rig.connected->size(), when == 2 ? 1 : 2, sc_wait);
    }

    // A receiver may destroy the link from inside its signal.
    void destroyedBySignalReceiver() {
        Rig rig;
        QVERIFY(rig.connect());
        QObject::connect(rig.link.get(), &BLEDevice::dataReceived, rig.link.get(), [&rig] {
            // Both frames of the notification arrive before the deferred
            // deletion runs; only the first one releases the link.
            if (BLEDevice* link = rig.link.release())
                link->deleteLater();
        });
        // Two frames in one notification make the receiver run twice while the link still exists.
        rig.peripheral.notify(frame('\x01') + frame('\x02'));
        // Waits until the deferred deletion has run; the short wait after it lets any event still
        // pending run after the deletion.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.link, sc_wait);
        QTest::qWait(20);

        Rig second;
        QVERIFY(second.connect());
        // Here the receiver destroys the link directly, not deferred, from inside disconnected.
        QObject::connect(second.link.get(), &BLEDevice::disconnected, second.link.get(),
                         [&second] { second.link.reset(); });
        second.peripheral.dropLink(true);
        QTRY_VERIFY_WITH_TIMEOUT(!second.link, sc_wait);
    }

    void deviceInfoRenamed() {
        Rig rig;
        QSignalSpy renamed(rig.link.get(), &BLEDevice::nameChanged);
        QBluetoothDeviceInfo info = rig.peripheral.info();
        // Setting the same info again emits no nameChanged; only a changed name emits it and
        // updates name().
        rig.link->setDeviceInfo(info);
        QCOMPARE(renamed.size(), 0);
        info.setName(QStringLiteral("New name"));
        rig.link->setDeviceInfo(info);
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(rig.link->name(), QStringLiteral("New name"));
        QSignalSpy available(rig.link.get(), &BLEDevice::availableChanged);
        // setAvailable(false) on a fresh link emits no availableChanged, so false is not a change
        // for it.
        rig.link->setAvailable(false);
        QCOMPARE(available.size(), 0);
    }

    // On this machine's own stack, without an adapter: the attempt fails inside Qt, the
    // window runs out and the link reports the failure once.
    void missingAdapterOnThisHost() {
        // Uses the host's real Qt stack and runs only where no adapter is present, since the
        // failure it checks needs a missing adapter.
        QtBleBackend qt;
        if (qt.hasAdapter()) {
            QSKIP("this host has a Bluetooth adapter");
        }
        // A device info built by hand and marked Low Energy, as a scan would report it.
        QBluetoothDeviceInfo info(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:7E")),
                                  QStringLiteral("Cycler"), 0);
        info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
        BLEDevice link(info, nullptr, scaled());
        QSignalSpy failed(&link, &BLEDevice::connectingFailed);
        QSignalSpy connected(&link, &BLEDevice::connected);
        link.initialize();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, sc_wait);
        // The further 100 ms wait checks that no second failure follows the first.
        QTest::qWait(100);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(connected.size(), 0);
        QVERIFY(!link.isInitializing());
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestBleDevice)
#include "tst_bledevice.moc"
