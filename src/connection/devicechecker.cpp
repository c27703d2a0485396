/*
 * Polls for the known USB HID device generations on a worker thread: a timer drives check, which
 * enumerates each known vendor and product pair through the HID backend and emits one signal per
 * non-empty list. An atomic flag silences polls once stopping begins.
 */
#include "connection/devicechecker.h"

#include <QDebug>

#include "connection/hidbackend.h"

namespace {
// Registered at static initialisation so that lists of entries can travel through queued signals;
// the constructor names it only to keep it referenced.
const int g_entryListType = qRegisterMetaType<QList<HidDeviceEntry>>("QList<HidDeviceEntry>");
std::atomic<bool> g_emulationSwitch{false};
} // namespace

const QList<DeviceChecker::KnownDevice>& DeviceChecker::knownDevices() {
    static const QList<KnownDevice> devices{{0x16C0, 0x0487, PCRConst::USB_CTP_V1},
                                            {0x03EB, 0x2062, PCRConst::USB_CTP_V3},
                                            {0x1A86, 0xE010, PCRConst::USB_CTP_V4}};
    return devices;
}

DeviceChecker::DeviceChecker(int pollInterval)
    : m_emulationRequested(g_emulationSwitch.load()) {
    Q_UNUSED(g_entryListType)
    qRegisterMetaType<PCRConst::ConnectionType>("PCRConst::ConnectionType");
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &DeviceChecker::check, Qt::QueuedConnection);
    connect(
        &m_thread, &QThread::started, &m_timer,
        [this] {
            // A stop that came before the thread started keeps the timer from ever starting.
            if (!m_stopped.load()) {
                m_timer.start();
            }
        },
        Qt::QueuedConnection);
}

DeviceChecker::~DeviceChecker() {
    stop();
    m_thread.quit();
    // A poll never waits on another thread, so the thread ends promptly.
    if (!m_thread.wait(sc_stopTimeout)) {
        qCritical() << "USB poller thread did not stop in time; waiting for it";
        m_thread.wait();
    }
}

void DeviceChecker::start() {
    // A checker once stopped never starts again, since nothing clears m_stopped.
    if (m_thread.isRunning() || m_stopped.load()) {
        return;
    }
    // A failed init is only logged; polling still starts.
    if (HidBackend::instance()->init() < 0) {
        qWarning() << "Can't do hid_init()";
    }
    moveToThread(&m_thread);
    m_thread.start(QThread::LowestPriority);
}

void DeviceChecker::stop() {
    m_stopped.store(true);
    m_timer.stop();
}

void DeviceChecker::setEmulationSwitch(bool on) {
    g_emulationSwitch.store(on);
}

void DeviceChecker::requestEmulation() {
    m_emulationRequested.store(true);
}

void DeviceChecker::check() {
    if (m_stopped.load()) {
        return;
    }
    // exchange clears the request in the same step, so emulated devices are asked for once however
    // many polls run.
    if (m_emulationRequested.exchange(false)) {
        emit emulateDevices();
    }
    // Every generation is enumerated before any list is emitted, and the stop flag is checked
    // before each emit, so a stop during the poll suppresses the remaining lists.
    QList<QList<HidDeviceEntry>> lists;
    for (const KnownDevice& known : knownDevices()) {
        lists.append(HidBackend::instance()->enumerate(known.vendorId, known.productId));
    }
    for (int i = 0; i < lists.size(); ++i) {
        if (!lists[i].isEmpty() && !m_stopped.load()) {
            emit hidDevicesDetected(lists[i], knownDevices()[i].type);
        }
    }
}
