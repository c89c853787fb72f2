#pragma once

#include "SheetSource.h"

#include <QByteArray>
#include <QString>

#include <map>

// The cells of one sheet of an .xls workbook read from the records of its workbook stream: all of
// them (BIFF8 workbooks freexl gives up on), or only those freexl leaves out or gets wrong: the
// result a spreadsheet program stored with each formula, shared texts whose characters go on
// from one record into the next, and numbers of an elapsed-time format. Cells read as the program shows them: numbers in the cell's
// number format, TRUE or FALSE, an error's own text such as #DIV/0!. A chart sheet holds no cells.
class BiffSheet
{
public:
    enum class Cells { FreexlMisses, All };

    // workbook: the workbook stream; sheet: its place among the sheets the workbook lists.
    // Throws AppError naming the sheet and the cell when a formula has no stored result.
    BiffSheet(const QByteArray &workbook, int sheet, const QString &sheetName, Cells cells);

    // The text of a cell (rows and columns from 0), or null when nothing was read there. An empty
    // text is a formula whose result is empty.
    const QString *find(int row, int column) const
    {
        const auto it = m_cells.find(key(row, column));
        return it == m_cells.end() ? nullptr : &it->second;
    }
    bool isEmpty() const { return m_cells.empty(); }
    bool isChart() const { return m_chart; }
    // The rows in order, cells by column; rows without a filled cell are left out.
    void readRows(const SheetSource::RowHandler &onRow) const;

private:
    static quint32 key(int row, int column) { return quint32(row) << 8 | quint32(column & 0xFF); }

    std::map<quint32, QString> m_cells;
    bool m_chart = false;
};
