#pragma once

#include <atomic>

#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "connection/hiddeviceentry.h"
#include "utils/pcrconst.h"

// The USB poller. Every 2000 ms it enumerates, on a thread of its own, the USB HID
// devices of the three device generations and hands each non-empty list over with the
// connection type its devices need, generation 1 first, then 3, then 4. The lists are
// value copies, handed over by a plain queued signal, so nothing waits on the receiver
// and the poller can be stopped and destroyed at any time. When emulation was asked for,
// the first poll asks once for the emulated devices, before its lists.
class DeviceChecker : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_pollInterval = 2000; // milliseconds
    static constexpr int sc_stopTimeout = 2000;  // milliseconds

    struct KnownDevice {
        quint16 vendorId;
        quint16 productId;
        PCRConst::ConnectionType type;
    };
    static const QList<KnownDevice>& knownDevices();

    explicit DeviceChecker(int pollInterval = sc_pollInterval);
    ~DeviceChecker() override;

    // Starts polling (main thread); initialises the HID library here, on the main
    // thread, before the poller's thread uses it. A second start does nothing.
    void start();
    // Stops polling for good (main thread).
    void stop();
    // Makes the first poll ask for the emulated devices.
    void requestEmulation();
    // The command line asked for emulated devices: every poller made from now on asks
    // for them at its first poll.
    static void setEmulationSwitch(bool on);

signals:
    void hidDevicesDetected(QList<HidDeviceEntry> devices, PCRConst::ConnectionType type);
    void emulateDevices();

private slots:
    void check();

private:
    QTimer m_timer;
    QThread m_thread;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_emulationRequested{false};
};
