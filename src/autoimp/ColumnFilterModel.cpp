/*
 * Filters the rows of a source model by text and by check state, each set per source column. A row
 * is shown only if it passes every filter; with none set, all rows pass.
 */
#include "ColumnFilterModel.h"

void ColumnFilterModel::setTextFilter(int column, const QString &text)
{
    if (text.isEmpty())
        m_texts.remove(column);
    else
        m_texts.insert(column, text);
    invalidateRowsFilter();
}

void ColumnFilterModel::setCheckFilter(int column, Qt::CheckState state)
{
    // The partial state stands for "either", so it removes the column's filter.
    if (state == Qt::PartiallyChecked)
        m_checks.remove(column);
    else
        m_checks.insert(column, state);
    invalidateRowsFilter();
}

void ColumnFilterModel::clearFilters()
{
    m_texts.clear();
    m_checks.clear();
    invalidateRowsFilter();
}

bool ColumnFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QString shown = source->index(sourceRow, it.key(), sourceParent).data(Qt::DisplayRole).toString();
        if (!shown.contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        const QVariant state = source->index(sourceRow, it.key(), sourceParent).data(Qt::CheckStateRole);
        // A cell without a check state converts to 0, which is Qt::Unchecked, and so passes a
        // filter for unticked rows.
        if (Qt::CheckState(state.toInt()) != it.value())
            return false;
    }
    return true;
}
