/*
 * Moves bytes between the host-side HID calls and the simulated firmware through two faulty wires.
 * An output report written by the host is unpacked by the generation, posted to the object's
 * thread, and sent over m_toDevice to deliverToDevice. Bytes the firmware sends travel over
 * m_toHost, are packed into input reports and wait in a queue for hostRead. The queue is guarded
 * by the mutex because host calls come from any thread, and the plug and fault flags are atomics.
 */
#include "simhiddevice.h"

#include <cstring>

SimHidDevice::SimHidDevice(const HidDeviceEntry& entry, QObject* parent)
    : QObject(parent)
    , m_entry(entry)
    , m_toDevice(7)
    , m_toHost(11) {
    connect(&m_toDevice, &SimWire::delivered, this,
            [this](const QByteArray& bytes) { deliverToDevice(bytes); });
    connect(&m_toHost, &SimWire::delivered, this, &SimHidDevice::queueInputReport);
}

void SimHidDevice::setFaults(const SimFaults& faults) {
    m_toDevice.setFaults(faults);
    m_toHost.setFaults(faults);
}

void SimHidDevice::unplug() {
    // Clearing the flag first makes later host reads and writes fail and stops new reports being
    // queued; the reports already waiting are lost with the device.
    m_plugged.store(false);
    QMutexLocker locker(&m_mutex);
    m_inputReports.clear();
}

void SimHidDevice::replug() {
    // The firmware restarts before the device is marked plugged, so the host never reaches it
    // mid-reset.
    powerCycleDevice();
    m_plugged.store(true);
}

QString SimHidDevice::hostSerialNumber() const {
    return m_serialReadable.load() ? m_entry.serialNumber : QString();
}

void SimHidDevice::sendToHost(const QByteArray& bytes) {
    m_toHost.send(bytes);
}

void SimHidDevice::queueInputReport(const QByteArray& bytes) {
    // Bytes that arrive while the device is unplugged are discarded, not queued.
    if (m_plugged.load()) {
        injectInputReport(packInputReport(bytes));
    }
}

void SimHidDevice::injectInputReport(const QByteArray& report) {
    QMutexLocker locker(&m_mutex);
    // When 64 reports are waiting, the new one is dropped and counted, and the older ones stay.
    if (m_inputReports.size() < sc_queueCapacity) {
        m_inputReports.enqueue(report);
    } else {
        ++m_inputDropped;
    }
}

int SimHidDevice::hostRead(unsigned char* data, std::size_t length) {
    // A failure armed by an earlier read is used up here, once.
    if (!m_plugged.load() || m_failNextRead.exchange(false)) {
        return -1;
    }
    QMutexLocker locker(&m_mutex);
    if (m_inputReports.isEmpty()) {
        return 0;
    }
    // The failure is armed only when a report is actually read, so empty polls leave it pending
    // until a report goes out.
    if (m_failArmed.exchange(false)) {
        m_failNextRead.store(true);
    }
    const QByteArray report = m_inputReports.dequeue();
    // A report longer than the buffer is cut short, and the rest is lost rather than kept for the
    // next read.
    const std::size_t count = qMin<std::size_t>(length, std::size_t(report.size()));
    std::memcpy(data, report.constData(), count);
    return int(count);
}

int SimHidDevice::reportsForHost() const {
    QMutexLocker locker(&m_mutex);
    return int(m_inputReports.size());
}

int SimHidDevice::hostWrite(const unsigned char* data, std::size_t length) {
    if (!m_plugged.load()) {
        return -1;
    }
    // Counted even when the report is then refused as bad.
    ++m_reportsWritten;
    const QByteArray report(reinterpret_cast<const char*>(data), qsizetype(length));
    QByteArray bytes;
    if (!unpackOutputReport(report, bytes)) {
        ++m_badReports;
        return -1;
    }
    // A firmware that has stopped listening still lets the write succeed, but the bytes go
    // nowhere.
    if (m_ignoringHost.load()) {
        return int(length);
    }
    // Also a report still on its way when the device stopped listening is not heard.
    ++m_reportsPosted;
    // The bytes reach the wire on the object's thread. m_reportsPosted keeps reportsOnTheirWay
    // above 0 until this runs, and ignoringHost is checked again for reports still in flight.
    QMetaObject::invokeMethod(
        this,
        [this, bytes] {
            if (!m_ignoringHost.load()) {
                m_toDevice.send(bytes);
            }
            --m_reportsPosted;
        },
        Qt::QueuedConnection);
    return int(length);
}
