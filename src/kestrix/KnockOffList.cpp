/*
 * Builds the list of documents a payment-like record can be set against. The prefix and type of
 * the record's main table decide everything: ledger() takes the prefix, isRefund() picks out two
 * tables, and targetTypes() combines both into the document types to search. fill() then runs one
 * query for each type and writes the rows into the record's cdsKnockOff table, whose columns come
 * from columns().
 */
#include "KnockOffList.h"

#include "StandInBizObject.h"

#include "MemTable.h"

namespace KnockOffList {

// Gives each virtual field a column type. A field that the saved table also has takes its type
// from there; the rest go by name, so GAINLOSSPOSTDATE would be a DATE, KNOCKOFFDOCKEY an INTEGER,
// and a name fitting no rule a VARCHAR(30). A new field whose name fits no rule but is not a short
// text needs a rule of its own.
std::vector<ColumnDef> columns(const Catalog &catalog, const DataSetDef &dataSet)
{
    const TableDef *saved = catalog.table(dataSet.table);
    std::vector<ColumnDef> list;
    for (const QString &name : dataSet.virtualFields) {
        const QString upper = name.toUpper();
        if (const ColumnDef *column = saved ? saved->column(name) : nullptr) {
            list.push_back(*column);
        } else if (upper.endsWith(QLatin1String("DATE"))) {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("DATE")));
        } else if (upper.endsWith(QLatin1String("KEY")) || upper == QLatin1String("UPDATECOUNT")) {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("INTEGER")));
        } else if (upper == QLatin1String("CURRENCYRATE")) {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("NUMERIC(18,6)")));
        } else if (upper.endsWith(QLatin1String("AMT")) || upper.endsWith(QLatin1String("OUTSTANDING"))) {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("NUMERIC(18,2)")));
        } else if (upper == QLatin1String("DESCRIPTION")) {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("VARCHAR(200)")));
        } else {
            list.push_back(Catalog::parseColumn(name, QStringLiteral("VARCHAR(30)")));
        }
    }
    return list;
}

QString ledger(const StandInBizObject &object)
{
    // AR_CF gives "AR". Having the cdsKnockOff data set is the test, so other objects get an empty
    // string, on which targetTypes() returns no types.
    return object.def().dataSet(QStringLiteral("cdsKnockOff")) ? object.def().mainTable.left(2).toUpper() : QString();
}

bool isRefund(const StandInBizObject &object)
{
    const QString type = object.def().mainTable.toUpper();
    return type == QLatin1String("AR_CF") || type == QLatin1String("AP_SF");
}

QStringList targetTypes(const StandInBizObject &object)
{
    const QString ledgerPrefix = ledger(object);
    if (ledgerPrefix.isEmpty())
        return {};
    if (isRefund(object))
        return ledgerPrefix == QLatin1String("AR") ? QStringList{QStringLiteral("CN"), QStringLiteral("PM")}
                                                   : QStringList{QStringLiteral("SC"), QStringLiteral("SP")};
    // Any prefix other than AR is treated as the supplier side, here and for refunds above.
    return ledgerPrefix == QLatin1String("AR") ? QStringList{QStringLiteral("IV"), QStringLiteral("DN")}
                                               : QStringList{QStringLiteral("PI"), QStringLiteral("SD")};
}

