/*
 * Stands in for the HID library. enumerate lists the attached simulated devices that match a
 * vendor and product ID, and open wraps a plugged one in a handle whose reads and writes go
 * straight to that device's host side. attach, detach and both lookups take one mutex, so devices
 * can come and go while another thread enumerates. Atomic counters record initialisations,
 * enumerations and open handles, so tests can check the call order: init before enumerate, and the
 * first init on the main thread.
 */
#include "simhidbackend.h"

#include <QCoreApplication>
#include <QThread>

#include "simhiddevice.h"

namespace {
// Each handle adds itself to the backend's open-handle count for its lifetime. Copying is deleted
// so that every decrement in the destructor matches one increment.
class SimHidHandle : public HidHandle {
public:
    SimHidHandle(SimHidDevice* device, std::atomic<int>& openHandles)
        : m_device(device)
        , m_openHandles(openHandles) {
        ++m_openHandles;
    }
    ~SimHidHandle() override { --m_openHandles; }
    SimHidHandle(const SimHidHandle&) = delete;
    SimHidHandle& operator=(const SimHidHandle&) = delete;

    // Nonblocking mode is accepted and ignored, because hostRead already returns 0 at once when no
    // report waits.
    int setNonblocking(bool) override { return 0; }
    int read(unsigned char* data, std::size_t length) override {
        return m_device->hostRead(data, length);
    }
    int write(const unsigned char* data, std::size_t length) override {
        return m_device->hostWrite(data, length);
    }
    QString serialNumber() const override { return m_device->hostSerialNumber(); }
    // Reads and writes on an unplugged device return -1; this text is what goes with such a
    // failure.
    QString errorText() const override {
        return m_device->isPlugged() ? QStringLiteral("Success") : QStringLiteral("No such device");
    }

private:
    SimHidDevice* m_device;
    std::atomic<int>& m_openHandles;
};
} // namespace

SimHidBackend::SimHidBackend() {
    HidBackend::setInstance(this);
}

SimHidBackend::~SimHidBackend() {
    HidBackend::setInstance(nullptr);
}

void SimHidBackend::attach(SimHidDevice* device) {
    QMutexLocker locker(&m_mutex);
    m_devices.append(device);
}

void SimHidBackend::detach(SimHidDevice* device) {
    QMutexLocker locker(&m_mutex);
    m_devices.removeAll(device);
}

int SimHidBackend::init() {
    // fetch_add returns the previous count, so only the call that finds 0 is the first, and only
    // that call is checked for its thread.
    const bool first = m_initCalls.fetch_add(1) == 0;
    if (first && (!QCoreApplication::instance() ||
                  QThread::currentThread() != QCoreApplication::instance()->thread())) {
        ++m_initOffMain;
    }
    return 0;
}

QList<HidDeviceEntry> SimHidBackend::enumerate(quint16 vendorId, quint16 productId) {
    ++m_enumerations;
    // An enumeration made while init has never been called is counted, so a test can require it to
    // stay 0.
    if (m_initCalls.load() == 0) {
        ++m_enumerationsBeforeInit;
    }
    QMutexLocker locker(&m_mutex);
    QList<HidDeviceEntry> entries;
    for (SimHidDevice* device : std::as_const(m_devices)) {
        const HidDeviceEntry entry = device->entry();
        // Entries with no path or serial number are never listed. takeListing is tested last
        // because it uses up a one-shot listing, so that listing is spent only on a device that
        // matches in every other way.
        if (entry.vendorId == vendorId && entry.productId == productId && !entry.path.isEmpty() &&
            !entry.serialNumber.isEmpty() && device->takeListing()) {
            entries.append(entry);
        }
    }
    return entries;
}

std::unique_ptr<HidHandle> SimHidBackend::open(const QString& path) {
    QMutexLocker locker(&m_mutex);
    for (SimHidDevice* device : std::as_const(m_devices)) {
        // Only a plugged device opens; a known path on an unplugged device gives null.
        if (device->entry().path == path && device->isPlugged()) {
            return std::make_unique<SimHidHandle>(device, m_openHandles);
        }
    }
    return nullptr;
}
