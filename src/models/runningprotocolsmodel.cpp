/*
 * Sorts the library model in the order the user chose and adds a nowRunning role, computed on each
 * read from the now-running list. The list's insertions, pending removals and data changes are
 * turned into program ids. A device-to-program map remembers what each device showed, and each
 * affected program's proxy row gets a dataChanged for that role alone. Removals are refreshed on a
 * zero-delay timer, after the rows have gone.
 */
#include "runningprotocolsmodel.h"

#include <QTimer>

#include "models/devicesmodel.h"
#include "models/nowrunningmodel.h"
#include "models/protocolsmodel.h"

namespace {
// The library role that each sort order compares.
int comparedRole(int sortOrder) {
    // The None order maps to NowRunningRole, which lessThan treats as no ordering; so does any
    // order missing here, which gives role 0.
    static const QHash<int, int> roles{
        {RunningProtocolsModel::NoneRole, RunningProtocolsModel::NowRunningRole},
        {RunningProtocolsModel::AZProtocolNameRole, ProtocolsModel::ProtocolNameRole},
        {RunningProtocolsModel::FavoriteRole, ProtocolsModel::IsFavoriteRole},
        {RunningProtocolsModel::RecentRole, ProtocolsModel::LastUsedRole},
        {RunningProtocolsModel::MostUsedRole, ProtocolsModel::UsedCountRole}};
    return roles.value(sortOrder, 0);
}
} // namespace

RunningProtocolsModel::RunningProtocolsModel(ProtocolsModel* protocolsModel,
                                             NowRunningModel* nowRunningModel, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_protocolsModel(protocolsModel)
    , m_nowRunningModel(nowRunningModel) {
    setSourceModel(protocolsModel);
    initializeConnections();
}

void RunningProtocolsModel::initializeConnections() {
    connect(m_protocolsModel, &ProtocolsModel::sortRoleChanged, this,
            qOverload<QString>(&RunningProtocolsModel::sortRoleChanged));
    connect(m_nowRunningModel, &QAbstractItemModel::rowsInserted, this,
            &RunningProtocolsModel::onRowsInserted);
    connect(m_nowRunningModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &RunningProtocolsModel::onRowsAboutToBeRemoved);
    connect(m_nowRunningModel, &QAbstractItemModel::dataChanged, this,
            &RunningProtocolsModel::onDataChanged);
}

QVariant RunningProtocolsModel::data(const QModelIndex& index, int role) const {
    // Indexes of other models are refused, since mapToSource below needs this proxy's own index.
    if (!index.isValid() || index.model() != this)
        return {};
    if (role != NowRunningRole)
        return QSortFilterProxyModel::data(index, role);
    if (!m_protocolsModel || !m_nowRunningModel)
        return {};
    const ProgramPtr program = m_protocolsModel->getProgramObjectByRow(mapToSource(index).row());
    if (!program)
        return {};
    // Read fresh each time, so views only see a change when refreshNowRunning emits dataChanged.
    return m_nowRunningModel->containsRunningProtocol(program->programId());
}

bool RunningProtocolsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The role is computed, never stored, so writes to it fail.
    if (role == NowRunningRole)
        return false;
    return QSortFilterProxyModel::setData(index, value, role);
}

QHash<int, QByteArray> RunningProtocolsModel::roleNames() const {
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(NowRunningRole, QByteArrayLiteral("nowRunning"));
    return names;
}

void RunningProtocolsModel::setSortRole(int role) {
    if (role == sortRole())
        return;
    QSortFilterProxyModel::setSortRole(role);
    // Re-sorts at once on column 0. Each order's direction lives in lessThan; for example,
    // RecentRole puts the newest date first because it compares with >.
    sort(0, Qt::AscendingOrder);
}

