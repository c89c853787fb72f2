#pragma once

#include "DbPostStatement.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QString>

#include <memory>

class LockWatch;
struct DbPostContext;
struct DbPostTable;

// One posting run of one table: walks the loaded rows, writes the marked ones and, when asked,
// deletes what each key held before. The whole run is one transaction: it is committed after the
// last row, so its end message speaks for every row; a refused statement rolls it back, so the
// database holds nothing of a run that did not end, however far it had come.
class DbPostRun
{
public:
    DbPostRun(const DbPostTable &table, DbPostContext &context);
    ~DbPostRun();

    QString run(); // the end message

private:
    void walk();
    DbPostRow readRow() const;
    // Why the row is not written: a value that is the must-map marker, or the table's own
    // refusal; "" when it may be.
    QString refusalOf(const DbPostRow &row) const;
    void checkWidths(const DbPostRow &row, int recNo) const;
    void deleteOnce(const DbPostRow &row);
    bool deleteAnswer();
    void execute(const DbPostStatement &statement, const DbPostRow &row);
    void execute(const QString &sql, const QVariantList &bound);

    const DbPostTable &m_table;
    DbPostContext &m_context;
    DbPostStatement m_insert;
    DbPostStatement m_delete;
    QStringList m_names;
    QHash<QString, int> m_widths;    // the table's text columns and their widths in characters
    QSet<QString> m_keysDeleted;     // a key coming back later in the run is not deleted again
    int m_answer = 0;                // 0 not asked yet, 1 delete, 2 keep
    int m_passedOver = 0;            // marked rows not written
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    std::unique_ptr<LockWatch> m_watch; // bounds a statement's wait for a row another user holds
};
