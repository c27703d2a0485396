#pragma once

#include "simdevicev3.h"
#include "simhiddevice.h"

// The USB face of a simulated generation-3 cycler. Output reports must be 65 bytes:
// report number 0, a frame and zero padding. Input reports are 64 bytes: a frame and
// zero padding.
class SimUsbDeviceV3 : public SimHidDevice {
    Q_OBJECT

public:
    using Config = SimDeviceV3::Config;
    static constexpr int sc_outputReportSize = 65;
    static constexpr int sc_inputReportSize = 64;

    SimUsbDeviceV3(const HidDeviceEntry& entry, const SimDeviceV3::Config& config,
                   QObject* parent = nullptr);

    SimDeviceV3& device() { return m_device; }

protected:
    bool unpackOutputReport(const QByteArray& report, QByteArray& bytes) const override;
    QByteArray packInputReport(const QByteArray& bytes) const override;
    void deliverToDevice(const QByteArray& bytes) override;
    void powerCycleDevice() override;

private:
    SimDeviceV3 m_device;
};
