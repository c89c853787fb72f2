#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class Catalog;
class CompanyDatabase;
struct BizObjectDef;

// A record's number or code is stored once per what Kestrix numbers it by: its table, the kind of
// record where a table holds several (DOCTYPE of the cash book), and the supplier for a
// supplier's own documents. A read inside the saving transaction cannot see what another writer
// is saving at the same moment: a unique key of the database can, so every such table has one.
namespace NumberKeys {

// Whether the object's records carry a number or code of their own that must be free (deposit
// refunds and forfeits, and the stock-value record, do not).
bool ownNumber(const BizObjectDef &def);
// A supplier's invoice, debit or credit note carries the supplier's own number, which another
// supplier may use as well.
bool perSupplier(const QString &table);

struct Key
{
    QString table;
    QStringList columns;
    QString keyColumn; // the table's own key, to tell the rows apart
    QString name;      // the unique index added where no key of the same columns exists
};

// One key per table whose records are numbered, in table order.
std::vector<Key> of(const Catalog &catalog);

// Adds to the company every key it lacks. A table that already holds a number more than once
// gets its key over the rows but those copies (the first of each number stays covered), so that
// no new copy can join them. Returns what the user should know, one line each: the numbers held
// more than once, and a key that could not be added (it is tried again at the next open).
QStringList protect(CompanyDatabase &db, const Catalog &catalog);

} // namespace NumberKeys
