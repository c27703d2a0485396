/*
 * Presents the application's devices as a flat, one-column item model in which each role reads one
 * live attribute of its device at the moment it is asked; nothing is copied into the model.
 * addDevice first lays any identity stored by addHiddenDevice for the same Bluetooth LE id over
 * the device, then appends its row and connects the device's update signals. Those signals reach
 * slots that find the sending device's row with rowOf and emit dataChanged for it. deleteDevice
 * removes the row, cuts those connections and drops the Bluetooth LE cache entry. setData changes
 * only the name and the auto-start flag, and only once the device's connection is initialised.
 */
#include "devicesmodel.h"

#include <QQmlEngine>

#include "bluetooth/bleutils.h"
#include "containers/dnachartdatacontainer.h"
#include "containers/tempchartdatacontainer.h"
#include "models/propertymodel.h"

namespace {
// Built once, on first call, as a function-local static. Numbers are handed out in list order
// starting at DeviceNameRole, so "deviceName" gets 257, "deviceStatus" 258, and the 47th entry,
// "animationPath", gets 303.
const QHash<int, QByteArray>& deviceRoleNames() {
    static const QHash<int, QByteArray> names = [] {
        // The order here must match the DeviceRoles enum exactly. Inserting or removing a name
        // without the same change to the enum shifts the name of every later role.
        const QByteArray list[] = {"deviceName",
                                   "deviceStatus",
                                   "deviceStatusName",
                                   "deviceObject",
                                   "deviceId",
                                   "modelName",
                                   "serialNumber",
                                   "firmware",
                                   "isAutoStartSupported",
                                   "autoStartOn",
                                   "isConnected",
                                   "connectionInitialized",
                                   "connectionType",
                                   "connectionTypeName",
                                   "isConnecting",
                                   "isDisconnecting",
                                   "powerVoltage",
                                   "powerIsConnected",
                                   "lidTemperature",
                                   "sampleTemperature",
                                   "protocolId",
                                   "protocolName",
                                   "protocolType",
                                   "protocolTime",
                                   "protocolRemainingTime",
                                   "protocolCurrentStepCurrentCycle",
                                   "protocolCurrentStepTotalCycle",
                                   "protocolCurrentCycle",
                                   "protocolTotalCycle",
                                   "protocolStepName",
                                   "protocolStepType",
                                   "protocolStepTime",
                                   "protocolIsPCRStyleStep",
                                   "protocolHadPCRStyleStep",
                                   "protocolPropertyModel",
                                   "protocolIsFlex",
                                   "protocolFlexStepNumber",
                                   "protocolFlexStepName",
                                   "protocolIsFinished",
                                   "tempChartData",
                                   "tempChartDataTotalTime",
                                   "dnaChartData",
                                   "eepromBusy",
                                   "deviceBusy",
                                   "bleName",
                                   "bleId",
                                   "animationPath"};
        QHash<int, QByteArray> hash;
        int role = DevicesModel::DeviceNameRole;
        for (const QByteArray& name : list)
            hash.insert(role++, name);
        return hash;
    }();
    return names;
}

// Objects handed to the views stay owned by the device; the script engine never
// takes them.
QVariant cppOwned(QObject* object) {
    // A null object is passed through as a null pointer in the variant; only a real object has its
    // ownership set.
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return QVariant::fromValue(object);
}
} // namespace

DevicesModel::DevicesModel(ProtocolsModel* protocolsModel, QObject* parent)
    : QAbstractItemModel(parent)
    , m_protocolsModel(protocolsModel) {}

DevicesModel::~DevicesModel() {
    // The devices' own signals stop reaching this model before the rows go; the
    // proxies still learn of the source's end through its destroyed signal.
    for (const PCRDevicePtr& device : std::as_const(m_devices))
        QObject::disconnect(device.data(), nullptr, this, nullptr);
    // The list is emptied first, and its references are dropped only when the destructor's scope
    // ends. Anything that reads this model while a device is being released therefore finds
    // count() at zero rather than a half-removed list.
    const PCRDeviceList released = std::exchange(m_devices, {});
    Q_UNUSED(released)
}

