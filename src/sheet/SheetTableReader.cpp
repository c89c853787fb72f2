#include "SheetTableReader.h"

#include "HeaderRules.h"
#include "MemTable.h"
#include "ReaderSupport.h"

#include <QVariantList>

#include <algorithm>

SheetTableReader::SheetTableReader(std::unique_ptr<SheetSource> source, bool delimitedText)
    : m_source(std::move(source)), m_text(delimitedText)
{
}

QStringList SheetTableReader::tableNames()
{
    return m_source->sheetNames();
}

void SheetTableReader::defineFields(MemTable &table, int index)
{
    QStringList header;
    std::vector<int> widths;
    m_source->readRows(index, [&](int row, const QStringList &cells) {
        if (row == 0)
            header = cells;
        if (widths.size() < size_t(cells.size()))
            widths.resize(size_t(cells.size()), 0);
        for (int c = 0; c < cells.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], HeaderRules::textWidth(m_text ? cells[c] : cells[c].trimmed()));
        return true;
    });
    if (widths.empty())
        return;
    ReaderSupport::startDefinition(table);
    for (int c = 0; c < header.size(); ++c) {
        if (header[c].isEmpty())
            continue;
        const QString name = HeaderRules::columnName(header[c], c);
        ReaderSupport::addField(table, HeaderRules::fieldFor(name, widths[size_t(c)]));
    }
}

ReadStatus SheetTableReader::readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress)
{
    const int first = ReaderSupport::firstOf(range);
    const int last = ReaderSupport::lastOf(range);
    const int fieldCount = table.fieldCount();
    // Columns without a header cell have no field: a column's values go to the field its header made.
    std::vector<int> fieldOfColumn;
    ReaderSupport::ControlsGuard guard(table);
    qint64 rows = 0;
    bool stopped = false;
    m_source->readRows(index, [&](int row, const QStringList &cells) {
        if (row == 0) {
            int next = 0;
            for (const QString &cell : cells)
                fieldOfColumn.push_back(cell.isEmpty() ? -1 : next++);
        }
        if (row > last)
            return false;
        if (row < first)
            return true;
        if (!m_text && (cells.isEmpty() || cells.first().isEmpty()))
            return true;
        if (m_text && cells.size() > fieldCount)
            throw AppError(QStringLiteral("Line %1 has %2 values, but the table has only %3 fields.")
                               .arg(row + 1)
                               .arg(cells.size())
                               .arg(fieldCount));
        QVariantList values;
        values.reserve(fieldCount);
        for (int f = 0; f < fieldCount; ++f)
            values.append(QVariant());
        for (int c = 0; c < cells.size() && size_t(c) < fieldOfColumn.size(); ++c) {
            const int f = fieldOfColumn[size_t(c)];
            if (f < 0 || f >= fieldCount)
                continue;
            if (m_text) {
                values[f] = cells[c];
            } else if (!cells[c].isEmpty()) {
                values[f] = cells[c].trimmed();
            }
        }
        table.appendRecord(values);
        ++rows;
        if (ReaderSupport::cancelled(progress, rows)) {
            stopped = true;
            return false;
        }
        return true;
    });
    return stopped ? ReadStatus::Cancelled : ReadStatus::Complete;
}
