#pragma once

#include <limits>
#include <memory>
#include <type_traits>

#include <QBluetoothAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "bluetooth/bleutils.h"
#include "connection/connectionfactory.h"
#include "core/pcrdevice.h"
#include "cyclerbehaviours.h"
#include "programtestdata.h"
#include "simblebackend.h"
#include "simblecycler.h"
#include "simbleperipheral.h"
#include "simgenerations.h"
#include "simhidbackend.h"

// Simulated cyclers of generations 1, 3 and 4 over the simulated USB link and of
// generations 3 and 4 over the simulated Bluetooth LE link, with time scaled down, for
// the tests of the device object and of the controller. Each is named by its kind:
// "usb 1", "usb 3", "usb 4", "ble 3" or "ble 4".
namespace SimCyclers {
constexpr int sc_poll = 2;
constexpr int sc_resend = 400;
constexpr int sc_statePeriod = 20;
constexpr int sc_wait = 20000;
// The bound of a USB connection attempt: longer than the time the device gives an
// attempt before it lets a later listing replace the connection, so that a test sees
// which of the two ends an attempt that never finishes.
constexpr int sc_usbAttempt = 20000;

inline QByteArray pcrSteps(int stepSeconds, int cycles) {
    QJsonObject part = TestData::pcrPart(true, cycles);
    for (const char* key :
         {"initTime", "denaturationTime", "annealingTime", "extensionTime", "finalTime"})
        part[key] = stepSeconds;
    return QJsonDocument(QJsonArray{part}).toJson(QJsonDocument::Compact);
}

// A simulated cycler of one generation and transport, as the tests use it.
class Cycler {
public:
    virtual ~Cycler() = default;
    virtual PCRConst::ConnectionType type() const = 0;
    virtual int generation() const = 0;
    // A device for the cycler, connecting.
    virtual PCRDevicePtr makeDevice() = 0;
    virtual Connection* makeConnection(const ConnectionSource& source) const = 0;
    // The link to the cycler is lost, and comes back with the device reconnected as
    // the controller (and, for Bluetooth LE, the user) would reconnect it.
    virtual void unplug() = 0;
    virtual void replug(PCRDevice& device) = 0;
    // The cycler can be reached again (plugged in, in range); nothing reconnects it.
    virtual void restore() = 0;
    // The USB poller's next list holds the cycler, unplugged or not.
    virtual void listOnceMore() {}
    // A Bluetooth LE cycler advertises itself to the running scans.
    virtual void advertise() {}
    virtual bool overBle() const { return false; }
    virtual bool linkOpen() const = 0;
    // A PCR program of the cycler's generation whose device steps last the given seconds.
    virtual ProgramPtr program(int stepSeconds, int cycles = 3,
                               const QString& name = "Sim run") const = 0;
    // Makes the program the one the cycler holds.
    virtual void store(const ProgramPtr& program) = 0;
    // The message of the program the cycler holds, and its run time.
    virtual QByteArray heldProgram() const = 0;
    virtual QString heldProgramName() const = 0;
    virtual int heldProgramTime() const = 0;
    // Makes the cycler hold a stored program the application cannot read.
    virtual void storeUnreadableProgram() = 0;
    // The times the cycler was asked for the program it holds.
    virtual int programReads() const = 0;
    // The message of a program of the cycler's generation.
    virtual QByteArray messageOf(const ProgramPtr& program) const = 0;
    virtual int programsReceived() const = 0;
    virtual int stateRequests() const = 0;
    virtual bool stopped() const = 0;
    virtual QString machineName() const = 0;
    virtual bool hasAutoStart() const { return true; }
    virtual bool autoStartOn() const = 0;
    virtual bool hasDeviceBusy() const { return true; }
    virtual void sendDeviceBusy() = 0;
    // The cycler starts afresh and hears nothing more from the host; false where the
    // transport cannot be silenced.
    virtual bool silence() { return false; }
    // Writes that reached the cycler's end of the link, heard or not.
    virtual int writesFromHost() const = 0;
    // Of those, the writes the cycler has not yet handled (taken, refused or dropped
    // unheard): still on their way through the simulated link.
    virtual int writesOnTheirWay() const = 0;
    // From now on the cycler announces its next payload again and again and never sends
    // it, each time the host has answered the last announcement (so that the host never
    // waits for the next one longer than the link takes, whatever the load); false for
    // generation 1, which has no announcements.
    virtual bool keepAnnouncing() { return false; }
    // From now on the cycler, asked its CTP version (or, with atStateStream, asked for its
    // state stream once initialised), never answers it and sends two payloads of its own
    // in turn for ever; false for generations 1 and 3.
    virtual bool interleaveForEver(bool atStateStream = false) {
        Q_UNUSED(atStateStream)
        return false;
    }
    // Times the cycler announced a payload of its own again.
    virtual int announcedAgain() const { return 0; }
    // From now on the cycler's run moves on only once the state it last sent has left
    // for the host, so that every state of the run reaches the host however slow the
    // link (generation 1, whose link queues its states, sends every one anyway).
    virtual void paceRunByHost() {}
    // From now on the cycler answers every settings write with DeviceBusy; false for
    // generation 1, which has no busy answer.
    virtual bool refuseSettings() { return false; }
    // The cycler takes the next settings write, then turns busy as with
    // refuseEverything(true); false for generation 1, which has no busy answer.
    virtual bool takeSettingsThenTurnBusy() { return false; }
    // While on, the cycler takes nothing it is sent, as one busy for a while: generations
    // 3 and 4 answer every transfer with DeviceBusy, generation 1 (which has no busy
    // answer) takes its settings in but keeps its own.
    virtual void refuseEverything(bool) = 0;
    // From now on the cycler answers every program sent with DeviceBusy; false for
    // generation 1, which has no busy answer.
    virtual bool refusePrograms() { return false; }
    // Transfers the cycler answered with DeviceBusy.
    virtual int refusedPayloads() const { return 0; }
    // From now on the cycler answers every request for its state stream with DeviceBusy;
    // false below generation 4, which is never asked for it.
    virtual bool refuseStateStream() { return false; }
    // From now on the cycler takes every request for its state stream (below generation 4
    // the software settings, which make it stream) and never streams; false for
    // generation 1.
    virtual bool ignoreStateStream() { return false; }
    // The requests for its state stream the cycler received, taken or not.
    virtual int stateStreamRequests() const { return 0; }
    // From now on the cycler goes on reporting its old run after a reset, as firmware
    // that did not take it; false where the application does not filter stale states.
    virtual bool keepOldRunAfterReset() { return false; }
    // From now on the cycler answers a program request with the program it holds then,
    // but keeps the answer back until the answers are released.
    virtual void holdProgramAnswers() = 0;
    virtual void releaseProgramAnswers() = 0;
    // Program answers kept back so far.
    virtual int heldProgramAnswers() const = 0;
    // The cycler takes the next request for its program and never answers it; false for
    // generation 1, whose requests the application cannot tell delivered.
    virtual bool skipNextProgramAnswer() { return false; }