// hasIndex accepts only rows inside count(), column 0 and an invalid parent, so the model never
// makes an index for a nested item.
QModelIndex DevicesModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

// The list is flat: no item has a parent.
QModelIndex DevicesModel::parent(const QModelIndex&) const {
    return {};
}

// A row has no children, so only the invisible root reports rows.
int DevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int DevicesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QHash<int, QByteArray> DevicesModel::roleNames() const {
    return deviceRoleNames();
}

// Initial denaturation shares the denaturation animation, and final extension shares the extension
// one. Any other step type yields an empty path, which a view can use to hide the animation.
QString DevicesModel::animationPath(PCRConst::StepNames stepType) {
    static const QString denaturation =
        QStringLiteral("qrc:/resources/animations/denaturation.gif");
    static const QString annealing = QStringLiteral("qrc:/resources/animations/annealing.gif");
    static const QString extension = QStringLiteral("qrc:/resources/animations/extension.gif");
    switch (stepType) {
    case PCRConst::SN_INITIAL_DENATURATION:
    case PCRConst::SN_DENATURATION:
        return denaturation;
    case PCRConst::SN_ANNEALING:
        return annealing;
    case PCRConst::SN_EXTENSION:
    case PCRConst::SN_FINAL_EXTENSION:
        return extension;
    default:
        return {};
    }
}

QVariant DevicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || index.column() != 0)
        return {};
    // Only roles 257 to 303 are served. Qt::DisplayRole (0) or any other unnamed role gives an
    // invalid value, not a device field.
    if (role < DeviceNameRole || role > AnimationPathRole)
        return {};
    const PCRDevicePtr device = m_devices.at(index.row());
    // A null entry in the list reads as an invalid value for every role.
    return device ? deviceValue(*device, role) : QVariant();
}

QVariant DevicesModel::deviceValue(PCRDevice& device, int role) const {
    // The program is fetched once before the switch. Without one, the id reads -1, the name is
    // empty, the type is PT_INVALID and the property model is an empty variant.
    const ProgramPtr program = device.getProgram();
    switch (role) {
    case DeviceNameRole:
        return device.machineName();
    case DeviceStatusRole:
        // Enum values are handed over as plain ints so that views compare them as numbers.
        return int(device.currentStatusType());
    case DeviceStatusNameRole:
        return device.currentStatusName();
    case DeviceObjectRole:
        return cppOwned(&device);
    case DeviceIdRole:
        return device.deviceId();
    case ModelNameRole:
        return device.model();
    case SerialNumberRole:
        return device.serialNumber();
    case FirmwareRole:
        return device.firmwareVersion();
    case IsAutoStartSupportedRole:
        return device.isAutoStartSupported();
    case AutoStartOnRole:
        return device.autoStartOn();
    case IsConnectedRole:
        return device.isConnected();
    case ConnectionInitializedRole:
        return device.isConnectionInitialized();
    case ConnectionTypeRole:
        return int(device.connectionType());
    case ConnectionTypeNameRole:
        return device.connectionTypeName();
    case IsConnectingRole:
        return device.isConnecting();
    case IsDisconnectingRole:
        return device.isDisconnecting();
    case PowerVoltageRole:
        return device.powerVoltage();
    case PowerIsConnectedRole:
        return device.isPowerSupply();
    case LidTemperatureRole:
        // Negative readings are shown as zero; for example, -1.5 reads as 0.0.
        return qMax(device.lidTemp(), 0.0F);
    case SampleTemperatureRole:
        return qMax(device.blockTemp(), 0.0F);
    case ProtocolIdRole:
        return program ? program->programId() : -1;
    case ProtocolNameRole:
        return program ? program->programName() : QString();
    case ProtocolTypeRole:
        return int(program ? program->programType() : Program::PT_INVALID);
    case ProtocolTimeRole:
        return device.protocolTime();
    case ProtocolRemainingTimeRole:
        return device.protocolRemainingTime();
    case ProtocolCurrentStepCurrentCycleRole:
        return device.getCyclesData().currentStepCurrentCycle();
    case ProtocolCurrentStepTotalCycleRole:
        return device.getCyclesData().currentStepTotalCycle();
    case ProtocolCurrentCycleRole:
        return device.getCyclesData().currentCycle();
    case ProtocolTotalCycleRole:
        return device.getCyclesData().totalCycle();
    case ProtocolStepNameRole:
        return device.stepName();
    case ProtocolStepTypeRole:
        return int(device.stepType());
    case ProtocolStepTimeRole:
        return device.stepTime();
    case ProtocolIsPCRStyleStepRole:
        return device.isPCRStyleStep();
    case ProtocolHadPCRStyleStepRole:
        return device.hadPCRStyleStep();
    case ProtocolPropertyModelRole:
        return program ? cppOwned(program->propertyModel()) : QVariant();
    case ProtocolIsFlexRole:
        return device.isFlexProtocol();
    case ProtocolFlexStepNumberRole:
        return device.flexStepNumber();
    case ProtocolFlexStepNameRole:
        return device.flexStepName();
    case ProtocolIsFinishedRole:
        return device.isProtocolFinished();
    case TempChartDataRole:
        return cppOwned(device.getTempChartData());
    case TempChartDataTotalTimeRole:
        // A negative total time reads as 0.
        return qMax<qint64>(device.tempChartTotalTime(), 0);
    case DnaChartDataRole:
        return cppOwned(device.getDnaChartData());
    case EepromBusyRole:
        return device.getEepromBusy();
    case DeviceBusyRole:
        return device.getDeviceBusy();
    case BleNameRole:
        return device.bleName();
    case BleIdRole:
        return device.bleId();
    case AnimationPathRole:
        // Derived from the current step type on every read, so it changes whenever
        // ProtocolStepTypeRole does.
        return animationPath(device.stepType());
    default:
        return {};
    }
}

