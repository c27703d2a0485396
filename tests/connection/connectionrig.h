#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include "connection/connection.h"
#include "connection/initialisationretry.h"
#include "cyclerbehaviours.h"
#include "logcapture.h"
#include "manualtimers.h"
#include "simhidbackend.h"

// Records, in the test's thread, what a connection announces from its own thread.
class ConnectionRecorder : public QObject {
public:
    explicit ConnectionRecorder(Connection* connection) {
        const auto queued = Qt::QueuedConnection;
        connect(
            connection, &Connection::currentStateChanged, this,
            [this](PCRConst::DeviceStatus state) { states.append(state); }, queued);
        connect(
            connection, &Connection::deviceInitFinished, this, [this] { ++initFinished; }, queued);
        connect(
            connection, &Connection::isHandleConnectedChanged, this,
            [this](bool connected) { handle.append(connected); }, queued);
        connect(
            connection, &Connection::dataUpdated, this, [this] { ++dataUpdated; }, queued);
        connect(
            connection, &Connection::programReceived, this,
            [this](const QByteArray& message, int generation) {
                programs.append(message);
                generations.append(generation);
            },
            queued);
        connect(
            connection, &Connection::chartDataReceived, this,
            [this](ChartData point) { chart.append(point); }, queued);
        connect(
            connection, &Connection::startDateChanged, this, [this] { ++startDates; }, queued);
        connect(
            connection, &Connection::attemptTimedOut, this, [this] { ++attemptTimedOut; }, queued);
    }

    QList<PCRConst::DeviceStatus> states;
    QList<bool> handle;
    QList<QByteArray> programs;
    QList<int> generations;
    QList<ChartData> chart;
    int initFinished = 0;
    int dataUpdated = 0;
    int startDates = 0;
    int attemptTimedOut = 0;
};

// A simulated cycler on the simulated USB link, and a connection to it in a thread of
// its own, as the device object runs it.
template <typename ConnectionT, typename SimDeviceT>
class ConnectionRig {
public:
    using Factory = std::function<ConnectionT*(const HidDeviceEntry&)>;

    // prepare runs on the simulated cycler before the connection starts.
    ConnectionRig(const HidDeviceEntry& entry, const typename SimDeviceT::Config& config,
                  Factory factory, const std::function<void(SimDeviceT&)>& prepare = {})
        : usb(entry, config)
        , m_factory(std::move(factory)) {
        backend.attach(&usb);
        if (prepare) {
            prepare(usb);
        }
        open(entry);
    }

    ~ConnectionRig() {
        close();
        thread.quit();
        thread.wait();
    }

    void open(const HidDeviceEntry& entry) {
        connection = m_factory(entry);
        recorder = std::make_unique<ConnectionRecorder>(connection);
        connection->moveToThread(&thread);
        if (!thread.isRunning()) {
            thread.start();
        }
        QMetaObject::invokeMethod(connection, "connectionInit", Qt::QueuedConnection);
    }

    // As the device object ends a connection: closed in its thread, then deleted there.
    void close() {
        if (!connection) {
            return;
        }
        ConnectionT* doomed = connection;
        connection = nullptr;
        QMetaObject::invokeMethod(doomed, "disconnectHandle", Qt::DirectConnection);
        QMetaObject::invokeMethod(
            doomed, [doomed] { delete doomed; }, Qt::BlockingQueuedConnection);
    }

    // A bound for the condition, never a wait of its own: the sanitizer build on a
    // loaded machine may take its time over the sequence.
    bool waitInitialised(int timeout = 30000) {
        return QTest::qWaitFor([this] { return connection->isDeviceInitialized(); }, timeout);
    }

    SimHidBackend backend;
    SimDeviceT usb;
    QThread thread;
    ConnectionT* connection = nullptr;
    std::unique_ptr<ConnectionRecorder> recorder;

private:
    Factory m_factory;
};

// Fires the named timer, in its thread, at most maxFires times, until done() holds;
// false when it does not within wait milliseconds. Between two fires, whatever the
// expiry set off runs.
inline bool fireUntil(const ManualTimers& timers, const QString& name,
                      const std::function<bool()>& done, int maxFires, int wait = 30000) {
    const QDeadlineTimer deadline(wait);
    int fired = 0;
    while (!done() && !deadline.hasExpired()) {
        if (fired < maxFires && timers.fire(name)) {
            ++fired;
            QCoreApplication::processEvents();
        } else {
            QTest::qWait(1); // the timer is not running yet, or its effect is on its way
        }
    }
    return done();
}

