#pragma once

#include <QPointer>
#include <QSortFilterProxyModel>

#include "core/pcrdevice.h"

class DevicesModel;

// The devices that are connected and initialised, in the order of the devices model,
// with the selection mark of the run dialog. The mark is the device's "isSelected"
// property; this model keeps no state of its own.
class OnlineDevicesModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)

public:
    enum OnlineRoles {
        DeviceNameRole = 0,
        DeviceIdRole = 1,
        IsSelectedRole = 2,
        EepromBusyRole = 3
    };

    explicit OnlineDevicesModel(DevicesModel* devicesModel, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    int selectedCount() const { return int(getSelectedDeviceList().size()); }

    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE bool selectionHasModelName(const QString& modelName) const;
    PCRDeviceList getSelectedDeviceList() const;
    PCRDevicePtr getDevice(int deviceId) const;
    PCRDevicePtr getFirstDevice() const;

signals:
    void countChanged();
    void selectedCountChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    PCRDevicePtr deviceOf(const QModelIndex& proxyIndex) const;
    QByteArray selectionProperty() const;
    static bool isSelected(const PCRDevicePtr& device, const QByteArray& property);

    QPointer<DevicesModel> m_devicesModel;
};
