/*
 * Keeps the program library as shared pointers in the order they were added, and offers it as a
 * flat one-column model with eight roles. Programs are added, edited, copied, replaced and removed
 * through its methods. A name index of two hashes is kept up to date by reindex at each insertion,
 * rename, replacement and removal, so name look-ups need not scan the list. addProtocol first
 * looks for an equal listed program; if there is none, it gives the newcomer a unique name and
 * appends it. Changes to a program's favourite flag and use data emit sortRoleChanged and
 * storedDataChanged, so that sorting proxies and storage can react.
 */
#include "protocolsmodel.h"

#include <algorithm>

#include "core/programrecord.h"
#include "core/programv1.h"
#include "core/programv3.h"
#include "core/programv4.h"
#include "utils/pcrconst.h"

namespace {
// Limits the hex dump of a refused program message to its first 256 bytes, which is 512 hex
// characters.
constexpr int sc_maxLoggedProgramBytes = 256;
} // namespace

ProtocolsModel::ProtocolsModel(QObject* parent)
    : QAbstractItemModel(parent) {
    m_roleNames = {
        {ProgramIdRole, "programId"},
        {ProgramTypeRole, "programType"},
        {ProtocolNameRole, "protocolName"},
        {IsFavoriteRole, "isFavorite"},
        {QuorvinFirmwareRole, "quorvinFirmware"},
        {LastUsedRole, "lastUsed"},
        {UsedCountRole, "usedCount"},
        {SupportedByV1DeviceRole, "supportedByV1Device"},
    };
}

QModelIndex ProtocolsModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks the row and column against rowCount and columnCount, so an out-of-range row
    // gets an invalid index.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex ProtocolsModel::parent(const QModelIndex&) const {
    return {};
}

int ProtocolsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int ProtocolsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ProtocolsModel::data(const QModelIndex& index, int role) const {
    // An invalid or out-of-range index gives an empty QVariant for every role.
    const ProgramPtr program = index.isValid() ? getProgramObjectByRow(index.row()) : ProgramPtr();
    if (!program)
        return {};
    switch (role) {
    case ProgramIdRole:
        return program->programId();
    case ProgramTypeRole:
        return int(program->programType());
    case ProtocolNameRole:
        return program->programName();
    case IsFavoriteRole:
        return program->isFavorite();
    case QuorvinFirmwareRole:
        return program->minimumFirmwareVer();
    case LastUsedRole:
        return program->lastUsed();
    case UsedCountRole:
        return program->usedCount();
    case SupportedByV1DeviceRole:
        return program->isSupportedByV1Device();
    default:
        return {};
    }
}

bool ProtocolsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const ProgramPtr program = index.isValid() ? getProgramObjectByRow(index.row()) : ProgramPtr();
    if (!program)
        return false;
    // Only IsFavoriteRole is written, and other roles are ignored. Setting the value the program
    // already has emits nothing, so the library is not written again for no change.
    if (role == IsFavoriteRole) {
        const bool favorite = value.toBool();
        if (favorite != program->isFavorite()) {
            qInfo() << "Set data isFavorite: " << favorite;
            program->setIsFavorite(favorite);
            // The role name is passed so that a proxy sorting by favourite can re-sort.
            emit sortRoleChanged(QStringLiteral("isFavorite"));
            emit dataChanged(index, index, {IsFavoriteRole});
            emit storedDataChanged();
        }
    }
    return true;
}

QHash<int, QByteArray> ProtocolsModel::roleNames() const {
    return m_roleNames;
}

int ProtocolsModel::rowOf(int programId) const {
    // The null id is rejected before the scan; otherwise the search walks the list.
    if (programId == PCRConst::nullID())
        return -1;
    for (int row = 0; row < m_programs.size(); ++row)
        if (m_programs.at(row)->programId() == programId)
            return row;
    return -1;
}

// Matches by identity, for callers that hold only the raw pointer, such as sender() or the name
// index.
int ProtocolsModel::rowOf(const Program* program) const {
    for (int row = 0; row < m_programs.size(); ++row)
        if (m_programs.at(row).data() == program)
            return row;
    return -1;
}

void ProtocolsModel::reindex(Program* program, bool listed) {
    // The old entry is found through the name stored at indexing time, because the program's
    // current name may already differ; for example, after a rename from "A" to "B", the pair (A,
    // p) is removed and (B, p) is added.
    const auto indexed = m_indexedNames.find(program);
    if (indexed != m_indexedNames.end()) {
        m_byName.remove(indexed.value(), program);
        m_indexedNames.erase(indexed);
    }
    if (!listed)
        return;
    const QString name = program->programName();
    m_byName.insert(name, program);
    m_indexedNames.insert(program, name);
}

