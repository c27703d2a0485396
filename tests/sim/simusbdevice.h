#pragma once

#include <atomic>

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QQueue>

#include "connection/hiddeviceentry.h"
#include "simdevicev4.h"
#include "simwire.h"

// The USB face of a simulated generation-4 cycler. The host side (hostRead, hostWrite)
// may be called from any thread, like a HID device node; the device side runs in the
// thread the object lives in. Output reports must be 33 bytes: report number 0, 0x1F,
// a frame and zero padding; every other report is counted as bad. Input reports are 32
// bytes: the frame length, the frame and zero padding. Like the kernel's queue, at most
// 64 input reports wait; further ones are dropped.
class SimUsbDevice : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_outputReportSize = 33;
    static constexpr int sc_inputReportSize = 32;
    static constexpr int sc_queueCapacity = 64;

    SimUsbDevice(const HidDeviceEntry& entry, const SimDeviceV4::Config& config,
                 QObject* parent = nullptr);

    HidDeviceEntry entry() const { return m_entry; }
    SimDeviceV4& device() { return m_device; }
    void setFaults(const SimFaults& faults);
    // While set, reports from the host are taken but never reach the device, as from
    // firmware that stopped listening.
    void setIgnoringHost(bool ignoring) { m_ignoringHost.store(ignoring); }
    void unplug();
    void replug();
    bool isPlugged() const { return m_plugged.load(); }
    int reportsWritten() const { return m_reportsWritten.load(); }
    int badReports() const { return m_badReports.load(); }

    // Host side, any thread.
    int hostRead(unsigned char* data, std::size_t length);
    int hostWrite(const unsigned char* data, std::size_t length);

private:
    void queueInputReport(const QByteArray& frame);

    const HidDeviceEntry m_entry;
    SimDeviceV4 m_device;
    SimWire m_toDevice;
    SimWire m_toHost;
    std::atomic<bool> m_plugged{true};
    std::atomic<bool> m_ignoringHost{false};
    std::atomic<int> m_reportsWritten{0};
    std::atomic<int> m_badReports{0};
    QMutex m_mutex;
    QQueue<QByteArray> m_inputReports;
};
