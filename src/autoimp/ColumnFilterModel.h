#pragma once

#include <QHash>
#include <QSortFilterProxyModel>

// The rows of a list that pass the filter row of its grid: per column, a text the column's
// shown text must contain (without regard to case) or, for a check-box column, the tick state.
class ColumnFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // An empty text lifts the column's filter.
    void setTextFilter(int column, const QString &text);
    // Only rows ticked (Qt::Checked) or not (Qt::Unchecked); Qt::PartiallyChecked lifts it.
    void setCheckFilter(int column, Qt::CheckState state);
    void clearFilters();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QHash<int, QString> m_texts;
    QHash<int, Qt::CheckState> m_checks;
};
