#pragma once

#include "TableWriter.h"

#include <QByteArray>

// .xls (BIFF8 in a compound file) of our own: workbook globals, one sheet, shared strings and
// numbers; dates carry a date format. Limited to 65,536 rows and 256 columns.
class XlsWriter : public TableWriter
{
public:
    void write(const MemTable &table, const QString &fileName, const QString &sheetName = QStringLiteral("Sheet1")) override;
    // The workbook stream (BIFF8 records) of a table, before it is put into a compound file.
    static QByteArray workbookStream(const MemTable &table, const QString &sheetName);
};
