#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QVariant>

// Keeps a list's picked row on the item the person picked, found by one role that
// names it (a program id, a device id), when the model sorts, inserts, removes or
// moves rows. A view tells it the rows the person picks and moves its highlight to
// the row that settled() names.
//
// A sorting proxy's re-order reaches a view as a change of every row's data at the
// same row numbers, and a view applies inserted and removed rows only at its next
// layout, so the rows a view reports between a change of the model and its end do
// not name what the person saw: those picks are ignored, and the row is looked up
// once every change of one turn of the event loop has reached the views.
class RowKeeper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString keyRole READ keyRole WRITE setKeyRole NOTIFY keyRoleChanged)
    Q_PROPERTY(QVariant key READ key NOTIFY keyChanged)

public:
    explicit RowKeeper(QObject* parent = nullptr);

    QAbstractItemModel* model() const;
    void setModel(QAbstractItemModel* model);
    QString keyRole() const;
    void setKeyRole(const QString& keyRole);
    // The key of the picked item; invalid when nothing is picked.
    QVariant key() const;

    // The person picked the row: its key is kept. A row outside the model forgets
    // the pick. Ignored while a change of the model has not settled.
    Q_INVOKABLE void pickRow(int row);
    // The item of the key is picked, wherever it is now.
    Q_INVOKABLE void pickKey(const QVariant& key);
    // The row that holds the key, or -1.
    Q_INVOKABLE int rowOf(const QVariant& key) const;

signals:
    void modelChanged();
    void keyRoleChanged();
    void keyChanged();
    // The model's rows have changed: row holds the picked item now, or is -1 when
    // that item has gone. Sent only while an item is picked.
    void settled(int row);

private:
    void setKey(const QVariant& key);
    void scheduleSettle();
    void settle();
    int role() const;

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    QString m_keyRole;
    QVariant m_key;
    bool m_settlePending = false;
};
