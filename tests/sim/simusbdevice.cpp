/*
 * Connects a generation-4 firmware to the HID face. Frames the firmware emits go to sendToHost;
 * output reports lose their two header bytes before receiveBytes gets them; a replug power-cycles
 * the firmware.
 */
#include "simusbdevice.h"

SimUsbDevice::SimUsbDevice(const HidDeviceEntry& entry, const SimDeviceV4::Config& config,
                           QObject* parent)
    : SimHidDevice(entry, parent)
    , m_device(config) {
    connect(&m_device, &SimDeviceV4::frameOut, this, &SimUsbDevice::sendToHost);
}

bool SimUsbDevice::unpackOutputReport(const QByteArray& report, QByteArray& bytes) const {
    // The 31 bytes after the two-byte header, padding included, are handed on untouched.
    if (report.size() != sc_outputReportSize || report[0] != '\0' || report[1] != char(0x1F)) {
        return false;
    }
    bytes = report.mid(2);
    return true;
}

QByteArray SimUsbDevice::packInputReport(const QByteArray& frame) const {
    QByteArray report(sc_inputReportSize, '\0');
    // The first byte holds the frame's full length even when only its first 31 bytes fit and the
    // rest is cut off.
    report[0] = char(frame.size());
    report.replace(1, qMin<qsizetype>(frame.size(), sc_inputReportSize - 1),
                   frame.left(sc_inputReportSize - 1));
    return report;
}

void SimUsbDevice::deliverToDevice(const QByteArray& bytes) {
    m_device.receiveBytes(bytes);
}

void SimUsbDevice::powerCycleDevice() {
    m_device.powerCycle();
}
