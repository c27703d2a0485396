#pragma once

#include <mutex>

#include "connection/hidbackend.h"

// The HID seam over hidapi (hidraw backend on Linux).
class HidApiBackend : public HidBackend {
public:
    static HidApiBackend* instance();

    int init() override;
    QList<HidDeviceEntry> enumerate(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<HidHandle> open(const QString& path) override;

private:
    HidApiBackend() = default;

    std::once_flag m_initOnce;
    int m_initResult = 0;
};
