#include "SheetTableReader.h"

#include "HeaderRules.h"
#include "LikelyDelimiter.h"
#include "MemTable.h"
#include "ReaderSupport.h"

#include <algorithm>

namespace {

// The character that starts at p (UTF-8), and its length in bytes (cut short at end).
char32_t codePointAt(const char *p, const char *end, int &length)
{
    const auto lead = static_cast<unsigned char>(*p);
    length = int(std::min<qsizetype>(lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1, end - p));
    char32_t c = lead < 0xC0 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
    return c;
}

// QString::trimmed() on UTF-8: the blanks QChar::isSpace() knows, at both ends.
QByteArrayView trimmed(QByteArrayView text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    while (begin < end) {
        int length = 1;
        if (!QChar::isSpace(codePointAt(begin, end, length)))
            break;
        begin += length;
    }
    while (end > begin) {
        const char *last = end - 1;
        while (last > begin && (static_cast<unsigned char>(*last) & 0xC0) == 0x80)
            --last;
        int length = 1;
        if (!QChar::isSpace(codePointAt(last, end, length)))
            break;
        end = last;
    }
    return QByteArrayView(begin, end - begin);
}

} // namespace

SheetTableReader::SheetTableReader(std::unique_ptr<SheetSource> source, QChar textDelimiter)
    : m_source(std::move(source)), m_delimiter(textDelimiter), m_text(!textDelimiter.isNull())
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
    for (const QByteArrayView cell : cells)
        m_texts.push_back(cell.isEmpty() ? QByteArrayView() : trimmed(cell));
    return m_texts;
}

void SheetTableReader::defineFields(MemTable &table, int index)
{
    m_cache.reset();
    auto cache = std::make_unique<SheetRowCache>();
    QStringList header;
    std::vector<int> widths;
    int firstFilled = -1; // the first row with a cell that is not empty
    m_source->readRowsUtf8(index, [&](int row, std::span<const QByteArrayView> cells) {
        if (row == 0) {
            header.clear();
            for (const QByteArrayView cell : cells)
                header.append(QString::fromUtf8(cell));
        }
        const std::span<const QByteArrayView> texts = tableTexts(cells);
        if (firstFilled < 0 && std::any_of(texts.begin(), texts.end(), [](QByteArrayView text) { return !text.isEmpty(); }))
            firstFilled = row;
        if (widths.size() < texts.size())
            widths.resize(texts.size(), 0);
        for (size_t c = 0; c < texts.size(); ++c)
            widths[c] = std::max(widths[c], HeaderRules::textWidth(texts[c]));
        cache->add(row, texts, m_source->lastingText());
        return true;
    });
    // Rows below an empty first one would load into no field at all, and the load would end
    // with nothing to show for them.
    if (firstFilled > 0 && std::all_of(header.begin(), header.end(), [](const QString &name) { return name.isEmpty(); }))
        throw AppError((m_text ? QStringLiteral("The first line of the text file %1 is empty: no column names (the first "
                                                "values are on line %2).")
                               : QStringLiteral("The first row of the sheet \"%1\" is empty: no column names (the first "
                                                "cells are in row %2)."))
                           .arg(m_source->sheetNames().value(index))
                           .arg(firstFilled + 1));
    if (m_text)
        LikelyDelimiter::refuseOneColumnOfAnother(header, m_delimiter, m_source->sheetNames().value(index));
    m_cache = std::move(cache);
    m_cacheSheet = index;
    if (widths.empty())
        return;
    // One view reset for the whole header rather than one per field: a view that lays out its
    // columns on every reset would make a wide sheet cost the square of its columns.
    ReaderSupport::ControlsGuard guard(table);
    ReaderSupport::startDefinition(table, header.size());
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
    bool dataRows = false;
    const auto load = [&](int row, std::span<const QByteArrayView> cells) {
        dataRows = dataRows || row > 0;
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
        // A value beyond the header's columns has no field: dropping it would load a wrong row.
        // Empty ones (separators at the end of a line) lose nothing.
        if (m_text && cells.size() > fieldOfColumn.size()
            && std::any_of(cells.begin() + qsizetype(fieldOfColumn.size()), cells.end(),
                           [](QByteArrayView value) { return !value.isEmpty(); }))
            throw AppError(QStringLiteral("Line %1 has %2 values, but the header line has only %3.")
                               .arg(row + 1)
                               .arg(cells.size())
                               .arg(fieldOfColumn.size()));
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
    // Said here, where the rows are loaded: a header alone defines fields that are fine to map.
    if (m_text && !dataRows)
        throw AppError(QStringLiteral("The text file %1 holds no rows.").arg(m_source->sheetNames().value(index)));
    return stopped ? ReadStatus::Cancelled : ReadStatus::Complete;
}
