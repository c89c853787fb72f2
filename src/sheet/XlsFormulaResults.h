#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// What freexl leaves out of a sheet of an .xls workbook, read from the records of its workbook
// stream: the result a spreadsheet program stored with each formula (as the cell shows it:
// numbers in the cell's number format, TRUE or FALSE, the error's own text such as #DIV/0!),
// and whether the sheet is a chart sheet, which holds no cells.
class XlsFormulaResults
{
public:
    // workbook: the workbook stream; sheet: its place among the sheets the workbook lists.
    // Throws AppError naming the sheet and the cell when a formula has no stored result.
    XlsFormulaResults(const QByteArray &workbook, int sheet, const QString &sheetName);

    // The stored result of the formula in a cell (rows and columns from 0), or null when there is
    // no formula there. An empty text is a formula whose result is empty.
    const QString *find(int row, int column) const
    {
        const auto it = m_results.constFind(key(row, column));
        return it == m_results.cend() ? nullptr : &it.value();
    }
    bool isEmpty() const { return m_results.isEmpty(); }
    bool isChart() const { return m_chart; }

private:
    static quint32 key(int row, int column) { return quint32(row) << 8 | quint32(column & 0xFF); }

    QHash<quint32, QString> m_results;
    bool m_chart = false;
};
