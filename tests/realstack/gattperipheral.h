#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>

// A Bluetooth LE peripheral served by bluetoothd on one adapter of the guest: a GATT
// application with one serial service (a characteristic the central writes without
// response, one that notifies), and an advertisement that names the service. It is
// written from BlueZ's D-Bus API (org.bluez.GattManager1, org.bluez.LEAdvertisingManager1
// and the objects they ask for) and knows nothing of what the bytes mean. What the
// central writes comes out by written; notify() sends a value to the subscribed central.
class GattPeripheral : public QDBusVirtualObject {
    Q_OBJECT

public:
    struct Uuids {
        QString service;
        QString write;
        QString read;
    };

    GattPeripheral(const QDBusConnection& bus, int adapter, const Uuids& uuids,
                   QObject* parent = nullptr);

    // Exports the objects and registers the application and the advertisement with
    // bluetoothd; false, with the reason in errorText(), when bluetoothd refuses.
    bool start();
    QString errorText() const { return m_error; }

    // One notification of the read characteristic.
    void notify(const QByteArray& value);
    // Switches the adapter's advertising off and on (HCI LE Set Advertising Enable):
    // a virtual controller sends its advertising report only when advertising or
    // scanning is switched on, so a central that started scanning late gets one.
    bool kickAdvertising();
    // Disconnects every central, as a link that breaks down does from this side.
    void dropLinks();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void written(QByteArray value);
    void notifyingChanged(bool on);

private:
    QString objectPath(const QString& name) const;
    // The interfaces and their properties of the exported object at path; empty when
    // there is none.
    QMap<QString, QVariantMap> interfacesAt(const QString& path) const;
    bool handleCharacteristic(const QDBusMessage& message, const QDBusConnection& connection);
    bool sendHci(const QByteArray& command);

    QDBusConnection m_bus;
    const int m_adapter;
    const Uuids m_uuids;
    bool m_notifying = false;
    QString m_error;
};