// Only DeviceNameRole and AutoStartOnRole reach the device. For any other role, the old and new
// values stay invalid and equal, so nothing is changed and no dataChanged is emitted.
bool DevicesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || index.column() != 0)
        return false;
    const PCRDevicePtr device = m_devices.at(index.row());
    if (!device)
        return false;
    if (!device->isConnectionInitialized()) {
        // A name typed for a device that went meanwhile does not reach it; the person is
        // told, as of any command that did not.
        if (role == DeviceNameRole)
            device->tellRenameNotSent();
        // Any edit on a device whose connection is not initialised is refused with false.
        return false;
    }
    QVariant oldValue;
    QVariant newValue;
    if (role == DeviceNameRole) {
        const QString name = value.toString();
        // A name that is empty or only spaces, such as "   ", is refused. Any other name is passed
        // on untrimmed.
        if (name.trimmed().isEmpty())
            return false;
        oldValue = device->machineName();
        device->setMachineName(name);
        // The value is read back after the set rather than taken from the input, so dataChanged
        // reflects what the device actually kept. Renaming to the current name emits nothing.
        newValue = device->machineName();
        qInfo() << "Changing device name from" << oldValue.toString() << "to"
                << newValue.toString();
    } else if (role == AutoStartOnRole) {
        oldValue = device->autoStartOn();
        device->setAutoStartOn(value.toBool());
        newValue = device->autoStartOn();
    }
    if (oldValue != newValue)
        emit dataChanged(index, index, {role});
    return true;
}

