#pragma once

#include "JsonDocument.h"
#include "TableReader.h"

#include <optional>

// JSON files of one object whose first member holds an array of flat records; each record's
// members are the columns, those of every record in the order they first appear. Text stays Unicode throughout.
class JsonTableReader : public TableReader
{
public:
    // Throws AppError when the file cannot be read or is not valid JSON.
    explicit JsonTableReader(const QString &fileName);
    JsonTableReader(const QByteArray &bytes, const QString &name);

    // The name of the root object's first member (what the document window calls the JSON type).
    QString jsonType() const;
    // The number of records in the array (AJsonRec).
    int recordCount() const;

    QStringList tableNames() override;
    void defineFields(MemTable &table, int index) override;
    ReadStatus readRows(MemTable &table, int index, const RowRange &range, ReadProgress *progress = nullptr) override;

    // The value of a member whose name holds "DATE", when it is a date: 2024-01-31, 2024.01.31
    // and 20240131 (a time after them dropped) become 31/01/2024. Nothing for any other text.
    static std::optional<QString> dateText(const QString &text);

private:
    const std::vector<JsonValue> &records() const;

    JsonValue m_root;
    QString m_name;
};
