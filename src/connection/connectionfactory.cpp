/*
 * Builds a connection for a connection type through a maker that can be replaced. create calls the
 * maker that setMaker put in place, or makeDefault when none is set. makeDefault maps each known
 * type to its connection class with new, and returns null for any other type.
 */
#include "connection/connectionfactory.h"

#include "connection/connectionv1usb.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv3emul.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4ble.h"
#include "connection/connectionv4usb.h"

namespace {
// A function-local static is built on first use, so setMaker and create share one maker whatever
// the order of static initialisation.
ConnectionFactory::Maker& maker() {
    static ConnectionFactory::Maker current;
    return current;
}
} // namespace

Connection* ConnectionFactory::create(PCRConst::ConnectionType type,
                                      const ConnectionSource& source) {
    // An empty std::function tests false, so setting an empty maker sends create back to
    // makeDefault.
    return maker() ? maker()(type, source) : makeDefault(type, source);
}

bool ConnectionFactory::runsInOwnThread(PCRConst::ConnectionType type) {
    // The BLE and emulated types give false here.
    return type == PCRConst::USB_CTP_V1 || type == PCRConst::USB_CTP_V3 ||
           type == PCRConst::USB_CTP_V4;
}

void ConnectionFactory::setMaker(Maker newMaker) {
    maker() = std::move(newMaker);
}

Connection* ConnectionFactory::makeDefault(PCRConst::ConnectionType type,
                                           const ConnectionSource& source) {
    switch (type) {
    case PCRConst::USB_CTP_V1:
        return new ConnectionV1USB(source.hidEntry);
    case PCRConst::USB_CTP_V3:
        return new ConnectionV3USB(source.hidEntry);
    case PCRConst::BLE_CTP_V3:
        // Bluetooth LE connections stay in the main thread, owned by their device.
        return new ConnectionV3BLE(source.bleDeviceInfo, source.owner);
    case PCRConst::EMUL_CTP_V3:
        return new ConnectionV3Emul(source.deviceId);
    case PCRConst::USB_CTP_V4:
        return new ConnectionV4USB(source.hidEntry);
    case PCRConst::BLE_CTP_V4:
        return new ConnectionV4BLE(source.bleDeviceInfo, source.owner);
    // Any type not listed, such as a new enum value, gives null, which create passes on unchanged.
    default:
        return nullptr;
    }
}
