#include "CheckMarking.h"

#include "MemTable.h"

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

// Keeps the grid quiet during the walk and puts the cursor back however the walk ends.
class CursorKeeper
{
public:
    explicit CursorKeeper(MemTable &table) : m_table(table), m_recNo(table.recNo()) { m_table.disableControls(); }
    ~CursorKeeper()
    {
        dropPendingEdit(m_table);
        if (m_recNo > 0)
            m_table.setRecNo(m_recNo);
        m_table.enableControls();
    }
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    MemTable &m_table;
    int m_recNo;
};

} // namespace

void SetCheckedAll(const QString &value, MemTable &table)
{
    if (!table.active())
        return;
    const CursorKeeper keeper(table);
    for (table.first(); !table.eof(); table.next())
        markCurrent(table, value);
}

void SetCheckedSelected(const QString &value, MemTable &table, const QList<int> &selectedRecNos, bool markCurrentRow)
{
    const int current = table.recNo();
    {
        const CursorKeeper keeper(table);
        for (int recNo : selectedRecNos) {
            table.setRecNo(recNo);
            markCurrent(table, value);
        }
    }
    if (markCurrentRow && current > 0)
        markCurrent(table, value);
}
