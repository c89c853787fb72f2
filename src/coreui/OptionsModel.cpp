/*
 * Gives a table whose CONTENT cells hold bytes a text face: reads decode them as UTF-8, writes
 * encode them again, and the editable flag is taken off rows that may not change. Columns are
 * looked up by field name on each call, so no index is kept that a reload could make stale.
 */
#include "OptionsModel.h"

#include "MemTable.h"

OptionsModel::OptionsModel(MemTable *table, QObject *parent)
    : MemTableModel(table, parent)
{
    setEditable(true);
}

int OptionsModel::contentColumn() const
{
    return table()->fieldIndex(QStringLiteral("CONTENT"));
}

int OptionsModel::typeColumn() const
{
    return table()->fieldIndex(QStringLiteral("TYPE"));
}

QString OptionsModel::typeOf(int row) const
{
    const int column = typeColumn();
    return column < 0 ? QString() : table()->cellText(row, column);
}

bool OptionsModel::rowEditable(int row) const
{
    const int column = table()->fieldIndex(QStringLiteral("DESCRIPTION"));
    return column < 0 || table()->cellText(row, column) != QLatin1String("Icon");
}

QVariant OptionsModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == contentColumn() && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const QVariant value = table()->cell(index.row(), index.column());
        return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    }
    return MemTableModel::data(index, role);
}

bool OptionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A value that is already bytes passes through as it is; text is encoded first, so "12" from
    // an editor is stored as the two bytes 0x31 0x32.
    if (index.isValid() && index.column() == contentColumn() && value.typeId() != QMetaType::QByteArray)
        return MemTableModel::setData(index, value.toString().toUtf8(), role);
    return MemTableModel::setData(index, value, role);
}

Qt::ItemFlags OptionsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = MemTableModel::flags(index);
    if (index.isValid() && !rowEditable(index.row()))
        f &= ~Qt::ItemIsEditable;
    return f;
}
