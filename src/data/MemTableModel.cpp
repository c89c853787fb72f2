/*
 * Adapts a table to Qt's item model: reads go straight to the table's current view and no cells
 * are cached here. The table's signals, connected in the constructor, are turned into the matching
 * model notifications, while edits go back through setCell(). Holding the model makes both counts
 * zero, and since the range check is built on those counts, data, flags and edits shut off with
 * them.
 */
#include "MemTableModel.h"

#include "MemTable.h"

bool MemTableModel::inRange(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < columnCount();
}

MemTableModel::MemTableModel(MemTable *table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
    if (!table)
        return;
    connect(table, &MemTable::structureChanged, this, [this] {
        if (m_held)
            return;
        beginResetModel();
        endResetModel();
    });
    // Needs no test of m_held: a held model has a rowCount() of 0, so no row passes.
    connect(table, &MemTable::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(table, &MemTable::rowsAboutToBeInserted, this, [this](int row, int count) {
        // Qt takes an inclusive last row: 2 rows at row 3 give 3 to 4. This must run before the
        // table grows, and endInsertRows() after it.
        if (!m_held)
            beginInsertRows({}, row, row + count - 1);
    });
    connect(table, &MemTable::rowsInserted, this, [this] {
        if (!m_held)
            endInsertRows();
    });
    connect(table, &MemTable::rowsAboutToBeRemoved, this, [this](int row, int count) {
        if (!m_held)
            beginRemoveRows({}, row, row + count - 1);
    });
    connect(table, &MemTable::rowsRemoved, this, [this] {
        if (!m_held)
            endRemoveRows();
    });
    // QPointer already reads null when destroyed() is emitted, so views that start again find no
    // rows or columns.
    connect(table, &QObject::destroyed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

MemTable *MemTableModel::table() const
{
    return m_table;
}

void MemTableModel::setEditable(bool editable)
{
    m_editable = editable;
}

void MemTableModel::setDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
}

void MemTableModel::setHeld(bool held)
{
    if (held == m_held)
        return;
    beginResetModel();
    // Switched between begin and end because the counts change with it; views must not see them
    // change outside a reset.
    m_held = held;
    endResetModel();
}

void MemTableModel::setReadOnlyFields(const QSet<QString> &names)
{
    m_readOnly.clear();
    // Upper-cased here and again in flags(), so letter case does not matter in the match.
    for (const QString &name : names)
        m_readOnly.insert(name.toUpper());
}

int MemTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    if (parent.isValid() || !m_table || m_held)
        return 0;
    return m_table->recordCount();
}

int MemTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table || m_held)
        return 0;
    return m_table->fieldCount();
}

QVariant MemTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !inRange(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_table->cellText(index.row(), index.column());
    case Qt::EditRole: {
        const QVariant v = m_table->cell(index.row(), index.column());
        // Null gives an empty text, since Qt's default delegate picks its editor by the value's
        // type.
        return v.isValid() ? v : QVariant(QString());
    }
    default:
        return {};
    }
}

bool MemTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() also covers a missing table and an index out of range, so m_table can be used below.
    // dataChanged is left to the rowChanged handler.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        m_table->setCell(index.row(), index.column(), value);
    } catch (const AppError &) {
        return false; // the view keeps the old value; the window shows why where it needs to
    }
    return true;
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(m_table->fieldDef(section).name) : QVariant();
    // Row headers count from 1: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex &index) const
{
    if (!m_table || !inRange(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_dragEnabled)
        f |= Qt::ItemIsDragEnabled;
    const FieldDef &def = m_table->fieldDef(index.column());
    if (m_editable && !def.readOnly && def.type != FieldType::DataSet && !m_readOnly.contains(def.name.toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}