int RunningProtocolsModel::protocolIndex(int protocolId) const {
    // Linear scan over the sorted rows, so the result is the row as the view shows it, or -1.
    for (int row = 0; row < rowCount(); ++row) {
        if (index(row, 0).data(ProtocolsModel::ProgramIdRole).toInt() == protocolId)
            return row;
    }
    return -1;
}

bool RunningProtocolsModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int role = comparedRole(sortRole());
    if (role == 0 || role == NowRunningRole)
        return false;
    const QVariant l = left.data(role);
    const QVariant r = right.data(role);
    switch (sortRole()) {
    case AZProtocolNameRole:
        return l.toString().toUpper() < r.toString().toUpper();
    case FavoriteRole:
        // Favorites come before non-favorites; two favorites, or two non-favorites, compare equal.
        return l.toBool() && !r.toBool();
    case RecentRole:
        return l.toDateTime() > r.toDateTime();
    case MostUsedRole:
        // Higher use counts come first; for example, 12 sorts above 3.
        return l.toInt() > r.toInt();
    default:
        return false;
    }
}

QSet<int> RunningProtocolsModel::programIdsOfRunningRows(int first, int last) {
    QSet<int> ids;
    if (!m_nowRunningModel)
        return ids;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_nowRunningModel->index(row, 0);
        const int deviceId = index.data(DevicesModel::DeviceIdRole).toInt();
        const int programId = index.data(DevicesModel::ProtocolIdRole).toInt();
        // A row that leaves because its device took another program already shows
        // the new one; the program it showed before needs the refresh as well.
        const int previous = m_deviceProgram.value(deviceId, -1);
        if (previous != -1)
            ids.insert(previous);
        // Recorded before returning, so a later change of the same device can name the program it
        // leaves.
        m_deviceProgram.insert(deviceId, programId);
        ids.insert(programId);
    }
    return ids;
}

void RunningProtocolsModel::refreshNowRunning(int programId) {
    if (!m_protocolsModel)
        return;
    const int sourceRow = m_protocolsModel->getRowByProgramId(programId);
    if (sourceRow < 0)
        return;
    const QModelIndex proxyIndex = mapFromSource(m_protocolsModel->index(sourceRow, 0));
    // A program the proxy does not map gives an invalid index and no signal.
    if (proxyIndex.isValid())
        emit dataChanged(proxyIndex, proxyIndex, {NowRunningRole});
}

// Every program that enters or leaves the now-running list is refreshed: the check
// is cheap and names one role only.
void RunningProtocolsModel::onRowsInserted(const QModelIndex&, int first, int last) {
    for (const int id : programIdsOfRunningRows(first, last))
        refreshNowRunning(id);
}

void RunningProtocolsModel::onRowsAboutToBeRemoved(const QModelIndex&, int first, int last) {
    // The rows are still there; the answer changes once they have gone. The program
    // id, not an index, crosses the event loop, so a re-sort in between does no harm.
    for (const int id : programIdsOfRunningRows(first, last))
        QTimer::singleShot(0, this, [this, id] { refreshNowRunning(id); });
}

void RunningProtocolsModel::onDataChanged(const QModelIndex& topLeft,
                                          const QModelIndex& bottomRight, const QList<int>&) {
    if (!m_nowRunningModel)
        return;
    QSet<int> refresh;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = m_nowRunningModel->index(row, 0);
        const int deviceId = index.data(DevicesModel::DeviceIdRole).toInt();
        const int programId = index.data(DevicesModel::ProtocolIdRole).toInt();
        const int previous = m_deviceProgram.value(deviceId, -1);
        // Example: device 7 showed program 3 and now shows 5, so both 3 and 5 are refreshed and
        // the map records 5. A row whose program is unchanged still refreshes that one program.
        if (programId != previous) {
            m_deviceProgram.insert(deviceId, programId);
            if (previous != -1)
                refresh.insert(previous);
        }
        refresh.insert(programId);
    }
    for (const int id : std::as_const(refresh))
        refreshNowRunning(id);
}