    // Connections made from now on keep the host's times (its resend period, the
    // reception bound that follows from it, and over Bluetooth LE the link's watchdog and
    // set-up bound) this many times the rig's. A test whose case lasts only as long as no
    // stall of the main thread outlasts those times (the host and a Bluetooth LE cycler
    // share that thread, and a sanitizer build on a loaded machine stalls it for a second
    // or so) is made with slower times, not with a looser check.
    void slowHostTimes(int factor) { m_hostTimes = factor; }
    // The resend period of the host's transfer engine.
    int hostResend() const { return m_hostTimes * sc_resend; }

protected:
    int hostTimes() const { return m_hostTimes; }

private:
    int m_hostTimes = 1;
};

using SimGenerations::bytesOf;
using SimGenerations::Generation1;
using SimGenerations::Generation3;
using SimGenerations::Generation4;
using SimGenerations::totalTime;

// The USB identity of a cycler of generation G; number tells apart the cyclers of one
// generation on one seam.
template <typename G>
HidDeviceEntry usbEntry(int number = 0) {
    const QString suffix = number == 0 ? QString() : QStringLiteral("-%1").arg(number);
    return {QStringLiteral("/dev/hidraw-sim%1%2").arg(G::number).arg(suffix), G::vendorId,
            G::productId, QStringLiteral("SIM-000%1%2").arg(G::number).arg(suffix), 0};
}

template <typename Sim>
typename Sim::Config simConfig() {
    return SimGenerations::simConfig<Sim>(sc_statePeriod, sc_resend);
}

// The generation's side of a cycler, whatever its transport.
template <typename G>
class GenerationCycler : public Cycler {
public:
    int generation() const override { return G::number; }
    ProgramPtr program(int stepSeconds, int cycles, const QString& name) const override {
        return G::make(name, pcrSteps(stepSeconds, cycles));
    }
    void store(const ProgramPtr& program) override { SimGenerations::store<G>(sim(), program); }
    QByteArray heldProgram() const override { return bytesOf(sim().program()); }
    QString heldProgramName() const override {
        return QString::fromStdString(sim().program().protocolname());
    }
    int heldProgramTime() const override { return totalTime(sim().program()); }
    void storeUnreadableProgram() override { sim().setProgram(G::Sim::unreadableProgram()); }
    int programReads() const override {
        return int(sim().receivedLog().count(QStringLiteral("ACTION GET_CURRENT_PROGRAM")));
    }
    QByteArray messageOf(const ProgramPtr& program) const override {
        return bytesOf(*qSharedPointerCast<typename G::Program>(program)->pcrProtocol());
    }
    int programsReceived() const override { return sim().programsReceived(); }
    int stateRequests() const override { return sim().stateRequests(); }
    bool stopped() const override { return int(sim().status()) == int(PCRConst::DS_STOPPED); }
    QString machineName() const override {
        return QString::fromStdString(sim().settings().machinename());
    }
    bool hasAutoStart() const override { return G::number != 1; }
    bool autoStartOn() const override { return G::autoStartOn(sim()); }
    bool hasDeviceBusy() const override { return G::number != 1; }
    void sendDeviceBusy() override { G::sendDeviceBusy(sim()); }
    bool keepAnnouncing() override {
        if constexpr (G::number == 1) {
            return false;
        } else {
            sim().peer().setKeepAnnouncing(true, SimCtpPeer::AnnouncePace::HostAnswer);
            return true;
        }
    }
    bool interleaveForEver(bool atStateStream = false) override {
        if constexpr (G::number == 4) {
            const ProtocolV4::ActionType asked =
                atStateStream ? ProtocolV4::START_SEND_CURRENT_STATE : ProtocolV4::GET_CTP_VER;
            sim().ignoreAction(asked);
            CyclerBehaviours::interleaveForEver(
                sim(), QStringLiteral("ACTION ") +
                           QString::fromStdString(ProtocolV4::ActionType_Name(asked)));
            return true;
        } else {
            return false;
        }
    }
    void paceRunByHost() override {
        if constexpr (G::number != 1)
            sim().config().pacedByHost = true;
    }
    int announcedAgain() const override {
        if constexpr (G::number == 1)
            return 0;
        else
            return sim().peer().counters().reannouncements;
    }
    bool refuseSettings() override {
        if constexpr (G::number == 1) {
            return false;
        } else {
            sim().config().refusesSettings = true;
            return true;
        }
    }
    bool takeSettingsThenTurnBusy() override {
        if constexpr (G::number == 1) {
            return false;
        } else {
            sim().config().settingsBeforeBusy = 1;
            return true;
        }
    }
    void refuseEverything(bool on) override {
        if constexpr (G::number == 1)
            sim().config().keepsOldName = on;
        else
            sim().config().refusesTransfers = on;
    }
    bool refusePrograms() override {
        if constexpr (G::number == 1) {
            return false;
        } else {
            sim().config().refusesPrograms = true;
            return true;
        }
    }
    bool refuseStateStream() override {
        if constexpr (G::number == 4) {
            sim().config().refusesStateStream = true;
            return true;
        } else {
            return false;
        }
    }
    bool ignoreStateStream() override {
        if constexpr (G::number == 4) {
            sim().ignoreAction(ProtocolV4::START_SEND_CURRENT_STATE);
            return true;
        } else if constexpr (G::number == 3) {
            sim().stopStreaming();
            return true;
        } else {
            return false;
        }
    }
    int stateStreamRequests() const override {
        return int(sim().receivedLog().count(G::number == 4
                                                 ? QStringLiteral("ACTION START_SEND_CURRENT_STATE")
                                                 : QStringLiteral("SOFTWARE_SETTINGS")));
    }
    int refusedPayloads() const override {
        if constexpr (G::number == 1)
            return 0;
        else
            return sim().peer().counters().refused;
    }
    bool keepOldRunAfterReset() override {
        if constexpr (G::number == 1) {
            sim().config().staleStates = std::numeric_limits<int>::max();
            return true;
        } else {
            return false;
        }
    }
    void holdProgramAnswers() override { sim().holdProgramAnswers(); }
    void releaseProgramAnswers() override { sim().releaseProgramAnswers(); }
    int heldProgramAnswers() const override { return sim().heldProgramAnswers(); }
    bool skipNextProgramAnswer() override {
        if constexpr (G::number == 3) {
            sim().ignoreNextAction(ProtocolV3::GET_CURRENT_PROGRAM);
        } else if constexpr (G::number == 4) {
            sim().ignoreNextAction(ProtocolV4::GET_CURRENT_PROGRAM);
        }
        return G::number != 1;
    }
    // The simulated firmware.
    virtual typename G::Sim& sim() const = 0;
};

template <typename G>
class UsbCycler : public GenerationCycler<G> {
public:
    UsbCycler()
        : UsbCycler(nullptr, 0) {}
    // A cycler on a HID seam shared with other cyclers, or on one of its own when shared
    // is null; number tells it apart from the others of its generation.
    UsbCycler(SimHidBackend* shared, int number)
        : m_own(shared ? nullptr : std::make_unique<SimHidBackend>())
        , m_backend(shared ? *shared : *m_own)
        , m_entry(usbEntry<G>(number))
        , m_usb(m_entry, simConfig<typename G::Sim>()) {
        m_backend.attach(&m_usb);
    }
    ~UsbCycler() override { m_backend.detach(&m_usb); }
    UsbCycler(const UsbCycler&) = delete;
    UsbCycler& operator=(const UsbCycler&) = delete;
    PCRConst::ConnectionType type() const override { return G::usbType; }
    PCRDevicePtr makeDevice() override { return PCRDevicePtr::create(m_entry, type()); }
    Connection* makeConnection(const ConnectionSource& source) const override {
        return G::usbConnection(source.hidEntry, sc_poll, this->hostResend(), sc_usbAttempt);
    }
    void unplug() override { m_usb.unplug(); }
    bool silence() override {
        this->sim().powerCycle();
        m_usb.setIgnoringHost(true);
        return true;
    }
    void restore() override { m_usb.replug(); }
    void replug(PCRDevice& device) override {
        restore();
        device.reconnect(m_entry);
    }
    void listOnceMore() override { m_usb.listOnceMore(); }
    bool linkOpen() const override { return m_backend.openHandles() > 0; }
    int writesFromHost() const override { return m_usb.reportsWritten(); }
    int writesOnTheirWay() const override { return m_usb.reportsOnTheirWay(); }