// The name of the CTP engine's resend timer, for ManualTimers.
inline const QString sc_ctpResend = QStringLiteral("ctp.resend");

// Waits until done() holds, at most wait milliseconds, while the connection's CTP resend
// timer, held by the test (ManualTimers made with sc_ctpResend), expires as a real one
// would, but only when the link is quiet: every report the host wrote has reached the
// cycler, the host has read everything the cycler sent, and the timer has run for its
// interval. What is resent was thus lost on the wire, never kept from the cycler by a
// stall of the test's thread, where the cycler runs, nor left unread by a stall of the
// connection's: no stall of either uses up the engine's resends. A payload waiting
// behind a transfer starts at an expiry as well. Each expiry after which the host wrote
// a report counts in resent, when given. Fails the test when no timer of that name was
// ever made: an unheld timer would meet the stalls this rules out by chance.
template <typename Rig>
bool resendUntil(const ManualTimers& timers, Rig& rig, const std::function<bool()>& done,
                 int wait = 30000, int* resent = nullptr) {
    const QDeadlineTimer deadline(wait);
    while (!done() && !deadline.hasExpired()) {
        if (ManualTimer* const timer = timers.newest(sc_ctpResend)) {
            // Runs in the connection's thread, between two of its polls, while the
            // cycler's thread waits here.
            QMetaObject::invokeMethod(
                timer,
                [timer, &rig, resent] {
                    if (timer->isActive() && timer->sinceStart() >= timer->interval() &&
                        rig.usb.reportsOnTheirWay() == 0 && rig.usb.sendingsOnTheirWay() == 0 &&
                        rig.usb.reportsForHost() == 0) {
                        const int written = rig.usb.reportsWritten();
                        timer->fire();
                        if (resent && rig.usb.reportsWritten() > written) {
                            ++*resent;
                        }
                    }
                },
                Qt::BlockingQueuedConnection);
        }
        QTest::qWait(1);
    }
    if (!timers.made(sc_ctpResend)) {
        QTest::qFail(
            qPrintable(QStringLiteral("No timer named %1 was made to hold").arg(sc_ctpResend)),
            __FILE__, __LINE__);
        return false;
    }
    return done();
}

// The index of the first log entry at or after from that contains text; -1 if none.
inline int indexOfLog(const LogCapture& log, const QString& text, int from = 0) {
    const auto entries = log.entries();
    for (int i = from; i < entries.size(); ++i) {
        if (entries[i].text.contains(text)) {
            return i;
        }
    }
    return -1;
}

// The i-th of a run of damaged copies of a valid payload: every third one random bytes,
// the others the payload with one byte changed and cut short; the type byte in front is
// below typeLimit.
inline QByteArray damagedPayload(const QByteArray& valid, QRandomGenerator& random, int i,
                                 int typeLimit) {
    QByteArray payload = valid;
    if (i % 3 == 0) {
        payload.resize(int(random.bounded(1, 80)));
        for (char& c : payload) {
            c = char(random.bounded(256));
        }
    } else {
        payload[int(random.bounded(payload.size()))] = char(random.bounded(256));
        payload.truncate(int(random.bounded(1, int(payload.size()) + 1)));
    }
    payload[0] = char(random.bounded(typeLimit));
    return payload;
}

// Checks that every USB transport passes, on a rig with the members of ConnectionRig.
namespace UsbTransportChecks {
// A run request after another one: the device takes each, and a state reports the
// second as reported.
template <typename Rig>
void runRequest(Rig& rig, int request, PCRConst::DeviceStatus reported, int wait) {
    // Start from a status other than the one requested.
    const int other =
        request == int(PCRConst::DS_PAUSED) ? int(PCRConst::DS_RUNNING) : int(PCRConst::DS_PAUSED);
    QMetaObject::invokeMethod(rig.connection, "setState", Qt::QueuedConnection, Q_ARG(int, other));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.usb.device().status()), other, wait);
    // States the device sent before it took the first request are still on their way;
    // they have all arrived once the host has heard the new status, as the device sends
    // its states in order. Only then can a state answer the second request.
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig.recorder->states.isEmpty() && int(rig.recorder->states.constLast()) == other, wait);
    rig.recorder->states.clear();
    QMetaObject::invokeMethod(rig.connection, "setState", Qt::QueuedConnection,
                              Q_ARG(int, request));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.usb.device().status()), request, wait);
    QTRY_VERIFY_WITH_TIMEOUT(rig.recorder->states.contains(reported), wait);
}

