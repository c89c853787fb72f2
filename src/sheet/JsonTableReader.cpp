#include "JsonTableReader.h"

#include "MemTable.h"
#include "ReaderSupport.h"
#include "TextSource.h"

#include <QFile>

JsonTableReader::JsonTableReader(const QString &fileName) : m_name(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    m_root = JsonDocument::parse(TextSource::decode(file.readAll()));
}

JsonTableReader::JsonTableReader(const QByteArray &bytes, const QString &name)
    : m_root(JsonDocument::parse(TextSource::decode(bytes))), m_name(name)
{
}

QString JsonTableReader::jsonType() const
{
    if (m_root.type != JsonValue::Type::Object || m_root.members.empty())
        throw AppError(QStringLiteral("The JSON file %1 holds no object with records.").arg(m_name));
    return m_root.members.front().name;
}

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

QStringList JsonTableReader::tableNames()
{
    return {jsonType()};
}

void JsonTableReader::defineFields(MemTable &table, int index)
{
    const auto &list = records();
    ReaderSupport::startDefinition(table);
    if (list.empty())
        return;
    for (const auto &member : list.front().members) {
        FieldDef def;
        def.name = member.name;
        def.type = FieldType::WideString;
        def.size = 500;
        ReaderSupport::addField(table, def);
    }
}

QString JsonTableReader::dateText(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    return digits.mid(6, 2) + QLatin1Char('/') + digits.mid(4, 2) + QLatin1Char('/') + digits.left(4);
}

ReadStatus JsonTableReader::readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress)
{
    const auto &list = records();
    const int first = std::max(1, ReaderSupport::firstOf(range));
    const int last = ReaderSupport::lastOf(range, int(list.size()));
    const int fieldCount = table.fieldCount();
    ReaderSupport::ControlsGuard guard(table);
    qint64 rows = 0;
    for (int r = first; r <= last; ++r) {
        QVariantList values;
        for (int f = 0; f < fieldCount; ++f)
            values.append(QVariant());
        for (const auto &[name, value] : list[size_t(r - 1)].members) {
            const int f = table.fieldIndex(name);
            if (f < 0)
                continue;
            if (value.type == JsonValue::Type::Null)
                continue;
            const QString text = value.toText();
            // An empty date stays empty rather than turning into "//".
            values[f] = name.toUpper().contains(QLatin1String("DATE")) && !text.isEmpty() ? dateText(text) : text;
        }
        table.appendRecord(values);
        if (ReaderSupport::cancelled(progress, ++rows))
            return ReadStatus::Cancelled;
    }
    return ReadStatus::Complete;
}
