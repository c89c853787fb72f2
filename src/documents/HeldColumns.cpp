#include "HeldColumns.h"

#include "MemTable.h"

#include <QSet>

#include <cstring>

HeldColumns::HeldColumns(const MemTable &data, const QList<int> &written)
    : m_data(data)
    , m_columns(size_t(data.fieldCount()))
{
    for (int index : written)
        m_columns.at(size_t(index)).written = true;
}

void HeldColumns::read(Column &column, int index)
{
    column.read = true;
    const int rows = m_data.recordCount();
    column.runOf.reserve(size_t(rows));
    // A cell with the same bytes as the row before joins its run without being decoded.
    QByteArrayView previous;
    bool previousBytes = false;
    for (int row = 0; row < rows; ++row) {
        QByteArrayView utf8;
        const bool bytes = m_data.cellUtf8(row, index, utf8);
        if (bytes && previousBytes && !utf8.isNull() && !previous.isNull() && utf8.size() == previous.size()
            && std::memcmp(utf8.data(), previous.data(), size_t(utf8.size())) == 0) {
            column.runOf.push_back(column.runOf.back());
            continue;
        }
        previous = utf8;
        previousBytes = bytes;
        column.runs << (!bytes ? m_data.cellText(row, index) : utf8.isNull() ? QString() : QString::fromUtf8(utf8));
        column.runOf.push_back(int(column.runs.size()) - 1);
    }
}

const QStringList *HeldColumns::distinct(int index)
{
    Column *held = column(index);
    if (!held)
        return nullptr;
    if (!held->distinctKnown) {
        held->distinctKnown = true;
        QSet<QString> seen;
        for (const QString &cell : std::as_const(held->runs)) {
            if (!seen.contains(cell)) {
                seen.insert(cell);
                held->distinct << cell;
            }
        }
    }
    return &held->distinct;
}
