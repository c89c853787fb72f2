#pragma once

#include "MemTable.h"

#include <QString>

// SQL over loaded rows: the caller's in-memory tables become the tables Main, Dtl and Dtl2 of an
// SQLite database held in memory for one statement. UPDATE, DELETE and INSERT change the caller's
// table: rows keep their order, new rows come last, Null stays Null. A column holds its field's
// values as TEXT, INTEGER, REAL or BLOB, under the field's name (quoted, so any header name fits).
// Every row of a table takes part, whatever filter the table has; a row being edited is posted
// first. Nested detail fields take no part in SQL and stay with their rows.
class LocalSql
{
public:
    struct Tables
    {
        MemTable *Main = nullptr;
        MemTable *Dtl = nullptr;
        MemTable *Dtl2 = nullptr;
    };

    LocalSql();
    ~LocalSql();
    LocalSql(const LocalSql &) = delete;
    LocalSql &operator=(const LocalSql &) = delete;

    // Runs a statement that changes the registered tables. A statement SQLite refuses raises
    // AppError with SQLite's message; the tables keep every change made before it.
    void SQLLExecute(const Tables &tables, const QString &sql);
    void SQLLExecute(MemTable &table, const QString &sql);

    // Runs a query; its rows are read from FDQryLite() until the next call of either function.
    MemTable &SQLLOpen(const Tables &tables, const QString &sql);
    MemTable &SQLLOpen(MemTable &table, const QString &sql);

    MemTable &FDQryLite() { return m_result; }

private:
    void run(const Tables &tables, const QString &sql, bool keepResult);

    MemTable m_result;
};
