/*
 * Holds a flat list of display rows for a details panel, each row a hash keyed by short byte-array
 * names, and serves them to views through five roles. The addProperty overloads turn their inputs
 * into strings: seconds with no decimals, durations through PCR::secondsToString, temperatures
 * with one decimal and a degree sign. All of them end in the Row overload, which appends one row
 * and announces it. Rows are only appended or cleared all at once, never edited in place.
 */
#include "propertymodel.h"

#include <cmath>
#include <limits>

#include "utils/helpers.h"
#include "utils/pcrconst.h"

namespace {
// data reads these keys with defaults, so a header row, which lacks value, time and temp, gives
// empty strings for them.
const QByteArray sc_nameKey = QByteArrayLiteral("name");
const QByteArray sc_valueKey = QByteArrayLiteral("value");
const QByteArray sc_timeKey = QByteArrayLiteral("time");
const QByteArray sc_tempKey = QByteArrayLiteral("temp");
const QByteArray sc_isHeaderKey = QByteArrayLiteral("isHeader");
} // namespace

PropertyModel::PropertyModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_roleNames{{NameRole, QByteArrayLiteral("propertyName")},
                  {ValueRole, QByteArrayLiteral("propertyValue")},
                  {TimeRole, QByteArrayLiteral("propertyTime")},
                  {TempRole, QByteArrayLiteral("propertyTemp")},
                  {IsHeaderRole, QByteArrayLiteral("propertyIsHeader")}} {}

QModelIndex PropertyModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 of top-level rows gets an index; any valid parent gives none, which keeps the
    // model a flat list.
    if (parent.isValid() || row < 0 || row >= count() || column != 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex PropertyModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int PropertyModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int PropertyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant PropertyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    // An out-of-range row falls back to an empty Row, so each role returns its default instead of
    // reading past the list.
    const Row row = index.row() >= 0 && index.row() < count() ? m_rows.at(index.row()) : Row();
    switch (role) {
    case NameRole:
        return row.value(sc_nameKey, QString());
    case ValueRole:
        return row.value(sc_valueKey, QString());
    case TimeRole:
        return row.value(sc_timeKey, QString());
    case TempRole:
        return row.value(sc_tempKey, QString());
    case IsHeaderRole:
        return row.value(sc_isHeaderKey, false);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PropertyModel::roleNames() const {
    return m_roleNames;
}

void PropertyModel::addHeader(const QString& text) {
    addProperty(Row{{sc_nameKey, text}, {sc_isHeaderKey, true}});
}

void PropertyModel::addProperty(const QString& name, PropertyType type, const QVariant& value) {
    addProperty(name, QList<Value>{{type, value}});
}

void PropertyModel::addProperty(const QString& name, const QList<Value>& values) {
    Row row{{sc_nameKey, name}};
    // Values are applied in order, and a later value of a type that uses the same key replaces the
    // earlier one; PRT_SECONDS and PRT_DURATION share "time".
    for (const Value& value : values) {
        switch (value.first) {
        case PRT_SECONDS:
            // Rounded to whole seconds: 12.6 gives "13" followed by the translated unit.
            row.insert(sc_timeKey, QStringLiteral("%1 %2").arg(
                                       formattedDouble(value.second.toDouble(), 0), tr("s")));
            break;
        case PRT_DURATION: {
            // Saturate before the conversion: the value may come from a file.
            const double seconds = std::trunc(value.second.toDouble());
            const qint64 whole =
                std::isnan(seconds) ? 0
                : seconds >= static_cast<double>(std::numeric_limits<qint64>::max())
                    ? std::numeric_limits<qint64>::max()
                    : static_cast<qint64>(std::max(seconds, 0.0));
            row.insert(sc_timeKey, PCR::secondsToString(whole));
            break;
        }
        case PRT_TEMPERATURE:
            // One decimal: 72 gives "72.0" followed by PCRConst::degreeCelcius().
            row.insert(sc_tempKey,
                       QStringLiteral("%1%2").arg(formattedDouble(value.second.toDouble(), 1),
                                                  PCRConst::degreeCelcius()));
            break;
        case PRT_VALUE:
            // Stored unformatted, as the QVariant given.
            row.insert(sc_valueKey, value.second);
            break;
        }
    }
    addProperty(row);
}

void PropertyModel::addProperty(const QString& name, double time, double temp) {
    // The unit here is the literal " s", not the tr() string that PRT_SECONDS uses.
    addProperty(Row{{sc_nameKey, name},
                    {sc_timeKey, formattedDouble(time, 0) + QStringLiteral(" s")},
                    {sc_tempKey, formattedDouble(temp, 1) + PCRConst::degreeCelcius()}});
}

void PropertyModel::addProperty(const Row& row) {
    const int n = count();
    // The row goes in at n, the end, and begin/end must bracket the append so that attached views
    // and proxies see the new row.
    beginInsertRows(QModelIndex(), n, n);
    m_rows.append(row);
    endInsertRows();
    emit countChanged();
}

void PropertyModel::clear() {
    // Returning early avoids beginRemoveRows(0, -1), an empty range, and sends no countChanged.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, count() - 1);
    m_rows.clear();
    endRemoveRows();
    emit countChanged();
}

QString PropertyModel::formattedDouble(double value, int decimals) const {
    // QString::number uses the C locale, so the decimal separator is always a point, whatever the
    // user's locale.
    return QString::number(value, 'f', decimals);
}
