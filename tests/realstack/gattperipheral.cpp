/*
 * Serves a GATT application and an LE advertisement to bluetoothd over D-Bus, from one virtual
 * object exported under sc_root. start() exports the tree and registers both with bluetoothd,
 * waiting in a nested event loop because bluetoothd reads the objects back through handleMessage
 * before it answers. interfacesAt is the single description of the objects, and introspection,
 * property calls and GetManagedObjects all read from it. handleCharacteristic turns writes and
 * notify subscriptions into signals, while notify, kickAdvertising and dropLinks act on the
 * registered peripheral afterwards.
 */
#include "gattperipheral.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include "guestpace.h"

namespace {
const QString sc_root = QStringLiteral("/org/quorvin/rs");
const QString sc_properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString sc_objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString sc_service = QStringLiteral("org.bluez.GattService1");
const QString sc_characteristic = QStringLiteral("org.bluez.GattCharacteristic1");
const QString sc_advertisement = QStringLiteral("org.bluez.LEAdvertisement1");
// Bounds the registration and listing calls, scaled to the guest's pace.
const int sc_callTimeout = GuestPace::scaled(20000);

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// The kernel's HCI socket (linux/net/bluetooth): family, protocol and the raw channel.
constexpr int sc_afBluetooth = 31;
constexpr int sc_btprotoHci = 1;
// Laid out as the kernel's HCI socket address, where channel 0 selects the raw channel.
struct HciAddress {
    sa_family_t family;
    unsigned short device;
    unsigned short channel;
};

// HCI command packet: indicator 0x01, opcode (OGF 0x08 LE, OCF 0x000A Set Advertising
// Enable) little-endian, parameter length, enable.
QByteArray setAdvertising(bool on) {
    return QByteArray::fromHex("010a2001") + QByteArray(1, on ? '\x01' : '\x00');
}

// Sends the answer to a call unless the caller asked for none (a write without
// response), which the bus would refuse.
bool answer(const QDBusConnection& connection, const QDBusMessage& call,
            const QDBusMessage& reply) {
    // True when no answer was wanted; otherwise, whether the bus accepted the reply.
    return !call.isReplyRequired() || connection.send(reply);
}

// Waits for an asynchronous call while this thread goes on serving bluetoothd, which
// calls back into the application before it answers a registration.
QDBusMessage waitFor(const QDBusPendingCall& call) {
    QDBusPendingCallWatcher watcher(call);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) {
        loop.exec();
    }
    return watcher.reply();
}
} // namespace

GattPeripheral::GattPeripheral(const QDBusConnection& bus, int adapter, const Uuids& uuids,
                               QObject* parent)
    : QDBusVirtualObject(parent)
    , m_bus(bus)
    , m_adapter(adapter)
    , m_uuids(uuids) {
    // Lets Qt marshal the nested maps that GetManagedObjects returns.
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
}

// Any name other than service, write or read gives the advertisement's path. For example, "write"
// gives sc_root/service0/write.
QString GattPeripheral::objectPath(const QString& name) const {
    if (name == QLatin1String("service")) {
        return sc_root + QStringLiteral("/service0");
    }
    if (name == QLatin1String("write") || name == QLatin1String("read")) {
        return sc_root + QStringLiteral("/service0/") + name;
    }
    return sc_root + QStringLiteral("/advertisement");
}

QMap<QString, QVariantMap> GattPeripheral::interfacesAt(const QString& path) const {
    const QVariant service = QVariant::fromValue(QDBusObjectPath(objectPath("service")));
    // The read characteristic's Notifying is taken from m_notifying on each call, so property
    // queries follow StartNotify and StopNotify.
    if (path == objectPath("service")) {
        return {{sc_service, {{"UUID", m_uuids.service}, {"Primary", true}}}};
    }
    if (path == objectPath("write")) {
        return {{sc_characteristic,
                 {{"UUID", m_uuids.write},
                  {"Service", service},
                  {"Flags", QStringList{"write-without-response", "write"}}}}};
    }
    if (path == objectPath("read")) {
        return {{sc_characteristic,
                 {{"UUID", m_uuids.read},
                  {"Service", service},
                  {"Flags", QStringList{"notify"}},
                  {"Notifying", m_notifying}}}};
    }
    if (path == objectPath("advertisement")) {
        return {{sc_advertisement,
                 {{"Type", QStringLiteral("peripheral")},
                  {"ServiceUUIDs", QStringList{m_uuids.service}},
                  {"Discoverable", true}}}};
    }
    // Returns an empty map for any other path, including sc_root itself, which then offers only
    // ObjectManager.
    return {};
}

