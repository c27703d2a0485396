/*
 * Filters the devices model down to devices that hold a valid program, keeping the source's order.
 * Its counts do not read the proxy's rows. They scan the source's device list directly, so
 * countRunning also sees runs on devices whose rows are filtered out. countChanged and
 * countRunningChanged are emitted from row and data signals of both the proxy and the source, so
 * views re-read the counts.
 */
#include "nowrunningmodel.h"

#include "models/devicesmodel.h"

NowRunningModel::NowRunningModel(DevicesModel* devicesModel, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_devicesModel(devicesModel) {
    setSourceModel(devicesModel);
    setDynamicSortFilter(true);
    // The proxy follows its source only once its row mapping exists; made now, rows
    // entering and leaving are announced even before a view has looked.
    rowCount();
    // Any change in the number of visible rows may change count().
    connect(this, &QAbstractItemModel::rowsInserted, this, &NowRunningModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &NowRunningModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &NowRunningModel::countChanged);
    // A change in count may also change the running count, so it is forwarded.
    connect(this, &NowRunningModel::countChanged, this, &NowRunningModel::countRunningChanged);
    connect(this, &QAbstractItemModel::dataChanged, this, &NowRunningModel::countRunningChanged);
    // A run counts even while its program is filtered out here, so every change of
    // the source may change the running count.
    connect(devicesModel, &QAbstractItemModel::dataChanged, this,
            &NowRunningModel::countRunningChanged);
    connect(devicesModel, &QAbstractItemModel::rowsRemoved, this,
            &NowRunningModel::countRunningChanged);
}

PCRDeviceList NowRunningModel::sourceDevices() const {
    // Without a devices model, every count reads zero.
    return m_devicesModel ? m_devicesModel->getDevices() : PCRDeviceList();
}

// True when the device has loaded the program with this id, whatever its run state.
bool NowRunningModel::holds(const PCRDevicePtr& device, int programId) {
    const ProgramPtr program = device->getProgram();
    return program && program->programId() == programId;
}

bool NowRunningModel::runs(const PCRDevicePtr& device, int programId) {
    // Requires a loaded program, a connection and a protocol in progress, all three.
    return holds(device, programId) && device->isConnected() && device->isProtocolInProgress();
}

// Uses the same test as filterAcceptsRow, so it equals the number of visible rows.
int NowRunningModel::count() const {
    const PCRDeviceList devices = sourceDevices();
    return int(std::count_if(devices.cbegin(), devices.cend(), [](const PCRDevicePtr& device) {
        const ProgramPtr program = device->getProgram();
        return program && program->programType() != Program::PT_INVALID;
    }));
}

// Counts online devices with a protocol in progress, whichever program they hold.
int NowRunningModel::countRunning() const {
    if (!m_devicesModel)
        return 0;
    const PCRDeviceList online = m_devicesModel->getOnlineDevices();
    return int(std::count_if(online.cbegin(), online.cend(), [](const PCRDevicePtr& device) {
        return device->isProtocolInProgress();
    }));
}

// Uses isProtocolProcessing rather than the isProtocolInProgress test in runs, so it can differ
// from containsRunningProtocol.
bool NowRunningModel::isRunningProtocol(int programId) const {
    const PCRDeviceList devices = sourceDevices();
    return std::any_of(devices.cbegin(), devices.cend(), [programId](const PCRDevicePtr& device) {
        return holds(device, programId) && device->isConnected() && device->isProtocolProcessing();
    });
}

bool NowRunningModel::containsRunningProtocol(int programId) const {
    return countRunningProtocols(programId) > 0;
}

int NowRunningModel::countRunningProtocols(int programId) const {
    const PCRDeviceList devices = sourceDevices();
    return int(
        std::count_if(devices.cbegin(), devices.cend(),
                      [programId](const PCRDevicePtr& device) { return runs(device, programId); }));
}

bool NowRunningModel::containsProtocol(int programId) const {
    return countProtocols(programId) > 0;
}

// Counts devices holding the program whether connected or not.
int NowRunningModel::countProtocols(int programId) const {
    const PCRDeviceList devices = sourceDevices();
    return int(
        std::count_if(devices.cbegin(), devices.cend(), [programId](const PCRDevicePtr& device) {
            return holds(device, programId);
        }));
}

bool NowRunningModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!m_devicesModel)
        return false;
    // deviceAt returns null for a row outside the list, which then is not shown.
    const PCRDevicePtr device = m_devicesModel->deviceAt(sourceRow);
    if (!device)
        return false;
    const ProgramPtr program = device->getProgram();
    return program && program->programType() != Program::PT_INVALID;
}
