#pragma once

#include "simdevicev1.h"
#include "simhiddevice.h"

// The USB face of a simulated generation-1 cycler. Output reports must be 65 bytes:
// report number 0 and 64 bytes. Input reports are 64 bytes.
class SimUsbDeviceV1 : public SimHidDevice {
    Q_OBJECT

public:
    using Config = SimDeviceV1::Config;
    static constexpr int sc_outputReportSize = 65;

    SimUsbDeviceV1(const HidDeviceEntry& entry, const SimDeviceV1::Config& config,
                   QObject* parent = nullptr);

    SimDeviceV1& device() { return m_device; }

protected:
    bool unpackOutputReport(const QByteArray& report, QByteArray& bytes) const override;
    QByteArray packInputReport(const QByteArray& bytes) const override;
    void deliverToDevice(const QByteArray& bytes) override;
    void powerCycleDevice() override;

private:
    SimDeviceV1 m_device;
};
