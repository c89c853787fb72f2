#pragma once

#include "LocalSql.h"
#include "PendingFiles.h"
#include "RecordVerifier.h"
#include "ServiceContext.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class MemTable;
class TableReader;

// The shared import services under the names the import windows call, for the main window to
// own and delegate to: one object per run, holding the context it was given, the local SQL
// engine and the verifier. The free functions behind it can be called on their own as well.
class ImportServices
{
public:
    explicit ImportServices(ServiceContext context);
    ~ImportServices();

    const ServiceContext &context() const { return m_context; }

    // Mapping
    void AutoMapField(MemTable &cdsSource, MemTable &cdsTarget, const QString &suffix = QString());
    QString GetMapField(MemTable &cdsTarget, const QString &targetField);
    QString GetMapDefaultValue(MemTable &cdsTarget, const QString &targetField);

    // Verification
    bool VerifyRecord(const QString &name, const QString &keyField, const QString &condition, const QVariant &keyValue);
    // A verification loop announces the codes it will ask VerifyRecord for (no condition) before
    // its first row, and ends the set after its last, also after an error:
    //   services.PrefetchRecords("AGENT", "Code", codes);
    //   auto end = qScopeGuard([&] { services.EndPrefetch(); });
    // The answers and the cache stay what VerifyRecord alone gives; only the statements are fewer.
    void PrefetchRecords(const QString &name, const QString &keyField, const QStringList &codes);
    // What a set the caller asked found for a key under a condition (RecordVerifier::PrefetchAnswer).
    void PrefetchAnswer(const QString &name, const QString &keyField, const QString &condition, const QString &keyValue,
                        bool found);
    void EndPrefetch();
    bool VerifyStock(const QString &itemCode, const QString &uom);
    bool VerifyGLAcc(const QString &code);

    // Local SQL over loaded rows
    void SQLLExecute(MemTable &table, const QString &sql);
    void SQLLExecute(const LocalSql::Tables &tables, const QString &sql);
    MemTable &SQLLOpen(MemTable &table, const QString &sql);
    MemTable &SQLLOpen(const LocalSql::Tables &tables, const QString &sql);
    MemTable &FDQryLite() { return m_localSql.FDQryLite(); }

    // Spreadsheet and text readers: the sheets of a workbook (one name for a text file), the
    // header fields and the rows of a range. A separator that is not only blanks (a tab is a
    // separator) reads the file as delimited text and is remembered as xChar until the next file.
    QStringList GetNewXlsSheet(const QString &fileName, const QString &separator);
    void GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex);
    void GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to, bool limit);
    QString xChar() const { return m_xChar; }

    // JSON reader: the name of the record list, the fields of its records (AJsonRec becomes
    // the number of records, 0 when there are none or the file cannot be read) and the records
    // of a range.
    QString GetJsonType(const QString &fileName);
    void GetJsonFldDef(const QString &fileName, MemTable &table);
    void GetJsonData(const QString &fileName, MemTable &table, int from, int to, bool limit);
    int AJsonRec() const { return m_jsonRecords; }

    // Value filter, export, files
    QString CheckRTF(int dataType, const QString &value, const QString &targetField);
    QString PlainTxtToRTF(const QString &text);
    QString ExpCSV(const QString &sql, const QString &fileStem);
    void GetFTPFile();
    QString GetFileList();
    DoneFolder ReadDoneFolder();
    QString MoveXLS(const QString &lFN, const DoneFolder &done);
    QString GetDeskTopPath();
    void OpnSelectedFile(const QString &fileName);

private:
    // The reader kept by the last sheet list or field definition when it read this file with this
    // delimiter, else none; either way no reader is kept afterwards.
    std::unique_ptr<TableReader> takeReader(const QString &fileName, const QString &delimiter);
    // A reader kept while a user may still pick a sheet serves only while the file keeps its size
    // and stamp.
    void keepReader(std::unique_ptr<TableReader> reader, const QString &fileName, const QString &delimiter,
                    bool whileUnchanged = false);
    using FileStamp = std::pair<qint64, qint64>; // size, last change in ms
    static FileStamp fileStamp(const QString &fileName);

    ServiceContext m_context;
    LocalSql m_localSql;
    RecordVerifier m_verifier;
    QString m_xChar;
    int m_jsonRecords = 0;
    // The reader that listed a file's sheets and defined its fields keeps its rows for the load
    // that follows, so a workbook is read once; it is let go when the load is done.
    std::unique_ptr<TableReader> m_reader;
    QString m_readerFile;
    QString m_readerChar;
    std::optional<FileStamp> m_readerStamp; // none: no stamp to check
};
