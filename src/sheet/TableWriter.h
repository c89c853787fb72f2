#pragma once

#include <QString>

#include <memory>

class MemTable;

// Saves a table as a workbook of one sheet: a header row of field names, then one row per row of
// the table's view. Numbers, booleans and dates keep their types; nested and binary fields are
// left out. Throws AppError when the file cannot be written.
class TableWriter
{
public:
    virtual ~TableWriter() = default;
    virtual void write(const MemTable &table, const QString &fileName, const QString &sheetName = QStringLiteral("Sheet1")) = 0;

    // The writer for a file name: Excel 97-2003 for ".xls", Excel 2007 and later otherwise.
    static std::unique_ptr<TableWriter> forFile(const QString &fileName);
};
