#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>

// A workbook or delimited text file seen as sheets of cell texts, one format per implementation.
// The texts are what a spreadsheet program shows for the stored values (formulas are never run).
class SheetSource
{
public:
    // Receives one row: its number (0 is the first row of the sheet) and its cells by column
    // (an empty text for an empty cell). Returns false to stop reading.
    using RowHandler = std::function<bool(int row, const QStringList &cells)>;
    // The same with the cells as UTF-8, valid only during the call (an empty view for an empty cell).
    using Utf8RowHandler = std::function<bool(int row, std::span<const QByteArrayView> cells)>;

    virtual ~SheetSource() = default;

    virtual QStringList sheetNames() = 0;
    // Pushes the rows of the sheet (index from 0) in order; rows without any cell may be left out.
    // Throws AppError on a damaged file, also after rows were pushed.
    virtual void readRows(int sheet, const RowHandler &onRow) = 0;
    // readRows() with UTF-8 cells; sources that hold UTF-8 give it without a QString per cell.
    virtual void readRowsUtf8(int sheet, const Utf8RowHandler &onRow);
    // Text the source keeps unmoved for as long as it lives (a workbook's shared strings), empty
    // when there is none: a cell view that lies within it may be kept instead of copied.
    virtual QByteArrayView lastingText() const { return {}; }
};
