#include "guestbluetooth.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include "guestpace.h"

namespace {
// Bounds at the guest's pace: a process's start and stop, the steps of one attempt
// at the controllers, and all attempts together.
const int sc_processWait = GuestPace::scaled(30000);
const int sc_stopWait = GuestPace::scaled(5000);
const int sc_startWait = GuestPace::scaled(30000);
const int sc_adapterWait = GuestPace::scaled(20000);
const int sc_stackWait = GuestPace::scaled(120000);
// How long a power-on request is given to show before it is asked again, and how long
// an adapter is asked before its controller is taken for stuck and started again.
const int sc_powerRetry = GuestPace::scaled(3000);
const int sc_powerWait = GuestPace::scaled(30000);
const QString sc_busSocket = QStringLiteral("/run/dbus/system_bus_socket");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

bool waitUntil(const std::function<bool()>& condition, int timeout) {
    return QTest::qWaitFor(condition, timeout);
}

// The milliseconds left before the deadline, at most bound.
int within(const QDeadlineTimer& deadline, int bound) {
    return int(std::min<qint64>(bound, deadline.remainingTime()));
}

QDBusMessage adapterProperty(int adapter, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/hci%1").arg(adapter),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.bluez.Adapter1");
    return call;
}

// A true/false property of an adapter, such as Powered; false when it cannot be read.
bool adapterFlag(const QDBusConnection& bus, int adapter, const QString& name,
                 int timeout = sc_startWait) {
    QDBusMessage get = adapterProperty(adapter, QStringLiteral("Get"));
    get << name;
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeout);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
} // namespace

GuestBluetooth::~GuestBluetooth() {
    stopProcesses(0);
}

bool GuestBluetooth::startProcess(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    // Their messages go to the test's log, where a failure is read.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, arguments);
    if (!process->waitForStarted(sc_processWait)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, process->errorString());
        return false;
    }
    m_processes.push_back(std::move(process));
    return true;
}

bool GuestBluetooth::start() {
    if (QProcess::execute(QStringLiteral("modprobe"), {QStringLiteral("hci_vhci")}) != 0) {
        m_error = QStringLiteral("cannot load hci_vhci");
        return false;
    }
    // Loaded ahead: the crypto that btvirt and bluetoothd open (AES and CMAC through
    // AF_ALG) and the kernel's SMP (ECDH). Loaded on demand they stall a controller's
    // first command past the kernel's command timeout under a slow emulator.
    QProcess::execute(QStringLiteral("modprobe"),
                      {QStringLiteral("-a"), QStringLiteral("-q"), QStringLiteral("af_alg"),
                       QStringLiteral("algif_hash"), QStringLiteral("algif_skcipher"),
                       QStringLiteral("cmac"), QStringLiteral("ecb"), QStringLiteral("aes_generic"),
                       QStringLiteral("ecdh_generic")});
    QDir().mkpath(QStringLiteral("/run/dbus"));
    if (!startProcess(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--system"), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--nosyslog")})) {
        return false;
    }
    if (!waitUntil([] { return QFile::exists(sc_busSocket); }, sc_startWait)) {
        m_error = QStringLiteral("the system bus did not come up");
        return false;
    }
    // A controller whose first command timed out never reaches bluetoothd: the
    // controllers and bluetoothd start again then, as long as the bound allows.
    const QDeadlineTimer deadline(sc_stackWait);
    for (int attempt = 1;; ++attempt) {
        if (startControllers(deadline)) {
            return true;
        }
        qWarning() << "guest Bluetooth, attempt" << attempt << "failed:" << m_error;
        stopProcesses(1);
        if (deadline.hasExpired()) {
            m_error += QStringLiteral(" (%1 attempts in %2 ms)").arg(attempt).arg(sc_stackWait);
            return false;
        }
    }
}

bool GuestBluetooth::startControllers(const QDeadlineTimer& deadline) {
    if (!startProcess(QStringLiteral("btvirt"), {QStringLiteral("-L"), QStringLiteral("-l2")})) {
        return false;
    }
    if (!waitUntil(
            [] {
                return QFile::exists(QStringLiteral("/sys/class/bluetooth/hci0")) &&
                       QFile::exists(QStringLiteral("/sys/class/bluetooth/hci1"));
            },
            within(deadline, sc_startWait))) {
        m_error = QStringLiteral("btvirt made no controllers");
        return false;
    }
    // Stored GATT data of an earlier peripheral would hide the new one's services.
    QDir(QStringLiteral("/var/lib/bluetooth")).removeRecursively();
    QDir().mkpath(QStringLiteral("/var/lib/bluetooth"));
    if (!startProcess(QStringLiteral("/usr/libexec/bluetooth/bluetoothd"),
                      {QStringLiteral("-n"), QStringLiteral("--noplugin=hostname,sap")})) {
        return false;
    }
    return waitForAdapters(deadline);
}

