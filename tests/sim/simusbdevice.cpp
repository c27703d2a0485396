#include "simusbdevice.h"

#include <cstring>

SimUsbDevice::SimUsbDevice(const HidDeviceEntry& entry, const SimDeviceV4::Config& config,
                           QObject* parent)
    : QObject(parent)
    , m_entry(entry)
    , m_device(config)
    , m_toDevice(7)
    , m_toHost(11) {
    connect(&m_toDevice, &SimWire::delivered, &m_device, &SimDeviceV4::receiveBytes);
    connect(&m_device, &SimDeviceV4::frameOut, &m_toHost, &SimWire::send);
    connect(&m_toHost, &SimWire::delivered, this, &SimUsbDevice::queueInputReport);
}

void SimUsbDevice::setFaults(const SimFaults& faults) {
    m_toDevice.setFaults(faults);
    m_toHost.setFaults(faults);
}

void SimUsbDevice::unplug() {
    m_plugged.store(false);
    QMutexLocker locker(&m_mutex);
    m_inputReports.clear();
}

void SimUsbDevice::replug() {
    m_device.powerCycle();
    m_plugged.store(true);
}

void SimUsbDevice::queueInputReport(const QByteArray& frame) {
    if (!m_plugged.load()) {
        return;
    }
    QByteArray report(sc_inputReportSize, '\0');
    report[0] = char(frame.size());
    report.replace(1, qMin<qsizetype>(frame.size(), sc_inputReportSize - 1),
                   frame.left(sc_inputReportSize - 1));
    QMutexLocker locker(&m_mutex);
    if (m_inputReports.size() < sc_queueCapacity) {
        m_inputReports.enqueue(report);
    }
}

int SimUsbDevice::hostRead(unsigned char* data, std::size_t length) {
    if (!m_plugged.load()) {
        return -1;
    }
    QMutexLocker locker(&m_mutex);
    if (m_inputReports.isEmpty()) {
        return 0;
    }
    const QByteArray report = m_inputReports.dequeue();
    const std::size_t count = qMin<std::size_t>(length, std::size_t(report.size()));
    std::memcpy(data, report.constData(), count);
    return int(count);
}

int SimUsbDevice::hostWrite(const unsigned char* data, std::size_t length) {
    if (!m_plugged.load()) {
        return -1;
    }
    ++m_reportsWritten;
    const QByteArray report(reinterpret_cast<const char*>(data), qsizetype(length));
    if (report.size() != sc_outputReportSize || report[0] != '\0' || report[1] != char(0x1F)) {
        ++m_badReports;
        return -1;
    }
    if (m_ignoringHost.load()) {
        return int(length);
    }
    const QByteArray frame = report.mid(2);
    QMetaObject::invokeMethod(
        this, [this, frame] { m_toDevice.send(frame); }, Qt::QueuedConnection);
    return int(length);
}
