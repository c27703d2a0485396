#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "connection/hiddeviceentry.h"
#include "connection/hidhandle.h"

// The seam through which every USB HID access goes: the application uses the hidapi
// implementation, tests and benchmarks a simulated one.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Initialises the HID library; negative on failure. Call it once on the main thread
    // before any other thread uses the backend; later calls return the first result.
    virtual int init() = 0;
    // The attached devices with the given ids; entries without path or serial number
    // are left out.
    virtual QList<HidDeviceEntry> enumerate(quint16 vendorId, quint16 productId) = 0;
    // Opens the device with the given path; null when it cannot be opened.
    virtual std::unique_ptr<HidHandle> open(const QString& path) = 0;

    // The process-wide backend: the hidapi one unless another was set.
    static HidBackend* instance();
    // Replaces the process-wide backend (tests and benchmarks); null restores hidapi.
    static void setInstance(HidBackend* backend);
};
