#include "simcyclers.h"

#include <type_traits>

#include <QBluetoothAddress>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "bluetooth/bleutils.h"
#include "connection/connectionfactory.h"
#include "connection/connectionv3ble.h"
#include "connection/connectionv4ble.h"
#include "protocol/ctpmanager.h"
#include "simblecycler.h"
#include "simbleperipheral.h"
#include "simgenerations.h"
#include "utils/bellcontroller.h"

namespace {
using SimGenerations::Generation1;
using SimGenerations::Generation3;
using SimGenerations::Generation4;
using SimGenerations::totalTime;

constexpr int sc_connectionPoll = 5; // milliseconds between two reads of a USB connection
// The link's bounds, both sides', are the real ones times this: the views, the connections
// and the simulated cyclers share a loaded machine with a sanitizer build, where a cycler's
// thread may wait its turn for longer than a real cycler ever takes to answer. A stall past
// the scaled bounds still loses a frame or a reception and fails the test.
constexpr int sc_linkScale = 4;
// The CTP resend timeout of both sides; a reception is given up after twice that.
constexpr int sc_resend = TPManager::sc_defaultResendTimeout * sc_linkScale;
// Milliseconds between two states of a cycler, as on a real one: each state makes the views
// follow it, which a sanitizer build pays dearly for. A test's advance sends its state at
// once, and so does a cycler of generation 3 or 4 that is given a program or a state.
constexpr int sc_statePeriod = 1000;

// The radio link's supervision scaled down where a test waits for it (the reconnection
// window after a loss); the watchdog long enough that a cycler streaming its state never
// trips it, and the connecting time long enough for a loaded machine.
BleLinkTimings bleTimings() {
    BleLinkTimings timings;
    timings.connecting = 5000;
    timings.reconnectPause = 20;
    timings.reconnectWindow = 200;
    return timings;
}

Connection* makeConnection(PCRConst::ConnectionType type, const ConnectionSource& source) {
    switch (type) {
    case PCRConst::USB_CTP_V1:
        return Generation1::usbConnection(source.hidEntry, sc_connectionPoll, sc_resend);
    case PCRConst::USB_CTP_V3:
        return Generation3::usbConnection(source.hidEntry, sc_connectionPoll, sc_resend);
    case PCRConst::USB_CTP_V4:
        return Generation4::usbConnection(source.hidEntry, sc_connectionPoll, sc_resend);
    case PCRConst::BLE_CTP_V3:
        return new ConnectionV3BLE(source.bleDeviceInfo, source.owner, bleTimings(), sc_resend);
    case PCRConst::BLE_CTP_V4:
        return new ConnectionV4BLE(source.bleDeviceInfo, source.owner, bleTimings(), sc_resend);
    default:
        return ConnectionFactory::makeDefault(type, source);
    }
}

// The short PCR program a new cycler holds, as the application would have sent it.
QByteArray storedSteps() {
    return QByteArrayLiteral(
        R"([{"objectType":"PCR","heatedLid":true,"initTemp":94,"initTime":60,)"
        R"("denaturationTemp":94,"denaturationTime":20,"annealingTemp":60,"annealingTime":20,)"
        R"("extensionTemp":72,"extensionTime":20,"cyclesNum":2,"finalTemp":72,"finalTime":30}])");
}

// A cycler of generation 3 or 4 reports the outcome of a program or a state request
// without waiting for its next state period, so that a test need not wait for it.
template <typename Sim>
void reportChangesAtOnce(Sim& sim) {
    if constexpr (!std::is_same_v<Sim, SimDeviceV1>) {
        QObject::connect(&sim, &Sim::messageReceived, &sim, [&sim](const QString& name) {
            if (name == QLatin1String("PCR_PROTOCOL") || name == QLatin1String("ACTION SET_STATE"))
                QTimer::singleShot(0, &sim, [&sim] { sim.sendState(); });
        });
    }
}

// States stream at the test's pace while the run holds still.
template <typename Sim>
typename Sim::Config simConfig() {
    typename Sim::Config config = SimGenerations::simConfig<Sim>(sc_statePeriod, sc_resend);
    config.secondsPerState = 0;
    return config;
}

// The cycler holds the short PCR program, named as the application would name it.
template <typename G>
void storeProgram(typename G::Sim& sim) {
    SimGenerations::store<G>(sim, G::make(QStringLiteral("Stored PCR"), storedSteps()));
}
} // namespace

