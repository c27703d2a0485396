#pragma once

#include <atomic>

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>

#include "connection/hiddeviceentry.h"
#include "simwire.h"

// The USB face of a simulated cycler as the simulated HID seam sees it. The host side
// (hostRead, hostWrite) may be called from any thread, like a HID device node; the
// device side runs in the thread the object lives in. Each generation checks the
// layout of the output reports it is written (a bad one is counted and refused) and
// packs what its device sends into input reports. Like the kernel's queue, at most 64
// input reports wait; further ones are dropped. Both directions carry the faults asked
// for.
class SimHidDevice : public QObject {
    Q_OBJECT

public:
    static constexpr int sc_queueCapacity = 64;

    explicit SimHidDevice(const HidDeviceEntry& entry, QObject* parent = nullptr);

    HidDeviceEntry entry() const { return m_entry; }
    bool isPlugged() const { return m_plugged.load(); }
    void setFaults(const SimFaults& faults);
    void unplug();
    // Plugged in again: the device starts afresh, keeping what it stores.
    void replug();
    // The next enumeration lists the device even while it is unplugged, as a poll that
    // enumerated just before the device went away hands its list over after.
    void listOnceMore() { m_listOnceMore.store(true); }
    // Whether an enumeration lists the device now; takes the listing asked for above.
    bool takeListing() { return isPlugged() || m_listOnceMore.exchange(false); }
    // Whether the opened device answers the serial-number request.
    void setSerialReadable(bool readable) { m_serialReadable.store(readable); }
    // While set, reports from the host are taken but never reach the device, as from
    // firmware that stopped listening.
    void setIgnoringHost(bool ignoring) { m_ignoringHost.store(ignoring); }
    int reportsWritten() const { return m_reportsWritten.load(); }
    // Reports the host wrote that have not yet reached the device nor been dropped
    // unheard: the device side has handled every report written before now once this
    // is 0. Read in the thread the object lives in.
    int reportsOnTheirWay() const { return m_reportsPosted.load() + m_toDevice.pending(); }
    // What the device sent that has not yet reached the host's queue nor been lost: all
    // it sent before now waits there for the host once this is 0. Read in the thread the
    // object lives in.
    int sendingsOnTheirWay() const { return m_toHost.pending(); }
    // Input reports in the host's queue, not yet read by the host. Any thread.
    int reportsForHost() const;
    int badReports() const { return m_badReports.load(); }
    int inputReportsDropped() const { return m_inputDropped.load(); }
    // The read that follows the next read of a report fails once, as a device node does
    // when the device drops off the bus for a moment and comes back.
    void failReadAfterNextReport() { m_failArmed.store(true); }
    // Queues an input report exactly as given, whatever it holds.
    void injectInputReport(const QByteArray& report);

    // Host side, any thread.
    int hostRead(unsigned char* data, std::size_t length);
    int hostWrite(const unsigned char* data, std::size_t length);
    QString hostSerialNumber() const;

protected:
    // The bytes a valid output report carries to the device; false for a bad report.
    virtual bool unpackOutputReport(const QByteArray& report, QByteArray& bytes) const = 0;
    // The input report that carries bytes the device sends.
    virtual QByteArray packInputReport(const QByteArray& bytes) const = 0;
    virtual void deliverToDevice(const QByteArray& bytes) = 0;
    virtual void powerCycleDevice() = 0;
    // Device side: sends bytes to the host through the faulty wire.
    void sendToHost(const QByteArray& bytes);

private:
    void queueInputReport(const QByteArray& bytes);

    const HidDeviceEntry m_entry;
    SimWire m_toDevice;
    SimWire m_toHost;
    std::atomic<bool> m_plugged{true};
    std::atomic<bool> m_listOnceMore{false};
    std::atomic<bool> m_serialReadable{true};
    std::atomic<bool> m_ignoringHost{false};
    std::atomic<bool> m_failArmed{false};
    std::atomic<bool> m_failNextRead{false};
    std::atomic<int> m_reportsWritten{0};
    // Reports handed over to the device's thread and not yet to its wire.
    std::atomic<int> m_reportsPosted{0};
    std::atomic<int> m_badReports{0};
    std::atomic<int> m_inputDropped{0};
    mutable QMutex m_mutex;
    QQueue<QByteArray> m_inputReports;
};
