#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "bluetooth/bleutils.h"
#include "connection/bletransportlink.h"
#include "connection/connection.h"
#include "connection/initialisationretry.h"
#include "flexprograms.h"
#include "logcapture.h"
#include "protocol/ctpframes.h"
#include "protocol/protoio.h"
#include "simblebackend.h"
#include "simblecycler.h"
#include "simbleperipheral.h"
#include "simmessageframing.h"

// Scaled supervision of the link for the connection tests; the watchdog long enough
// that a device streaming its state never trips it.
inline BleLinkTimings scaledBleTimings() {
    BleLinkTimings timings;
    timings.watchdog = 3000;
    // A set-up and initialisation get as many resend periods as with the real times.
    timings.connecting = 3000;
    timings.reconnectPause = 20;
    timings.reconnectWindow = 600;
    // As many connecting times as with the real times.
    timings.attempt = PCR::BleUtils::ATTEMPT_TIMEOUT_MS / PCR::BleUtils::CONNECTING_TIMEOUT_MS *
                      timings.connecting;
    return timings;
}

// A time stretched by a factor.
inline int stretched(int time, double factor) {
    return int(std::lround(time * factor));
}

// The link's times stretched by a factor.
inline BleLinkTimings stretched(const BleLinkTimings& timings, double factor) {
    BleLinkTimings longer;
    longer.watchdog = stretched(timings.watchdog, factor);
    longer.connecting = stretched(timings.connecting, factor);
    longer.reconnectPause = stretched(timings.reconnectPause, factor);
    longer.reconnectWindow = stretched(timings.reconnectWindow, factor);
    longer.attempt = stretched(timings.attempt, factor);
    return longer;
}

// A simulated cycler behind a simulated peripheral, and the Bluetooth LE connection to it
// in the main thread, as the device object runs it, with a spy on each of its signals.
template <typename ConnectionT, typename SimDeviceT>
class BleRig {
public:
    static constexpr int sc_wait = 20000;
    using Factory = std::function<ConnectionT*(const QBluetoothDeviceInfo&)>;

    BleRig(int generation, const typename SimDeviceT::Config& config, Factory factory)
        : peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:40")),
                     QStringLiteral("Sim Cycler"), generation)
        , device(config)
        , cycler(peripheral, device)
        , m_factory(std::move(factory))
        , m_write(SimBlePeripheral::serviceOfGeneration(generation).write) {
        backend.attach(&peripheral);
    }

    void open() {
        connection.reset(m_factory(peripheral.info()));
        ConnectionT* c = connection.get();
        init = std::make_unique<QSignalSpy>(c, &Connection::deviceInitFinished);
        handle = std::make_unique<QSignalSpy>(c, &Connection::isHandleConnectedChanged);
        programs = std::make_unique<QSignalSpy>(c, &Connection::programReceived);
        states = std::make_unique<QSignalSpy>(c, &Connection::currentStateChanged);
        chart = std::make_unique<QSignalSpy>(c, &Connection::chartDataReceived);
        busy = std::make_unique<QSignalSpy>(c, &ConnectionT::deviceBusyChanged);
        notSent = std::make_unique<QSignalSpy>(c, &ConnectionT::messageNotSent);
        failed = std::make_unique<QSignalSpy>(c, &ConnectionT::connectingFailed);
        QMetaObject::invokeMethod(c, "connectionInit", Qt::QueuedConnection);
    }

    bool initialised() {
        return QTest::qWaitFor([this] { return connection->isDeviceInitialized(); }, sc_wait) &&
               QTest::qWaitFor([this] { return device.isStreaming(); }, sc_wait);
    }

    // Every request for the stored program has been answered. The device answers them in
    // order, so the last program received then answers the newest request, also when a
    // slow machine had an initialisation step asked twice.
    bool programRequestsAnswered() const {
        return programs->size() > 0 &&
               programs->size() ==
                   device.receivedLog().count(QStringLiteral("ACTION GET_CURRENT_PROGRAM"));
    }

    // Every write of the application to the write characteristic.
    QList<QByteArray> frames() const { return peripheral.writesTo(m_write); }
    bool stateReported(PCRConst::DeviceStatus status) const {
        return states->contains(QVariantList{QVariant::fromValue(status)});
    }

    SimBleBackend backend;
    SimBlePeripheral peripheral;
    SimDeviceT device;
    SimBleCycler cycler;
    std::unique_ptr<ConnectionT> connection;
    std::unique_ptr<QSignalSpy> init, handle, programs, states, chart, busy, notSent, failed;

