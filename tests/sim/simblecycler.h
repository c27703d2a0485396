#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "simbleperipheral.h"
#include "simwire.h"

// A simulated cycler behind a simulated Bluetooth LE peripheral: what the application
// writes reaches the device's CTP side, and each frame the device sends becomes
// notifications of the read characteristic, in the shape asked for. Both directions
// pass a faulty wire. A lost link resets the device's side of CTP, as a new connection
// starts its transfers afresh.
class SimBleCycler : public QObject {
    Q_OBJECT

public:
    enum class Shape {
        Padded,     // one notification per frame, zero-padded to 20 bytes (the device's own)
        Split,      // each padded frame in two notifications
        Merged,     // two padded frames in one notification when they come together
        JunkBefore, // bytes without a start byte before each frame
        Unpadded,   // the bare frame
    };
    static constexpr int sc_frameSize = 20;
    static constexpr int sc_mergeWait = 1; // milliseconds a frame waits for a second one

    template <typename Device>
    SimBleCycler(SimBlePeripheral& peripheral, Device& device, QObject* parent = nullptr)
        : QObject(parent)
        , m_peripheral(peripheral)
        , m_toDevice(21)
        , m_toHost(23) {
        // A link that drops loses what it still carried either way: nothing written on
        // it reaches the device after its side of CTP has started afresh, and nothing
        // the device sent on it reaches the next link. Connected before the device
        // hears of the loss.
        connect(&peripheral, &SimBlePeripheral::linkDown, this, &SimBleCycler::dropInFlight);
        connect(&peripheral, &SimBlePeripheral::written, this, [this](const QByteArray& value) {
            ++m_writesDelayed;
            later([this, value] {
                --m_writesDelayed;
                m_toDevice.send(value);
            });
        });
        connect(&m_toDevice, &SimWire::delivered, &device, &Device::receiveBytes);
        connect(&device, &Device::frameOut, &m_toHost, &SimWire::send);
        connect(&m_toHost, &SimWire::delivered, this,
                [this](const QByteArray& frame) { later([this, frame] { onFrame(frame); }); });
        connect(&peripheral, &SimBlePeripheral::linkDown, &device,
                [&device] { device.linkLost(); });
        m_mergeTimer.setSingleShot(true);
        m_mergeTimer.setInterval(sc_mergeWait);
        connect(&m_mergeTimer, &QTimer::timeout, this, &SimBleCycler::flush);
    }

    void setFaults(const SimFaults& faults);
    void setShape(Shape shape) { m_shape = shape; }
    // Milliseconds each direction of the radio link takes, so a round trip takes twice
    // that (the link's pacing, like a connection interval).
    void setLatency(int ms) { m_latency = ms; }
    int notifications() const { return m_notifications; }
    // Writes of the application that have not yet reached the device nor been lost.
    int writesOnTheirWay() const { return m_writesDelayed + m_toDevice.pending(); }

private:
    // Runs a step of the link after its latency, unless the link drops first: a step
    // of a link that has dropped is lost with it.
    template <typename Step>
    void later(Step step) {
        if (m_latency > 0) {
            QTimer::singleShot(m_latency, Qt::PreciseTimer, this, [this, step, link = m_link] {
                if (link == m_link) {
                    step();
                }
            });
        } else {
            step();
        }
    }
    void dropInFlight();
    void onFrame(const QByteArray& frame);
    void flush();
    void send(const QByteArray& value);

    SimBlePeripheral& m_peripheral;
    SimWire m_toDevice;
    SimWire m_toHost;
    Shape m_shape = Shape::Padded;
    int m_latency = 0;
    QTimer m_mergeTimer;
    QByteArray m_held;
    int m_notifications = 0;
    int m_writesDelayed = 0;
    quint64 m_link = 0; // advanced as the link drops
};