// The cycler interleaves payloads for ever from request on (interleaveForEver): every
// chunk is new data of the reception under way, so the wait for the answer goes on,
// but the attempt ends at its bound (milliseconds, counted from the rig's making). Its
// initialisation is given up, reported once, and nothing more is asked. makeRig makes
// and opens the rig, its cycler set so, its connection's attempt bounded as given.
// The cycler runs in the test's thread. When that thread stops for longer than the bound
// before the cycler is asked (a machine many times slower, the sanitizer writing a
// report), the attempt ends before the cycler interleaves anything: such an attempt
// must end as well, but checks nothing of the interleaving, so the check starts again
// with a bound twice as long, up to sc_longestBound times the one given.
template <typename Rig>
void attemptEndsAtItsBound(const std::function<std::unique_ptr<Rig>(int)>& makeRig,
                           const QString& request, int bound, int wait) {
    constexpr int sc_longestBound = 8;
    for (int attempt = bound;; attempt *= 2) {
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<Rig> rig = makeRig(attempt);
        QTRY_COMPARE_WITH_TIMEOUT(rig->recorder->attemptTimedOut, 1, wait + attempt);
        QVERIFY2(clock.elapsed() >= attempt * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!rig->connection->isDeviceInitialized());
        QVERIFY(log.contains(QtWarningMsg,
                             QStringLiteral("not initialised within %1 ms").arg(attempt)));
        // The cycler has heard every report the connection wrote in its attempt.
        QTRY_COMPARE_WITH_TIMEOUT(rig->usb.reportsOnTheirWay(), 0, wait);
        const int asked = int(rig->usb.device().receivedLog().count(request));
        if (asked == 0 && attempt < sc_longestBound * bound) {
            qInfo("The cycler was not asked within an attempt of %d ms; again with a longer one",
                  attempt);
            continue;
        }
        QVERIFY2(asked >= 1 && asked <= InitialisationRetry::sc_attempts,
                 qPrintable(QStringLiteral("asked %1 times").arg(asked)));
        // The cycler goes on as before; the connection asks nothing more and tells nothing
        // more for another bound.
        const int startedOver = rig->usb.device().peer().counters().startedOver;
        QElapsedTimer after;
        after.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig->usb.device().peer().counters().startedOver > startedOver &&
                                     after.elapsed() >= attempt,
                                 wait + attempt);
        QCOMPARE(rig->recorder->attemptTimedOut, 1);
        QCOMPARE(int(rig->usb.device().receivedLog().count(request)), asked);
        QVERIFY(rig->connection->isConnected());
        return;
    }
}

// The device object closes the link from the main thread; the close runs in the
// connection's thread.
template <typename Rig>
void disconnectFromAnotherThread(Rig& rig, int wait) {
    QMetaObject::invokeMethod(rig.connection, "disconnectHandle", Qt::DirectConnection);
    QVERIFY(!rig.connection->isConnected());
    QCOMPARE(rig.backend.openHandles(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->handle, (QList<bool>{true, false}), wait);
}
// A rename handed to the connection after its link closed (asked as the cable went)
// cannot reach the device: it is given up at once, told once, and the name the device
// last confirmed is held again.
template <typename Rig>
void renameAfterCloseGivenUp(Rig& rig, int wait) {
    const QString own = rig.connection->machineName();
    QVERIFY(!own.isEmpty());
    int notTaken = 0;
    QObject::connect(
        rig.connection, &Connection::settingsChangeNotTaken, rig.recorder.get(),
        [&notTaken] { ++notTaken; }, Qt::QueuedConnection);
    rig.usb.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(rig.recorder->handle, (QList<bool>{true, false}), wait);
    QMetaObject::invokeMethod(rig.connection, "setMachineName", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("Late")));
    QTRY_COMPARE_WITH_TIMEOUT(notTaken, 1, wait);
    QCOMPARE(rig.connection->machineName(), own);
}
} // namespace UsbTransportChecks
