#pragma once

#include "Catalog.h"
#include "CompanyDatabase.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What every business object of one logged-in server shares: the catalog and the connection.
struct Session
{
    const Catalog *catalog = nullptr;
    std::unique_ptr<CompanyDatabase> db;
    QHash<QString, QString> statements; // SQL texts built from the catalog, by purpose and table
    // A row's INSERT names the columns it gives a value: per table, the texts by the columns
    // named ('1' for each column of the table that is).
    QHash<const TableDef *, QHash<QByteArray, QString>> insertStatements;

    // How a document's summary row is written, worked out once per business object: its
    // columns after the key, the master column each value comes from (-1: the document type),
    // and what a new row adds (what is paid and what is still open, which repeats DOCAMT).
    struct SummaryRow
    {
        QStringList columns;
        std::vector<int> sources;
        QString extraColumns;
        QString extraValues;
        int open = 0;      // values at the end that repeat DOCAMT
        bool owes = false; // the row keeps what is paid and what is still open
        QHash<QByteArray, QString> statements; // by the columns named ('1' for each that is)
    };
    QHash<const BizObjectDef *, SummaryRow> summaryRows[2]; // by business object; [1]: for a new record

    // The columns whose values Save looks up in other tables, per data set of the catalog (see
    // SaveRules).
    struct ReferenceColumns
    {
        const TableDef *table = nullptr;
        const std::vector<ReferenceDef> *references = nullptr; // the table's, by column
        std::vector<int> checked; // columns naming a row of another table, the link to the parent left out
        int item = -1;            // ITEMCODE and UOM, whose pair must be a unit of the item; -1: none
        int uom = -1;
    };
    QHash<const DataSetDef *, ReferenceColumns> referenceColumns;

    // The lookups of a record's own number or code that Save asks, per business object and
    // whether the record is new (see SaveRules): the code's and the summary row's number's.
    struct CodeChecks
    {
        QString code;
        QString summaryNumber;
    };
    QHash<const BizObjectDef *, CodeChecks> codeChecks[2];

    // Keys drawn ahead from a generator; generators stand outside transactions, so a key drawn
    // and not used by one Save serves the next.
    struct KeyRange
    {
        qint64 next = 0;
        qint64 last = -1;
    };
    QHash<QString, KeyRange> keys;

    qint64 nextKey(const QString &generator)
    {
        KeyRange &range = keys[generator];
        if (range.next > range.last) {
            constexpr int chunk = 32;
            range.next = db->drawKeys(generator, chunk);
            range.last = range.next + chunk - 1;
        }
        return range.next++;
    }
};
