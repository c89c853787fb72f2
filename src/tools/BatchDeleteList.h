#pragma once

#include "FieldDef.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class KxServer;
class MemTable;

// The batch delete's rows and the two walks over them: looking every listed document up in
// Kestrix, and deleting the ticked ones that were found through the business object of the type.
namespace BatchDeleteList {

struct DocType
{
    QString text; // as the list shows it
    QString code; // business object and table
};
// The 40 entries of the type list, the first blank.
const QList<DocType> &docTypes();
// Supplier and purchase documents are found by number and supplier code.
bool needsSupplierCode(const QString &code);

// The look-up of one row: SELECT DOCKEY FROM <code> WHERE DOCNO=<number> [ AND Code=<code>],
// values through the one quoting function.
QString pattern(const QString &code);
QString statement(const QString &code, const QString &docNo, const QString &supplierCode);

// Checked, Status (memo) and DocKey, to follow the file's own columns.
std::vector<FieldDef> controlColumns();
// Every row ticked.
void tickAll(MemTable &rows);
// Refuses rows without the columns the type reads (DocNo; Code for supplier and purchase types).
void requireColumns(const MemTable &rows, const QString &code);

// Called before each row with its place (from 1) and the row count; false stops the walk there.
using RowStep = std::function<bool(int row, int total)>;

// Looks every row up. A found row gets Status "Ok" and its DocKey; a row not found is unticked,
// gets "Record Not Found" and loses any key an earlier look-up gave it. Each statement is logged.
// Returns false when the walk was stopped.
bool verify(KxServer &server, MemTable &rows, const QString &code, const std::function<void(const QString &)> &log,
            const RowStep &step);

// Deletes every ticked row with a key, in order; each deleted row gets "Deleted" and loses its
// key, so it is never passed again. progress gets the line of each row ("Delete <type> - <number>").
// A document Kestrix refuses ends the walk with its error; the business object is closed in
// every case. Returns false when the walk was stopped.
bool deleteRows(KxServer &server, MemTable &rows, const DocType &type, const std::function<void(const QString &)> &progress,
                const RowStep &step);

} // namespace BatchDeleteList