void GuestBluetooth::stopProcesses(std::size_t keep) {
    // The last started goes first: bluetoothd, the controllers, the bus.
    while (m_processes.size() > keep) {
        QProcess& process = *m_processes.back();
        process.terminate();
        if (!process.waitForFinished(sc_stopWait)) {
            process.kill();
            process.waitForFinished(sc_stopWait);
        }
        m_processes.pop_back();
    }
}

bool GuestBluetooth::waitForAdapters(const QDeadlineTimer& deadline) {
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        m_error = QStringLiteral("cannot reach the system bus: %1").arg(bus.lastError().message());
        return false;
    }
    // Both adapters must show real addresses on the bus: an adapter that is only in
    // sysfs, or has no address yet, makes Qt scan from the wrong one.
    QMap<int, QString> addresses;
    const auto listed = [&bus, &addresses] {
        addresses.clear();
        // Asked before bluetoothd owns its name, the bus would try to start it itself.
        if (!bus.interface()->isServiceRegistered(QStringLiteral("org.bluez"))) {
            return false;
        }
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                           QStringLiteral("GetManagedObjects")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return false;
        }
        const auto objects =
            qdbus_cast<ManagedObjects>(reply.arguments().constFirst().value<QDBusArgument>());
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            const QString address = it.value()
                                        .value(QStringLiteral("org.bluez.Adapter1"))
                                        .value(QStringLiteral("Address"))
                                        .toString();
            const QString path = it.key().path();
            if (!address.isEmpty() && address != QLatin1String("00:00:00:00:00:00") &&
                path.startsWith(QLatin1String("/org/bluez/hci"))) {
                addresses.insert(path.mid(14).toInt(), address);
            }
        }
        return addresses.contains(sc_centralAdapter) && addresses.contains(sc_peripheralAdapter);
    };
    if (!waitUntil(listed, within(deadline, sc_adapterWait))) {
        m_error = QStringLiteral("bluetoothd did not list both adapters");
        return false;
    }
    m_peripheralAddress = QBluetoothAddress(addresses.value(sc_peripheralAdapter));
    const QDeadlineTimer powering = std::min(deadline, QDeadlineTimer(sc_powerWait));
    for (const int adapter : {sc_centralAdapter, sc_peripheralAdapter}) {
        if (!powerOn(bus, adapter, powering)) {
            return false;
        }
    }
    return true;
}

bool GuestBluetooth::powerOn(const QDBusConnection& bus, int adapter,
                             const QDeadlineTimer& deadline) {
    // A slow guest's controller misses the kernel's command timeouts now and then while
    // it powers on: the request is refused, the adapter stays off and takes the next.
    QDBusMessage set = adapterProperty(adapter, QStringLiteral("Set"));
    set << QStringLiteral("Powered") << QVariant::fromValue(QDBusVariant(true));
    QString refusal = QStringLiteral("no answer");
    for (int request = 1;; ++request) {
        const QDBusMessage reply = bus.call(set, QDBus::Block, within(deadline, sc_adapterWait));
        if (reply.type() == QDBusMessage::ErrorMessage) {
            refusal = reply.errorName() + QStringLiteral(" ") + reply.errorMessage();
            qInfo() << "guest Bluetooth: powering adapter" << adapter << "refused, request"
                    << request << ":" << refusal;
        }
        if (waitUntil(
                [&bus, adapter] { return adapterFlag(bus, adapter, QStringLiteral("Powered")); },
                within(deadline, sc_powerRetry))) {
            return true;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("cannot power adapter %1 (%2 requests): %3")
                          .arg(adapter)
                          .arg(request)
                          .arg(refusal);
            return false;
        }
    }
}

void GuestBluetooth::forgetPeripheral() {
    const QString adapter = QStringLiteral("/org/bluez/hci%1").arg(sc_centralAdapter);
    const QString device =
        adapter + QStringLiteral("/dev_") + m_peripheralAddress.toString().replace(':', '_');
    QDBusMessage remove = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), adapter,
                                                         QStringLiteral("org.bluez.Adapter1"),
                                                         QStringLiteral("RemoveDevice"));
    remove << QVariant::fromValue(QDBusObjectPath(device));
    // An unknown device is refused, which is as good.
    QDBusConnection::systemBus().call(remove);
}

bool GuestBluetooth::centralDiscovering() const {
    return adapterFlag(QDBusConnection::systemBus(), sc_centralAdapter,
                       QStringLiteral("Discovering"));
}
