#pragma once

#include <cstddef>

#include <QString>

// An open USB HID device. Destroying the handle closes the device. A handle is used
// from one thread only.
class HidHandle {
public:
    virtual ~HidHandle() = default;

    // Non-blocking reads return 0 when no report waits; negative on failure.
    virtual int setNonblocking(bool nonblocking) = 0;
    // Reads one input report into data; the number of bytes read, 0 or negative on error.
    virtual int read(unsigned char* data, std::size_t length) = 0;
    // Writes one output report (its first byte is the report number); negative on error.
    virtual int write(const unsigned char* data, std::size_t length) = 0;
    // The text of the last error of this device.
    virtual QString errorText() const = 0;
    // The device's serial-number string; null when it cannot be read.
    virtual QString serialNumber() const = 0;
};
