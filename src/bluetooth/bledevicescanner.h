#pragma once

#include <memory>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class BleDiscoveryAgent;

// Finds the generation-3 and generation-4 devices that can be reached over Bluetooth
// LE while the scan runs, and hands each one on by deviceDiscovered. Stopping the scan
// closes no link. Without a Bluetooth adapter the scan reports the missing adapter once
// and later starts stay quiet until an adapter appears; it never retries on its own.
class BLEDeviceScanner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool scanActive READ scanActive NOTIFY scanActiveChanged)

public:
    // pairReports: join a device's reports two by two before handing them on, for the
    // host stacks that split name and services over two reports (older macOS).
    explicit BLEDeviceScanner(QObject* parent = nullptr, bool pairReports = hostSplitsReports());
    ~BLEDeviceScanner() override;

    bool scanActive() const;
    QList<QBluetoothDeviceInfo> discoveredDevices() const;

    static bool hostSplitsReports();

signals:
    void scanError();
    void scanActiveChanged();
    void deviceDiscovered(QBluetoothDeviceInfo deviceInfo);

public slots:
    void startScan();
    void stopScan();

private:
    void onError(QBluetoothDeviceDiscoveryAgent::Error error);
    void onDeviceDiscovered(const QBluetoothDeviceInfo& info);

    std::unique_ptr<BleDiscoveryAgent> m_agent;
    QTimer m_cacheTimer;
    QHash<QString, QBluetoothDeviceInfo> m_pendingReports;
    const bool m_pairReports;
    bool m_adapterMissing = false;
};
