#pragma once

#include <QString>

class KxServer;
class MemTable;

// Single SELECT statements sent to Kestrix (DBManager.Execute) and read by column name; values
// enter them through SqlText::QuotedStr.
namespace HostQuery {

// Runs the statement and loads its answer into the table (replacing what it held).
void open(KxServer &server, const QString &statement, MemTable &answer);

// The Dockey of the record of that table whose DocNo equals docNo, trimmed; empty when none.
QString FindExistingDocKey(KxServer &server, const QString &table, const QString &docNo);

} // namespace HostQuery
