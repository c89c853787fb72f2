/*
 * Copies a table into a workbook of one sheet: the field names as row 0, then a row for each
 * record, with values written as numbers, booleans, formatted dates or text by their field's kind.
 * Library errors pass through check and, like the limits on rows and cell text, end in an
 * AppError. Cells have to go out in ascending row order, because constant-memory mode flushes a
 * row once a later one begins.
 */
#include "XlsxWriter.h"

#include "AppError.h"
#include "MemTable.h"
#include "WriterSupport.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

namespace {

constexpr int kMaxRows = 1048576;

void check(lxw_error error, const QString &fileName)
{
    if (error != LXW_NO_ERROR)
        throw AppError(QStringLiteral("Cannot write %1: %2.").arg(fileName, QString::fromUtf8(lxw_strerror(error))));
}

// Closes the workbook on every path; the library frees it with the close.
struct Workbook
{
    lxw_workbook *book = nullptr;
    // A destructor cannot report a failed close, so write() takes the pointer out and closes the
    // book itself when all rows went well.
    ~Workbook()
    {
        if (book)
            workbook_close(book);
    }
};

} // namespace

void XlsxWriter::write(const MemTable &table, const QString &fileName, const QString &sheetName)
{
    const std::vector<int> fields = WriterSupport::writtenFields(table);
    const int rows = table.recordCount();
    // The header takes one row of the sheet: 1048575 records just fit, one more is refused before
    // the file is created.
    if (rows + 1 > kMaxRows)
        throw AppError(QStringLiteral("A workbook holds at most %1 rows; the table has %2 rows.").arg(kMaxRows - 1).arg(rows));
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    // The options hold a bare pointer, so the encoded path needs a local of its own; a temporary
    // would be gone before workbook_new_opt reads it.
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    const QByteArray path = QFile::encodeName(fileName);
    Workbook wb;
    wb.book = workbook_new_opt(path.constData(), &options);
    if (!wb.book)
        throw AppError(QStringLiteral("Cannot write %1.").arg(fileName));
    lxw_worksheet *sheet = workbook_add_worksheet(wb.book, sheetName.left(31).toUtf8().constData());
    if (!sheet)
        throw AppError(QStringLiteral("Cannot write %1: the sheet name %2 is not allowed.").arg(fileName, sheetName));
    lxw_format *dateFormat = workbook_add_format(wb.book);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(wb.book);
    format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
    lxw_format *timeFormat = workbook_add_format(wb.book);
    format_set_num_format(timeFormat, "hh:mm:ss");

    auto text = [&](int row, int col, const QString &value) {
        if (value.size() > WriterSupport::kMaxCellText)
            throw AppError(QStringLiteral("A text of %1 characters does not fit into a workbook cell (at most %2).")
                               .arg(value.size())
                               .arg(WriterSupport::kMaxCellText));
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col), value.toUtf8().constData(), nullptr), fileName);
    };
    for (size_t c = 0; c < fields.size(); ++c)
        text(0, int(c), table.fieldDef(fields[c]).name);
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < fields.size(); ++c) {
            const QVariant value = table.cell(r, fields[c]);
            // The cell stays unwritten, but c still advances, so later values keep their columns.
            if (!value.isValid() || value.isNull())
                continue;
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            const ValueKind kind = valueKindOf(table.fieldDef(fields[c]).type);
            switch (kind) {
            case ValueKind::Integer:
            case ValueKind::Float:
                check(worksheet_write_number(sheet, row, col, value.toDouble(), nullptr), fileName);
                break;
            case ValueKind::Boolean:
                check(worksheet_write_boolean(sheet, row, col, value.toBool() ? 1 : 0, nullptr), fileName);
                break;
            case ValueKind::Date:
            case ValueKind::DateTime:
            case ValueKind::Time: {
                const double serial = WriterSupport::serialOf(value, kind);
                // A negative serial marks a value that cannot go out as a date number; the cell
                // gets the table's text for it.
                if (serial < 0) {
                    text(r + 1, int(c), table.cellText(r, fields[c]));
                    break;
                }
                lxw_format *fmt = kind == ValueKind::Date ? dateFormat : kind == ValueKind::Time ? timeFormat : dateTimeFormat;
                check(worksheet_write_number(sheet, row, col, serial, fmt), fileName);
                break;
            }
            default: {
                const QString value_ = value.toString();
                if (!value_.isEmpty())
                    text(r + 1, int(c), value_);
            }
            }
        }
    }
    // The close frees the book even when it fails, so the pointer is cleared first; otherwise the
    // throw from check would make the destructor close it again.
    lxw_workbook *book = wb.book;
    wb.book = nullptr;
    check(workbook_close(book), fileName);
}
