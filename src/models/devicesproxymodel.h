#pragma once

#include <QSortFilterProxyModel>

class DevicesModel;

// Every device, in the order the Devices page shows them: initialised, connected and
// USB devices first, then by serial number (or device id), higher first.
class DevicesProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    struct DeviceInfo {
        bool initialized = false;
        bool connected = false;
        bool usb = false;
        qint64 key = 0;
        int priority = 0;
    };

    explicit DevicesProxyModel(DevicesModel* devicesModel, QObject* parent = nullptr);

    // The sort key of a row of the devices model.
    static DeviceInfo deviceInfo(const QModelIndex& sourceIndex);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
