#pragma once

#include "TableWriter.h"

// .xlsx through libxlsxwriter in its constant-memory mode: rows go to the file as they are
// written, so a large table needs no second copy in memory.
class XlsxWriter : public TableWriter
{
public:
    void write(const MemTable &table, const QString &fileName, const QString &sheetName = QStringLiteral("Sheet1")) override;
};