bool GattPeripheral::start() {
    // The objects must be on the bus before RegisterApplication, because bluetoothd asks for them
    // while that call is pending. SubPath makes this one object answer for every path below
    // sc_root.
    if (!m_bus.registerVirtualObject(sc_root, this, QDBusConnection::SubPath)) {
        m_error = QStringLiteral("cannot export %1: %2").arg(sc_root, m_bus.lastError().message());
        return false;
    }
    const QString adapter = QStringLiteral("/org/bluez/hci%1").arg(m_adapter);
    const auto registration = [this, &adapter](const QString& interface, const QString& method,
                                               const QString& path) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), adapter, interface, method);
        // Passes the object path to register and an empty options dictionary.
        call << QVariant::fromValue(QDBusObjectPath(path)) << QVariantMap();
        const QDBusMessage reply = waitFor(m_bus.asyncCall(call, sc_callTimeout));
        if (reply.type() == QDBusMessage::ErrorMessage) {
            m_error = QStringLiteral("%1 refused: %2 %3")
                          .arg(method, reply.errorName(), reply.errorMessage());
            return false;
        }
        return true;
    };
    // The advertisement is registered only once the application has been accepted. Either refusal
    // stops start(), with its reason left in m_error.
    return registration(QStringLiteral("org.bluez.GattManager1"),
                        QStringLiteral("RegisterApplication"), sc_root) &&
           registration(QStringLiteral("org.bluez.LEAdvertisingManager1"),
                        QStringLiteral("RegisterAdvertisement"), objectPath("advertisement"));
}

void GattPeripheral::notify(const QByteArray& value) {
    // Sends a PropertiesChanged of Value on the read characteristic, which bluetoothd passes on as
    // a notification. The empty list names no invalidated properties.
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath("read"), sc_properties, "PropertiesChanged");
    signal << sc_characteristic << QVariantMap{{"Value", value}} << QStringList();
    m_bus.send(signal);
}

bool GattPeripheral::sendHci(const QByteArray& command) {
    // Opens a raw socket for each command and closes it again whatever the outcome.
    const int fd = ::socket(sc_afBluetooth, SOCK_RAW | SOCK_CLOEXEC, sc_btprotoHci);
    if (fd < 0) {
        return false;
    }
    // Binds to the adapter's index, so the packet goes to that controller.
    HciAddress address{sa_family_t(sc_afBluetooth), static_cast<unsigned short>(m_adapter), 0};
    const bool sent =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, command.constData(), size_t(command.size())) == command.size();
    ::close(fd);
    return sent;
}

bool GattPeripheral::kickAdvertising() {
    // Sends on only if off was sent, and returns false when either fails.
    return sendHci(setAdvertising(false)) && sendHci(setAdvertising(true));
}

void GattPeripheral::dropLinks() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                       sc_objectManager, QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = waitFor(m_bus.asyncCall(call, sc_callTimeout));
    // When bluetoothd cannot be listed, nothing is disconnected and the caller is not told.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return;
    }
    const auto objects =
        qdbus_cast<ManagedObjects>(reply.arguments().constFirst().value<QDBusArgument>());
    // Limits the search to devices of this adapter; for example, adapter 1 gives
    // /org/bluez/hci1/dev_. Each connected device is disconnected in turn, with each call awaited
    // and its result ignored.
    const QString prefix = QStringLiteral("/org/bluez/hci%1/dev_").arg(m_adapter);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QVariantMap device = it.value().value(QStringLiteral("org.bluez.Device1"));
        if (it.key().path().startsWith(prefix) && device.value("Connected").toBool()) {
            waitFor(m_bus.asyncCall(QDBusMessage::createMethodCall(
                QStringLiteral("org.bluez"), it.key().path(), QStringLiteral("org.bluez.Device1"),
                QStringLiteral("Disconnect"))));
        }
    }
}

