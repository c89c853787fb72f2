/*
 * Turns the records of one sheet into cell texts. The constructor does all the reading: it reads
 * the workbook part, jumps to the sheet's BOF and walks the records up to the matching EOF. Texts
 * go into m_cells and, in FreexlMisses mode, elapsed-time numbers into m_elapsed. Both use the
 * same row-and-column key, so find() can try one after the other and readRows() can merge them in
 * order. Both of these search or walk m_elapsed as a sorted list, so the constructor ends by
 * sorting it where needed.
 */
#include "BiffSheet.h"

#include "AppError.h"
#include "BiffRecords.h"
#include "CellText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

using namespace Biff;

namespace {

// key() keeps eight bits of the column, so column 256 would overwrite column 0; cells past this
// limit are dropped instead.
constexpr int kLastColumn = 255;

// Records that may stand between a formula and the record holding its text result.
bool belongsToFormula(quint16 type)
{
    return type == 0x04BC /* shared formula */ || type == 0x0221 /* array */ || type == 0x0236 /* table */;
}

// A number packed into 30 bits: an integer or the top of a double, either perhaps divided by 100.
double rkValue(quint32 rk)
{
    // Bit 1 picks the integer form and bit 0 the division: 0x1EF has both set, its upper bits give
    // 123, and the result is 1.23.
    double value = 0;
    if (rk & 0x02) {
        // The shift is done on the signed value so that a negative integer keeps its sign.
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 0x01 ? value / 100 : value;
}

QString elapsedText(double value)
{
    return CellText::serial(value, CellText::NumberKind::Elapsed, false);
}

} // namespace

BiffSheet::BiffSheet(const QByteArray &workbook, int sheet, const QString &sheetName, Cells cells)
{
    Records records(workbook);
    const bool all = cells == Cells::All;
    // The shared strings are needed in both modes, since the spanning ones are looked up even when
    // freexl supplies the rest.
    const Globals g = readGlobals(records, true);
    if (g.encrypted || sheet < 0 || size_t(sheet) >= g.sheets.size())
        return;
    const Sheet &where = g.sheets[size_t(sheet)];
    if (where.kind == 2) {
        m_chart = true;
        return;
    }
    // This next() takes the sheet's own BOF, which is why depth starts at 1 below.
    if (!records.seek(where.offset) || !records.next() || records.type != kBof)
        return;
    const auto noResult = [&](int row, int column) {
        throw AppError(QStringLiteral("The sheet \"%1\" cannot be read: cell %2 holds a formula without a stored result. "
                                      "Open the workbook in the spreadsheet program, save it and load it again.")
                           .arg(sheetName, CellText::cellName(row, column)));
    };
    const auto put = [this](int row, int column, QString text) {
        if (column <= kLastColumn)
            m_cells.insert_or_assign(key(row, column), std::move(text));
    };
    // freexl gives an elapsed time as a time of day: the days it drops are read here.
    const std::vector<bool> elapsed = all ? std::vector<bool>() : g.elapsedXfs();
    // In FreexlMisses mode a plain number is kept only if its XF shows elapsed time; the others
    // are left to freexl.
    const auto putNumber = [&](int row, int column, double value, int xf) {
        if (all)
            put(row, column, g.numberText(value, xf));
        else if (size_t(xf) < elapsed.size() && elapsed[size_t(xf)] && column <= kLastColumn)
            m_elapsed.push_back({key(row, column), value});
    };
    // Charts and other objects drawn on the sheet come as sheets of their own inside it.
    int depth = 1;
    int pendingRow = -1;
    int pendingColumn = 0;
    // The loop also ends where next() fails; cells read up to there are kept unless a formula
    // still waits for its text.
    while (depth > 0 && records.next()) {
        const quint16 type = records.type;
        const QByteArrayView body = records.body;
        if (type == kBof) {
            ++depth;
            continue;
        }
        if (type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        if (pendingRow >= 0) {
            if (type == kString) {
                // text8 gets the reader so that it can follow a long result into its CONTINUE
                // records, which this loop then no longer sees.
                put(pendingRow, pendingColumn, g.biff8 ? text8(body, &records) : g.byteText(body, 2));
                pendingRow = -1;
                continue;
            }
            if (!belongsToFormula(type))
                noResult(pendingRow, pendingColumn);
        }
        // For MULRK the third field is already the XF of the first column, so its loop reads it
        // again from offset 4.
        const int row = u16(body, 0);
        const int column = u16(body, 2);
        const int xf = u16(body, 4);
        if (type == kFormula && body.size() >= 14) {
            // The result fills bytes 6 to 13. A double ending in 0xFFFF would be a NaN, so that
            // pattern marks a result that is not a number, and byte 6 gives its type.
            if (u16(body, 12) != 0xFFFF) {
                // Formula results go through put(), not putNumber(), because they are wanted in
                // both modes.
                put(row, column, g.numberText(f64(body, 6), xf));
                continue;
            }
            const quint8 resultType = quint8(body[6]);
            if (resultType == 0) {
                pendingRow = row;
                pendingColumn = column;
            } else if (resultType == 1) {
                put(row, column, CellText::boolean(body[8] != 0));
            } else if (resultType == 2 && errorText(quint8(body[8]))) {
                put(row, column, QString::fromLatin1(errorText(quint8(body[8]))));
            } else if (resultType == 3) {
                put(row, column, QString());
            } else {
                noResult(row, column);
            }
            continue;
        }
        if (body.size() < 6)
            continue;
        const bool number = type == kNumber || type == kRk || type == kMulRk;
        if (!all && (!number || elapsed.empty())) {
            if (type == kLabelSst && g.spanningStrings.contains(u32(body, 6)))
                put(row, column, g.sharedStrings.value(qsizetype(u32(body, 6))));
            continue;
        }
        switch (type) {
        case kNumber:
            putNumber(row, column, f64(body, 6), xf);
            break;
        case kRk:
            putNumber(row, column, rkValue(u32(body, 6)), xf);
            break;
        // With three cells the body has 24 bytes: at takes 4, 10 and 16, and stops at 22, where
        // only the last column is left.
        case kMulRk:
            // Columns from the second field on, six bytes each, the last column at the end.
            for (qsizetype at = 4; at + 6 + 2 <= body.size(); at += 6)
                putNumber(row, column + int(at - 4) / 6, rkValue(u32(body, at + 2)), u16(body, at));
            break;
        case kLabelSst: {
            const quint32 index = u32(body, 6);
            if (index >= quint32(g.sharedStrings.size()))
                throw AppError(QStringLiteral("The sheet \"%1\" is damaged: cell %2 refers to a shared text that does not exist.")
                                   .arg(sheetName, CellText::cellName(row, column)));
            put(row, column, g.sharedStrings.at(index));
            break;
        }
        case kLabel:
            put(row, column, g.biff8 ? text8(from(body, 6)) : g.byteText(from(body, 6), 2));
            break;
        case kBoolErr:
            // Byte 7 tells an error code from a boolean in byte 6. An unknown code leaves the cell
            // out, whereas in a formula it throws.
            if (body.size() >= 8 && body[7] == 0)
                put(row, column, CellText::boolean(body[6] != 0));
            else if (body.size() >= 8 && errorText(quint8(body[6])))
                put(row, column, QString::fromLatin1(errorText(quint8(body[6]))));
            break;
        default:
            break;
        }
    }
    if (pendingRow >= 0)
        noResult(pendingRow, pendingColumn);
    // A sheet's cells come in order, save in a damaged file.
    const auto byKey = [](const Elapsed &a, const Elapsed &b) { return a.key < b.key; };
    // The sort is stable so that a cell written twice keeps its file order and find() can take the
    // later one.
    if (!std::is_sorted(m_elapsed.begin(), m_elapsed.end(), byKey))
        std::stable_sort(m_elapsed.begin(), m_elapsed.end(), byKey);
}

std::optional<QString> BiffSheet::find(int row, int column) const
{
    const quint32 at = key(row, column);
    if (const auto it = m_cells.find(at); it != m_cells.end())
        return it->second;
    // Stepping back from the first greater key lands on the last of several equal ones.
    const auto after = std::upper_bound(m_elapsed.begin(), m_elapsed.end(), at,
                                        [](quint32 wanted, const Elapsed &cell) { return wanted < cell.key; });
    if (after == m_elapsed.begin() || std::prev(after)->key != at)
        return std::nullopt;
    return elapsedText(std::prev(after)->value);
}

void BiffSheet::readRows(const SheetSource::RowHandler &onRow) const
{
    QStringList cells;
    int current = -1;
    // False only when onRow asks to stop. A row with nothing left after trimming is not reported,
    // which also covers the first call, with current at -1.
    const auto flush = [&] {
        while (!cells.isEmpty() && cells.constLast().isEmpty())
            cells.removeLast();
        return cells.isEmpty() || onRow(current, cells);
    };
    // The cells of either kind, in key order; a formula read at the same place as a number stands,
    // as in find().
    auto text = m_cells.cbegin();
    auto span = m_elapsed.cbegin();
    while (text != m_cells.cend() || span != m_elapsed.cend()) {
        // On equal keys the elapsed number goes first, so the formula's text then overwrites it in
        // the same column.
        const bool fromSpan = text == m_cells.cend() || (span != m_elapsed.cend() && span->key <= text->first);
        const quint32 where = fromSpan ? span->key : text->first;
        QString value = fromSpan ? elapsedText(span->value) : text->second;
        if (fromSpan)
            ++span;
        else
            ++text;
        const int row = int(where >> 8);
        const int column = int(where & 0xFF);
        if (row != current) {
            if (!flush())
                return;
            cells.clear();
            current = row;
        }
        if (cells.size() <= column)
            cells.resize(column + 1);
        cells[column] = std::move(value);
    }
    // A row is handed over when the next one starts, so the last needs this call.
    flush();
}
