#pragma once

#include "MemTable.h"
#include "TableReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

#include <zip.h>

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

// A zip archive of the entries given, in that order.
inline QString makeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    std::vector<QByteArray> keep;
    keep.reserve(size_t(entries.size()));
    for (const auto &[name, data] : entries) {
        keep.push_back(data);
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    return path;
}
