#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>

// The details rows of a program, as the details panel shows them: a flat list of
// rows, each a hash of "name", "value", "time", "temp" and "isHeader".
class PropertyModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles { NameRole = Qt::UserRole + 1, ValueRole, TimeRole, TempRole, IsHeaderRole };

    // How a value is rendered into a row.
    enum PropertyType : int {
        PRT_SECONDS = 0,
        PRT_DURATION = 1,
        PRT_TEMPERATURE = 2,
        PRT_VALUE = 3
    };
    Q_ENUM(PropertyType)

    using Row = QHash<QByteArray, QVariant>;
    using Value = QPair<PropertyType, QVariant>;

    explicit PropertyModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void addHeader(const QString& text);
    void addProperty(const QString& name, PropertyType type, const QVariant& value);
    void addProperty(const QString& name, const QList<Value>& values);
    // A step row: time in whole seconds and temperature with one decimal.
    void addProperty(const QString& name, double time, double temp);
    void addProperty(const Row& row);
    void clear();

    int count() const { return static_cast<int>(m_rows.size()); }
    QString formattedDouble(double value, int decimals) const;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
    const QHash<int, QByteArray> m_roleNames;
};
