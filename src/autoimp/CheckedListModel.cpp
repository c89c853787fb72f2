/*
 * Shows a MemTable in a grid with its CHECKED column as check boxes, leaving the other cells to
 * MemTableModel. The column is found by field name, so it may stand anywhere in the table. A click
 * passes through flags(), which decides whether the box can be changed, and then setData(), which
 * writes "T" or "F" to the table.
 */
#include "CheckedListModel.h"

#include "MemTable.h"

CheckedListModel::CheckedListModel(MemTable *table, QObject *parent)
    : MemTableModel(table, parent)
{
    m_captions.insert(QStringLiteral("CHECKED"), QStringLiteral(" "));
}

bool CheckedListModel::isChecked(const QModelIndex &index) const
{
    return index.isValid() && table() && table()->fieldDef(index.column()).name.toUpper() == QLatin1String("CHECKED");
}

QVariant CheckedListModel::data(const QModelIndex &index, int role) const
{
    if (isChecked(index)) {
        if (role == Qt::CheckStateRole)
            return table()->cellText(index.row(), index.column()) == QLatin1String("T") ? Qt::Checked : Qt::Unchecked;
        // Without this the letter T or F would appear beside the box.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    return MemTableModel::data(index, role);
}

bool CheckedListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (isChecked(index) && role == Qt::CheckStateRole) {
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        const bool on = value.toInt() == Qt::Checked;
        table()->setCell(index.row(), index.column(), on ? QStringLiteral("T") : QStringLiteral("F"));
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return MemTableModel::setData(index, value, role);
}

QVariant CheckedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && table() && section < table()->fieldCount()) {
        // Captions are keyed by upper-case field name, here and in setCaption(), so the caller's
        // spelling does not matter.
        const auto it = m_captions.constFind(table()->fieldDef(section).name.toUpper());
        if (it != m_captions.constEnd())
            return *it;
    }
    return MemTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CheckedListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = MemTableModel::flags(index);
    // The box takes over the cell's editability: a cell the base model keeps read-only gets no
    // clickable box, and an editable one no longer opens a text editor.
    if (isChecked(index) && f.testFlag(Qt::ItemIsEditable))
        f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
    return f;
}

void CheckedListModel::setCaption(const QString &fieldName, const QString &caption)
{
    m_captions.insert(fieldName.toUpper(), caption);
}