private:
    Factory m_factory;
    QBluetoothUuid m_write;
};

// Whether a frame of the cycler's announces a payload of the given size.
inline bool announcesPayloadOf(const QByteArray& frame, int size) {
    const auto announcement = AckMes::fromByteArray(frame);
    return announcement && announcement->payloadSize() == size;
}

// The size of the payload that carries a program, as the cycler announces it. The
// program message has the same type number in generations 3 and 4.
template <typename Program>
int programPayloadSize(const Program& program) {
    return int(SimMessageFraming::frame(ProtocolV4::PCR_PROTOCOL, program).size());
}

// The radio loses every frame, both ways, for a while, once: beginning a while after the
// cycler announced a payload of the given size (its answer), whose data follows at once.
// Made before the connection is opened; destroyed before the rig.
class FrameLossOnce {
public:
    template <typename Device>
    FrameLossOnce(Device& device, SimBleCycler& cycler, int answerSize, int after, int duration) {
        m_start.setSingleShot(true);
        m_start.setInterval(after);
        m_end.setSingleShot(true);
        m_end.setInterval(duration);
        QObject::connect(&device, &Device::frameOut, &m_start,
                         [this, answerSize](const QByteArray& frame) {
                             if (!m_begun && announcesPayloadOf(frame, answerSize)) {
                                 m_begun = true;
                                 m_start.start();
                             }
                         });
        QObject::connect(&m_start, &QTimer::timeout, &m_end, [this, &cycler] {
            SimFaults lost;
            lost.loss = 1.0;
            cycler.setFaults(lost);
            m_end.start();
        });
        QObject::connect(&m_end, &QTimer::timeout, &m_start, [this, &cycler] {
            cycler.setFaults(SimFaults());
            m_over = true;
        });
    }

    bool over() const { return m_over; }

private:
    QTimer m_start;
    QTimer m_end;
    bool m_begun = false;
    bool m_over = false;
};

// Checks that both Bluetooth LE transports must pass; each is called from a test slot
// with a fresh rig and ends the test on the first failure.
namespace BleTransportChecks {

// A cycler that announces its answers again and again without ever sending their data:
// no progress, so the attempt ends with the device shown not connected, reported once.
template <typename Rig>
void answersAnnouncedWithoutData(Rig& rig) {
    rig.device.peer().setKeepAnnouncing(true);
    rig.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, Rig::sc_wait);
    QVERIFY(!rig.connection->isDeviceInitialized());
    QVERIFY(rig.device.peer().counters().reannouncements > InitialisationRetry::sc_attempts);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), Rig::sc_wait);
    QCOMPARE(rig.failed->size(), 1);
}

// A cycler holding a stored program of 8 kB whose radio loses every frame for a while
// during its transfer (lossAfter milliseconds after it was announced, for lossFor
// milliseconds); the cycler then sends the program from its start again. The
// data of the transfer started over takes the answer further: the device connects
// with the whole program on its first link within wait.
template <typename Rig, typename Program>
void storedProgramThroughFrameLoss(Rig& rig, const Program& program, int lossAfter, int lossFor,
                                   const std::function<void()>& open, int wait) {
    rig.device.setProgram(program);
    rig.device.peer().setStartsOverOnResend(true);
    const FrameLossOnce loss(rig.device, rig.cycler, programPayloadSize(program), lossAfter,
                             lossFor);
    open();
    QVERIFY(QTest::qWaitFor(
        [&rig] {
            return (rig.connection->isDeviceInitialized() && !rig.programs->isEmpty()) ||
                   !rig.failed->isEmpty();
        },
        wait));
    QVERIFY(loss.over());
    QVERIFY(rig.device.peer().counters().startedOver > 0);
    QCOMPARE(rig.failed->size(), 0);
    QVERIFY(rig.connection->isDeviceInitialized());
    QCOMPARE(rig.handle->size(), 1);
    QCOMPARE(rig.programs->size(), 1);
    Program readBack;
    QVERIFY(ProtoIO::parseDelimited(readBack, rig.programs->constFirst().at(0).toByteArray()));
    QCOMPARE(FlexPrograms::serialized(readBack), FlexPrograms::serialized(program));
}

