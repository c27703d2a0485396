/*
 * Bridges a simulated generation-3 device and the HID layer: host output reports are checked and
 * stripped of report number 0 before the device receives them, and every frame the device emits is
 * sent back toward the host as one fixed-size input report.
 */
#include "simusbdevicev3.h"

SimUsbDeviceV3::SimUsbDeviceV3(const HidDeviceEntry& entry, const SimDeviceV3::Config& config,
                               QObject* parent)
    : SimHidDevice(entry, parent)
    , m_device(config) {
    connect(&m_device, &SimDeviceV3::frameOut, this, &SimUsbDeviceV3::sendToHost);
}

bool SimUsbDeviceV3::unpackOutputReport(const QByteArray& report, QByteArray& bytes) const {
    if (report.size() != sc_outputReportSize || report[0] != '\0') {
        return false;
    }
    bytes = report.mid(1);
    return true;
}

QByteArray SimUsbDeviceV3::packInputReport(const QByteArray& frame) const {
    QByteArray report(sc_inputReportSize, '\0');
    // A frame longer than 64 bytes is cut to 64; a 10-byte frame fills bytes 0 to 9 and leaves 54
    // zero bytes after it.
    report.replace(0, qMin<qsizetype>(frame.size(), sc_inputReportSize),
                   frame.left(sc_inputReportSize));
    return report;
}

void SimUsbDeviceV3::deliverToDevice(const QByteArray& bytes) {
    m_device.receiveBytes(bytes);
}

void SimUsbDeviceV3::powerCycleDevice() {
    m_device.powerCycle();
}
