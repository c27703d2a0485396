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

namespace {
constexpr int sc_startWait = 30000;
constexpr int sc_adapterWait = 20000;
constexpr int sc_attempts = 3;
const QString sc_busSocket = QStringLiteral("/run/dbus/system_bus_socket");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

bool waitUntil(const std::function<bool()>& condition, int timeout) {
    return QTest::qWaitFor(condition, timeout);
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
    if (!process->waitForStarted()) {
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
    // controllers and bluetoothd start again then.
    for (int attempt = 1; attempt <= sc_attempts; ++attempt) {
        if (startControllers()) {
            return true;
        }
        qWarning() << "guest Bluetooth, attempt" << attempt << "failed:" << m_error;
        stopProcesses(1);
    }
    return false;
}

bool GuestBluetooth::startControllers() {
    if (!startProcess(QStringLiteral("btvirt"), {QStringLiteral("-L"), QStringLiteral("-l2")})) {
        return false;
    }
    if (!waitUntil(
            [] {
                return QFile::exists(QStringLiteral("/sys/class/bluetooth/hci0")) &&
                       QFile::exists(QStringLiteral("/sys/class/bluetooth/hci1"));
            },
            sc_startWait)) {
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
    return waitForAdapters();
}

void GuestBluetooth::stopProcesses(std::size_t keep) {
    // The last started goes first: bluetoothd, the controllers, the bus.
    while (m_processes.size() > keep) {
        QProcess& process = *m_processes.back();
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
        m_processes.pop_back();
    }
}

bool GuestBluetooth::waitForAdapters() {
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
    if (!waitUntil(listed, sc_adapterWait)) {
        m_error = QStringLiteral("bluetoothd did not list both adapters");
        return false;
    }
    m_peripheralAddress = QBluetoothAddress(addresses.value(sc_peripheralAdapter));
    for (const int adapter : {sc_centralAdapter, sc_peripheralAdapter}) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/hci%1").arg(adapter),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set << QStringLiteral("org.bluez.Adapter1") << QStringLiteral("Powered")
            << QVariant::fromValue(QDBusVariant(true));
        const QDBusMessage reply = bus.call(set);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            m_error = QStringLiteral("cannot power adapter %1: %2")
                          .arg(adapter)
                          .arg(reply.errorMessage());
            return false;
        }
    }
    return true;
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
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/hci%1").arg(sc_centralAdapter),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.bluez.Adapter1") << QStringLiteral("Discovering");
    const QDBusMessage reply = QDBusConnection::systemBus().call(get);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}
