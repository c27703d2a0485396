#pragma once

#include <QString>

#include "utils/pcrconst.h"

// How a device is reached: its generation and transport, and the identity of its
// link. The field names are the keys of the stored device record.
struct ConnectionData {
    PCRConst::ConnectionType connectionType = PCRConst::UNDEFINED;
    QString hid_serial_number;
    QString ble_unique_string;
    QString hid_path;
};
