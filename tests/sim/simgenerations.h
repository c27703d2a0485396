#pragma once

#include <type_traits>

#include <QByteArray>
#include <QString>

#include "bluetooth/bleutils.h"
#include "connection/connectionv1usb.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv3usb.h"
#include "connection/connectionv4ble.h"
#include "connection/connectionv4usb.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "simdevicev1.h"
#include "simdevicev3.h"
#include "simdevicev4.h"
#include "simrun.h"
#include "simusbdevice.h"
#include "simusbdevicev1.h"
#include "simusbdevicev3.h"

// What differs between the generations of the simulated cyclers, for the tests that
// plug them in: the simulated firmware, its USB face, the program class of the
// generation, the USB identity and the application's connections to it.
namespace SimGenerations {
inline QByteArray bytesOf(const google::protobuf::MessageLite& message) {
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The run time of a program message: the sum of its steps' times.
template <typename Message>
int totalTime(const Message& program) {
    return int(SimRun::programTime(program));
}

struct Generation1 {
    using Sim = SimDeviceV1;
    using Usb = SimUsbDeviceV1;
    using Program = ProgramV1;
    static constexpr int number = 1;
    static constexpr auto usbType = PCRConst::USB_CTP_V1;
    static constexpr quint16 vendorId = 0x16C0;
    static constexpr quint16 productId = 0x0487;
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV1(name, steps, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry, int poll, int, int = 0) {
        return new ConnectionV1USB(entry, nullptr, poll);
    }
    static QString statusName(const Sim& sim) {
        return QString::fromStdString(ProtocolV1::Status_Name(sim.status()));
    }
    static bool autoStartOn(const Sim&) { return false; }
    static void sendDeviceBusy(Sim&) {}
};

struct Generation3 {
    using Sim = SimDeviceV3;
    using Usb = SimUsbDeviceV3;
    using Program = ProgramV3;
    using Ble = ConnectionV3BLE;
    static constexpr int number = 3;
    static constexpr auto usbType = PCRConst::USB_CTP_V3;
    static constexpr auto bleType = PCRConst::BLE_CTP_V3;
    static constexpr quint16 vendorId = 0x03EB;
    static constexpr quint16 productId = 0x2062;
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV3(name, steps, false, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry, int poll, int resend,
                                     int attempt = UsbAttemptBound::sc_timeout) {
        ConnectionV3USB::Timing timing;
        timing.pollInterval = poll;
        timing.resendTimeout = resend;
        timing.attemptTimeout = attempt;
        return new ConnectionV3USB(entry, nullptr, timing);
    }
    static QString statusName(const Sim& sim) {
        return QString::fromStdString(ProtocolV3::Status_Name(sim.status()));
    }
    static bool autoStartOn(const Sim& sim) {
        return const_cast<Sim&>(sim).settings().autostarton() != 0;
    }
    static void sendDeviceBusy(Sim& sim) {
        sim.sendMessage(ProtocolV3::DEVICE_BUSY, ProtocolV3::Action());
    }
};

struct Generation4 {
    using Sim = SimDeviceV4;
    using Usb = SimUsbDevice;
    using Program = ProgramV4;
    using Ble = ConnectionV4BLE;
    static constexpr int number = 4;
    static constexpr auto usbType = PCRConst::USB_CTP_V4;
    static constexpr auto bleType = PCRConst::BLE_CTP_V4;
    static constexpr quint16 vendorId = 0x1A86;
    static constexpr quint16 productId = 0xE010;
    static ProgramPtr make(const QString& name, const QByteArray& steps) {
        return ProgramPtr(new ProgramV4(name, steps, false, Program::PT_PCR));
    }
    static Connection* usbConnection(const HidDeviceEntry& entry, int poll, int resend,
                                     int attempt = UsbAttemptBound::sc_timeout) {
        return new ConnectionV4USB(entry, nullptr, poll, resend, attempt);
    }
    static QString statusName(const Sim& sim) {
        return QString::fromStdString(ProtocolV4::Status_Name(sim.status()));
    }
    static bool autoStartOn(const Sim& sim) {
        return const_cast<Sim&>(sim).settings().autostarton() != 0;
    }
    static void sendDeviceBusy(Sim& sim) {
        sim.sendMessage(ProtocolV4::DEVICE_BUSY, ProtocolV4::Action());
    }
};

// Makes the program, one of generation G, the one the simulated cycler holds.
template <typename G>
void store(typename G::Sim& sim, const ProgramPtr& program) {
    sim.setProgram(*qSharedPointerCast<typename G::Program>(program)->pcrProtocol());
}

// A cycler that sends its state every statePeriod milliseconds; one of generation 3 or
// 4 resends its CTP frames after resend milliseconds.
template <typename Sim>
typename Sim::Config simConfig(int statePeriod, int resend) {
    typename Sim::Config config;
    config.statePeriod = statePeriod;
    if constexpr (!std::is_same_v<Sim, SimDeviceV1>)
        config.resendTimeout = resend;
    return config;
}

// The configuration for a cycler behind the Bluetooth LE link: its CTP frames fill one
// 20-byte notification.
template <typename Config>
Config overBle(Config config) {
    config.maxFrameSize = PCR::BleUtils::BLE_DATA_SIZE;
    return config;
}
} // namespace SimGenerations
