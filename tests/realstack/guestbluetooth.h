#pragma once

#include <memory>
#include <vector>

#include <QBluetoothAddress>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

// The guest's Bluetooth stack for the real-stack tests: the system message bus, two
// LE-only virtual controllers that see each other (btvirt over the kernel's vhci
// driver) and one bluetoothd for both, started with no stored devices. Adapter 0 is
// the application's (Qt's default), adapter 1 the peripheral's. Everything it started
// ends with it.
class GuestBluetooth {
public:
    static constexpr int sc_centralAdapter = 0;
    static constexpr int sc_peripheralAdapter = 1;

    GuestBluetooth() = default;
    ~GuestBluetooth();
    GuestBluetooth(const GuestBluetooth&) = delete;
    GuestBluetooth& operator=(const GuestBluetooth&) = delete;

    // Starts the stack and waits until bluetoothd lists both adapters, powered, with
    // their addresses; false, with the reason in errorText(), when that does not come
    // within a bound at the guest's pace.
    bool start();
    QString errorText() const { return m_error; }
    QBluetoothAddress peripheralAddress() const { return m_peripheralAddress; }
    // Makes the central's bluetoothd forget the peripheral (its device object, with
    // the service UUIDs and GATT data it gathered), so that the next peripheral on the
    // same address is seen as it is.
    void forgetPeripheral();
    // bluetoothd reports the central adapter discovering.
    bool centralDiscovering() const;

private:
    bool startProcess(const QString& program, const QStringList& arguments);
    // btvirt and bluetoothd, up to both adapters on the bus, powered, by the deadline.
    bool startControllers(const QDeadlineTimer& deadline);
    // Ends the processes started after the first keep ones, the last first.
    void stopProcesses(std::size_t keep);
    bool waitForAdapters(const QDeadlineTimer& deadline);
    // Asks bluetoothd to power the adapter until it reports it powered.
    bool powerOn(const QDBusConnection& bus, int adapter, const QDeadlineTimer& deadline);

    std::vector<std::unique_ptr<QProcess>> m_processes;
    QBluetoothAddress m_peripheralAddress;
    QString m_error;
};
