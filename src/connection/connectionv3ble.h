#pragma once

#include <QBluetoothDeviceInfo>
#include <QSharedPointer>

#include "connection/bletransportlink.h"
#include "connection/connectionv3.h"

// The generation-3 connection over Bluetooth LE. Its link carries the CTP engine's
// frames in 20-byte writes and notifications; when the link reports that it carries,
// the transport introduces the application and so starts the initialisation sequence,
// and when the link goes down it empties the engine and clears its flags. It lives in
// the main thread and relays the link's availability, failed connections and new names.
class ConnectionV3BLE : public ConnectionV3 {
    Q_OBJECT

public:
    explicit ConnectionV3BLE(const QBluetoothDeviceInfo& deviceInfo, QObject* parent = nullptr,
                             const BleLinkTimings& timings = {},
                             int resendTimeout = BleTransportLink::sc_resendTimeout,
                             int eepromBusyTimeout = sc_eepromBusyTimeout);
    ~ConnectionV3BLE() override;

    bool isConnected() const override;
    QString connectionID() const override;
    bool isDeviceInitialized() const override;
    // Writes bytes to the link; false without a link or when nothing was written.
    bool sendMessage(const unsigned char* data, int length) const;
    const QSharedPointer<BLEDevice>& bleDevice() const { return m_link.device(); }
    bool bleInterfaceConnected() const { return m_link.interfaceConnected(); }

signals:
    void availableChanged(bool available);
    void connectingFailed();
    void bleNameChanged(QString name);

public slots:
    void connectionInit() override;
    void connectDevice() override;
    void sendSoftwareSettings(bool initial) override;

protected slots:
    void disconnectHandle() override;

private slots:
    void connected();
    void resetConnection();
    void resetCTPManager();
    void onDeviceAvailableChanged(bool available);
    void sendTpData(QByteArray frame);

private:
    friend class BleTransportLink;

    BleTransportLink m_link;
};