QList<Program*> ProtocolsModel::programsNamed(const QString& name) const {
    QList<Program*> found;
    // QMultiHash keeps equal keys next to one another, so the walk stops at the first different
    // key. Each hit is checked against the current name, and sorting by row restores list order,
    // which the hash does not keep.
    for (auto it = m_byName.constFind(name); it != m_byName.cend() && it.key() == name; ++it)
        if (it.value()->programName() == name)
            found.append(it.value());
    if (found.size() > 1)
        std::sort(found.begin(), found.end(),
                  [this](const Program* a, const Program* b) { return rowOf(a) < rowOf(b); });
    return found;
}

void ProtocolsModel::deleteProtocol(const int& protocolId) {
    const int row = rowOf(protocolId);
    if (row >= 0) {
        // The program leaves the list and the index between begin and end. It is then disconnected
        // so that a later change to its use data no longer reaches onUsageDataChanged.
        // countChanged is sent even when the id is not found.
        beginRemoveRows(QModelIndex(), row, row);
        const ProgramPtr removed = m_programs.takeAt(row);
        reindex(removed.data(), false);
        disconnect(removed.data(), nullptr, this, nullptr);
        endRemoveRows();
    }
    emit countChanged(count());
}

bool ProtocolsModel::editProtocol(const int& protocolId, const QString& newName,
                                  const QByteArray& protocolSteps, bool finalCooling) {
    const int row = rowOf(protocolId);
    if (row < 0)
        return false;
    const ProgramPtr program = m_programs.at(row);
    const QString oldName = program->programName();
    // The program's own id is excluded, so keeping its name is not counted as a clash. If
    // editProgram refuses, no index update or signal follows.
    if (!program->editProgram(getUniqueProtocolName(newName, protocolId), protocolSteps,
                              finalCooling))
        return false;
    reindex(program.data(), true);
    const QModelIndex changed = index(row, 0);
    // An empty role list means that every role of the row may have changed.
    emit dataChanged(changed, changed, {});
    if (program->programName() != oldName)
        emit sortRoleChanged(QStringLiteral("protocolName"));
    return true;
}

void ProtocolsModel::upgradeProtocol(int programId, ProgramPtr newProgram) {
    const int row = rowOf(programId);
    if (row < 0 || !newProgram)
        return;
    // The old program is disconnected and removed from the index before the assignment, since both
    // steps use its raw pointer.
    disconnect(m_programs.at(row).data(), nullptr, this, nullptr);
    reindex(m_programs.at(row).data(), false);
    m_programs[row] = newProgram;
    reindex(newProgram.data(), true);
    connect(newProgram.data(), &Program::usageDataChanged, this,
            &ProtocolsModel::onUsageDataChanged, Qt::UniqueConnection);
}

int ProtocolsModel::copyProtocol(const int& protocolId) {
    const ProgramPtr program = getProgramObjectById(protocolId);
    if (!program)
        return PCRConst::nullID();
    // No id is excluded, so the original's name counts as taken and the copy gets a new one. The
    // result is the copy's id, or the id of an equal listed program, or the null id.
    const ProgramPtr copy =
        program->makeCopy(getUniqueProtocolName(program->programName(), PCRConst::nullID()));
    return copy ? addProtocol(copy, true) : PCRConst::nullID();
}

int ProtocolsModel::protocolType(const int& programId) const {
    const ProgramPtr program = getProgramObjectById(programId);
    return program ? int(program->programType()) : int(Program::PT_INVALID);
}

QString ProtocolsModel::getProgramNameById(int programId) const {
    const ProgramPtr program = getProgramObjectById(programId);
    // The same default is used by addNewProtocol to name a program that has no name.
    return program ? program->programName() : tr("New Protocol");
}

QVariant ProtocolsModel::getProgramById(int programId) const {
    const ProgramPtr program = getProgramObjectById(programId);
    return program ? program->toVariantJson() : QVariant();
}

ProgramPtr ProtocolsModel::getProgramObjectById(int programId) const {
    const int row = rowOf(programId);
    return row >= 0 ? m_programs.at(row) : ProgramPtr();
}

ProgramPtr ProtocolsModel::getProgramObjectByName(const QString& name) const {
    const QList<Program*> named = programsNamed(name);
    // The first program in list order among those with this name.
    return named.isEmpty() ? ProgramPtr() : m_programs.at(rowOf(named.first()));
}

ProgramPtr ProtocolsModel::getProgramObjectByRow(int row) const {
    return row >= 0 && row < m_programs.size() ? m_programs.at(row) : ProgramPtr();
}

int ProtocolsModel::getRowByProgramId(int programId) const {
    return rowOf(programId);
}

QString ProtocolsModel::getFixedProtocolName(const QString& protocolName) const {
    const QString name = protocolName.trimmed();
    // Surrounding spaces are trimmed: "  Run  " gives "Run", and a blank name gives
    // PCR::DEFAULT_PROTOCOL_NAME.
    return name.isEmpty() ? PCR::DEFAULT_PROTOCOL_NAME : name;
}

