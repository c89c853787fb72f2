#include "HeldColumns.h"

#include "MemTable.h"
#include "RowStore.h"

#include <QHash>
#include <QSet>

#include <cstring>

HeldColumns::HeldColumns(const MemTable &data, const QList<int> &written)
    : m_data(data)
    , m_columns(size_t(data.fieldCount()))
{
    for (int index : written)
        m_columns.at(size_t(index)).written = true;
    // Told once for all the columns a run reads: each would otherwise ask it of every cell.
    const int rows = data.recordCount();
    m_stored = rows == data.physicalCount();
    for (int row = 0; row < rows && m_stored; ++row)
        m_stored = data.physicalRow(row) == row;
}

void HeldColumns::read(Column &column, int index)
{
    column.read = true;
    const int rows = m_data.recordCount();
    column.textOf.reserve(size_t(rows));
    // Each different cell is decoded once: a cell with the bytes of the row before (the lines of a
    // document) or of any row before (the items a file names again and again) shares its text.
    // The bytes stay where they are while the loop reads, as nothing is written.
    QHash<QByteArrayView, int> decoded;
    QByteArrayView previous;
    // A row being edited reads as its edit gives it, through the table.
    const RowStore &store = m_data.rowStore();
    const bool stored = m_stored && m_data.state() == MemTable::State::Browse && store.kind(index) == ValueKind::Text;
    for (int row = 0; row < rows; ++row) {
        QByteArrayView utf8;
        if (stored)
            utf8 = store.utf8(row, index);
        else if (!m_data.cellUtf8(row, index, utf8)) {
            previous = QByteArrayView();
            column.textsDiffer = false;
            column.texts << m_data.cellText(row, index);
            column.textOf.push_back(int(column.texts.size()) - 1);
            continue;
        }
        if (utf8.isNull()) {
            previous = QByteArrayView();
            column.textOf.push_back(nullText(column));
            continue;
        }
        if (!previous.isNull() && utf8.size() == previous.size()
            && std::memcmp(utf8.data(), previous.data(), size_t(utf8.size())) == 0) {
            column.textOf.push_back(column.textOf.back());
            continue;
        }
        previous = utf8;
        auto known = decoded.constFind(utf8);
        if (known == decoded.constEnd()) {
            // Bytes that are no UTF-8 may decode to the text of other bytes.
            column.textsDiffer = column.textsDiffer && utf8.isValidUtf8();
            column.texts << QString::fromUtf8(utf8);
            known = decoded.insert(utf8, int(column.texts.size()) - 1);
        }
        column.textOf.push_back(*known);
    }
}

int HeldColumns::nullText(Column &column)
{
    if (column.nullText < 0) {
        column.texts << QString();
        column.nullText = int(column.texts.size()) - 1;
    }
    return column.nullText;
}

const QStringList *HeldColumns::distinct(int index)
{
    Column *held = column(index);
    if (!held)
        return nullptr;
    if (!held->distinctKnown && held->textsDiffer) {
        held->distinctKnown = true;
        // Each text is another already, but for Null and the empty text, which count as one.
        bool empty = false;
        for (const QString &cell : std::as_const(held->texts)) {
            if (cell.isEmpty()) {
                if (empty)
                    continue;
                empty = true;
            }
            held->distinct << cell;
        }
    }
    if (!held->distinctKnown) {
        held->distinctKnown = true;
        QSet<QString> seen;
        seen.reserve(held->texts.size());
        for (const QString &cell : std::as_const(held->texts)) {
            if (!seen.contains(cell)) {
                seen.insert(cell);
                held->distinct << cell;
            }
        }
    }
    return &held->distinct;
}
