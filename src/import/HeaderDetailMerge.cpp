/*
 * Joins two sheets on a key column and writes the matching row pairs to a workbook. run() loads
 * each side through the injected readers, checks its key field, then registers the keys of both
 * tables in a SQLite database under their row numbers. The join returns only pairs of row numbers,
 * which lead back to the loaded tables for the cell texts, so both tables must stay unchanged
 * until the last pair is written. Progress is asked at each stage and within the long loops, and a
 * false answer ends the run as Cancelled.
 */
#include "HeaderDetailMerge.h"

#include "ImportHost.h"
#include "SqlText.h"
#include "SqliteMemory.h"
#include "WorkbookRowWriter.h"

#include "AppError.h"
#include "CellValue.h"
#include "MemTable.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>
#include <vector>

using SqlText::QuoteSqliteIdentifier;
using SqliteMemory::check;

namespace {

constexpr qint64 kProgressRows = 4096;

// The fields that make result columns: nested tables and binary data have no text of their own.
std::vector<int> textFields(const MemTable &table)
{
    std::vector<int> fields;
    for (int f = 0; f < table.fieldCount(); ++f) {
        const ValueKind kind = valueKindOf(table.fieldDef(f).type);
        if (kind != ValueKind::Nested && kind != ValueKind::Bytes)
            fields.push_back(f);
    }
    return fields;
}

QStringList namesOf(const MemTable &table, const std::vector<int> &fields)
{
    QStringList names;
    for (int f : fields)
        names << table.fieldDef(f).name;
    return names;
}

// A key as local SQL compares it: numbers as numbers, dates and times as ISO text, Null as Null.
QVariant keyValue(const MemTable &table, int row, int field)
{
    // A Null key matches nothing, since = in SQL is not true for Null, so such rows drop out of
    // the merge even when both sides have one.
    if (table.physicalIsNull(row, field))
        return QVariant(QMetaType(QMetaType::QString));
    return SqliteMemory::cellValue(valueKindOf(table.fieldDef(field).type), table.physicalValue(row, field));
}

int keyField(const MemTable &table, const QString &name, const QString &file)
{
    if (name.trimmed().isEmpty())
        throw AppError(QStringLiteral("Choose the key field of the %1 file.").arg(file));
    const int field = table.fieldIndex(name);
    if (field < 0)
        throw AppError(QStringLiteral("The %1 file has no column %2.").arg(file, name));
    return field;
}

// Registers a table's keys under the table's name: row i of the table is rowid i + 1. The key
// goes in as a bound value, never as text of the statement.
bool registerKeys(QSqlDatabase db, const QString &name, const MemTable &table, int field, HeaderDetailMerge::Stage stage,
                  const HeaderDetailMerge::Progress &progress)
{
    const QString column = QuoteSqliteIdentifier(table.fieldDef(field).name);
    const QString type = SqliteMemory::columnType(valueKindOf(table.fieldDef(field).type));
    QSqlQuery query(db);
    // arg() with several texts fills its places in one pass, so a column name that itself contains
    // "%1" is not filled a second time.
    check(query, query.exec(QStringLiteral("CREATE TABLE %1 (%2 %3)").arg(QuoteSqliteIdentifier(name), column, type)));
    check(query, query.prepare(QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?, ?)").arg(QuoteSqliteIdentifier(name), column)));
    // One transaction spans the inserts, as SQLite would otherwise commit after each row.
    db.transaction();
    for (int row = 0; row < table.physicalCount(); ++row) {
        query.bindValue(0, row + 1);
        query.bindValue(1, keyValue(table, row, field));
        check(query, query.exec());
        // Asked after rows 4096, 8192 and so on, and the count starts again for the second table.
        // A false answer drops the inserted keys and returns false, which run() turns into
        // Cancelled.
        if (progress && (row + 1) % kProgressRows == 0 && !progress(stage, row + 1)) {
            db.rollback();
            return false;
        }
    }
    db.commit();
    return true;
}

} // namespace

HeaderDetailMerge::Readers HeaderDetailMerge::Readers::of(ImportHost &host)
{
    Readers readers;
    // The lambdas keep a reference to the host, so it must outlive the readers and a merge built
    // from them.
    readers.sheets = [&host](const QString &fileName, const QString &delimiter) {
        return host.GetNewXlsSheet(fileName, delimiter);
    };
    readers.fields = [&host](const QString &fileName, MemTable &table, int sheetIndex) {
        host.GetNewXlsFldDef(fileName, table, sheetIndex);
    };
    readers.rows = [&host](const QString &fileName, MemTable &table, int sheetIndex) {
        host.GetNewXlsData2(fileName, table, sheetIndex, -1, 0, false);
    };
    return readers;
}

HeaderDetailMerge::HeaderDetailMerge(Readers readers)
    : m_readers(std::move(readers))
{
}

QString HeaderDetailMerge::stageText(Stage stage)
{
    switch (stage) {
    case Stage::Header:
        return QStringLiteral("Get Header Record(s)...");
    case Stage::Detail:
        return QStringLiteral("Get Detail Record(s)...");
    case Stage::Merging:
        return QStringLiteral("Merging Record(s)...");
    case Stage::Exporting:
        return QStringLiteral("Preparing Export Record(s)...");
    }
    return {};
}

QStringList HeaderDetailMerge::resultColumns(const QStringList &header, const QStringList &detail)
{
    QStringList names;
    QSet<QString> taken;
    for (const QString &name : header + detail) {
        QString unique = name;
        // Generated names are recorded too. Header "Qty" with detail "qty" and "QTY" gives "Qty",
        // "qty_1" and "QTY_2", because "QTY_1" is taken by then; a later "Qty_1" would become
        // "Qty_1_1".
        for (int n = 1; taken.contains(unique.toUpper()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        taken.insert(unique.toUpper());
        names << unique;
    }
    return names;
}

void HeaderDetailMerge::load(const Side &side, MemTable &table)
{
    // Each file is read with its own delimiter: the readers keep the one the sheet list was given.
    m_readers.sheets(side.fileName, side.delimiter);
    m_readers.fields(side.fileName, table, side.sheetIndex);
    if (table.fieldCount() == 0)
        throw AppError(QStringLiteral("%1 has no columns to read: the first row of the chosen sheet names none.").arg(side.fileName));
    table.createDataSet();
    m_readers.rows(side.fileName, table, side.sheetIndex);
}

ReadStatus HeaderDetailMerge::run(const Side &header, const Side &detail, const QString &resultFile, const Progress &progress)
{
    const auto stage = [&](Stage s) { return !progress || progress(s, 0); };

    MemTable cdsMaster(QStringLiteral("cdsMaster"));
    MemTable cdsDetail(QStringLiteral("cdsDetail"));
    if (!stage(Stage::Header))
        return ReadStatus::Cancelled;
    load(header, cdsMaster);
    // Checked before the detail file is read, so a wrong header key fails early.
    const int masterKey = keyField(cdsMaster, header.keyField, QStringLiteral("header"));
    if (!stage(Stage::Detail))
        return ReadStatus::Cancelled;
    load(detail, cdsDetail);
    const int detailKey = keyField(cdsDetail, detail.keyField, QStringLiteral("detail"));

    if (!stage(Stage::Merging))
        return ReadStatus::Cancelled;
    // The connection must outlive db and query, so it is declared before them: locals are
    // destroyed in reverse order.
    const SqliteMemory::Database connection(QStringLiteral("kx_merge_"));
    QSqlDatabase db = connection.database();
    if (!registerKeys(db, QStringLiteral("Main"), cdsMaster, masterKey, Stage::Merging, progress)
        || !registerKeys(db, QStringLiteral("Dtl"), cdsDetail, detailKey, Stage::Merging, progress))
        return ReadStatus::Cancelled;
    const QString masterColumn = QuoteSqliteIdentifier(cdsMaster.fieldDef(masterKey).name);
    const QString detailColumn = QuoteSqliteIdentifier(cdsDetail.fieldDef(detailKey).name);
    QSqlQuery query(db);
    // Built after the inserts, the index lets the join look up a header key instead of scanning
    // the detail keys.
    check(query, query.exec(QStringLiteral("CREATE INDEX DtlKey ON Dtl (%1)").arg(detailColumn)));
    query.setForwardOnly(true);
    // Equal keys multiply: two header rows and three detail rows sharing a key give six pairs.
    check(query, query.exec(QStringLiteral("SELECT A.rowid, B.rowid FROM Main A INNER JOIN Dtl B ON (A.%1 = B.%2) "
                                           "ORDER BY A.rowid, B.rowid")
                                .arg(masterColumn, detailColumn)));

    if (!stage(Stage::Exporting))
        return ReadStatus::Cancelled;
    const std::vector<int> masterFields = textFields(cdsMaster);
    const std::vector<int> detailFields = textFields(cdsDetail);
    // Made only after the last stage question, so a cancel before this point has not touched the
    // result file.
    std::unique_ptr<WorkbookRowWriter> writer = WorkbookRowWriter::create(
        resultFile, resultColumns(namesOf(cdsMaster, masterFields), namesOf(cdsDetail, detailFields)));
    std::vector<QString> cells(masterFields.size() + detailFields.size());
    qint64 written = 0;
    while (query.next()) {
        const int masterRow = query.value(0).toInt() - 1;
        const int detailRow = query.value(1).toInt() - 1;
        size_t c = 0;
        for (int f : masterFields)
            cells[c++] = cdsMaster.physicalText(masterRow, f);
        for (int f : detailFields)
            cells[c++] = cdsDetail.physicalText(detailRow, f);
        writer->addRow(cells);
        ++written;
        if (progress && written % kProgressRows == 0 && !progress(Stage::Exporting, written))
            return ReadStatus::Cancelled;
    }
    // next() returns false at the end and on an error alike; without this check a failed read
    // would pass for a complete but shorter result.
    check(query, query.lastError().type() == QSqlError::NoError);
    query.finish();
    // With no matching pair the loop is skipped and the run still ends Complete.
    writer->finish();
    return ReadStatus::Complete;
}
