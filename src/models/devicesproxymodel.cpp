/*
 * Shows every row of the devices model without filtering, ordered by a priority built from three
 * flags and then by a numeric key, higher first. Dynamic sorting re-sorts the rows whenever the
 * source's data changes.
 */
#include "devicesproxymodel.h"

#include "models/devicesmodel.h"

DevicesProxyModel::DevicesProxyModel(DevicesModel* devicesModel, QObject* parent)
    : QSortFilterProxyModel(parent) {
    setSourceModel(devicesModel);
    setDynamicSortFilter(true);
    sort(0, Qt::AscendingOrder);
}

DevicesProxyModel::DeviceInfo DevicesProxyModel::deviceInfo(const QModelIndex& sourceIndex) {
    DeviceInfo info;
    info.initialized = sourceIndex.data(DevicesModel::ConnectionInitializedRole).toBool();
    info.connected = sourceIndex.data(DevicesModel::IsConnectedRole).toBool();
    const int type = sourceIndex.data(DevicesModel::ConnectionTypeRole).toInt();
    info.usb = type == PCRConst::USB_CTP_V1 || type == PCRConst::USB_CTP_V3 ||
               type == PCRConst::USB_CTP_V4;
    // Bits weigh initialised 4, connected 2 and USB 1. For example, an initialised, connected
    // Bluetooth device scores 6, and a connected USB device that is not yet initialised scores 3.
    info.priority = (info.initialized ? 4 : 0) + (info.connected ? 2 : 0) + (info.usb ? 1 : 0);
    // Serial numbers of any width up to 64 bits count as numbers.
    info.key = sourceIndex.data(DevicesModel::SerialNumberRole).toString().toLongLong();
    // A serial number that is empty or not all digits parses as 0, and the device id is used
    // instead.
    if (info.key == 0)
        info.key = sourceIndex.data(DevicesModel::DeviceIdRole).toInt();
    return info;
}

bool DevicesProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const DeviceInfo l = deviceInfo(left);
    const DeviceInfo r = deviceInfo(right);
    // Comparing with greater-than puts the higher priority, and then the higher key, first in
    // ascending order.
    if (l.priority != r.priority)
        return l.priority > r.priority;
    return l.key > r.key;
}