void DevicesModel::addDevice(const PCRDevicePtr& device) {
    // A device whose id is already listed is ignored, so adding the same device twice keeps a
    // single row.
    if (!device || deviceById(device->deviceId()))
        return;
    QQmlEngine::setObjectOwnership(device.data(), QQmlEngine::CppOwnership);
    const QString bleId = device->bleId();
    // A device without a Bluetooth LE id never consults the cache.
    if (!bleId.isEmpty() && m_cache.contains(bleId)) {
        const DeviceData cached = m_cache.value(bleId);
        qInfo() << "Using cached device data" << deviceDataToString(cached);
        device->setMachineName(cached.machineName);
        device->setModelName(cached.modelName);
        device->setFirmwareVersion(cached.firmware);
        device->setSerialNumber(cached.serialNumber);
        device->setAutoStartOn(cached.autoStartOn);
    }
    // The new row always goes at the end. The begin and end calls bracket the append so that
    // proxies and views map the row as it arrives.
    beginInsertRows({}, count(), count());
    m_devices.append(device);
    endInsertRows();
    // The connections are made only after the row exists, so rowOf can find the sender when the
    // first update comes in.
    connect(device.data(), &PCRDevice::dataUpdated, this, &DevicesModel::onDataUpdated);
    connect(device.data(), &PCRDevice::eepromBusyChanged, this, &DevicesModel::onEepromBusyChanged);
    connect(device.data(), &PCRDevice::deviceBusyChanged, this, &DevicesModel::onDeviceBusyChanged);
    emit countChanged(count());
}

// No row is added here. The device's data is only remembered under its Bluetooth LE id, and a
// later call with the same id replaces the earlier record.
void DevicesModel::addHiddenDevice(const PCRDevicePtr& device) {
    if (!device || device->bleId().isEmpty())
        return;
    m_cache.insert(device->bleId(), device->deviceData());
}

// A linear scan that returns the first device with a matching id, or a null pointer when none
// matches.
PCRDevicePtr DevicesModel::deviceById(int deviceId) const {
    for (const PCRDevicePtr& device : m_devices) {
        if (device->deviceId() == deviceId)
            return device;
    }
    return {};
}

PCRDevicePtr DevicesModel::deviceAt(int row) const {
    return row >= 0 && row < count() ? m_devices.at(row) : PCRDevicePtr();
}

PCRDevicePtr DevicesModel::deviceByHidInfo(const HidDeviceEntry& entry) const {
    for (const PCRDevicePtr& device : m_devices) {
        // The device itself decides whether it matches the HID entry.
        if (device->compare(entry))
            return device;
    }
    return {};
}

PCRDevicePtr DevicesModel::deviceByBleInfo(const QBluetoothDeviceInfo& info) const {
    for (const PCRDevicePtr& device : m_devices) {
        // The device itself decides whether it matches the Bluetooth record.
        if (device->compare(info))
            return device;
    }
    return {};
}

PCRDevicePtr DevicesModel::deviceBySerialNumber(const QString& serialNumber) const {
    for (const PCRDevicePtr& device : m_devices) {
        // An empty serial number matches the first device whose serial number is also empty.
        if (device->serialNumber() == serialNumber)
            return device;
    }
    return {};
}

bool DevicesModel::deviceExists(const HidDeviceEntry& entry) const {
    return !deviceByHidInfo(entry).isNull();
}

bool DevicesModel::deviceExists(const QBluetoothDeviceInfo& info) const {
    return !deviceByBleInfo(info).isNull();
}

bool DevicesModel::deviceExists(const QString& serialNumber) const {
    return !deviceBySerialNumber(serialNumber).isNull();
}

PCRDeviceList DevicesModel::getOnlineDevices() const {
    PCRDeviceList online;
    // Keeps the model's row order.
    for (const PCRDevicePtr& device : m_devices) {
        if (device->isOnline())
            online.append(device);
    }
    return online;
}

QList<PCRConst::ConnectionType> DevicesModel::activeConnectionTypes() const {
    QList<PCRConst::ConnectionType> types;
    for (const PCRDevicePtr& device : m_devices) {
        // Each type appears once, in the order of the first online device that uses it.
        if (device->isOnline() && !types.contains(device->connectionType()))
            types.append(device->connectionType());
    }
    return types;
}

