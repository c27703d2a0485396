#pragma once

#include "simdevicev4.h"
#include "simhiddevice.h"

// The USB face of a simulated generation-4 cycler. Output reports must be 33 bytes:
// report number 0, 0x1F, a frame and zero padding. Input reports are 32 bytes: the
// frame length, the frame and zero padding.
class SimUsbDevice : public SimHidDevice {
    Q_OBJECT

public:
    using Config = SimDeviceV4::Config;

    static constexpr int sc_outputReportSize = 33;
    static constexpr int sc_inputReportSize = 32;

    SimUsbDevice(const HidDeviceEntry& entry, const SimDeviceV4::Config& config,
                 QObject* parent = nullptr);

    SimDeviceV4& device() { return m_device; }

protected:
    bool unpackOutputReport(const QByteArray& report, QByteArray& bytes) const override;
    QByteArray packInputReport(const QByteArray& bytes) const override;
    void deliverToDevice(const QByteArray& bytes) override;
    void powerCycleDevice() override;

private:
    SimDeviceV4 m_device;
};
