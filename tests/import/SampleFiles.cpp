/*
 * Writes small import sources for the tests: a workbook passes through an in-memory table and the
 * writer picked for its path, a text file is joined line by line without quoting.
 */
#include "SampleFiles.h"

#include "MemTable.h"
#include "TableWriter.h"

#include <QFile>

namespace SampleFiles {

void workbook(const QString &path, const QStringList &header, const Rows &rows)
{
    MemTable table;
    for (const QString &name : header)
        table.addField(name, FieldType::WideString, 200);
    table.createDataSet();
    for (const QStringList &row : rows) {
        // An empty cell is stored as a null QVariant, not as an empty string.
        QVariantList values;
        for (const QString &cell : row)
            values << (cell.isEmpty() ? QVariant() : QVariant(cell));
        table.appendRecord(values);
    }
    TableWriter::forFile(path)->write(table, path);
}

void text(const QString &path, const QStringList &header, const Rows &rows, QChar delimiter)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(header.join(delimiter).toUtf8() + "\r\n");
    for (const QStringList &row : rows)
        file.write(row.join(delimiter).toUtf8() + "\r\n");
}

} // namespace SampleFiles
