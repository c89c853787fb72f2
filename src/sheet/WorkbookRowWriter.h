#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <span>

// A workbook of one sheet written a row at a time, every cell a text: for results too large to
// hold as a table before they are saved. The header row is written at creation; finish() completes
// the file. A writer destroyed without finish() (an error, a cancel) leaves no file behind.
// Excel 97-2003 for ".xls" (its rows are held until finish(), at most 65,535 of them), Excel 2007
// and later otherwise (rows go to the file as they come). Failures are AppError.
class WorkbookRowWriter
{
public:
    virtual ~WorkbookRowWriter() = default;
    // The row's cells in column order; an empty text leaves its cell empty.
    virtual void addRow(std::span<const QString> cells) = 0;
    virtual void finish() = 0;

    static std::unique_ptr<WorkbookRowWriter> create(const QString &fileName, const QStringList &header,
                                                     const QString &sheetName = QStringLiteral("Sheet1"));
};
