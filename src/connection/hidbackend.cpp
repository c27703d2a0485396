/*
 * Holds the process-wide HID backend in an atomic pointer, falling back to the hidapi singleton
 * while none is set.
 */
#include "connection/hidbackend.h"

#include <atomic>

#include "connection/hidapibackend.h"

namespace {
std::atomic<HidBackend*> g_backend{nullptr};
} // namespace

HidBackend* HidBackend::instance() {
    if (HidBackend* backend = g_backend.load()) {
        return backend;
    }
    return HidApiBackend::instance();
}

void HidBackend::setInstance(HidBackend* backend) {
    g_backend.store(backend);
}
