#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QTest>
#include <QThread>

#include "connection/connection.h"
#include "logcapture.h"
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
    }

    QList<PCRConst::DeviceStatus> states;
    QList<bool> handle;
    QList<QByteArray> programs;
    QList<int> generations;
    QList<ChartData> chart;
    int initFinished = 0;
    int dataUpdated = 0;
    int startDates = 0;
};

// A simulated cycler on the simulated USB link, and a connection to it in a thread of
// its own, as the device object runs it.
template <typename ConnectionT, typename SimDeviceT>
class ConnectionRig {
public:
    using Factory = std::function<ConnectionT*(const HidDeviceEntry&)>;

    ConnectionRig(const HidDeviceEntry& entry, const typename SimDeviceT::Config& config,
                  Factory factory)
        : usb(entry, config)
        , m_factory(std::move(factory)) {
        backend.attach(&usb);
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

    bool waitInitialised(int timeout = 10000) {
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
