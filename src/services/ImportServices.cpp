#include "ImportServices.h"

#include "CsvExport.h"
#include "FieldMapping.h"
#include "FtpFetch.h"
#include "PendingFiles.h"
#include "ValueFilter.h"

#include "DesktopServices.h"
#include "JsonTableReader.h"
#include "TableReader.h"

#include <utility>

ImportServices::ImportServices(ServiceContext context)
    : m_context(std::move(context))
    , m_verifier(m_context)
{
}

ImportServices::~ImportServices() = default;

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

bool ImportServices::VerifyStock(const QString &itemCode, const QString &uom)
{
    return m_verifier.VerifyStock(itemCode, uom);
}

bool ImportServices::VerifyGLAcc(const QString &code)
{
    return m_verifier.VerifyGLAcc(code);
}

void ImportServices::SQLLExecute(MemTable &table, const QString &sql)
{
    m_localSql.SQLLExecute(table, sql);
}

void ImportServices::SQLLExecute(const LocalSql::Tables &tables, const QString &sql)
{
    m_localSql.SQLLExecute(tables, sql);
}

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

void ImportServices::GetFTPFile()
{
    ::GetFTPFile(m_context);
}

QString ImportServices::GetFileList()
{
    return ::GetFileList(m_context);
}

QString ImportServices::MoveXLS(const QString &lFN)
{
    return ::MoveXLS(m_context, lFN);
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
    m_xChar = separator.trimmed().isEmpty() ? QString() : separator;
    return TableReader::open(fileName, m_xChar)->tableNames();
}

void ImportServices::GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex)
{
    m_reader.reset();
    std::unique_ptr<TableReader> reader = TableReader::open(fileName, m_xChar);
    reader->defineFields(table, sheetIndex);
    m_reader = std::move(reader);
    m_readerFile = fileName;
    m_readerChar = m_xChar;
}

void ImportServices::GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to,
                                    bool limit)
{
    RowRange range;
    range.from = from;
    range.to = to;
    range.limit = limit;
    std::unique_ptr<TableReader> reader = std::move(m_reader);
    if (!reader || m_readerFile != fileName || m_readerChar != m_xChar)
        reader = TableReader::open(fileName, m_xChar);
    reader->readRows(table, sheetIndex, range);
    if (auto *json = dynamic_cast<JsonTableReader *>(reader.get()))
        m_jsonRecords = json->recordCount();
}
