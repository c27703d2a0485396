#pragma once

#include <functional>

#include <QBluetoothDeviceInfo>

#include "connection/hiddeviceentry.h"
#include "utils/pcrconst.h"

class Connection;
class QObject;

// What a connection of any type may be made from: the USB HID entry of a USB device,
// the Bluetooth LE device of a Bluetooth LE one, the device id of an emulated one, and
// the object that owns a connection that stays in the main thread.
struct ConnectionSource {
    HidDeviceEntry hidEntry;
    QBluetoothDeviceInfo bleDeviceInfo;
    int deviceId = -1;
    QObject* owner = nullptr;
};

// Makes the connection class of each connection type; the only place where
// connections are made. Tests and benchmarks may put a maker of their own in place,
// for scaled-down timings or scripted connections.
class ConnectionFactory {
public:
    using Maker = std::function<Connection*(PCRConst::ConnectionType, const ConnectionSource&)>;

    // The connection for the type; null for a type without a connection class.
    static Connection* create(PCRConst::ConnectionType type, const ConnectionSource& source);
    // Whether connections of the type run in a thread of their own (the USB types).
    static bool runsInOwnThread(PCRConst::ConnectionType type);
    // Replaces the maker; an empty one restores the application's.
    static void setMaker(Maker maker);
    // The application's maker.
    static Connection* makeDefault(PCRConst::ConnectionType type, const ConnectionSource& source);
};
