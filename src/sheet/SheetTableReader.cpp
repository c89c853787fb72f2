#include "SheetTableReader.h"

#include "HeaderRules.h"
#include "MemTable.h"
#include "ReaderSupport.h"

#include <algorithm>

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

SheetTableReader::SheetTableReader(std::unique_ptr<SheetSource> source, bool delimitedText)
    : m_source(std::move(source)), m_text(delimitedText)
{
}

QStringList SheetTableReader::tableNames()
{
    return m_source->sheetNames();
}

std::span<const QByteArrayView> SheetTableReader::tableTexts(std::span<const QByteArrayView> cells)
{
    if (m_text)
        return cells;
    m_texts.clear();
    m_trimmed.clear();
    for (const QByteArrayView cell : cells) {
        if (cell.isEmpty()) {
            m_texts.emplace_back();
            continue;
        }
        // QString::trimmed() on the bytes: ASCII blanks here, other blanks through QString.
        const char *begin = cell.data();
        const char *end = begin + cell.size();
        while (begin < end && isAsciiSpace(*begin))
            ++begin;
        while (end > begin && isAsciiSpace(end[-1]))
            --end;
        if (begin < end && (static_cast<unsigned char>(*begin) >= 0x80 || static_cast<unsigned char>(end[-1]) >= 0x80)) {
            m_trimmed.push_back(QString::fromUtf8(cell).trimmed().toUtf8());
            if (!m_trimmed.back().isEmpty()) {
                m_texts.emplace_back(m_trimmed.back());
                continue;
            }
            end = begin;
        }
        m_texts.emplace_back(begin, end - begin);
    }
    return m_texts;
}

void SheetTableReader::defineFields(MemTable &table, int index)
{
    m_cache.reset();
    auto cache = std::make_unique<SheetRowCache>();
    QStringList header;
    std::vector<int> widths;
    m_source->readRowsUtf8(index, [&](int row, std::span<const QByteArrayView> cells) {
        if (row == 0) {
            header.clear();
            for (const QByteArrayView cell : cells)
                header.append(QString::fromUtf8(cell));
        }
        const std::span<const QByteArrayView> texts = tableTexts(cells);
        if (widths.size() < texts.size())
            widths.resize(texts.size(), 0);
        for (size_t c = 0; c < texts.size(); ++c)
            widths[c] = std::max(widths[c], HeaderRules::textWidth(texts[c]));
        cache->add(row, texts);
        return true;
    });
    m_cache = std::move(cache);
    m_cacheSheet = index;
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
    std::vector<QByteArrayView> values;
    ReaderSupport::ControlsGuard guard(table);
    qint64 rows = 0;
    bool stopped = false;
    const auto load = [&](int row, std::span<const QByteArrayView> cells) {
        if (row == 0) {
            int next = 0;
            for (const QByteArrayView cell : cells)
                fieldOfColumn.push_back((m_text ? cell.isEmpty() : cell.isNull()) ? -1 : next++);
        }
        if (row > last)
            return false;
        if (row < first)
            return true;
        if (!m_text && (cells.empty() || cells.front().isNull()))
            return true;
        if (m_text && cells.size() > size_t(fieldCount))
            throw AppError(QStringLiteral("Line %1 has %2 values, but the table has only %3 fields.")
                               .arg(row + 1)
                               .arg(cells.size())
                               .arg(fieldCount));
        values.assign(size_t(fieldCount), QByteArrayView());
        for (size_t c = 0; c < cells.size() && c < fieldOfColumn.size(); ++c) {
            const int f = fieldOfColumn[c];
            if (f >= 0 && f < fieldCount)
                values[size_t(f)] = cells[c];
        }
        table.appendUtf8Record(values);
        ++rows;
        if (ReaderSupport::cancelled(progress, rows)) {
            stopped = true;
            return false;
        }
        return true;
    };
    const std::unique_ptr<SheetRowCache> cache = std::move(m_cache);
    if (cache && m_cacheSheet == index)
        cache->replay(load);
    else
        m_source->readRowsUtf8(index,
                               [&](int row, std::span<const QByteArrayView> cells) { return load(row, tableTexts(cells)); });
    return stopped ? ReadStatus::Cancelled : ReadStatus::Complete;
}