void fill(StandInBizObject &object)
{
    StandInDataSet *knockOff = object.dataSet(QStringLiteral("cdsKnockOff"));
    if (!knockOff)
        return;
    MemTable &rows = knockOff->table();
    // Emptied before CODE is looked at, so that clearing the customer or supplier also clears the
    // list.
    rows.emptyDataSet();
    const QString code = object.master().table().value(QStringLiteral("CODE")).toString().trimmed();
    if (code.isEmpty())
        return;
    const QString ledgerPrefix = ledger(object);
    const QStringList targets = targetTypes(object);
    // The column holding what is still open depends on the kind of target: credit notes and
    // payments have an unapplied amount, invoices and debit notes an outstanding one.
    const QString open = isRefund(object) ? QStringLiteral("UNAPPLIEDAMT") : QStringLiteral("OUTSTANDING");
    // A new record has no key yet; with -1 the join finds no saved knock-offs, and the exclusion
    // of its own key drops no document.
    const QVariant ownKey = object.isNew() ? QVariant(-1) : object.recordKey();
    const QString savedTable = ledgerPrefix + QStringLiteral("_KNOCKOFF");
    const QString fromType = object.docType();

    for (const QString &type : targets) {
        const QString table = ledgerPrefix + QLatin1Char('_') + type;
        // Tables without a due date get a null DATE in its place, so the column numbers read below
        // stay the same for every type. The catalog must know each target table.
        const bool hasDueDate = object.catalog().table(table)->column(QStringLiteral("DUEDATE")) != nullptr;
        // What this record knocked off counts as still open: Save takes it back before applying anew.
        const QString sql = QStringLiteral(
            "SELECT d.DOCKEY, d.DOCNO, d.DOCDATE, %1, d.DESCRIPTION, d.DOCAMT, COALESCE(d.%2, 0) + COALESCE(k.KOAMT, 0), "
            "k.KOAMT, k.KNOCKOFF, k.GAINLOSSPOSTDATE, d.CURRENCYCODE, d.CURRENCYRATE "
            "FROM %3 d LEFT JOIN %4 k ON k.KNOCKOFFDOCKEY = d.DOCKEY AND k.DOCTYPE = '%5' AND k.FROMDOCKEY = ? AND k.FROMDOCTYPE = '%6' "
            "WHERE d.CODE = ? AND (COALESCE(d.%2, 0) > 0 OR k.KOKEY IS NOT NULL) AND d.DOCKEY <> ? "
            "ORDER BY d.DOCDATE, d.DOCNO")
                                  .arg(hasDueDate ? QStringLiteral("d.DUEDATE") : QStringLiteral("CAST(NULL AS DATE)"), open, table, savedTable, type, fromType);
        // The values follow the question marks: the record's key for the join, the CODE, and the
        // key again to leave the record itself out. If a document has 70 open and this record took
        // 30 of it, the row shows 100. A document this record settled in full has 0 open but is
        // still listed, because its saved knock-off row is found.
        FbStatement &query = object.db().run(sql, {ownKey, code, ownKey});
        while (query.next()) {
            rows.append();
            // Both fields take the key of the listed document, not that of the record being
            // edited.
            rows.setValue(QStringLiteral("DOCKEY"), query.value(0));
            rows.setValue(QStringLiteral("KNOCKOFFDOCKEY"), query.value(0));
            rows.setValue(QStringLiteral("DOCTYPE"), type);
            rows.setValue(QStringLiteral("DOCNO"), query.value(1));
            rows.setValue(QStringLiteral("DOCDATE"), query.value(2));
            rows.setValue(QStringLiteral("DUEDATE"), query.value(3));
            rows.setValue(QStringLiteral("DESCRIPTION"), query.value(4));
            rows.setValue(QStringLiteral("DOCAMT"), query.value(5).toDouble());
            rows.setValue(QStringLiteral("ORIGINALOUTSTANDING"), query.value(6).toDouble());
            rows.setValue(QStringLiteral("OUTSTANDING"), query.value(6).toDouble());
            // Null here means that the join found no saved knock-off: the amount starts at 0 and
            // the flag at "F".
            rows.setValue(QStringLiteral("KOAMT"), query.value(7).isNull() ? 0.0 : query.value(7).toDouble());
            rows.setValue(QStringLiteral("KNOCKOFF"), query.value(8).isNull() ? QStringLiteral("F") : query.value(8).toString().trimmed());
            rows.setValue(QStringLiteral("GAINLOSSPOSTDATE"), query.value(9));
            rows.setValue(QStringLiteral("CURRENCYCODE"), query.value(10));
            rows.setValue(QStringLiteral("CURRENCYRATE"), query.value(11));
            rows.post();
        }
        query.finish();
    }
    // Appending left the table on its last row; readers start from the first.
    rows.first();
}

} // namespace KnockOffList
