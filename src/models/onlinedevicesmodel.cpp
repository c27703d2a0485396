/*
 * Filters the devices model down to the devices that report themselves online, and offers each
 * one's name, id, selection mark and EEPROM-busy flag to views. Each proxy row is mapped back to
 * its source row, and data reads every value from the device object itself. The selection
 * therefore lives as a dynamic property on each device, not in this proxy. Writes through setData
 * or clearSelection emit selectedCountChanged, and any insertion, removal or reset of proxy rows
 * emits both count signals.
 */
#include "onlinedevicesmodel.h"

#include "models/devicesmodel.h"

OnlineDevicesModel::OnlineDevicesModel(DevicesModel* devicesModel, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_devicesModel(devicesModel) {
    setSourceModel(devicesModel);
    setDynamicSortFilter(true);
    // The proxy follows its source only once its row mapping exists; made now, rows
    // entering and leaving are announced even before a view has looked.
    rowCount();
    // These are this proxy's own row signals, fired when the filter accepts or drops a source row,
    // so count follows the online set.
    connect(this, &QAbstractItemModel::rowsInserted, this, &OnlineDevicesModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &OnlineDevicesModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &OnlineDevicesModel::countChanged);
    // A selected device that goes offline leaves the selection too.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            &OnlineDevicesModel::selectedCountChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this,
            &OnlineDevicesModel::selectedCountChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &OnlineDevicesModel::selectedCountChanged);
}

QHash<int, QByteArray> OnlineDevicesModel::roleNames() const {
    // Role 1 (the device id) has no name, so the views get no empty-named property.
    return {{DeviceNameRole, QByteArrayLiteral("deviceName")},
            {IsSelectedRole, PCR::IS_SELECTED_PROPERTY},
            {EepromBusyRole, QByteArrayLiteral("eepromBusy")}};
}

// The property name is the role's name, so the QML role and the property set on the device are one
// string; renaming IsSelectedRole renames the device property too.
QByteArray OnlineDevicesModel::selectionProperty() const {
    return roleNames().value(IsSelectedRole);
}

PCRDevicePtr OnlineDevicesModel::deviceOf(const QModelIndex& proxyIndex) const {
    // An index from another model is refused, since its row would map to the wrong source row;
    // deviceAt receives the source row, not the proxy row.
    if (!m_devicesModel || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    return m_devicesModel->deviceAt(mapToSource(proxyIndex).row());
}

QVariant OnlineDevicesModel::data(const QModelIndex& index, int role) const {
    // Because the roles start at 0, the standard roles 0 to 3 (display, decoration, edit, tooltip)
    // reach these cases too, e.g. Qt::DisplayRole gives the machine name.
    if (role < DeviceNameRole || role > EepromBusyRole)
        return {};
    const PCRDevicePtr device = deviceOf(index);
    if (!device)
        return {};
    switch (role) {
    case DeviceNameRole:
        return device->machineName();
    case DeviceIdRole:
        return device->deviceId();
    case IsSelectedRole:
        return device->property(selectionProperty().constData());
    default:
        return device->getEepromBusy();
    }
}

// Only IsSelectedRole is stored. The value is set on the device as given, and isSelected converts
// it to bool when it is read.
bool OnlineDevicesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const PCRDevicePtr device = deviceOf(index);
    if (!device)
        return false;
    if (role == IsSelectedRole) {
        device->setProperty(selectionProperty().constData(), value);
        // selectedCount is computed on demand by walking the online devices, so the signal alone
        // refreshes it.
        emit selectedCountChanged();
    }
    emit dataChanged(index, index, {IsSelectedRole});
    return true;
}

bool OnlineDevicesModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // The devices model is flat, so the parent is ignored; a row with no device is rejected.
    const PCRDevicePtr device = m_devicesModel ? m_devicesModel->deviceAt(sourceRow) : nullptr;
    return device && device->isOnline();
}

// The mark is cleared on every device, offline ones included, so a device that comes back online
// shows as unselected.
void OnlineDevicesModel::clearSelection() {
    if (m_devicesModel) {
        const QByteArray property = selectionProperty();
        for (const PCRDevicePtr& device : m_devicesModel->getDevices())
            device->setProperty(property.constData(), false);
    }
    // The range is column 0 of every proxy row; it is skipped when the proxy is empty, since
    // rowCount() - 1 would be -1.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {IsSelectedRole});
    emit selectedCountChanged();
}

bool OnlineDevicesModel::isSelected(const PCRDevicePtr& device, const QByteArray& property) {
    return device->property(property.constData()).toBool();
}

// All devices are scanned, so an offline device that still carries the mark counts here, unlike in
// getSelectedDeviceList.
bool OnlineDevicesModel::selectionHasModelName(const QString& modelName) const {
    if (!m_devicesModel)
        return false;
    const QByteArray property = selectionProperty();
    const PCRDeviceList devices = m_devicesModel->getDevices();
    return std::any_of(devices.crbegin(), devices.crend(), [&](const PCRDevicePtr& device) {
        return isSelected(device, property) && device->model() == modelName;
    });
}

PCRDeviceList OnlineDevicesModel::getSelectedDeviceList() const {
    PCRDeviceList selected;
    if (!m_devicesModel)
        return selected;
    const QByteArray property = selectionProperty();
    // Only online devices are counted: with three devices marked and one of them offline,
    // selectedCount is 2.
    for (const PCRDevicePtr& device : m_devicesModel->getOnlineDevices()) {
        if (isSelected(device, property))
            selected.append(device);
    }
    return selected;
}

PCRDevicePtr OnlineDevicesModel::getDevice(int deviceId) const {
    // -1 returns null without a lookup; a known device that is offline also gives null.
    if (deviceId == -1 || !m_devicesModel)
        return {};
    const PCRDevicePtr device = m_devicesModel->deviceById(deviceId);
    return device && device->isOnline() ? device : PCRDevicePtr();
}

PCRDevicePtr OnlineDevicesModel::getFirstDevice() const {
    return rowCount() > 0 ? deviceOf(index(0, 0)) : PCRDevicePtr();
}
