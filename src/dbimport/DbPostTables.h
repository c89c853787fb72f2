#pragma once

#include "DbPostStatement.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct DbPostContext;

// One target table of the direct database posting, as data: what must be mapped, the statements
// with `{NAME}` where a row's value goes (NAME is the target field the value is read from unless
// `special` says otherwise), the key of "Delete Existing Data...", what is logged and the end
// message. The generated key column is drawn inside the insert text.
struct DbPostTable {
    QString name;
    QStringList mustMap;       // checked after "CODE", in this order
    QString insert;
    QString insertWithSeq;     // the insert above build 822, where the mapped SEQ is written too
    QString remove;
    QStringList key;           // the values whose change begins a new key
    QStringList textOrNull;    // NULL when blank
    QStringList dates;         // read as d/M/yyyy, NULL when blank
    QStringList unbounded;     // large text columns, bound as they are
    bool askBeforeDelete = true;
    bool logInsert = false;
    bool logDelete = false;    // the delete statement is logged whenever it is built
    QString endMessage;
    // Values whose rules differ from "the column of the same name".
    std::function<void(DbPostRow &row, const DbPostContext &context)> special;
    // Why a marked row is not written ("" when it may be), beside a value that is the must-map
    // marker, which no table takes.
    std::function<QString(const DbPostContext &context)> refusal;
    // Statements run after the last row, before the run's end.
    std::function<QStringList(int buildNo)> followUp;

    QString insertFor(int buildNo) const { return !insertWithSeq.isEmpty() && buildNo > 822 ? insertWithSeq : insert; }
    QStringList mustMapFor(int buildNo) const;
};

namespace DbPostTables {
// The table named `bizType` without regard to case; null when there is none.
const DbPostTable *find(const QString &bizType);
}