QString ProtocolsModel::getUniqueProtocolName(const QString& protocolName, int excludeId) const {
    // The result is the first name of the numbering chain that no listed
    // program (other than the excluded one) bears. Each renaming raises the
    // number, so no listed name can match twice; the bound only guards against
    // a numbering that repeats.
    auto taken = [&](const QString& name) {
        const QList<Program*> named = programsNamed(name);
        return std::any_of(named.cbegin(), named.cend(),
                           [&](const Program* p) { return p->programId() != excludeId; });
    };
    QString candidate = getFixedProtocolName(protocolName);
    // With n listed programs, at most n + 2 renamings happen; after that the last candidate is
    // returned as it stands.
    for (int renamings = 0; taken(candidate) && renamings <= count() + 1; ++renamings)
        candidate = Program::incrementName(candidate);
    return candidate;
}

bool ProtocolsModel::getFinalCoolingById(int programId) const {
    const ProgramPtr program = getProgramObjectById(programId);
    // An unknown id gives true.
    return program ? program->finalCooling() : true;
}

int ProtocolsModel::addProtocolFromJson(const QJsonObject& record) {
    // An empty record is skipped with neither a warning nor recordRefused.
    if (record.isEmpty())
        return PCRConst::nullID();
    const ProgramPtr program = ProgramRecord::toProgram(record);
    if (!program) {
        // The keys come from Program::roleNames, so the log names the same fields as the stored
        // record; the name sent with recordRefused may be empty.
        const QString name =
            record.value(QString::fromLatin1(Program::roleNames.value(Program::NameRole)))
                .toString();
        qWarning() << "Program record left out, it gives no valid program:" << name
                   << record.value(
                          QString::fromLatin1(Program::roleNames.value(Program::FirmwareRole)));
        emit recordRefused(name);
        return PCRConst::nullID();
    }
    return addProtocol(program, true);
}

int ProtocolsModel::addProtocol(ProgramPtr program, bool exactName) {
    if (!program)
        return PCRConst::nullID();
    const int duplicate = checkDuplicate(program, exactName);
    // When an equal program is already listed, its id is returned and nothing is added.
    return duplicate != PCRConst::nullID() ? duplicate : addNewProtocol(program);
}

int ProtocolsModel::checkDuplicate(const ProgramPtr& program, bool exactName) const {
    // With exactName, only programs of the same name are compared, with isEqual(…, true);
    // otherwise every listed program is compared with isEqual(…, false).
    if (exactName) {
        // Only a program of the same name can be equal.
        for (const Program* listed : programsNamed(program->programName()))
            if (listed->isEqual(program, true))
                return listed->programId();
        return PCRConst::nullID();
    }
    for (const ProgramPtr& listed : m_programs)
        if (listed->isEqual(program, false))
            return listed->programId();
    return PCRConst::nullID();
}

int ProtocolsModel::addNewProtocol(ProgramPtr program) {
    qInfo() << "addNewProtocol: " << program->programName();
    QString name = program->programName();
    // An empty name becomes the translated default and is then made unique; the program is renamed
    // only when the result differs.
    if (name.isEmpty())
        name = getProgramNameById(PCRConst::nullID());
    name = getUniqueProtocolName(name, PCRConst::nullID());
    if (name != program->programName())
        program->setProgramName(name);

    const int row = count();
    // The name is settled before the insertion, so the index files the program under its final
    // name. The append and the indexing sit between begin and end, so views see a complete row.
    // UniqueConnection keeps the program from being connected twice.
    beginInsertRows(QModelIndex(), row, row);
    m_programs.append(program);
    reindex(program.data(), true);
    endInsertRows();
    connect(program.data(), &Program::usageDataChanged, this, &ProtocolsModel::onUsageDataChanged,
            Qt::UniqueConnection);
    emit countChanged(count());
    emit sortRoleChanged(QString());
    return program->programId();
}

ProgramPtr ProtocolsModel::getProgramPtr(const QByteArray& bytes, int protocolVersion) {
    ProgramPtr program;
    // Version 1 and version 3 select their own types; any other value, 0 or 2 for instance, is
    // parsed as ProgramV4.
    if (protocolVersion == 1)
        program.reset(new ProgramV1(bytes));
    else if (protocolVersion == 3)
        program.reset(new ProgramV3(bytes));
    else
        program.reset(new ProgramV4(bytes));
    if (!program->isValid()) {
        // An invalid parse gives a null pointer; the log shows at most the first 256 bytes in hex.
        qWarning() << "Program is not valid" << bytes.left(sc_maxLoggedProgramBytes).toHex();
        return {};
    }
    return program;
}

void ProtocolsModel::onUsageDataChanged() {
    // The row's data changes too, so that a sorting proxy moves it at once.
    const int row = rowOf(qobject_cast<const Program*>(sender()));
    if (row >= 0) {
        const QModelIndex changed = index(row, 0);
        emit dataChanged(changed, changed, {LastUsedRole, UsedCountRole});
    }
    emit sortRoleChanged(QStringLiteral("lastUsed"));
    emit sortRoleChanged(QStringLiteral("usedCount"));
    emit storedDataChanged();
}
