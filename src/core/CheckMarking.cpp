#include "CheckMarking.h"

#include "MemTable.h"

#include <QHash>

namespace {

const QString kChecked = QStringLiteral("CHECKED");

void markCurrent(MemTable &table, const QString &value)
{
    table.edit();
    table.setAsString(kChecked, value);
    table.post();
}

void dropPendingEdit(MemTable &table)
{
    if (table.state() == MemTable::State::Edit || table.state() == MemTable::State::Insert)
        table.cancel();
}

// Marks fixed rows, named by their physical place: a mark can take a row out of the table's
// filter (or move it in the table's order), which must neither skip the next row nor reach one
// that was not shown. The filter is lifted for the walk and the grid kept quiet; afterwards both
// come back and the row that was current stays current, however the walk ends.
class RowWalk
{
public:
    explicit RowWalk(MemTable &table)
        : m_table(table), m_recNo(table.recNo()), m_current(table.recNo() > 0 ? table.physicalRow(table.recNo() - 1) : -1),
          m_filtered(table.filtered())
    {
        m_table.disableControls();
        if (m_filtered)
            m_table.setFiltered(false);
    }
    ~RowWalk()
    {
        dropPendingEdit(m_table);
        if (m_filtered)
            m_table.setFiltered(true);
        if (m_recNo > 0)
            m_table.setRecNo(m_recNo);
        for (int view = 0; m_current >= 0 && view < m_table.recordCount(); ++view) {
            if (m_table.physicalRow(view) == m_current) {
                m_table.setRecNo(view + 1);
                break;
            }
        }
        m_table.enableControls();
    }
    RowWalk(const RowWalk &) = delete;
    RowWalk &operator=(const RowWalk &) = delete;

    void mark(int physicalRow, const QString &value)
    {
        auto found = m_viewOf.constFind(physicalRow);
        if (found == m_viewOf.constEnd() || m_table.physicalRow(found.value()) != physicalRow) {
            // A mark moved rows in the table's order: look the places up again.
            m_viewOf.clear();
            for (int view = 0; view < m_table.recordCount(); ++view)
                m_viewOf.insert(m_table.physicalRow(view), view);
            found = m_viewOf.constFind(physicalRow);
            if (found == m_viewOf.constEnd())
                return;
        }
        m_table.setRecNo(found.value() + 1);
        markCurrent(m_table, value);
    }

private:
    MemTable &m_table;
    int m_recNo;
    int m_current;
    bool m_filtered;
    QHash<int, int> m_viewOf;
};

// The physical rows behind the given record numbers of the view, as the view stands now.
QList<int> physicalRows(const MemTable &table, const QList<int> &recNos)
{
    QList<int> rows;
    rows.reserve(recNos.size());
    for (int recNo : recNos) {
        if (recNo >= 1 && recNo <= table.recordCount())
            rows << table.physicalRow(recNo - 1);
    }
    return rows;
}

} // namespace

void SetCheckedAll(const QString &value, MemTable &table)
{
    if (!table.active())
        return;
    QList<int> shown;
    for (int recNo = 1; recNo <= table.recordCount(); ++recNo)
        shown << recNo;
    const QList<int> rows = physicalRows(table, shown);
    RowWalk walk(table);
    for (int row : rows)
        walk.mark(row, value);
}

void SetCheckedSelected(const QString &value, MemTable &table, const QList<int> &selectedRecNos, bool markCurrentRow)
{
    if (!table.active())
        return;
    QList<int> rows = physicalRows(table, selectedRecNos);
    if (markCurrentRow && table.recNo() > 0)
        rows << table.physicalRow(table.recNo() - 1);
    RowWalk walk(table);
    for (int row : std::as_const(rows))
        walk.mark(row, value);
}
