#pragma once

#include <QAbstractItemModel>
#include <QBluetoothDeviceInfo>
#include <QHash>
#include <QList>
#include <QString>

#include "connection/hiddeviceentry.h"
#include "core/devicedata.h"
#include "core/pcrdevice.h"
#include "utils/pcrconst.h"

class ProtocolsModel;

// Every device the application has met since it started, in the order of adding,
// each row showing every attribute of its device as a role. Beside the rows it
// keeps the identity that the device file holds per Bluetooth LE id, which a device
// found later over Bluetooth LE shows until its connection has read the real one.
class DevicesModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum DeviceRoles {
        DeviceNameRole = Qt::UserRole + 1, // 257
        DeviceStatusRole,
        DeviceStatusNameRole,
        DeviceObjectRole,
        DeviceIdRole,
        ModelNameRole,
        SerialNumberRole,
        FirmwareRole,
        IsAutoStartSupportedRole,
        AutoStartOnRole,
        IsConnectedRole,
        ConnectionInitializedRole,
        ConnectionTypeRole,
        ConnectionTypeNameRole,
        IsConnectingRole,
        IsDisconnectingRole,
        PowerVoltageRole,
        PowerIsConnectedRole,
        LidTemperatureRole,
        SampleTemperatureRole,
        ProtocolIdRole,
        ProtocolNameRole,
        ProtocolTypeRole,
        ProtocolTimeRole,
        ProtocolRemainingTimeRole,
        ProtocolCurrentStepCurrentCycleRole,
        ProtocolCurrentStepTotalCycleRole,
        ProtocolCurrentCycleRole,
        ProtocolTotalCycleRole,
        ProtocolStepNameRole,
        ProtocolStepTypeRole,
        ProtocolStepTimeRole,
        ProtocolIsPCRStyleStepRole,
        ProtocolHadPCRStyleStepRole,
        ProtocolPropertyModelRole,
        ProtocolIsFlexRole,
        ProtocolFlexStepNumberRole,
        ProtocolFlexStepNameRole,
        ProtocolIsFinishedRole,
        TempChartDataRole,
        TempChartDataTotalTimeRole,
        DnaChartDataRole,
        EepromBusyRole,
        DeviceBusyRole,
        BleNameRole,
        BleIdRole,
        AnimationPathRole // 303
    };
    Q_ENUM(DeviceRoles)

    explicit DevicesModel(ProtocolsModel* protocolsModel, QObject* parent = nullptr);
    ~DevicesModel() override;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    Q_INVOKABLE int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    void addDevice(const PCRDevicePtr& device);
    void addHiddenDevice(const PCRDevicePtr& device);
    PCRDevicePtr deviceById(int deviceId) const;
    // Null for a row outside the list.
    PCRDevicePtr deviceAt(int row) const;
    PCRDevicePtr deviceByHidInfo(const HidDeviceEntry& entry) const;
    PCRDevicePtr deviceByBleInfo(const QBluetoothDeviceInfo& info) const;
    PCRDevicePtr deviceBySerialNumber(const QString& serialNumber) const;
    bool deviceExists(const HidDeviceEntry& entry) const;
    bool deviceExists(const QBluetoothDeviceInfo& info) const;
    bool deviceExists(const QString& serialNumber) const;
    PCRDeviceList getDevices() const { return m_devices; }
    PCRDeviceList getOnlineDevices() const;
    QList<PCRConst::ConnectionType> activeConnectionTypes() const;
    int count() const { return int(m_devices.size()); }
    // The identity stored for a Bluetooth LE id; a default record when none is.
    DeviceData cachedDeviceData(const QString& bleId) const { return m_cache.value(bleId); }

    Q_INVOKABLE void deleteDevice(int deviceId);
    Q_INVOKABLE void connectDevice(int deviceId);
    Q_INVOKABLE void disconnectDevice(int deviceId);
    Q_INVOKABLE int connectedCount() const;
    Q_INVOKABLE void clearOfflineDevices();

    static QString deviceDataToString(const DeviceData& data);
    static QString animationPath(PCRConst::StepNames stepType);

public slots:
    void deviceDataUpdated(const QList<int>& roles = {});
    void onDataUpdated();
    void onEepromBusyChanged();
    void onDeviceBusyChanged(bool busy);

signals:
    void countChanged(int count);
    // The device turned busy while it was connecting: it is used elsewhere and cannot
    // be connected now. Told once each time its busy mark turns on during an attempt,
    // whether the views show its row or not.
    void deviceBusyWhileConnecting(int deviceId);

private:
    int rowOf(const QObject* device) const;
    QVariant deviceValue(PCRDevice& device, int role) const;

    ProtocolsModel* const m_protocolsModel;
    PCRDeviceList m_devices;
    QHash<QString, DeviceData> m_cache;
};
