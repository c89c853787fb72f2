#include "FreexlBook.h"

#include "AppError.h"
#include "BiffRecords.h"
#include "BiffSheet.h"
#include "CellText.h"
#include "CompoundDirectory.h"

#include <QFile>

#include <freexl.h>

#include <new>
#include <utility>

namespace {

// freexl holds a sheet's cells as one array; a sheet that claims more is a damaged or hostile file.
constexpr quint64 kMaxCells = quint64(64) * 1024 * 1024;

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file does not exist");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("it is not an Excel 97-2003 workbook");
    default:
        return QStringLiteral("it is damaged (error %1)").arg(code);
    }
}

QString cellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::number(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(value.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return CellText::fromIso(QString::fromUtf8(value.value.text_value));
    default:
        return QString();
    }
}

AppError protectedByPassword(const QString &fileName)
{
    return AppError(QStringLiteral("The workbook %1 cannot be read: it is protected by a password. Remove the password "
                                   "in the spreadsheet program, save the workbook and load it again.")
                        .arg(fileName));
}

} // namespace

FreexlBook::FreexlBook(const QString &fileName) : m_fileName(fileName)
{
    const void *handle = nullptr;
    const int ret = freexl_open(QFile::encodeName(fileName).constData(), &handle);
    m_handle = handle;
    // The helper tells running out of the memory it may use apart from a damaged file.
    if (ret == FREEXL_INSUFFICIENT_MEMORY)
        throw std::bad_alloc();
    if (ret == FREEXL_FILE_NOT_FOUND)
        throw AppError(QStringLiteral("The workbook %1 cannot be read: %2.").arg(fileName, freexlError(ret)));
    // freexl gives up on some workbooks it could read, at times without saying so (no handle
    // comes back): the stream tells what they are.
    if (ret != FREEXL_OK || !m_handle) {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        openStreamAlone(ret);
        return;
    }
    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        throw protectedByPassword(fileName);
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        freexl_close(m_handle);
        m_handle = nullptr;
        openStreamAlone(FREEXL_OK);
        return;
    }
    for (unsigned short i = 0; i < count; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(m_handle, i, &name);
        m_names << QString::fromUtf8(name ? name : "");
    }
}

void FreexlBook::openStreamAlone(int freexlError)
{
    Biff::Records records(stream());
    const Biff::Globals globals = Biff::readGlobals(records, false);
    if (globals.encrypted)
        throw protectedByPassword(m_fileName);
    if (globals.valid && !globals.biff8)
        throw AppError(QStringLiteral("The workbook %1 cannot be read: it is in the Excel 5.0/95 format, which is only "
                                      "partly supported. Save it in the spreadsheet program as an Excel workbook "
                                      "(.xlsx) and load that.")
                           .arg(m_fileName));
    if (globals.valid && globals.sheets.empty())
        throw AppError(QStringLiteral("The workbook %1 has no sheets.").arg(m_fileName));
    if (!globals.valid && freexlError != FREEXL_OK)
        throw AppError(QStringLiteral("The workbook %1 cannot be read: %2.").arg(m_fileName, ::freexlError(freexlError)));
    if (!globals.valid)
        throw AppError(QStringLiteral("The workbook %1 cannot be read: it is damaged or uses a layout that is not supported.")
                           .arg(m_fileName));
    for (const Biff::Sheet &sheet : globals.sheets)
        m_names << sheet.name;
}

QByteArray &FreexlBook::stream()
{
    if (!m_streamRead)
        m_stream = CompoundDirectory::streamData(m_fileName, {QStringLiteral("Workbook"), QStringLiteral("Book")});
    m_streamRead = true;
    return m_stream;
}

FreexlBook::~FreexlBook()
{
    if (m_handle)
        freexl_close(m_handle);
}

QStringList FreexlBook::sheetNames() const
{
    return m_names;
}

void FreexlBook::readRows(int sheet, const SheetSource::RowHandler &onRow)
{
    if (sheet < 0 || sheet >= m_names.size())
        throw AppError(QStringLiteral("The workbook has no sheet number %1.").arg(sheet + 1));
    if (!m_handle) {
        BiffSheet(stream(), sheet, m_names.at(sheet), BiffSheet::Cells::All).readRows(onRow);
        return;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, (unsigned short)sheet) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        throw AppError(QStringLiteral("The sheet %1 of %2 cannot be read.").arg(m_names.at(sheet), m_fileName));
    // freexl gives nothing for a formula and garbles a shared text that goes on into the next
    // record: those cells are read from the workbook stream.
    const BiffSheet fromStream(stream(), sheet, m_names.at(sheet), BiffSheet::Cells::FreexlMisses);
    // A sheet of no columns holds no cell, however many rows it claims; freexl reads the data of
    // a chart sheet's chart as if they were cells.
    if (columns == 0 || fromStream.isChart())
        return;
    if (quint64(rows) * columns > kMaxCells)
        throw AppError(QStringLiteral("The sheet %1 of %2 is damaged: it claims %3 rows of %4 columns.")
                           .arg(m_names.at(sheet), m_fileName)
                           .arg(rows)
                           .arg(columns));
    // A sheet may claim far more cells than it fills: blanks cost a look each and nothing more,
    // and are put in only before a filled cell of the same row.
    QStringList cells;
    for (unsigned int row = 0; row < rows; ++row) {
        cells.clear();
        qsizetype blanks = 0;
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, row, column, &value) != FREEXL_OK)
                throw AppError(QStringLiteral("The sheet %1 of %2 is damaged.").arg(m_names.at(sheet), m_fileName));
            const std::optional<QString> result = fromStream.isEmpty() ? std::nullopt : fromStream.find(int(row), column);
            if (value.type == FREEXL_CELL_NULL && !result) {
                ++blanks;
                continue;
            }
            QString text = result ? *result : cellText(value);
            if (text.isEmpty()) {
                ++blanks;
                continue;
            }
            cells.resize(cells.size() + blanks);
            blanks = 0;
            cells.append(std::move(text));
        }
        if (cells.isEmpty())
            continue;
        if (!onRow(int(row), cells))
            return;
    }
}