    typename G::Sim& sim() const override { return const_cast<typename G::Usb&>(m_usb).device(); }
    // The cycler's reports not yet in the host's queue.
    int sendingsOnTheirWay() const { return m_usb.sendingsOnTheirWay(); }

private:
    std::unique_ptr<SimHidBackend> m_own;
    SimHidBackend& m_backend;
    HidDeviceEntry m_entry;
    typename G::Usb m_usb;
};

// Supervision of the radio link scaled to the test's time; the watchdog long enough
// that a device streaming its state never trips it. factor slows both bounds with the
// host's other times.
inline BleLinkTimings bleTimings(int factor = 1) {
    BleLinkTimings timings;
    timings.watchdog = factor * 3000;
    // A set-up and initialisation get as many resend periods as with the real times.
    timings.connecting = factor * 3000;
    timings.reconnectPause = 20;
    timings.reconnectWindow = 200;
    return timings;
}

template <typename G>
class BleCycler : public GenerationCycler<G> {
public:
    BleCycler()
        : m_peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:4%1").arg(G::number)),
                       QStringLiteral("Sim Cycler"), G::number)
        , m_sim(SimGenerations::overBle(simConfig<typename G::Sim>()))
        , m_link(m_peripheral, m_sim) {
        m_backend.attach(&m_peripheral);
    }
    ~BleCycler() override { m_backend.detach(&m_peripheral); }
    PCRConst::ConnectionType type() const override { return G::bleType; }
    PCRDevicePtr makeDevice() override {
        auto device = PCRDevicePtr::create(m_peripheral.info(), type());
        device->connectDevice();
        return device;
    }
    Connection* makeConnection(const ConnectionSource& source) const override {
        return new typename G::Ble(source.bleDeviceInfo, source.owner,
                                   bleTimings(this->hostTimes()), this->hostResend());
    }
    void unplug() override {
        m_peripheral.setConnect(SimBlePeripheral::Connect::Fail);
        m_peripheral.dropLink();
    }
    void restore() override { m_peripheral.setConnect(SimBlePeripheral::Connect::Succeed); }
    void advertise() override { m_backend.report(m_peripheral.info()); }
    bool overBle() const override { return true; }
    void replug(PCRDevice& device) override {
        restore();
        // Found again by discovery; a generation-4 device is connected by the user.
        device.setBleDevice(m_peripheral.info());
        if (!device.isConnecting())
            device.connectDevice();
    }
    bool linkOpen() const override { return m_peripheral.isConnected(); }
    int writesFromHost() const override { return int(m_peripheral.writes().size()); }
    int writesOnTheirWay() const override { return m_link.writesOnTheirWay(); }
    bool silence() override {
        this->sim().powerCycle();
        SimFaults lost;
        lost.loss = 1.0;
        m_link.setFaults(lost);
        return true;
    }

    typename G::Sim& sim() const override { return const_cast<typename G::Sim&>(m_sim); }

private:
    SimBleBackend m_backend;
    SimBlePeripheral m_peripheral;
    typename G::Sim m_sim;
    SimBleCycler m_link;
};

inline std::unique_ptr<Cycler> makeCycler(const QString& kind) {
    if (kind == "usb 1")
        return std::make_unique<UsbCycler<Generation1>>();
    if (kind == "usb 3")
        return std::make_unique<UsbCycler<Generation3>>();
    if (kind == "usb 4")
        return std::make_unique<UsbCycler<Generation4>>();
    if (kind == "ble 3")
        return std::make_unique<BleCycler<Generation3>>();
    return std::make_unique<BleCycler<Generation4>>();
}
} // namespace SimCyclers
