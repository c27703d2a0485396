#pragma once

#include <atomic>

#include <QList>
#include <QMutex>

#include "connection/hidbackend.h"

class SimHidDevice;

// The simulated HID seam: enumerates and opens the simulated devices attached to it.
// Install it with HidBackend::setInstance for a test or benchmark; it restores the
// previous backend when destroyed.
class SimHidBackend : public HidBackend {
public:
    SimHidBackend();
    ~SimHidBackend() override;
    SimHidBackend(const SimHidBackend&) = delete;
    SimHidBackend& operator=(const SimHidBackend&) = delete;

    void attach(SimHidDevice* device);
    void detach(SimHidDevice* device);
    int openHandles() const { return m_openHandles.load(); }
    int initCalls() const { return m_initCalls.load(); }
    // Whether the first initialisation (the one that initialises the library; later
    // calls only report its result) was made off the main thread, and the enumerations
    // before any initialisation: both must stay 0.
    int firstInitOffMainThread() const { return m_initOffMain.load(); }
    int enumerationsBeforeInit() const { return m_enumerationsBeforeInit.load(); }
    int enumerations() const { return m_enumerations.load(); }

    int init() override;
    QList<HidDeviceEntry> enumerate(quint16 vendorId, quint16 productId) override;
    std::unique_ptr<HidHandle> open(const QString& path) override;

private:
    mutable QMutex m_mutex;
    QList<SimHidDevice*> m_devices;
    std::atomic<int> m_openHandles{0};
    std::atomic<int> m_initCalls{0};
    std::atomic<int> m_initOffMain{0};
    std::atomic<int> m_enumerationsBeforeInit{0};
    std::atomic<int> m_enumerations{0};
};