// The milliseconds a round trip of the simulated radio (a frame of the cycler's and the
// application's answer to it) takes on this machine now, as a test waits for it: the rig,
// not yet open, reads the given program at its initialisation, its radio carrying a frame
// each way in frameTime milliseconds, and the round trips are timed from the program's
// announcement to its arrival. Under load each timer of the radio and each pass of the
// test's wait ends late by about the same time whatever its period, so a radio of frames
// of a few milliseconds slows by a factor that the connection's own, far longer, times
// do not. Zero when the program did not arrive.
template <typename Rig, typename Program>
double measuredRoundTrip(Rig& rig, const Program& program, int frameTime) {
    using Device = std::remove_reference_t<decltype(rig.device)>;
    rig.device.setProgram(program);
    QElapsedTimer clock;
    int framesBefore = 0;
    const int size = programPayloadSize(program);
    QObject::connect(&rig.device, &Device::frameOut, &rig.peripheral,
                     [&rig, &clock, &framesBefore, size](const QByteArray& frame) {
                         if (!clock.isValid() && announcesPayloadOf(frame, size)) {
                             clock.start();
                             framesBefore = rig.device.peer().counters().framesOut;
                         }
                     });
    rig.cycler.setLatency(frameTime);
    rig.open();
    // However slow the machine, the program arrives or the attempt ends; the bound only
    // keeps a hung rig from holding the test.
    const bool arrived = QTest::qWaitFor(
        [&rig] { return !rig.programs->isEmpty() || !rig.failed->isEmpty(); }, 600000);
    const int frames = rig.device.peer().counters().framesOut - framesBefore;
    if (!arrived || rig.programs->isEmpty() || !clock.isValid() || frames <= 0) {
        return 0.0;
    }
    return double(clock.elapsed()) / frames;
}

// storedProgramThroughFrameLoss on a link of scaled times whose radio carries a frame
// each way in frameTime milliseconds. As with the real times, the connection's and the
// cycler's times are so many of the radio's round trips: every time of the check (those
// of the link, the resend periods of both sides, the loss and its start) is stretched by
// how much slower than on an idle link the radio runs on this machine now, measured over
// a clean transfer of the program's first steps just before. The transfer is then bounded
// by its length in round trips, not by the machine's load. makeRig makes a rig whose
// times are all stretched by the factor given.
template <typename Rig, typename Program>
void storedProgramThroughFrameLossAtRadioPace(
    const std::function<std::unique_ptr<Rig>(double)>& makeRig, const Program& program,
    int frameTime, int lossAfter, int lossFor) {
    constexpr int measuredShare = 8; // of the program's steps, for a transfer of about 1 kB
    Program firstSteps = program;
    const int kept = program.steps_size() / measuredShare;
    firstSteps.mutable_steps()->DeleteSubrange(kept, program.steps_size() - kept);
    const double roundTrip = measuredRoundTrip(*makeRig(1.0), firstSteps, frameTime);
    QVERIFY2(roundTrip > 0.0, "the program's first steps did not arrive on a clean link");
    const double slowdown = std::max(1.0, roundTrip / (2.0 * frameTime));
    qInfo("A round trip of the simulated radio takes %.1f ms (%d ms on an idle link)", roundTrip,
          2 * frameTime);
    const std::unique_ptr<Rig> rig = makeRig(slowdown);
    storedProgramThroughFrameLoss(
        *rig, program, stretched(lossAfter, slowdown), stretched(lossFor, slowdown),
        [&rig, frameTime] {
            rig->cycler.setLatency(frameTime);
            rig->open();
        },
        stretched(Rig::sc_wait + scaledBleTimings().attempt, slowdown));
}

