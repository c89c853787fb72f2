/*
 * Turns rows of text into a one-sheet workbook on disk, through one of two writers that create()
 * picks by the file's extension. The .xlsx writer passes each row on to libxlsxwriter as it
 * arrives, and the .xls writer collects the rows in a MemTable that XlsWriter saves in finish().
 * Callers add rows from top to bottom and then call finish() once. Both writers refuse a row
 * beyond their format's limit and a text too long for a cell by throwing AppError.
 */
#include "WorkbookRowWriter.h"

#include "AppError.h"
#include "MemTable.h"
#include "WriterSupport.h"
#include "XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

namespace {

constexpr int kMaxXlsxRows = 1048576;
constexpr int kMaxXlsRows = 65536;

// The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
void checkText(const QString &text)
{
    if (text.size() > WriterSupport::kMaxCellText)
        throw AppError(QStringLiteral("A text of %1 characters does not fit into a workbook cell (at most %2).")
                           .arg(text.size())
                           .arg(WriterSupport::kMaxCellText));
}

// Rows straight into libxlsxwriter's constant-memory mode: only the current row is held.
class XlsxRowWriter : public WorkbookRowWriter
{
public:
    XlsxRowWriter(const QString &fileName, const QStringList &header, const QString &sheetName)
        : m_fileName(fileName)
    {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        // The options hold only a pointer into this array, so it needs a name to outlive the call
        // that reads them.
        const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
        options.tmpdir = const_cast<char *>(tmpDir.constData());
        m_book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
        if (!m_book)
            throw AppError(QStringLiteral("Cannot write %1.").arg(fileName));
        // Excel allows sheet names of at most 31 characters, and the library rejects longer ones.
        m_sheet = workbook_add_worksheet(m_book, sheetName.left(31).toUtf8().constData());
        if (!m_sheet) {
            abandon();
            throw AppError(QStringLiteral("Cannot write %1: the sheet name %2 is not allowed.").arg(fileName, sheetName));
        }
        // A constructor that throws never reaches its destructor, so the workbook has to be given
        // up here.
        try {
            addRow(std::span<const QString>(header.begin(), header.end()));
        } catch (...) {
            abandon();
            throw;
        }
    }

    ~XlsxRowWriter() override
    {
        if (m_book)
            abandon();
    }

    void addRow(std::span<const QString> cells) override
    {
        // m_row is the zero-based index of the row to write and the header took row 0, so
        // 1,048,575 data rows fit.
        if (m_row + 1 > kMaxXlsxRows)
            throw AppError(QStringLiteral("A workbook holds at most %1 rows.").arg(kMaxXlsxRows - 1));
        for (size_t c = 0; c < cells.size(); ++c) {
            // Skipping the cell does not shift the later ones, since the column comes from the
            // index.
            if (cells[c].isEmpty())
                continue;
            checkText(cells[c]);
            check(worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr));
        }
        ++m_row;
    }

    void finish() override
    {
        lxw_workbook *book = m_book;
        // Closing frees the workbook even when it fails, so the pointer is cleared first to keep
        // the destructor from closing it again.
        m_book = nullptr;
        check(workbook_close(book));
    }

private:
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw AppError(QStringLiteral("Cannot write %1: %2.").arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }

    // The library frees the workbook only by closing it, which writes the file: that file goes.
    void abandon()
    {
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(m_fileName);
    }

    QString m_fileName;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_row = 0;
};

// The Excel 97-2003 format is written whole; its row limit keeps the held rows small.
class XlsRowWriter : public WorkbookRowWriter
{
public:
    XlsRowWriter(const QString &fileName, const QStringList &header, const QString &sheetName)
        : m_fileName(fileName)
        , m_sheetName(sheetName)
    {
        std::vector<FieldDef> defs;
        for (const QString &name : header) {
            FieldDef def;
            def.name = name;
            def.type = FieldType::WideMemo;
            defs.push_back(def);
        }
        m_table.setFieldDefs(defs);
        m_table.createDataSet();
        m_table.disableControls();
        m_values.reserve(header.size());
    }

    void addRow(std::span<const QString> cells) override
    {
        // The 2 stands for the header and the row being added: with 65,534 rows held the sum is
        // 65,536 and the row fits, with 65,535 it is refused.
        if (m_table.physicalCount() + 2 > kMaxXlsRows)
            throw AppError(QStringLiteral("An Excel 97-2003 workbook holds at most %1 rows. Save it as .xlsx.").arg(kMaxXlsRows - 1));
        m_values.clear();
        for (const QString &cell : cells) {
            checkText(cell);
            m_values.append(cell.isEmpty() ? QVariant() : QVariant(cell));
        }
        m_table.appendRecord(m_values);
    }

    void finish() override
    {
        m_table.enableControls();
        XlsWriter().write(m_table, m_fileName, m_sheetName);
    }

private:
    QString m_fileName;
    QString m_sheetName;
    MemTable m_table;
    QVariantList m_values;
};

} // namespace

std::unique_ptr<WorkbookRowWriter> WorkbookRowWriter::create(const QString &fileName, const QStringList &header,
                                                             const QString &sheetName)
{
    // Only the last extension counts, in either case: "a.XLS" gives the old format, "a.xls.xlsx"
    // the new one.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return std::make_unique<XlsRowWriter>(fileName, header, sheetName);
    return std::make_unique<XlsxRowWriter>(fileName, header, sheetName);
}
