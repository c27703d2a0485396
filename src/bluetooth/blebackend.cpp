#include "bluetooth/blebackend.h"

#include "bluetooth/qtblebackend.h"

namespace {
BleBackend* g_backend = nullptr; // main thread only, like every Bluetooth LE object
} // namespace

BleBackend* BleBackend::instance() {
    if (g_backend) {
        return g_backend;
    }
    static QtBleBackend qtBackend;
    return &qtBackend;
}

void BleBackend::setInstance(BleBackend* backend) {
    g_backend = backend;
}