// The link's frames are padded to 20 bytes on their way out.
template <typename Rig>
void framesPadded(Rig& rig) {
    rig.open();
    QVERIFY(rig.initialised());
    rig.device.peer().reset();
    rig.peripheral.clearWrites();
    const QByteArray shortFrame = QByteArray::fromHex("7e05430102");
    const QByteArray fullFrame = QByteArray(20, '\x33').replace(0, 1, "\x7e");
    QMetaObject::invokeMethod(rig.connection.get(), "sendTpData", Q_ARG(QByteArray, shortFrame));
    QMetaObject::invokeMethod(rig.connection.get(), "sendTpData", Q_ARG(QByteArray, fullFrame));
    const QList<QByteArray> frames = rig.frames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0], shortFrame + QByteArray(15, '\0'));
    QCOMPARE(frames[1], fullFrame);
}

// The link is lost for good: the transport resets before anything else hears of it,
// and a new connection takes the device up again.
template <typename Rig>
void linkLostForGood(Rig& rig, const QString& resetLine) {
    LogCapture log;
    rig.open();
    QVERIFY(rig.initialised());
    rig.device.sendRawPayload(QByteArray::fromHex("0700000000")); // DEVICE_BUSY
    QTRY_VERIFY_WITH_TIMEOUT(rig.connection->isDeviceBusy(), Rig::sc_wait);
    rig.peripheral.setConnect(SimBlePeripheral::Connect::Fail);
    rig.peripheral.dropLink();
    QTRY_COMPARE_WITH_TIMEOUT(rig.handle->size(), 2, Rig::sc_wait);
    QCOMPARE(rig.handle->last().at(0).toBool(), false);
    QCOMPARE(rig.init->size(), 2);
    QVERIFY(!rig.connection->isDeviceInitialized());
    QVERIFY(!rig.connection->isDeviceBusy());
    QCOMPARE(rig.busy->last().at(0).toBool(), false);
    QCOMPARE(rig.failed->size(), 0); // a loss, not a failed connection
    QVERIFY(log.contains(QtInfoMsg, resetLine));

    // As the device object does, a new connection takes the device up again.
    rig.peripheral.setConnect(SimBlePeripheral::Connect::Succeed);
    rig.open();
    QVERIFY(rig.initialised());
}

// A connection that cannot be made is reported once, after the transport reset; a
// second start while the attempt runs starts nothing.
template <typename Rig>
void connectingFailedRelayed(Rig& rig) {
    rig.peripheral.setConnect(SimBlePeripheral::Connect::Hang);
    rig.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.handle->size(), 1, Rig::sc_wait);
    rig.connection->connectionInit();
    rig.connection->connectDevice();
    QCOMPARE(rig.peripheral.controllersCreated(), 1);
    bool handleAtRelay = true;
    auto* connection = rig.connection.get();
    QObject::connect(connection, &std::remove_pointer_t<decltype(connection)>::connectingFailed,
                     connection, [&] { handleAtRelay = connection->isHandleConnected(); });
    QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, Rig::sc_wait);
    QVERIFY(!handleAtRelay);
    QCOMPARE(rig.handle->size(), 2);
    QCOMPARE(rig.peripheral.controllersCreated(), 1);
}

// The user's disconnect: notifications off, then the link closes; the handle flag stays
// set until the link says it is down.
template <typename Rig>
void disconnectHandle(Rig& rig) {
    rig.open();
    QVERIFY(rig.initialised());
    QMetaObject::invokeMethod(rig.connection.get(), "disconnectHandle");
    QVERIFY(rig.connection->isHandleConnected());
    QVERIFY(!rig.connection->isDeviceInitialized());
    QTRY_COMPARE_WITH_TIMEOUT(rig.handle->size(), 2, Rig::sc_wait);
    QVERIFY(!rig.connection->isHandleConnected());
    QCOMPARE(rig.peripheral.writes().constLast().value, PCR::BleUtils::DISABLE_NOTIFICATION_VALUE);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), Rig::sc_wait);
    QCOMPARE(rig.failed->size(), 0);
}

