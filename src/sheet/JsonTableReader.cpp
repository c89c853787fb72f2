/*
 * Presents a parsed JSON file as a single table. The constructors decode and parse everything at
 * once into m_root, and the other methods only walk that tree. records() checks the expected
 * shape, an object whose first member is an array of objects, and is the way in for counting,
 * defining fields and reading rows. defineFields() has to run before readRows(), which finds the
 * place of each value by looking its member name up in the table.
 */
#include "JsonTableReader.h"

#include "MemTable.h"
#include "ReaderSupport.h"
#include "TextSource.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

JsonTableReader::JsonTableReader(const QString &fileName) : m_name(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    m_root = JsonDocument::parse(TextSource::decode(file.readAll(), QFileInfo(fileName).fileName()));
}

JsonTableReader::JsonTableReader(const QByteArray &bytes, const QString &name)
    : m_root(JsonDocument::parse(TextSource::decode(bytes, name))), m_name(name)
{
}

// Also the guard for the other methods: it throws when the root is no object or is empty, so
// front() is valid after it.
QString JsonTableReader::jsonType() const
{
    if (m_root.type != JsonValue::Type::Object || m_root.members.empty())
        throw AppError(QStringLiteral("The JSON file %1 holds no object with records.").arg(m_name));
    return m_root.members.front().name;
}

// Called for its check alone at first, before front() is used. Every call goes through all records
// again, so callers keep the reference, which is valid as long as the reader lives.
const std::vector<JsonValue> &JsonTableReader::records() const
{
    jsonType();
    const JsonValue &list = m_root.members.front().value;
    if (list.type != JsonValue::Type::Array)
        throw AppError(QStringLiteral("The JSON file %1 holds no list of records under \"%2\".").arg(m_name, jsonType()));
    for (const JsonValue &record : list.items) {
        if (record.type != JsonValue::Type::Object)
            throw AppError(QStringLiteral("The JSON file %1 holds a record that is not an object.").arg(m_name));
    }
    return list.items;
}

int JsonTableReader::recordCount() const
{
    return int(records().size());
}

// There is just this one table, which is why defineFields() and readRows() pay no heed to their
// index.
QStringList JsonTableReader::tableNames()
{
    return {jsonType()};
}

void JsonTableReader::defineFields(MemTable &table, int index)
{
    const auto &list = records();
    ReaderSupport::startDefinition(table);
    // Every record adds the members the records before it lacked, so that no member of any
    // record is dropped; a name repeated within one record is refused as before.
    for (const JsonValue &record : list) {
        // Starts empty for each record, because the same name in the next record is the normal
        // case and only a repetition within one record is a fault.
        QSet<QString> inRecord;
        for (const auto &member : record.members) {
            // Names that differ only in case or outer blanks count as the same: "Code " after
            // "CODE" in one record is refused.
            const QString key = member.name.trimmed().toUpper();
            if (inRecord.contains(key))
                throw AppError(QStringLiteral("Duplicate field name '%1'").arg(member.name));
            inRecord.insert(key);
            if (table.fieldIndex(member.name) >= 0)
                continue;
            FieldDef def;
            def.name = member.name;
            // Every column is text, numbers and booleans included, so values arrive as they were
            // written in the file.
            def.type = FieldType::WideString;
            def.size = 500;
            ReaderSupport::addField(table, def);
        }
    }
}

// The back reference \2 demands the same separator twice, so 2024-01.31 is no date. With
// separators the month and day are groups 3 and 4, without them groups 5 and 6: 20240131 gives
// 2024, 01, 31 and comes out as 31/01/2024.
std::optional<QString> JsonTableReader::dateText(const QString &text)
{
    // yyyy-mm-dd, yyyy.mm.dd or yyyymmdd, optionally followed by a time after a blank or a "T";
    // the time is dropped, as the day is all a date column takes.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})(?:(-|\\.)(\\d{2})\\2(\\d{2})|(\\d{2})(\\d{2}))(?:[T ]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?)?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString year = match.captured(1);
    const bool separated = !match.captured(2).isEmpty();
    const QString month = match.captured(separated ? 3 : 5);
    const QString day = match.captured(separated ? 4 : 6);
    // The pattern checks digits only; this turns away days that do not exist, such as 20240230,
    // which then stay as written.
    if (!QDate(year.toInt(), month.toInt(), day.toInt()).isValid())
        return std::nullopt;
    return day + QLatin1Char('/') + month + QLatin1Char('/') + year;
}

ReadStatus JsonTableReader::readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress)
{
    const auto &list = records();
    // Records are numbered from 1, so record r is list[r - 1] and a range that begins lower starts
    // at the first.
    const int first = std::max(1, ReaderSupport::firstOf(range));
    const int last = ReaderSupport::lastOf(range, int(list.size()));
    const int fieldCount = table.fieldCount();
    ReaderSupport::ControlsGuard guard(table);
    qint64 rows = 0;
    for (int r = first; r <= last; ++r) {
        QVariantList values;
        // Every field starts as a null value, and one the record does not mention, or gives as
        // null, stays so instead of becoming an empty text.
        for (int f = 0; f < fieldCount; ++f)
            values.append(QVariant());
        for (const auto &[name, value] : list[size_t(r - 1)].members) {
            const int f = table.fieldIndex(name);
            if (f < 0)
                continue;
            if (value.type == JsonValue::Type::Null)
                continue;
            const QString text = value.toText();
            // Only a value that is a date is turned round; any other value of a member named
            // like a date (UPDATEDBY, a date already written 31/01/2024) stays as written.
            const std::optional<QString> date =
                name.toUpper().contains(QLatin1String("DATE")) ? dateText(text) : std::nullopt;
            values[f] = date ? *date : text;
        }
        table.appendRecord(values);
        // Asked after the record is appended, so on cancelling the rows read so far remain in the
        // table.
        if (ReaderSupport::cancelled(progress, ++rows))
            return ReadStatus::Cancelled;
    }
    return ReadStatus::Complete;
}