QString GattPeripheral::introspect(const QString& path) const {
    QString xml;
    // Lists only interface names, with no members, so an unknown path other than sc_root yields an
    // empty string.
    for (const QString& interface : interfacesAt(path).keys()) {
        xml += QStringLiteral("<interface name=\"%1\"/>").arg(interface);
    }
    if (path == sc_root) {
        xml += QStringLiteral("<interface name=\"%1\"/>").arg(sc_objectManager);
    }
    return xml;
}

bool GattPeripheral::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString path = message.path();
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    // Answered at any path, listing the service and its two characteristics but not the
    // advertisement.
    if (message.interface() == sc_objectManager && member == QLatin1String("GetManagedObjects")) {
        ManagedObjects objects;
        for (const char* name : {"service", "write", "read"}) {
            objects.insert(QDBusObjectPath(objectPath(name)), interfacesAt(objectPath(name)));
        }
        return answer(connection, message, message.createReply(QVariant::fromValue(objects)));
    }
    if (message.interface() == sc_properties && !arguments.isEmpty()) {
        // Takes the properties of the interface named in the first argument. The map is empty when
        // the path or interface is unknown, so GetAll then answers with no properties.
        const QVariantMap properties = interfacesAt(path).value(arguments.constFirst().toString());
        if (member == QLatin1String("GetAll")) {
            return answer(connection, message, message.createReply(properties));
        }
        // Get needs the property name as its second argument and a known property; Set and
        // anything else get InvalidArgs.
        if (member == QLatin1String("Get") && arguments.size() == 2 &&
            properties.contains(arguments.at(1).toString())) {
            return answer(connection, message,
                          message.createReply(QVariant::fromValue(
                              QDBusVariant(properties.value(arguments.at(1).toString())))));
        }
        return connection.send(
            message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
    }
    if (message.interface() == sc_characteristic) {
        return handleCharacteristic(message, connection);
    }
    if (message.interface() == sc_advertisement && member == QLatin1String("Release")) {
        return answer(connection, message, message.createReply());
    }
    // Returns false for everything else, telling Qt this object did not handle the call.
    return false;
}

bool GattPeripheral::handleCharacteristic(const QDBusMessage& message,
                                          const QDBusConnection& connection) {
    const QString member = message.member();
    // Characteristics are told apart by path, and anything that is not the read path is treated as
    // the write characteristic.
    const bool read = message.path() == objectPath("read");
    // The first argument is the written value, and the options that follow are ignored. Each write
    // is answered only when the caller wants a reply.
    if (!read && member == QLatin1String("WriteValue") && !message.arguments().isEmpty()) {
        emit written(message.arguments().constFirst().toByteArray());
        return answer(connection, message, message.createReply());
    }
    if (member == QLatin1String("ReadValue")) {
        // Either characteristic reads as empty.
        return answer(connection, message, message.createReply(QByteArray()));
    }
    if (read && (member == QLatin1String("StartNotify") || member == QLatin1String("StopNotify"))) {
        m_notifying = member == QLatin1String("StartNotify");
        // The answer goes out before notifyingChanged is emitted, and the call counts as handled
        // whether or not the answer was sent.
        answer(connection, message, message.createReply());
        emit notifyingChanged(m_notifying);
        return true;
    }
    // Any other method, including StartNotify on the write characteristic, is refused as not
    // supported.
    return answer(connection, message,
                  message.createErrorReply(QStringLiteral("org.bluez.Error.NotSupported"),
                                           QStringLiteral("not supported")));
}
