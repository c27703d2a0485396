#pragma once

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>

class SimBleController;
class SimBleService;

// A scriptable Bluetooth LE peripheral behind the simulated seam: what it advertises,
// which GATT services it offers, how a connection attempt ends, whether it confirms the
// notification switch, and, on the device's side, notifications of any shape and link
// loss. Every write it receives is recorded.
class SimBlePeripheral : public QObject {
    Q_OBJECT

public:
    struct GattService {
        QBluetoothUuid uuid;
        QBluetoothUuid write;
        QBluetoothUuid read;
        bool hasWrite = true;
        bool hasRead = true;
        bool hasClientConfig = true;
    };
    enum class Connect {
        Succeed,
        Fail,       // reports an error after a while, then unconnected
        FailAtOnce, // reports the error inside connectToDevice(), as Qt without an adapter
        Hang,       // stays connecting
    };
    // How the peripheral answers the switching of notifications. FailOnce fails the next
    // switch and confirms those after it, as a host stack that still took a lost link for
    // up answers the first controller made after the loss.
    enum class Switch { Confirm, Ignore, Fail, FailOnce };
    struct Write {
        QBluetoothUuid characteristic;
        QByteArray value;
        bool clientConfig = false; // a descriptor write, else a write without response
    };

    // generation 3 or 4 sets the advertisement and the GATT service of that generation;
    // 0 offers a foreign serial service.
    SimBlePeripheral(const QBluetoothAddress& address, const QString& name, int generation,
                     QObject* parent = nullptr);

    static GattService serviceOfGeneration(int generation);

    QBluetoothDeviceInfo info() const;
    void setName(const QString& name) { m_name = name; }
    void setAdvertisedServices(const QList<QBluetoothUuid>& services);
    void setGattServices(const QList<GattService>& services) { m_gatt = services; }
    const QList<GattService>& gattServices() const { return m_gatt; }
    void setConnect(Connect mode) { m_connect = mode; }
    Connect connectMode() const { return m_connect; }
    void setSwitch(Switch mode) { m_switch = mode; }
    // As BlueZ does, the host keeps one link to the device for every controller made for
    // it: a controller destroyed while connected closes that link under the controller
    // that connects next, whose switching of notifications then fails and whose link
    // drops.
    void setSharedLink(bool shared) { m_sharedLink = shared; }
    // Milliseconds before the peripheral answers a step of the connection.
    void setLatency(int ms) { m_latency = ms; }
    int latency() const { return m_latency; }

    // Device side: a notification of the given value on the characteristic (the read
    // characteristic of the service in use by default). Dropped while not connected.
    void notify(const QByteArray& value);
    void notify(const QBluetoothUuid& characteristic, const QByteArray& value);
    // The radio link is lost: the services become invalid, the controller reports the
    // remote close and becomes unconnected. Quietly: the controller only becomes
    // unconnected, with no error and no service report before it.
    void dropLink(bool quietly = false);

    bool isConnected() const;
    bool notificationsOn() const { return m_notificationsOn; }
    QList<Write> writes() const { return m_writes; }
    // Bytes written without response to the characteristic.
    QList<QByteArray> writesTo(const QBluetoothUuid& characteristic) const;
    void clearWrites() { m_writes.clear(); }
    int controllersCreated() const { return m_controllersCreated; }
    int connectAttempts() const { return m_connectAttempts; }

signals:
    // A value written without response to the write characteristic of a service.
    void written(QByteArray value);
    void linkUp();
    void linkDown();

private:
    friend class SimBleController;
    friend class SimBleService;

    void onControllerCreated() { ++m_controllersCreated; }
    void onConnectAttempt() { ++m_connectAttempts; }
    void setConnectedController(SimBleController* controller);
    void recordWrite(const Write& write);
    void setNotificationsOn(bool on) { m_notificationsOn = on; }

    QBluetoothAddress m_address;
    QString m_name;
    QList<QBluetoothUuid> m_advertised;
    QList<GattService> m_gatt;
    Connect m_connect = Connect::Succeed;
    Switch m_switch = Switch::Confirm;
    int m_latency = 1;
    QPointer<SimBleController> m_controller;
    bool m_notificationsOn = false;
    bool m_sharedLink = false;
    bool m_linkClosing = false; // a connected controller was destroyed (shared link)
    QList<Write> m_writes;
    int m_controllersCreated = 0;
    int m_connectAttempts = 0;
};
