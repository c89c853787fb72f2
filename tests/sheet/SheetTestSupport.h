#pragma once

#include "MemTable.h"
#include "TableReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// Loads a file as an import window does: fields from the header, one control column of its own,
// the table created, then the rows of the range.
inline std::unique_ptr<MemTable> loadTable(const QString &fileName, const QString &delimiter = QString(), int sheet = 0,
                                           RowRange range = RowRange{1, 0, false})
{
    auto reader = TableReader::open(fileName, delimiter);
    auto table = std::make_unique<MemTable>(QStringLiteral("cdsData"));
    reader->defineFields(*table, sheet);
    if (table->fieldCount() == 0)
        return table;
    table->addField(QStringLiteral("Checked"), FieldType::String, 1);
    table->createDataSet();
    reader->readRows(*table, sheet, range);
    return table;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
