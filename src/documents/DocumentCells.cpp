/*
 * Gives the verification fast access to loaded cells by target field name. A target is resolved to
 * a column index once and cached; its text then comes from the held columns while a hold is on,
 * otherwise from the table. Column adds a per-target cursor that remembers the held arrays or the
 * last decoded text, and compares hold counts to notice when its pointers are out of date.
 */
#include "DocumentCells.h"

#include "HeldColumns.h"
#include "ImportServices.h"
#include "MemTable.h"

#include <QSet>

DocumentCells::DocumentCells(ImportServices &services, MemTable &mapping, MemTable &cdsData)
    : m_services(services)
    , m_mapping(mapping)
    , m_data(cdsData)
{
}

int DocumentCells::columnOf(const QString &target)
{
    // The checks ask by the same spellings row after row: those are found without upper-casing.
    const auto asked = m_asked.constFind(target);
    if (asked != m_asked.constEnd())
        return *asked;
    const QString key = target.toUpper();
    auto known = m_columns.constFind(key);
    // Targets that are not mapped are cached as -1 too. Nothing clears these caches, so a mapping
    // changed later is not seen by this object.
    if (known == m_columns.constEnd()) {
        const QString column = m_services.GetMapField(m_mapping, target);
        known = m_columns.insert(key, column.isEmpty() ? -1 : m_data.fieldByName(column).index());
    }
    m_asked.insert(target, *known);
    return *known;
}

bool DocumentCells::blankBeyondFirst(const QString &text)
{
    // Needs a text that is not empty, since front() has no meaning otherwise; blank() checks that
    // first.
    return text.front().isSpace() && QStringView(text).trimmed().isEmpty();
}

bool DocumentCells::mapped(const QString &target)
{
    return columnOf(target) >= 0;
}

QString DocumentCells::cell(const QString &target, int row)
{
    const int column = columnOf(target);
    return column < 0 ? QString() : read(row, column);
}

QString DocumentCells::read(int row, int column)
{
    if (m_held) {
        if (const QString *text = m_held->cell(column, row))
            return *text;
    }
    return m_data.cellText(row, column);
}

QString DocumentCells::defaultValue(const QString &target)
{
    const QString key = target.toUpper();
    const auto known = m_defaults.constFind(key);
    if (known != m_defaults.constEnd())
        return *known;
    const QString value = m_services.GetMapDefaultValue(m_mapping, target);
    m_defaults.insert(key, value);
    return value;
}

namespace {

// Whether UTF-8 bytes hold the text, told only for plain ASCII; false for anything else.
bool sameAscii(QByteArrayView utf8, const QString &text)
{
    // In ASCII one byte is one character, so differing lengths settle it; "é" is two bytes but one
    // character.
    if (utf8.size() != text.size())
        return false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar byte = uchar(utf8[i]);
        if (byte >= 0x80 || text.at(i).unicode() != byte)
            return false;
    }
    return true;
}

} // namespace

int DocumentCells::Column::index()
{
    if (m_column == -2)
        m_column = m_cells.columnOf(m_target);
    return m_column;
}

const QString &DocumentCells::Column::unheldCell(int row)
{
    const int column = index();
    if (column < 0) {
        m_last = QString();
        return m_last;
    }
    // Pointers from an ended hold are dropped first, so cell() cannot take its short cut with
    // them.
    m_texts = nullptr;
    if (m_cells.m_held && m_cells.m_held->rows(column, m_texts, m_textOf)) {
        // Storing the count opens the short cut in cell() until the next call of hold.
        m_holds = m_cells.m_holds;
        return m_texts[m_textOf[row]];
    }
    QByteArrayView utf8;
    if (!m_cells.m_data.cellUtf8(row, column, utf8))
        m_last = m_cells.m_data.cellText(row, column);
    else if (utf8.isNull())
        m_last = QString();
    else if (m_last.isNull() || !sameAscii(utf8, m_last))
        m_last = QString::fromUtf8(utf8);
    return m_last;
}

QStringList DocumentCells::Column::distinct()
{
    const int column = index();
    if (column < 0)
        return {};
    if (m_cells.m_held) {
        if (const QStringList *cells = m_cells.m_held->distinct(column))
            return *cells;
    }
    QStringList cells;
    QSet<QString> seen;
    QString previous;
    const int rows = m_cells.m_data.recordCount();
    for (int row = 0; row < rows; ++row) {
        const QString text = cell(row);
        // Rows A, A, B, A give A, B: the second is skipped here, the last by the set. Without row
        // > 0 an empty first cell would be lost, because it equals the null previous.
        if (row > 0 && text == previous)
            continue;
        previous = text;
        if (!seen.contains(text)) {
            seen.insert(text);
            cells << text;
        }
    }
    return cells;
}