// The cyclers' own thread: a real cycler keeps its pace whatever the computer's main
// thread is busy with, so the simulated ones run apart from the views. The test reaches
// them by jobs run there, waiting for each to end.
class SimCyclers::CyclerThread {
public:
    CyclerThread() {
        m_thread.setObjectName(QStringLiteral("Simulated cyclers"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~CyclerThread() {
        // The context comes back before its thread ends, so that it is destroyed where it lives.
        run([this] { m_context.moveToThread(QCoreApplication::instance()->thread()); });
        m_thread.quit();
        m_thread.wait();
    }
    CyclerThread(const CyclerThread&) = delete;
    CyclerThread& operator=(const CyclerThread&) = delete;

    // Runs job on the cyclers' thread and returns what it returns, once it has run.
    template <typename Job>
    std::invoke_result_t<Job> run(Job job) {
        if constexpr (std::is_void_v<std::invoke_result_t<Job>>) {
            QMetaObject::invokeMethod(&m_context, job, Qt::BlockingQueuedConnection);
        } else {
            std::invoke_result_t<Job> result{};
            QMetaObject::invokeMethod(
                &m_context, [&result, &job] { result = job(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

private:
    QThread m_thread;
    QObject m_context;
};

class SimCyclers::Cycler {
public:
    explicit Cycler(CyclerThread& thread)
        : m_thread(thread) {}
    virtual ~Cycler() = default;
    Cycler(const Cycler&) = delete;
    Cycler& operator=(const Cycler&) = delete;
    virtual void advance(int seconds) = 0;
    virtual void unplug() = 0;
    virtual void silence() = 0;
    virtual void refuse(bool refusing) = 0;
    virtual int elapsed() const = 0;
    virtual int programTime() const = 0;
    virtual QString status() const = 0;
    virtual int programsReceived() const = 0;
    virtual QString machineName() const = 0;
    virtual bool autoStartOn() const = 0;

protected:
    CyclerThread& thread() const { return m_thread; }

private:
    CyclerThread& m_thread;
};

namespace {
// The device side of a cycler lives on the cyclers' thread: every reach into it is a
// job run there.
template <typename G>
class GenerationCycler : public SimCyclers::Cycler {
public:
    using SimCyclers::Cycler::Cycler;
    void advance(int seconds) override {
        this->thread().run([this, seconds] { sim().advanceBy(quint32(qMax(0, seconds))); });
    }
    int elapsed() const override {
        return this->thread().run([this] { return int(sim().elapsed()); });
    }
    void refuse(bool refusing) override {
        if constexpr (G::number == 1) {
            Q_UNUSED(refusing)
            qWarning() << "SimCyclers: a cycler of generation 1 has no busy answer";
        } else {
            this->thread().run([this, refusing] {
                sim().peer().setRefusal([refusing](const QByteArray&) { return refusing; });
            });
        }
    }
    int programTime() const override {
        return this->thread().run([this] { return totalTime(sim().program()); });
    }
    QString status() const override {
        return this->thread().run([this] { return G::statusName(sim()); });
    }
    int programsReceived() const override {
        return this->thread().run([this] { return sim().programsReceived(); });
    }
    QString machineName() const override {
        return this->thread().run(
            [this] { return QString::fromStdString(sim().settings().machinename()); });
    }
    bool autoStartOn() const override {
        return this->thread().run([this] { return G::autoStartOn(sim()); });
    }

protected:
    // The device, for the cyclers' thread only.
    virtual typename G::Sim& sim() const = 0;

    // A new device as the test's cyclers start, on the cyclers' thread.
    static void prepare(typename G::Sim& device, const QString& name) {
        device.settings().set_machinename(name.toStdString());
        storeProgram<G>(device);
        reportChangesAtOnce(device);
    }
};

// A USB cycler lives wholly on the cyclers' thread: the HID seam's host side may be
// reached from any thread, as a device node is.
template <typename G>
class UsbCycler : public GenerationCycler<G> {
public:
    UsbCycler(SimCyclers::CyclerThread& thread, SimHidBackend& backend, int number,
              const QString& name)
        : GenerationCycler<G>(thread)
        , m_backend(backend) {
        const HidDeviceEntry entry{QStringLiteral("/dev/hidraw-sim%1").arg(number), G::vendorId,
                                   G::productId,
                                   QStringLiteral("SIM-%1-%2").arg(G::number).arg(number), 0};
        thread.run([this, &entry, &name] {
            m_usb = std::make_unique<typename G::Usb>(entry, simConfig<typename G::Sim>());
            GenerationCycler<G>::prepare(sim(), name);
            m_backend.attach(m_usb.get());
        });
    }
    ~UsbCycler() override {
        this->thread().run([this] {
            m_backend.detach(m_usb.get());
            m_usb.reset();
        });
    }
    void unplug() override {
        this->thread().run([this] { m_usb->unplug(); });
    }
    void silence() override {
        this->thread().run([this] {
            sim().powerCycle();
            m_usb->setIgnoringHost(true);
        });
    }

protected:
    typename G::Sim& sim() const override { return m_usb->device(); }

private:
    SimHidBackend& m_backend;
    std::unique_ptr<typename G::Usb> m_usb;
};

// A Bluetooth LE cycler keeps its radio (the peripheral and the link that carries
// frames as notifications) on the main thread, where the application's Bluetooth LE
// connections and the seam's controllers live; only the device runs on the cyclers'
// thread, and the link's signals cross between them queued.
template <typename G>
class BleCycler : public GenerationCycler<G> {
public:
    BleCycler(SimCyclers::CyclerThread& thread, SimBleBackend& backend, int number,
              const QString& name)
        : GenerationCycler<G>(thread)
        , m_backend(backend)
        , m_peripheral(QBluetoothAddress(QStringLiteral("C4:4F:33:0A:1B:%1")
                                             .arg(number % 256, 2, 16, QLatin1Char('0'))
                                             .toUpper()),
                       name, G::number) {
        thread.run([this, &name] {
            m_sim = std::make_unique<typename G::Sim>(
                SimGenerations::overBle(simConfig<typename G::Sim>()));
            GenerationCycler<G>::prepare(*m_sim, name);
        });
        m_link = std::make_unique<SimBleCycler>(m_peripheral, *m_sim);
        m_backend.attach(&m_peripheral);
        // In range now: a scan that runs finds it at once, a later one at its start.
        m_backend.report(m_peripheral.info());
    }
    ~BleCycler() override {
        m_backend.detach(&m_peripheral);
        // The device goes first, taking its connections to the link with it.
        this->thread().run([this] { m_sim.reset(); });
        m_link.reset();
    }
    void unplug() override {
        m_backend.detach(&m_peripheral);
        m_peripheral.setConnect(SimBlePeripheral::Connect::Fail);
        m_peripheral.dropLink();
    }
    void silence() override {
        this->thread().run([this] { m_sim->powerCycle(); });
        SimFaults lost;
        lost.loss = 1.0;
        m_link->setFaults(lost);
    }

protected:
    typename G::Sim& sim() const override { return *m_sim; }

private:
    SimBleBackend& m_backend;
    SimBlePeripheral m_peripheral;
    std::unique_ptr<typename G::Sim> m_sim;
    std::unique_ptr<SimBleCycler> m_link;
};
} // namespace

SimCyclers::SimCyclers(QObject* parent)
    : QObject(parent)
    , m_thread(std::make_unique<CyclerThread>()) {
    ConnectionFactory::setMaker(makeConnection);
}

SimCyclers::~SimCyclers() {
    m_cyclers.clear();
    ConnectionFactory::setMaker({});
}

int SimCyclers::plug(const QString& kind, const QString& name) {
    const int number = int(m_cyclers.size());
    std::unique_ptr<Cycler> made;
    if (kind == QLatin1String("usb 1"))
        made = std::make_unique<UsbCycler<Generation1>>(*m_thread, m_hid, number, name);
    else if (kind == QLatin1String("usb 3"))
        made = std::make_unique<UsbCycler<Generation3>>(*m_thread, m_hid, number, name);
    else if (kind == QLatin1String("usb 4"))
        made = std::make_unique<UsbCycler<Generation4>>(*m_thread, m_hid, number, name);
    else if (kind == QLatin1String("ble 3"))
        made = std::make_unique<BleCycler<Generation3>>(*m_thread, m_ble, number, name);
    else if (kind == QLatin1String("ble 4"))
        made = std::make_unique<BleCycler<Generation4>>(*m_thread, m_ble, number, name);
    if (!made) {
        qWarning() << "SimCyclers: no cycler of the kind" << kind;
        return -1;
    }
    m_cyclers.push_back(std::move(made));
    return number;
}

SimCyclers::Cycler* SimCyclers::cycler(int number) const {
    if (number < 0 || number >= int(m_cyclers.size())) {
        qWarning() << "SimCyclers: no cycler" << number;
        return nullptr;
    }
    return m_cyclers[std::size_t(number)].get();
}

void SimCyclers::advance(int number, int seconds) {
    if (Cycler* found = cycler(number))
        found->advance(seconds);
}

void SimCyclers::finish(int number) {
    if (Cycler* found = cycler(number))
        found->advance(found->programTime() - found->elapsed());
}

void SimCyclers::unplug(int number) {
    if (Cycler* found = cycler(number))
        found->unplug();
}

void SimCyclers::silence(int number) {
    if (Cycler* found = cycler(number))
        found->silence();
}

void SimCyclers::refuse(int number, bool refusing) {
    if (Cycler* found = cycler(number))
        found->refuse(refusing);
}

int SimCyclers::elapsed(int number) const {
    const Cycler* found = cycler(number);
    return found ? found->elapsed() : -1;
}

int SimCyclers::programTime(int number) const {
    const Cycler* found = cycler(number);
    return found ? found->programTime() : -1;
}

QString SimCyclers::status(int number) const {
    const Cycler* found = cycler(number);
    return found ? found->status() : QString();
}

int SimCyclers::programsReceived(int number) const {
    const Cycler* found = cycler(number);
    return found ? found->programsReceived() : -1;
}

QString SimCyclers::machineName(int number) const {
    const Cycler* found = cycler(number);
    return found ? found->machineName() : QString();
}

bool SimCyclers::autoStartOn(int number) const {
    const Cycler* found = cycler(number);
    return found && found->autoStartOn();
}

int SimCyclers::bellRings() const {
    return BellController::instance()->ringCount();
}