// Without its link (the device became unavailable) the connection does nothing.
template <typename Rig>
void deviceUnavailable(Rig& rig) {
    rig.open();
    QVERIFY(rig.initialised());
    QSignalSpy updated(rig.connection.get(), &Connection::dataUpdated);
    QSignalSpy relayed(rig.connection.get(),
                       &std::remove_reference_t<decltype(*rig.connection)>::availableChanged);
    // The link reports it from inside its own signal: the transport lets go of the link
    // there, and the relay after it still runs on a live link.
    BLEDevice* link = rig.connection->bleDevice().data();
    link->setAvailable(true);
    link->setAvailable(false);
    QCOMPARE(relayed.size(), 2);
    QCOMPARE(relayed.last().at(0).toBool(), false);
    QVERIFY(!rig.connection->isConnected());
    QVERIFY(!rig.connection->isDeviceInitialized());
    QVERIFY(rig.connection->connectionID().isEmpty());
    QVERIFY(!rig.connection->bleDevice());
    QVERIFY(updated.size() >= 1);
    QVERIFY(!rig.connection->sendMessage(reinterpret_cast<const unsigned char*>("\x7e"), 1));
    rig.connection->connectionInit();
    rig.connection->connectDevice();
    QMetaObject::invokeMethod(rig.connection.get(), "disconnectHandle");
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), Rig::sc_wait);
}

// A connection destroyed while initialised closes its link.
template <typename Rig>
void destroyedWhileInitialised(Rig& rig) {
    rig.open();
    QVERIFY(rig.initialised());
    rig.connection.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), Rig::sc_wait);
}

// A hostile peripheral: garbage, unsolicited frames, oversized values and notifications
// of another characteristic in between; the states go on and the link stays bounded.
template <typename Rig>
void hostileNotifications(Rig& rig, const QBluetoothUuid& otherCharacteristic) {
    rig.open();
    QVERIFY(rig.initialised());
    QRandomGenerator random(77);
    for (int i = 0; i < 300; ++i) {
        QByteArray junk(int(random.bounded(1, 60)), '\0');
        for (char& c : junk) {
            c = char(random.bounded(256));
        }
        switch (i % 4) {
        case 0:
            rig.peripheral.notify(junk);
            break;
        case 1: // an acknowledgement of an id never sent
            rig.peripheral.notify(QByteArray::fromHex("7ef5610000") + QByteArray(15, '\0'));
            break;
        case 2:
            rig.peripheral.notify(otherCharacteristic, junk);
            break;
        default:
            rig.peripheral.notify(QByteArray(4096, '\x7e'));
            break;
        }
    }
    const int points = int(rig.chart->size());
    QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 5, Rig::sc_wait);
    QVERIFY(rig.connection->bleDevice()->bufferedBytes() < PCR::BleUtils::BLE_DATA_SIZE);
    QVERIFY(rig.connection->isDeviceInitialized());
}

// A device that reports no name but answers its initialisation is not shown as
// initialised; it keeps the link it was connected through past the connecting time.
template <typename Rig>
void keepsLinkPastConnectingTime(Rig& rig) {
    const int points = int(rig.chart->size());
    QTest::qWait(scaledBleTimings().connecting + 500);
    QCOMPARE(rig.failed->size(), 0);
    QCOMPARE(rig.handle->size(), 1);
    QCOMPARE(rig.peripheral.controllersCreated(), 1);
    QVERIFY(rig.peripheral.isConnected());
    QVERIFY(rig.chart->size() > points);
    QVERIFY(!rig.connection->isDeviceInitialized());
}

