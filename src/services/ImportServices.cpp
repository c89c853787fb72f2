/*
 * Forwards the import windows' calls to the free functions, the verifier and the local SQL engine,
 * handing on the one context held here, and itself keeps an opened file reader from one call to
 * the next. Listing sheets stores the separator and the reader; defining fields takes that reader
 * and puts it back; loading rows takes it for good. The calls therefore belong in that order,
 * though a step that finds no matching reader opens the file itself. JSON files share the same
 * single slot.
 */
#include "ImportServices.h"

#include "CsvExport.h"
#include "FieldMapping.h"
#include "FtpFetch.h"
#include "PendingFiles.h"
#include "ValueFilter.h"

#include "DesktopServices.h"
#include "FileStamp.h"
#include "JsonTableReader.h"
#include "TableReader.h"

#include <utility>

namespace {

RowRange rowRange(int from, int to, bool limit)
{
    RowRange range;
    range.from = from;
    range.to = to;
    range.limit = limit;
    return range;
}

} // namespace

// The verifier is built from m_context because the parameter has already been moved from. This
// relies on m_context being declared before m_verifier in the class.
ImportServices::ImportServices(ServiceContext context)
    : m_context(std::move(context))
    , m_verifier(m_context)
{
}

// Defined here because the header only forward-declares TableReader, and the unique_ptr needs the
// complete type to delete it.
ImportServices::~ImportServices() = default;

// The leading :: picks the free function; without it the name would find this member and the call
// would recurse endlessly. The same holds for the other forwards of this kind below.
void ImportServices::AutoMapField(MemTable &cdsSource, MemTable &cdsTarget, const QString &suffix)
{
    ::AutoMapField(cdsSource, cdsTarget, suffix);
}

QString ImportServices::GetMapField(MemTable &cdsTarget, const QString &targetField)
{
    return ::GetMapField(cdsTarget, targetField);
}

QString ImportServices::GetMapDefaultValue(MemTable &cdsTarget, const QString &targetField)
{
    return ::GetMapDefaultValue(cdsTarget, targetField);
}

bool ImportServices::VerifyRecord(const QString &name, const QString &keyField, const QString &condition,
                                  const QVariant &keyValue)
{
    return m_verifier.VerifyRecord(name, keyField, condition, keyValue);
}

void ImportServices::PrefetchRecords(const QString &name, const QString &keyField, const QStringList &codes)
{
    m_verifier.PrefetchRecords(name, keyField, codes);
}

void ImportServices::PrefetchAnswer(const QString &name, const QString &keyField, const QString &condition,
                                    const QString &keyValue, bool found)
{
    m_verifier.PrefetchAnswer(name, keyField, condition, keyValue, found);
}

void ImportServices::EndPrefetch()
{
    m_verifier.EndPrefetch();
}

bool ImportServices::VerifyStock(const QString &itemCode, const QString &uom)
{
    return m_verifier.VerifyStock(itemCode, uom);
}

bool ImportServices::VerifyGLAcc(const QString &code)
{
    return m_verifier.VerifyGLAcc(code);
}

// Also empties the table FDQryLite() returns, so an earlier SQLLOpen result must be used before
// this call.
void ImportServices::SQLLExecute(MemTable &table, const QString &sql)
{
    m_localSql.SQLLExecute(table, sql);
}

void ImportServices::SQLLExecute(const LocalSql::Tables &tables, const QString &sql)
{
    m_localSql.SQLLExecute(tables, sql);
}

// Returns the engine's one result table, not a copy: the next SQLLOpen or SQLLExecute replaces or
// clears it, and so does a failing statement.
MemTable &ImportServices::SQLLOpen(MemTable &table, const QString &sql)
{
    return m_localSql.SQLLOpen(table, sql);
}

MemTable &ImportServices::SQLLOpen(const LocalSql::Tables &tables, const QString &sql)
{
    return m_localSql.SQLLOpen(tables, sql);
}

QString ImportServices::CheckRTF(int dataType, const QString &value, const QString &targetField)
{
    return ::CheckRTF(dataType, value, targetField);
}

QString ImportServices::PlainTxtToRTF(const QString &text)
{
    return ::PlainTxtToRTF(text);
}

QString ImportServices::ExpCSV(const QString &sql, const QString &fileStem)
{
    return ::ExpCSV(m_context, sql, fileStem);
}

// A normal return does not prove that files arrived: an AppError raised from connecting onwards is
// only logged.
void ImportServices::GetFTPFile()
{
    ::GetFTPFile(m_context);
}

QString ImportServices::GetFileList()
{
    return ::GetFileList(m_context);
}

