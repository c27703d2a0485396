/*
 * The generation-1 face: output reports lose only their leading report number 0, and what the
 * firmware emits is queued as the input report itself.
 */
#include "simusbdevicev1.h"

SimUsbDeviceV1::SimUsbDeviceV1(const HidDeviceEntry& entry, const SimDeviceV1::Config& config,
                               QObject* parent)
    : SimHidDevice(entry, parent)
    , m_device(config) {
    connect(&m_device, &SimDeviceV1::reportOut, this, &SimUsbDeviceV1::sendToHost);
}

bool SimUsbDeviceV1::unpackOutputReport(const QByteArray& report, QByteArray& bytes) const {
    // A report of the wrong size, or one whose first byte is not 0, is counted as bad by hostWrite
    // and refused with -1.
    if (report.size() != sc_outputReportSize || report[0] != '\0') {
        return false;
    }
    bytes = report.mid(1);
    return true;
}

QByteArray SimUsbDeviceV1::packInputReport(const QByteArray& bytes) const {
    return bytes;
}

void SimUsbDeviceV1::deliverToDevice(const QByteArray& bytes) {
    m_device.receiveReport(bytes);
}

void SimUsbDeviceV1::powerCycleDevice() {
    m_device.powerCycle();
}
