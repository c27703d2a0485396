/*
 * Follows a model's row insertions, removals, moves, layout changes and resets, and answers each
 * burst of them with one settled() signal that carries the current row of the picked key. Each
 * such signal only sets a pending flag and queues settle(). All changes of one event-loop turn
 * therefore collapse into one lookup, and pickRow() ignores picks until that lookup has run. The
 * key role name is turned into a role number through the model's roleNames() each time it is used.
 */
#include "rowkeeper.h"

RowKeeper::RowKeeper(QObject* parent)
    : QObject(parent) {}

QAbstractItemModel* RowKeeper::model() const {
    return m_model;
}

void RowKeeper::setModel(QAbstractItemModel* model) {
    if (model == m_model)
        return;
    // The old model's connections are dropped, so its later signals no longer schedule settles.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        const auto schedule = [this] {
            scheduleSettle();
        };
        m_connections = {
            connect(model, &QAbstractItemModel::rowsInserted, this, schedule),
            connect(model, &QAbstractItemModel::rowsRemoved, this, schedule),
            connect(model, &QAbstractItemModel::rowsMoved, this, schedule),
            connect(model, &QAbstractItemModel::layoutChanged, this, schedule),
            connect(model, &QAbstractItemModel::modelReset, this, schedule),
        };
    }
    emit modelChanged();
    scheduleSettle();
}

QString RowKeeper::keyRole() const {
    return m_keyRole;
}

void RowKeeper::setKeyRole(const QString& keyRole) {
    if (keyRole == m_keyRole)
        return;
    m_keyRole = keyRole;
    emit keyRoleChanged();
}

QVariant RowKeeper::key() const {
    return m_key;
}

void RowKeeper::pickRow(int row) {
    if (m_settlePending)
        return;
    const int keyRole = role();
    if (!m_model || keyRole < 0 || row < 0 || row >= m_model->rowCount()) {
        setKey({});
        return;
    }
    setKey(m_model->index(row, 0).data(keyRole));
}

void RowKeeper::pickKey(const QVariant& key) {
    setKey(key);
}

int RowKeeper::rowOf(const QVariant& key) const {
    const int keyRole = role();
    if (!m_model || keyRole < 0 || !key.isValid())
        return -1;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (m_model->index(row, 0).data(keyRole) == key)
            return row;
    }
    return -1;
}

void RowKeeper::setKey(const QVariant& key) {
    // Two variants that compare equal but differ in validity still count as a change, so entering
    // or leaving the empty key is signalled.
    if (key == m_key && key.isValid() == m_key.isValid())
        return;
    m_key = key;
    emit keyChanged();
}

void RowKeeper::scheduleSettle() {
    if (m_settlePending)
        return;
    m_settlePending = true;
    QMetaObject::invokeMethod(this, &RowKeeper::settle, Qt::QueuedConnection);
}

void RowKeeper::settle() {
    // Cleared first, so changes signalled from here on schedule a fresh settle.
    m_settlePending = false;
    if (m_key.isValid())
        emit settled(rowOf(m_key));
}

int RowKeeper::role() const {
    if (!m_model || m_keyRole.isEmpty())
        return -1;
    return m_model->roleNames().key(m_keyRole.toUtf8(), -1);
}
