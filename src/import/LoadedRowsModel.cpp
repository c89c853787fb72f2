/*
 * Colours and captions the loaded rows from the text of two columns, Checked and Status, looked up
 * by name at each call, so a table without them is painted plainly. Both row tests feed data(),
 * where the green of a posted row is settled before the red of an unticked one.
 */
#include "LoadedRowsModel.h"

#include "MemTable.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

bool LoadedRowsModel::rowUnchecked(int row) const
{
    // A missing table or column gives -1 and the row then counts as ticked; with the column there,
    // any text but "T", a blank included, counts as unticked.
    const int column = table() ? table()->fieldIndex(QStringLiteral("Checked")) : -1;
    return column >= 0 && table()->cellText(row, column) != QLatin1String("T");
}

bool LoadedRowsModel::rowPosted(int row) const
{
    const int column = table() ? table()->fieldIndex(QStringLiteral("Status")) : -1;
    return column >= 0 && rowUnchecked(row) && table()->cellText(row, column) == QLatin1String("Ok");
}

QVariant LoadedRowsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid() && rowPosted(index.row()))
        return QColor(Qt::darkGreen);
    // A posted row asked for its background reaches this test too, and the second rowPosted()
    // keeps it off the tooltip colour.
    if ((role == Qt::ForegroundRole || role == Qt::BackgroundRole) && index.isValid() && rowUnchecked(index.row())
        && !rowPosted(index.row())) {
        if (role == Qt::ForegroundRole)
            return QColor(Qt::red);
        return QApplication::palette().color(QPalette::ToolTipBase);
    }
    // Cell hints: a cut-off value can be read whole by resting the pointer on it.
    if (role == Qt::ToolTipRole)
        return MemTableModel::data(index, Qt::DisplayRole);
    return MemTableModel::data(index, role);
}

QVariant LoadedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant header = MemTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && header.toString().compare(QLatin1String("Checked"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" ");
    return header;
}