// A cycler that never answers one initialisation request and whose link drops each time
// it receives it: the link comes back on its own within the attempt and the sequence
// starts over, and each time the request counts as unanswered. After the last attempt
// the connection fails, once, and the link is closed.
template <typename Rig>
void reconnectionsCountAgainstTheStep(Rig& rig, const QString& request) {
    QObject::connect(&rig.device, &std::remove_reference_t<decltype(rig.device)>::messageReceived,
                     &rig.peripheral, [&rig, request](const QString& name) {
                         if (name == request) {
                             QTimer::singleShot(0, &rig.peripheral,
                                                [&rig] { rig.peripheral.dropLink(); });
                         }
                     });
    rig.open();
    QTRY_COMPARE_WITH_TIMEOUT(rig.failed->size(), 1, Rig::sc_wait);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.peripheral.isConnected(), Rig::sc_wait);
    QCOMPARE(rig.failed->size(), 1);
    QVERIFY(!rig.connection->isHandleConnected());
    QVERIFY(!rig.connection->isDeviceInitialized());
    QVERIFY(rig.peripheral.controllersCreated() > 1); // it came back on its own
    const int asked = int(rig.device.receivedLog().count(request));
    QVERIFY2(asked <= InitialisationRetry::sc_attempts, qPrintable(QString::number(asked)));
}

// The watchdog takes a silent link up again without closing it: the answer to a read
// of the program that the device owed on the old link is lost with it and no longer
// awaited, so a program the device reports during the next upload is passed on. The rig
// is open and ready; upload is a program of the device's generation.
template <typename Rig>
void readLostWithWatchdogReconnection(Rig& rig, const ProgramPtr& upload) {
    rig.device.holdProgramAnswers();
    rig.connection->getProgramFromDevice();
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.heldProgramAnswers(), 1, Rig::sc_wait);
    // The device confirmed the read before it sent these states.
    const qsizetype points = rig.chart->size();
    QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > points + 1, Rig::sc_wait);
    const qsizetype handleChanges = rig.handle->size();
    LogCapture log;
    SimFaults silent;
    silent.loss = 1.0;
    rig.cycler.setFaults(silent);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, QStringLiteral("BLE watchdog timeout")),
                             Rig::sc_wait);
    rig.cycler.setFaults(SimFaults());
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.heldProgramAnswers(), 0, Rig::sc_wait);
    const qsizetype again = rig.chart->size();
    QTRY_VERIFY_WITH_TIMEOUT(rig.chart->size() > again + 1, Rig::sc_wait);
    QCOMPARE(rig.handle->size(), handleChanges);

    rig.connection->setProgram(upload);
    rig.connection->sendCurrentProgram();
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.programsReceived(), 1, Rig::sc_wait);
    const qsizetype programs = rig.programs->size();
    // The program message has the same type number in generations 3 and 4.
    rig.device.sendMessage(ProtocolV4::PCR_PROTOCOL, rig.device.program());
    QTRY_COMPARE_WITH_TIMEOUT(rig.programs->size(), programs + 1, Rig::sc_wait);
}

// The watchdog takes a silent link up again without closing it: a rename handed in
// while the radio is silent stays pending through that reconnection and reaches the
// device once it is heard again; nothing is given up or told. The rig is open and ready.
template <typename Rig>
void renameKeptThroughWatchdogReconnection(Rig& rig) {
    QSignalSpy notTaken(rig.connection.get(), &Connection::settingsChangeNotTaken);
    const qsizetype handleChanges = rig.handle->size();
    LogCapture log;
    SimFaults silent;
    silent.loss = 1.0;
    rig.cycler.setFaults(silent);
    rig.connection->setMachineName(QStringLiteral("Kept T"));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, QStringLiteral("BLE watchdog timeout")),
                             Rig::sc_wait);
    rig.cycler.setFaults(SimFaults());
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(rig.device.settings().machinename()),
                              QStringLiteral("Kept T"), Rig::sc_wait);
    QCOMPARE(rig.connection->machineName(), QStringLiteral("Kept T"));
    QCOMPARE(rig.handle->size(), handleChanges);
    QCOMPARE(notTaken.count(), 0);
}

} // namespace BleTransportChecks
