#pragma once

#include <memory>

#include "blerig.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv4ble.h"
#include "simdevicev3.h"
#include "simdevicev4.h"

// The Bluetooth LE connections at the real times of the link (its connecting time,
// silence watchdog and resend period) against simulated cyclers whose radio takes as
// long as a real one's: each step of the link's set-up and each frame.
namespace RealtimeBle {
// Milliseconds each step of the link's set-up takes on the radio (connection, service
// discovery, characteristic details, notifications on): over a second in all, as for a
// real cycler.
constexpr int sc_setupStep = 300;
// A cycler's own resend period and state period.
constexpr int sc_deviceResend = BleTransportLink::sc_resendTimeout;
constexpr int sc_statePeriod = 1000;
// How long the application waits for an initialisation answer to begin over the link.
constexpr int sc_answerWait =
    BleTransportLink::sc_answerResendTimeouts * BleTransportLink::sc_resendTimeout;

inline SimDeviceV4::Config configV4() {
    SimDeviceV4::Config config;
    config.maxFrameSize = PCR::BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = sc_deviceResend;
    config.statePeriod = sc_statePeriod;
    return config;
}

inline SimDeviceV3::Config configV3() {
    SimDeviceV3::Config config;
    config.maxFrameSize = PCR::BleUtils::BLE_DATA_SIZE;
    config.resendTimeout = sc_deviceResend;
    config.statePeriod = sc_statePeriod;
    return config;
}

// A rig with the link's real timings and resend period.
template <typename ConnectionT, typename SimDeviceT>
std::unique_ptr<BleRig<ConnectionT, SimDeviceT>>
makeRig(int generation, const typename SimDeviceT::Config& config) {
    return std::make_unique<BleRig<ConnectionT, SimDeviceT>>(
        generation, config, [](const QBluetoothDeviceInfo& info) {
            return new ConnectionT(info, nullptr, BleLinkTimings{},
                                   BleTransportLink::sc_resendTimeout);
        });
}

inline std::unique_ptr<BleRig<ConnectionV4BLE, SimDeviceV4>> makeRigV4() {
    return makeRig<ConnectionV4BLE, SimDeviceV4>(4, configV4());
}

inline std::unique_ptr<BleRig<ConnectionV3BLE, SimDeviceV3>> makeRigV3() {
    return makeRig<ConnectionV3BLE, SimDeviceV3>(3, configV3());
}

// Starts the connection with a cycler sending each frame in frameTime milliseconds.
template <typename Rig>
void open(Rig& rig, int frameTime) {
    rig.cycler.setLatency(frameTime);
    rig.peripheral.setLatency(sc_setupStep);
    rig.open();
}
} // namespace RealtimeBle