void DevicesModel::deleteDevice(int deviceId) {
    int row = -1;
    for (int i = 0; i < count(); ++i) {
        if (m_devices.at(i)->deviceId() == deviceId) {
            row = i;
            break;
        }
    }
    // An unknown id only logs a warning, and the list stays as it was.
    if (row < 0) {
        qWarning() << "Could not find device with ID" << deviceId;
        return;
    }
    qInfo() << "Deleting device:" << row;
    beginRemoveRows({}, row, row);
    // The taken pointer is kept in hand, so the device can still be disconnected and asked for its
    // Bluetooth LE id after its row is gone.
    const PCRDevicePtr device = m_devices.takeAt(row);
    endRemoveRows();
    QObject::disconnect(device.data(), nullptr, this, nullptr);
    emit countChanged(count());
    // Only Bluetooth LE devices have an entry to drop from the cache.
    if (device->isBleDevice())
        PCR::BleUtils::removeFromCache(device->bleId());
}

void DevicesModel::connectDevice(int deviceId) {
    // An unknown id does nothing.
    if (const PCRDevicePtr device = deviceById(deviceId))
        device->connectDevice();
}

void DevicesModel::disconnectDevice(int deviceId) {
    // An unknown id does nothing.
    if (const PCRDevicePtr device = deviceById(deviceId))
        device->disconnectDevice(false);
}

int DevicesModel::connectedCount() const {
    return int(std::count_if(m_devices.cbegin(), m_devices.cend(),
                             [](const PCRDevicePtr& device) { return device->isConnected(); }));
}

void DevicesModel::clearOfflineDevices() {
    QList<int> ids;
    // Ids are collected first because deleteDevice shrinks m_devices, and removing rows inside
    // this loop would skip entries. Devices that are offline but still connecting are kept.
    for (const PCRDevicePtr& device : std::as_const(m_devices)) {
        if (!device->isConnecting() && !device->isOnline())
            ids.append(device->deviceId());
    }
    for (const int id : std::as_const(ids))
        deleteDevice(id);
}

QString DevicesModel::deviceDataToString(const DeviceData& data) {
    // Example output: "Machine name: A, model name: B, firmware: 1.0, s/n: 42, auto start: true".
    return QStringLiteral("Machine name: ") + data.machineName + QStringLiteral(", model name: ") +
           data.modelName + QStringLiteral(", firmware: ") + data.firmware +
           QStringLiteral(", s/n: ") + data.serialNumber + QStringLiteral(", auto start: ") +
           (data.autoStartOn ? QStringLiteral("true") : QStringLiteral("false"));
}

int DevicesModel::rowOf(const QObject* device) const {
    for (int row = 0; row < count(); ++row) {
        // Matches by object identity. A device that is no longer listed, for example one already
        // deleted, gives -1.
        if (m_devices.at(row).data() == device)
            return row;
    }
    return -1;
}

// An empty roles list tells views that every role of the row may have changed.
void DevicesModel::deviceDataUpdated(const QList<int>& roles) {
    const int row = rowOf(sender());
    // Signals from devices that are no longer listed are dropped.
    if (row < 0)
        return;
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, roles);
}

void DevicesModel::onDataUpdated() {
    // Sends no roles, so every role of the row is treated as changed.
    deviceDataUpdated();
}

void DevicesModel::onEepromBusyChanged() {
    deviceDataUpdated({EepromBusyRole});
}

void DevicesModel::onDeviceBusyChanged(bool busy) {
    deviceDataUpdated({DeviceBusyRole});
    // The device tells its busy mark before it stops connecting, so a mark that turns on
    // during an attempt finds it connecting still. A device connecting while its mark of
    // an earlier attempt stands has not turned busy: the new attempt clears that mark
    // first, and tells it anew if the cycler refuses again.
    const auto* device = qobject_cast<const PCRDevice*>(sender());
    // The rowOf check drops a busy signal from a device that has already been deleted from the
    // list.
    if (busy && device && device->isConnecting() && rowOf(device) >= 0)
        emit deviceBusyWhileConnecting(device->deviceId());
}