DoneFolder ImportServices::ReadDoneFolder()
{
    return DoneFolder::read(m_context);
}

QString ImportServices::MoveXLS(const QString &lFN, const DoneFolder &done)
{
    return ::MoveXLS(m_context, lFN, done);
}

QString ImportServices::GetDeskTopPath()
{
    return ::GetDeskTopPath(m_context);
}

void ImportServices::OpnSelectedFile(const QString &fileName)
{
    DesktopServices::shellOpen(fileName);
}

QStringList ImportServices::GetNewXlsSheet(const QString &fileName, const QString &separator)
{
    // Only blanks mean "no separator": a tab is the separator of tab-separated files.
    m_xChar = QString(separator).remove(QLatin1Char(' ')).isEmpty() ? QString() : separator;
    // Let go before the next file is opened, so two workbooks are not held at once and a failed
    // open leaves no old reader behind.
    m_reader.reset();
    std::unique_ptr<TableReader> reader = TableReader::open(fileName, m_xChar);
    const QStringList names = reader->tableNames();
    // The fields of the sheet picked next are read from the workbook opened here.
    keepReader(std::move(reader), fileName, m_xChar, true);
    return names;
}

// Reads with the separator of the last GetNewXlsSheet call. If defineFields throws, the reader is
// lost with this scope and the next call opens the file anew.
void ImportServices::GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex)
{
    std::unique_ptr<TableReader> reader = takeReader(fileName, m_xChar);
    if (!reader)
        reader = TableReader::open(fileName, m_xChar);
    reader->defineFields(table, sheetIndex);
    // Kept without a stamp, so the load that follows uses the rows these fields came from, even if
    // the file changes in between.
    keepReader(std::move(reader), fileName, m_xChar);
}

void ImportServices::GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to,
                                    bool limit)
{
    std::unique_ptr<TableReader> reader = takeReader(fileName, m_xChar);
    if (!reader)
        reader = TableReader::open(fileName, m_xChar);
    reader->readRows(table, sheetIndex, rowRange(from, to, limit));
}

QString ImportServices::GetJsonType(const QString &fileName)
{
    return JsonTableReader(fileName).jsonType();
}

void ImportServices::GetJsonFldDef(const QString &fileName, MemTable &table)
{
    m_reader.reset();
    // Zeroed first, so a file that fails to open or parse does not leave the previous file's
    // count.
    m_jsonRecords = 0;
    auto reader = std::make_unique<JsonTableReader>(fileName);
    reader->defineFields(table, 0);
    m_jsonRecords = reader->recordCount();
    keepReader(std::move(reader), fileName, QString());
}

void ImportServices::GetJsonData(const QString &fileName, MemTable &table, int from, int to, bool limit)
{
    std::unique_ptr<TableReader> reader = takeReader(fileName, QString());
    // The cast of a null pointer is null too, so this one test covers both no kept reader and one
    // of another kind.
    if (!dynamic_cast<JsonTableReader *>(reader.get()))
        reader = std::make_unique<JsonTableReader>(fileName);
    reader->readRows(table, 0, rowRange(from, to, limit));
}

std::unique_ptr<TableReader> ImportServices::takeReader(const QString &fileName, const QString &delimiter)
{
    // Moved out before the checks, so the slot is empty afterwards even when the reader does not
    // match. The file is looked up only when name and delimiter agree and a stamp was stored.
    std::unique_ptr<TableReader> reader = std::move(m_reader);
    if (m_readerFile != fileName || m_readerChar != delimiter
        || (m_readerStamp && *m_readerStamp != fileStamp(fileName)))
        reader.reset();
    return reader;
}

void ImportServices::keepReader(std::unique_ptr<TableReader> reader, const QString &fileName, const QString &delimiter,
                                bool whileUnchanged)
{
    m_reader = std::move(reader);
    m_readerFile = fileName;
    m_readerChar = delimiter;
    m_readerStamp = whileUnchanged ? std::optional<FileStamp>(fileStamp(fileName)) : std::nullopt;
}

ImportServices::FileStamp ImportServices::fileStamp(const QString &fileName)
{
    // One stat, without the local-time dates of QFileInfo; a missing file has no size nor time.
    const std::optional<::FileStamp> stamp = ::FileStamp::of(fileName);
    // The division gives milliseconds: 1'234'567'890 becomes 1234. A file deleted since its sheets
    // were listed gives {0, 0}, which differs from the stamp of a file with content, so takeReader
    // drops the reader.
    return stamp ? FileStamp {stamp->size, stamp->modified / 1'000'000} : FileStamp {0, 0};
}
