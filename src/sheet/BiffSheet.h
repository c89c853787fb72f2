#pragma once

#include "SheetSource.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// The cells of one sheet of an .xls workbook read from the records of its workbook stream: all of
// them (BIFF8 workbooks freexl gives up on), or only those freexl leaves out or gets wrong: the
// result a spreadsheet program stored with each formula, shared texts whose characters go on from
// one record into the next, and numbers of an elapsed-time format. Cells read as the program shows
// them: numbers in the cell's number format, TRUE or FALSE, an error's own text such as #DIV/0!.
// A chart sheet holds no cells.
class BiffSheet
{
public:
    enum class Cells { FreexlMisses, All };

    // workbook: the workbook stream; sheet: its place among the sheets the workbook lists.
    // Throws AppError naming the sheet and the cell when a formula has no stored result.
    BiffSheet(const QByteArray &workbook, int sheet, const QString &sheetName, Cells cells);

    // The text of a cell (rows and columns from 0), or nothing when nothing was read there. An empty
    // text is a formula whose result is empty.
    std::optional<QString> find(int row, int column) const;
    bool isEmpty() const { return m_cells.empty() && m_elapsed.empty(); }
    bool isChart() const { return m_chart; }
    // The rows in order, cells by column; rows without a filled cell are left out.
    void readRows(const SheetSource::RowHandler &onRow) const;

private:
    static quint32 key(int row, int column) { return quint32(row) << 8 | quint32(column & 0xFF); }

    // A number of an elapsed-time format beside freexl's cells: a sheet may hold a great many, and
    // each is kept as its number until it is asked for.
    struct Elapsed
    {
        quint32 key;
        double value;
    };

    std::map<quint32, QString> m_cells;
    std::vector<Elapsed> m_elapsed; // by key; the last of a cell written twice stands
    bool m_chart = false;
};
