/*
 * Implements the HID backend on hidapi: a process-wide backend runs the library's init once,
 * copies enumeration results into plain entries and opens devices by path, returning an owning
 * handle whose destruction closes the hidapi device.
 */
#include "connection/hidapibackend.h"

#include <hidapi.h>

namespace {
// A null pointer becomes a null QString.
QString fromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

// An open hidapi device; closed when destroyed.
class HidApiHandle : public HidHandle {
public:
    explicit HidApiHandle(hid_device* device)
        : m_device(device) {}
    ~HidApiHandle() override { hid_close(m_device); }
    // Copying is deleted so that each hid_device is closed exactly once.
    HidApiHandle(const HidApiHandle&) = delete;
    HidApiHandle& operator=(const HidApiHandle&) = delete;

    int setNonblocking(bool nonblocking) override {
        return hid_set_nonblocking(m_device, nonblocking ? 1 : 0);
    }
    int read(unsigned char* data, std::size_t length) override {
        return hid_read(m_device, data, length);
    }
    int write(const unsigned char* data, std::size_t length) override {
        return hid_write(m_device, data, length);
    }
    QString errorText() const override { return fromWide(hid_error(m_device)); }
    QString serialNumber() const override {
        constexpr std::size_t length = 255;
        // One wide character more than the length passed, all zeroed, so the string stays
        // terminated even when the serial fills the buffer.
        wchar_t buffer[length + 1] = {};
        if (hid_get_serial_number_string(m_device, buffer, length) < 0) {
            return QString();
        }
        return QString::fromWCharArray(buffer);
    }

private:
    hid_device* m_device;
};
} // namespace

HidApiBackend* HidApiBackend::instance() {
    static HidApiBackend backend;
    return &backend;
}

int HidApiBackend::init() {
    // call_once runs hid_init only on the first call, concurrent callers wait for it, and every
    // call returns that first result.
    std::call_once(m_initOnce, [this] { m_initResult = hid_init(); });
    return m_initResult;
}

QList<HidDeviceEntry> HidApiBackend::enumerate(quint16 vendorId, quint16 productId) {
    QList<HidDeviceEntry> entries;
    hid_device_info* list = hid_enumerate(vendorId, productId);
    for (const hid_device_info* info = list; info; info = info->next) {
        if (!info->path || !info->serial_number) {
            continue;
        }
        // The path is stored as Latin-1 and open converts it back the same way, so its bytes
        // round-trip.
        entries.append({QString::fromLatin1(info->path), info->vendor_id, info->product_id,
                        fromWide(info->serial_number), info->interface_number});
    }
    // The entries hold copies, so they remain valid after the list is freed.
    hid_free_enumeration(list);
    return entries;
}

std::unique_ptr<HidHandle> HidApiBackend::open(const QString& path) {
    hid_device* device = hid_open_path(path.toLatin1().constData());
    if (!device) {
        return nullptr;
    }
    return std::make_unique<HidApiHandle>(device);
}
