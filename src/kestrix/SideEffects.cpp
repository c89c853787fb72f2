/*
 * Carries a saved or deleted record over to other tables: summary row, cash book, knock-offs,
 * transfer links, stock quantities and deposit balances. undo takes back what the stored version
 * did and reads the old amounts from the database, so it has to run before the record's rows are
 * rewritten or removed. apply runs once the new rows are stored and books their figures. When a
 * record is replaced the two run in that order on the same key, so balances are restored before
 * they are charged again. Limits are tested after the UPDATE, and an AppError leaves it to the
 * caller's transaction to drop the work.
 */
#include "SideEffects.h"

#include "KnockOffList.h"
#include "LineAmounts.h"
#include "StandInBizObject.h"
#include "StockQuantities.h"

#include "AppError.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <cmath>

namespace {

// A table the catalog does not know arrives as null and counts as lacking the column, so callers
// pass a lookup's result straight in.
bool hasColumn(const TableDef *table, const char *name)
{
    return table && table->column(QLatin1String(name));
}

// The main table of such an object is the deposit's detail table, so its record key is a DTLKEY,
// and its DOCKEY names the deposit whose balance the line draws on.
bool isDepositLine(const StandInBizObject &object)
{
    const QString table = object.def().mainTable.toUpper();
    return table == QLatin1String("AR_DPDTL") || table == QLatin1String("AP_SIDTL");
}

// AR_DPDTL gives AR_DP; every other prefix falls to AP_SI, so the answer means something only for
// an object that passed isDepositLine.
QString depositTable(const StandInBizObject &object)
{
    return object.def().mainTable.left(2).toUpper() == QLatin1String("AR") ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
}

// The object's own filter value tells a refund from the other deposit lines.
// checkAmountCoversWhatWasDrawn makes the same choice in SQL from TRANSTYPE, and the two have to
// agree on the column.
QString depositAmountColumn(const StandInBizObject &object)
{
    return object.def().filter.value.compare(QLatin1String("REFUND"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PAYMENTAMOUNT")
                                                                                                : QStringLiteral("AMOUNT");
}

// What a document has outstanding follows the figure its knock-offs change: what was paid on an
// invoice or debit note, what is left unapplied of a credit note.
void settleOutstanding(StandInBizObject &object, const QString &table, const QVariant &key)
{
    const TableDef *def = object.catalog().table(table);
    if (!hasColumn(def, "OUTSTANDING"))
        return;
    // Both statements work from the stored row, so the UPDATE that changes PAYMENTAMT or
    // UNAPPLIEDAMT has to run before this one. A DOCAMT of 100 with 30 paid leaves 70. PAYMENTAMT
    // is tested first and decides for a table that has both columns.
    if (hasColumn(def, "PAYMENTAMT"))
        object.db().run(QStringLiteral("UPDATE %1 SET OUTSTANDING = COALESCE(DOCAMT, 0) - COALESCE(PAYMENTAMT, 0) WHERE DOCKEY = ?").arg(table), {key});
    else if (hasColumn(def, "UNAPPLIEDAMT"))
        object.db().run(QStringLiteral("UPDATE %1 SET OUTSTANDING = COALESCE(UNAPPLIEDAMT, 0) WHERE DOCKEY = ?").arg(table), {key});
}

// What is left unapplied of a credit note or payment: its amount less what it knocked off and what
// refunds drew on it.
void settleUnapplied(StandInBizObject &object, const QString &table, const QString &ledger, const QString &docType, const QVariant &key)
{
    // The figure is summed anew from the ledger instead of being adjusted, so running it twice
    // does no harm, but the knock-off rows must be in place first. In the first sum the document
    // is the one that knocks off, in the second the one drawn upon, which is why docType is bound
    // twice. An amount of 500 that knocked off 200 and had 50 refunded leaves 250.
    object.db().run(QStringLiteral("UPDATE %1 d SET UNAPPLIEDAMT = COALESCE(d.DOCAMT, 0) "
                                   "- (SELECT COALESCE(SUM(k.KOAMT), 0) FROM %2_KNOCKOFF k WHERE k.FROMDOCKEY = d.DOCKEY AND k.FROMDOCTYPE = ?) "
                                   "- (SELECT COALESCE(SUM(r.KOAMT), 0) FROM %2_KNOCKOFF r WHERE r.KNOCKOFFDOCKEY = d.DOCKEY AND r.DOCTYPE = ?) "
                                   "WHERE d.DOCKEY = ?")
                        .arg(table, ledger),
                    {docType, docType, key});
}

// A cash sale or cash purchase is paid as it is saved: its summary row owes nothing, so no
// payment or credit note is offered it, and the money is in the cash book as a payment's is.
bool isCashDocument(const StandInBizObject &object)
{
    const QString table = object.def().mainTable.toUpper();
    return table == QLatin1String("SL_CS") || table == QLatin1String("PH_CP");
}

// Needs the summary row and the main row to be stored already: the first statement only updates
// the one, and the cash-book row is copied from the other.
void payCashDocument(StandInBizObject &object, const QVariant &key)
{
    object.db().run(QStringLiteral("UPDATE %1 SET PAYMENTAMT = COALESCE(DOCAMT, 0), OUTSTANDING = 0 WHERE DOCKEY = ?").arg(object.def().mirror), {key});
    const TableDef *cashBook = object.catalog().table(QStringLiteral("GL_CB"));
    QStringList columns;
    for (const ColumnDef &column : cashBook->columns) {
        const QString name = column.name.toUpper();
        // Only columns that both tables have are copied. DOCKEY and DOCTYPE are named by the
        // INSERT itself and would otherwise appear twice.
        if (name != QLatin1String("DOCKEY") && name != QLatin1String("DOCTYPE") && name != QLatin1String("FROMDOCTYPE") && object.mainTable().column(name))
            columns << column.name;
    }
    const QString list = columns.join(QStringLiteral(", "));
    // A plain INSERT is enough for a replaced document too, because undo has deleted its earlier
    // cash-book row.
    object.db().run(QStringLiteral("INSERT INTO GL_CB (DOCKEY, DOCTYPE, %1) SELECT DOCKEY, ?, %1 FROM %2 WHERE DOCKEY = ?").arg(list, object.def().mainTable),
                    {object.docType(), key});
}

// Works out once per object definition which summary columns are copied and from where, and keeps
// the result in the session. New and replaced rows have separate plans, as only a new row gets
// opening balances. The key is the definition's address, so definitions must stay in place while
// the session lives. The reference points into the hash and should not be held across a later
// insert.
Session::SummaryRow &summaryRow(StandInBizObject &object, const TableDef &mirror, bool fresh)
{
    QHash<const BizObjectDef *, Session::SummaryRow> &rows = object.session().summaryRows[fresh ? 1 : 0];
    auto it = rows.find(&object.def());
    if (it != rows.end())
        return it.value();
    Session::SummaryRow row;
    for (const ColumnDef &column : mirror.columns) {
        const QString name = column.name.toUpper();
        // The key is bound separately by writeMirror, and the two balances are worked out on this
        // side, not copied from the record.
        if (name == QLatin1String("DOCKEY") || name == QLatin1String("PAYMENTAMT") || name == QLatin1String("OUTSTANDING"))
            continue;
        const int source = object.mainTable().columnIndex(name);
        // DOCTYPE is taken even if the main table lacks it: its source is then -1, and writeMirror
        // fills in the object's own document type.
        if (name == QLatin1String("DOCTYPE") || source >= 0) {
            row.columns << column.name;
            row.sources.push_back(source);
        }
    }
    row.owes = hasColumn(&mirror, "OUTSTANDING") && hasColumn(&mirror, "PAYMENTAMT");
    // What is still open on a new summary row is its whole amount.
    QStringList openColumns;
    if (fresh) {
        for (const char *column : {"OUTSTANDING", "UNAPPLIEDAMT"}) {
            if (hasColumn(&mirror, column) && !object.mainTable().column(QLatin1String(column)))
                openColumns << QLatin1String(column);
        }
    }
    // Counts the question marks that the open columns add below; writeMirror binds DOCAMT that
    // many times at the end of its values. PAYMENTAMT starts as a literal 0 and needs no value.
    row.open = int(openColumns.size());
    if (fresh && row.owes) {
        row.extraColumns += QStringLiteral(", PAYMENTAMT");
        row.extraValues += QStringLiteral(", 0");
    }
    // Names and values are extended in step, so that each column keeps its own place in the
    // INSERT. An empty DOCAMT opens the balance at 0.
    for (const QString &column : openColumns) {
        row.extraColumns += QStringLiteral(", ") + column;
        row.extraValues += QStringLiteral(", COALESCE(CAST(? AS NUMERIC(18,2)), 0)");
    }
    return rows.insert(&object.def(), row).value();
}

// Stores the document's summary row. The values are bound in the order in which the statement
// names its columns: DOCKEY, the copied columns, then DOCAMT once for each open column. An object
// whose mirror is not in the catalog gets no summary row.
void writeMirror(StandInBizObject &object, const QVariant &key)
{
    const TableDef *mirror = object.catalog().table(object.def().mirror);
    if (!mirror)
        return;
    // A new document's summary row is new as well; a replaced one keeps what was paid on it.
    const bool fresh = object.isNew();
    Session::SummaryRow &row = summaryRow(object, *mirror, fresh);
    const bool owes = row.owes;
    MemTable &master = object.master().table();
    QVariantList values;
    values.reserve(qsizetype(row.sources.size()) + row.open + 1);
    values << key;
    // A posted record is read from the store, as its own row is written: an empty cell is passed
    // over without making a value of it, and a text goes as the UTF-8 the store keeps (nothing
    // changes the row before the statement has run).
    const int phys = master.state() == MemTable::State::Browse ? master.physicalRow(0) : -1;
    // A row still being edited has no physical row to read (phys is -1), so its cells come through
    // the table's ordinary value call.
    const auto sourceValue = [&](int column) -> QVariant {
        if (phys < 0)
            return master.value(column);
        if (master.physicalIsNull(phys, column))
            return {};
        if (valueKindOf(master.fieldDef(column).type) == ValueKind::Text) {
            const QByteArrayView text = master.physicalUtf8(phys, column);
            return QVariant::fromValue(Utf8View{text.data(), text.size()});
        }
        return master.physicalValue(phys, column);
    };
    // A new row names only the columns that get a value (the others stay empty all the same);
    // a replaced one is written whole.
    QByteArray named(qsizetype(row.sources.size()), '1');
    for (size_t i = 0; i < row.sources.size(); ++i) {
        QVariant value = row.sources[i] < 0 ? QVariant(object.docType()) : sourceValue(row.sources[i]);
        // Only a new row may leave an empty cell out. For a replaced row the empty value has to be
        // sent, or the old one would stay in the column.
        if (fresh && value.isNull()) {
            named[qsizetype(i)] = '0';
            continue;
        }
        values << std::move(value);
    }
    for (int i = 0; i < row.open; ++i)
        values << master.value(QStringLiteral("DOCAMT"));
    // The text depends only on which columns are named, so it is built once per pattern. Replaced
    // rows all share the pattern of ones.
    auto it = row.statements.find(named);
    if (it == row.statements.end()) {
        QStringList columns;
        for (qsizetype i = 0; i < row.columns.size(); ++i) {
            if (named.at(i) == '1')
                columns << row.columns.at(i);
        }
        // One mark more than there are columns, for DOCKEY, which stands first in both statements.
        const QStringList marks(columns.size() + 1, QStringLiteral("?"));
        const QString sql = fresh ? QStringLiteral("INSERT INTO %1 (DOCKEY, %2%4) VALUES (%3%5)")
                                        .arg(mirror->name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), row.extraColumns, row.extraValues)
                                  : QStringLiteral("UPDATE OR INSERT INTO %1 (DOCKEY, %2) VALUES (%3) MATCHING (DOCKEY)")
                                        .arg(mirror->name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        it = row.statements.insert(named, sql);
    }
    object.db().run(it.value(), values);
    // The statement above does not name PAYMENTAMT, so what was paid survives while DOCAMT may
    // have changed. With 30 paid, an amount raised from 100 to 120 now owes 90.
    if (!fresh && owes)
        object.db().run(QStringLiteral("UPDATE %1 SET OUTSTANDING = COALESCE(DOCAMT, 0) - COALESCE(PAYMENTAMT, 0) WHERE DOCKEY = ?").arg(mirror->name), {key});
    // A replaced credit note keeps its knock-offs and refunds: what is left of it follows its new amount.
    if (!fresh && !owes && hasColumn(mirror, "UNAPPLIEDAMT")) {
        // The unapplied amount has to be settled first, because the outstanding one may be taken
        // from it.
        settleUnapplied(object, mirror->name, mirror->name.left(2).toUpper(), object.docType(), key);
        settleOutstanding(object, mirror->name, key);
    }
}

// Each ticked row with a positive amount is charged to its target document, checked against what
// the target had left, and then recorded in the ledger's KNOCKOFF table. The document's own
// balances come last, as they are summed from those records. On a replaced document undoKnockOffs
// must have run before, or the same rows would be charged twice.
void applyKnockOffs(StandInBizObject &object, const QVariant &key)
{
    StandInDataSet *knockOff = object.dataSet(QStringLiteral("cdsKnockOff"));
    if (!knockOff)
        return;
    const QString ledger = KnockOffList::ledger(object);
    const bool refund = KnockOffList::isRefund(object);
    const QStringList types = KnockOffList::targetTypes(object);
    MemTable &rows = knockOff->table();
    // What a knock-off settles in the local currency, at the rate of the money that settles it.
    const double rate = LineAmounts::currencyRate(object);
    for (int row = 0; row < rows.recordCount(); ++row) {
        // Record numbers start at 1, and value by name reads the row the cursor is on.
        rows.setRecNo(row + 1);
        const double amount = rows.value(QStringLiteral("KOAMT")).toDouble();
        if (rows.value(QStringLiteral("KNOCKOFF")).toString() != QLatin1String("T") || amount <= 0)
            continue;
        const QString type = rows.value(QStringLiteral("DOCTYPE")).toString();
        // A row's type picks the table it settles: only the types the object knocks off name one.
        if (!types.contains(type))
            throw AppError(QStringLiteral("DOCTYPE: '%1' is no document type %2 knocks off").arg(CutValue(type), object.Name()));
        // The type becomes part of a table name, which cannot be bound as a parameter, so the
        // check against the allowed types has to stay ahead of this line.
        const QString target = ledger + QLatin1Char('_') + type;
        const QVariant targetKey = rows.value(QStringLiteral("KNOCKOFFDOCKEY"));
        // A refund draws on what a document has unapplied, any other knock-off on what it still
        // owes; the check below reads the same column that the update changes.
        const QString open = refund ? QStringLiteral("UNAPPLIEDAMT") : QStringLiteral("OUTSTANDING");
        // Update first, then look: the row stays locked by this transaction from the update on.
        if (refund)
            object.db().run(QStringLiteral("UPDATE %1 SET UNAPPLIEDAMT = COALESCE(UNAPPLIEDAMT, 0) - ? WHERE DOCKEY = ?").arg(target), {amount, targetKey});
        else
            object.db().run(QStringLiteral("UPDATE %1 SET PAYMENTAMT = COALESCE(PAYMENTAMT, 0) + ?, OUTSTANDING = COALESCE(DOCAMT, 0) - COALESCE(PAYMENTAMT, 0) - ? WHERE DOCKEY = ?").arg(target), {amount, amount, targetKey});
        // Both assignments in the payment update see the old PAYMENTAMT, so the amount is taken
        // off OUTSTANDING explicitly. With DOCAMT 100 and 30 paid, a knock-off of 50 gives 80 paid
        // and 20 outstanding.
        const double left = object.db().scalar(QStringLiteral("SELECT COALESCE(%1, 0) FROM %2 WHERE DOCKEY = ?").arg(open, target), {targetKey}).toDouble();
        // Half a cent of slack absorbs the rounding of doubles. With 30 open and 50 knocked off,
        // left is -20, and adding the amount back lets the message report the 30 that were there.
        if (left < -0.005)
            throw AppError(QStringLiteral("KOAMT: the knock-off of %1 on %2 %3 is more than its outstanding amount %4")
                               .arg(QString::number(amount, 'f', 2), type, rows.value(QStringLiteral("DOCNO")).toString(), QString::number(left + amount, 'f', 2)));
        // After a refund this brings OUTSTANDING into line with the reduced UNAPPLIEDAMT, which
        // the refund's own update does not touch.
        settleOutstanding(object, target, targetKey);
        // Rounded to cents: 12.34 at a rate of 1.235 is 15.2399 and is stored as 15.24.
        const double local = std::round(amount * rate * 100.0) / 100.0;
        object.db().run(QStringLiteral("INSERT INTO %1_KNOCKOFF (KOKEY, FROMDOCTYPE, FROMDOCKEY, DOCTYPE, KNOCKOFFDOCKEY, DOCNO, KOAMT, LOCALKOAMT, ACTUALLOCALKOAMT, KNOCKOFF, KOTAXDATE, GAINLOSS, GAINLOSSPOSTDATE) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'T', ?, ?, ?)").arg(ledger),
                        {object.session().nextKey(QStringLiteral("GEN_KESTRIX_KEY")), object.docType(), key, type, targetKey,
                         rows.value(QStringLiteral("DOCNO")), amount, local, local, rows.value(QStringLiteral("KOTAXDATE")),
                         rows.value(QStringLiteral("GAINLOSS")), rows.value(QStringLiteral("GAINLOSSPOSTDATE"))});
    }
    const bool creditNote = object.def().mainTable.endsWith(QLatin1String("_CN"), Qt::CaseInsensitive)
                            || object.def().mainTable.endsWith(QLatin1String("_SC"), Qt::CaseInsensitive);
    // An UNAPPLIEDAMT that the caller wrote on a _CN or _SC document is left as given; in the
    // other cases it is worked out from the ledger rows just inserted.
    if (object.mainTable().column(QStringLiteral("UNAPPLIEDAMT")) && !(creditNote && object.wasWritten(QStringLiteral("UNAPPLIEDAMT"))))
        settleUnapplied(object, object.def().mainTable, ledger, object.docType(), key);
    settleOutstanding(object, object.def().mainTable, key);
}

// Gives back to each target what the stored document took from it. The amounts come from the
// ledger table and not from the data set, whose rows may have been edited since the last save.
void undoKnockOffs(StandInBizObject &object, const QVariant &key)
{
    const QString ledger = KnockOffList::ledger(object);
    if (ledger.isEmpty())
        return;
    const bool refund = KnockOffList::isRefund(object);
    struct Done
    {
        QString type;
        QVariant target;
        double amount;
    };
    std::vector<Done> done;
    FbStatement &query = object.db().run(QStringLiteral("SELECT DOCTYPE, KNOCKOFFDOCKEY, KOAMT FROM %1_KNOCKOFF WHERE FROMDOCKEY = ? AND FROMDOCTYPE = ?").arg(ledger),
                                       {key, object.docType()});
    // All rows are copied out and the query is finished before the loop below runs its updates.
    while (query.next())
        done.push_back({query.value(0).toString(), query.value(1), query.value(2).toDouble()});
    query.finish();
    for (const Done &d : done) {
        // The reverse of the update in applyKnockOffs: 80 paid and 20 outstanding go back to 30
        // and 70 when 50 is released. A refund's amount returns to UNAPPLIEDAMT instead.
        const QString target = ledger + QLatin1Char('_') + d.type;
        if (refund)
            object.db().run(QStringLiteral("UPDATE %1 SET UNAPPLIEDAMT = COALESCE(UNAPPLIEDAMT, 0) + ? WHERE DOCKEY = ?").arg(target), {d.amount, d.target});
        else
            object.db().run(QStringLiteral("UPDATE %1 SET PAYMENTAMT = COALESCE(PAYMENTAMT, 0) - ?, OUTSTANDING = COALESCE(OUTSTANDING, 0) + ? WHERE DOCKEY = ?").arg(target), {d.amount, d.amount, d.target});
        settleOutstanding(object, target, d.target);
    }
    // These rows have to be gone before apply runs, since settleUnapplied sums them and would
    // count the old knock-offs along with the new.
    object.db().run(QStringLiteral("DELETE FROM %1_KNOCKOFF WHERE FROMDOCKEY = ? AND FROMDOCTYPE = ?").arg(ledger), {key, object.docType()});
}

// A line transfers no more than is left on its source line, after every transfer so far (this
// document's included: they were written just before).
void checkTransferSource(StandInBizObject &object, const QString &fromType, const QVariant &fromKey, const QVariant &fromDtl, double qty)
{
    // The type is looked up together with the first three letters of this object's main table,
    // such as SL_ for SL_CS. A type without a source leaves the table name empty and is refused
    // below.
    const BizObjectDef *source = object.catalog().documentOfType(fromType, object.def().mainTable.left(3));
    const QString lines = source ? source->dataSet(QStringLiteral("cdsDocDetail"))->table : QString();
    if (lines.isEmpty())
        throw AppError(QStringLiteral("FROMDOCTYPE: '%1' is no document type that lines are transferred from").arg(CutValue(fromType)));
    // The sum takes in every ST_XTRANS row of the source line, so the link being checked has to be
    // inserted before the call.
    FbStatement &query = object.db().run(
        QStringLiteral("SELECT COALESCE(d.QTY, 0) - COALESCE((SELECT SUM(x.QTY) FROM ST_XTRANS x WHERE x.FROMDOCKEY = d.DOCKEY AND x.FROMDTLKEY = d.DTLKEY AND x.FROMDOCTYPE = ?), 0), "
                       "h.DOCNO FROM %1 d JOIN %2 h ON h.DOCKEY = d.DOCKEY WHERE d.DTLKEY = ? AND d.DOCKEY = ?")
            .arg(lines, source->mainTable),
        {fromType, fromDtl, fromKey});
    const bool found = query.next();
    // The values are taken out before finish, and a missing line is reported only after the query
    // has been closed.
    const double left = found ? query.value(0).toDouble() : 0;
    const QString docNo = found ? query.value(1).toString() : QString();
    query.finish();
    // The query matches line key and document key together, so an existing line of a different
    // document is refused as well.
    if (!found)
        throw AppError(QStringLiteral("FROMDTLKEY: %1 line %2 of document %3 does not exist").arg(fromType, fromDtl.toString(), fromKey.toString()));
    // A source line of 10 with 6 transferred earlier and 5 now leaves -1 and is refused; the
    // message adds the 5 back and reports 4. The slack is half a unit of the fourth decimal.
    if (left < -0.00005)
        throw AppError(QStringLiteral("QTY: the transfer of %1 from %2 %3 is more than its outstanding quantity %4")
                           .arg(QString::number(qty), fromType, docNo, QString::number(left + qty)));
}

// Records a link for each line that names a source type, document and line, and checks the source
// right after each insert. Two lines drawing on the same source line are therefore counted
// together by the second check. undo deletes the earlier links of a replaced document, so they do
// not count again.
void writeTransfers(StandInBizObject &object, const QVariant &key)
{
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (!lines)
        return;
    MemTable &rows = lines->table();
    const int typeColumn = rows.fieldIndex(QStringLiteral("FROMDOCTYPE"));
    const int keyColumn = rows.fieldIndex(QStringLiteral("FROMDOCKEY"));
    const int lineColumn = rows.fieldIndex(QStringLiteral("FROMDTLKEY"));
    // An object whose lines lack one of the three source columns cannot transfer, and its cursor
    // is left where it was.
    if (typeColumn < 0 || keyColumn < 0 || lineColumn < 0)
        return;
    const int qtyColumn = rows.fieldIndex(QStringLiteral("QTY"));
    const bool hasQty = qtyColumn >= 0;
    // Most lines transfer nothing: theirs are read in place, and the cursor goes only to the lines
    // that do, and at last to the last line, where walking every line would leave it.
    for (int row = 0; row < rows.recordCount(); ++row) {
        const QVariant fromType = rows.cell(row, typeColumn);
        const QVariant fromKey = rows.cell(row, keyColumn);
        const QVariant fromDtl = rows.cell(row, lineColumn);
        // A type of blanks counts as none, and a line with only part of its source given is passed
        // over without an error.
        if (fromType.toString().trimmed().isEmpty() || fromKey.isNull() || !fromKey.isValid() || fromDtl.isNull() || !fromDtl.isValid())
            continue;
        // DTLKEY and QTY are read through the cursor below, so it has to be on this row.
        rows.setRecNo(row + 1);
        object.db().run(QStringLiteral("INSERT INTO ST_XTRANS (AUTOKEY, FROMDOCTYPE, FROMDOCKEY, FROMDTLKEY, TODOCTYPE, TODOCKEY, TODTLKEY, QTY) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {object.session().nextKey(QStringLiteral("GEN_KESTRIX_KEY")), fromType, fromKey, fromDtl, object.docType(), key,
                         rows.value(QStringLiteral("DTLKEY")), hasQty ? rows.value(qtyColumn) : QVariant()});
        // Without a QTY column the link is stored with an empty quantity, and there is nothing to
        // compare with the source.
        if (hasQty)
            checkTransferSource(object, fromType.toString().trimmed(), fromKey, fromDtl, rows.value(qtyColumn).toDouble());
    }
    if (rows.recordCount() > 0)
        rows.setRecNo(rows.recordCount());
}

// A stored document saved again (replaced, or knocking off anew) keeps what was paid on it, what it
// knocked off and what refunds drew on it (a deposit: its refunds and forfeits): its amount must
// still cover all of that.
void checkAmountCoversWhatWasDrawn(StandInBizObject &object, const QVariant &key)
{
    // The main table and the summary table are checked separately, as knock-offs may be recorded
    // against either.
    QStringList tables = {object.def().mainTable};
    if (!object.def().mirror.isEmpty())
        tables << object.def().mirror;
    for (const QString &table : std::as_const(tables)) {
        const QString upper = table.toUpper();
        // The prefix keeps its underscore here (AR_), so the ledger table is %1KNOCKOFF, not
        // %1_KNOCKOFF as in the functions above.
        const QString ledger = upper.left(3);
        QString drawn;
        QVariantList values;
        if (upper == QLatin1String("AR_DP") || upper == QLatin1String("AP_SI")) {
            drawn = QStringLiteral("SELECT COALESCE(SUM(CASE WHEN l.TRANSTYPE = 'REFUND' THEN l.PAYMENTAMOUNT ELSE l.AMOUNT END), 0) "
                                   "FROM %1DTL l WHERE l.DOCKEY = d.DOCKEY")
                        .arg(upper);
        } else if ((ledger == QLatin1String("AR_") || ledger == QLatin1String("AP_")) && hasColumn(object.catalog().table(table), "DOCAMT")) {
            // The part after the last underscore is the type that the ledger rows carry: AR_CN
            // gives CN. It is bound twice, for the document as target and as source.
            const QString type = upper.section(QLatin1Char('_'), -1);
            drawn = QStringLiteral("SELECT COALESCE(SUM(k.KOAMT), 0) FROM %1KNOCKOFF k "
                                   "WHERE (k.KNOCKOFFDOCKEY = d.DOCKEY AND k.DOCTYPE = ?) OR (k.FROMDOCKEY = d.DOCKEY AND k.FROMDOCTYPE = ?)")
                        .arg(ledger);
            values << type << type;
        } else {
            continue;
        }
        // The key goes last because the subselect, with its own parameters, stands before the
        // WHERE clause.
        values << key;
        FbStatement &query =
            object.db().run(QStringLiteral("SELECT d.DOCNO, COALESCE(d.DOCAMT, 0), (%1) FROM %2 d WHERE d.DOCKEY = ?").arg(drawn, upper), values);
        const bool found = query.next();
        const QString docNo = found ? query.value(0).toString() : QString();
        const double amount = found ? query.value(1).toDouble() : 0;
        const double settled = found ? query.value(2).toDouble() : 0;
        query.finish();
        // With 100 already drawn, an amount cut to 80 is refused and one of exactly 100 passes;
        // half a cent of difference is ignored.
        if (settled > amount + 0.005)
            throw AppError(QStringLiteral("%1 %2: its amount %3 is less than the %4 already paid, knocked off or refunded on it")
                               .arg(object.Name(), docNo, QString::number(amount, 'f', 2), QString::number(settled, 'f', 2)));
    }
}

} // namespace

namespace SideEffects {

// Refusals come first, before anything is changed. The steps after them run for a replaced record
// as well, except the last, which removes the summary row on deletion only.
void undo(StandInBizObject &object, const QVariant &key, bool deleting)
{
    if (deleting) {
        // A summary row goes with its document only.
        for (const BizObjectDef *owner : object.catalog().summaryOwners(object.def().mainTable)) {
            // The key is looked up in the main table of each object that uses this table for its
            // summary rows; a number found there means that the row belongs to that document.
            const QVariant docNo = object.db().scalar(QStringLiteral("SELECT DOCNO FROM %1 WHERE DOCKEY = ?").arg(owner->mainTable), {key});
            if (docNo.isValid() && !docNo.isNull())
                throw AppError(QStringLiteral("%1 %2 is the summary row of %3 %2; delete that document instead")
                                   .arg(object.Name(), docNo.toString(), owner->name));
        }
        // A document that payments or credit notes have knocked off stays until they are gone.
        const QString table = object.def().mirror.isEmpty() ? object.def().mainTable : object.def().mirror;
        // Where a summary table exists it decides the ledger, so a document with an AR_ mirror is
        // looked up in AR_KNOCKOFF.
        const QString ledger = table.left(3).toUpper();
        if (ledger == QLatin1String("AR_") || ledger == QLatin1String("AP_")) {
            const QVariant by = object.db().scalar(QStringLiteral("SELECT FIRST 1 FROMDOCTYPE FROM %1KNOCKOFF WHERE KNOCKOFFDOCKEY = ?").arg(ledger), {key});
            if (by.isValid() && !by.isNull())
                throw AppError(QStringLiteral("%1 %2 is knocked off by a %3 document; delete that first")
                                   .arg(object.Name(), object.master().table().value(object.def().codeColumn).toString(), by.toString().trimmed()));
        }
    }
    undoKnockOffs(object, key);
    // The sign is the opposite of the one apply passes, so a replaced document's old quantities
    // are taken back before the new ones are moved.
    StockQuantities::move(object, key, -1);
    if (object.dataSet(QStringLiteral("cdsDocDetail")))
        object.db().run(QStringLiteral("DELETE FROM ST_XTRANS WHERE TODOCKEY = ? AND TODOCTYPE = ?"), {key, object.docType()});
    if (isDepositLine(object)) {
        // Both the amount and the deposit's key are read from the stored line, since the record in
        // memory may already hold another amount. The line must therefore still exist when this
        // runs.
        const QString amount = depositAmountColumn(object);
        object.db().run(QStringLiteral("UPDATE %1 d SET d.UNAPPLIEDAMT = COALESCE(d.UNAPPLIEDAMT, 0) + "
                                       "(SELECT COALESCE(l.%2, 0) FROM %3 l WHERE l.DTLKEY = ?) "
                                       "WHERE d.DOCKEY = (SELECT l.DOCKEY FROM %3 l WHERE l.DTLKEY = ?)")
                            .arg(depositTable(object), amount, object.def().mainTable),
                        {key, key});
    }
    // Removed on a replacing save too, because payCashDocument inserts the row anew.
    if (isCashDocument(object))
        object.db().run(QStringLiteral("DELETE FROM GL_CB WHERE DOCKEY = ? AND DOCTYPE = ?"), {key, object.docType()});
    // A replaced document keeps its summary row, which holds what was paid on it. A row in GL_CB
    // is matched by document type as well as by key.
    if (deleting && !object.def().mirror.isEmpty()) {
        if (object.def().mirror.compare(QLatin1String("GL_CB"), Qt::CaseInsensitive) == 0)
            object.db().run(QStringLiteral("DELETE FROM GL_CB WHERE DOCKEY = ? AND DOCTYPE = ?"), {key, object.docType()});
        else
            object.db().run(QStringLiteral("DELETE FROM %1 WHERE DOCKEY = ?").arg(object.def().mirror), {key});
    }
}

// The order matters: the summary row must exist before payCashDocument updates it, and the
// knock-offs must be in the ledger before the amount is checked against them.
void apply(StandInBizObject &object, const QVariant &key)
{
    if (!object.def().mirror.isEmpty())
        writeMirror(object, key);
    if (isCashDocument(object))
        payCashDocument(object, key);
    applyKnockOffs(object, key);
    // Comes after applyKnockOffs so that the knock-offs just written count towards what the amount
    // has to cover.
    if (!object.isNew())
        checkAmountCoversWhatWasDrawn(object, key);
    writeTransfers(object, key);
    StockQuantities::move(object, key, 1);
    if (isDepositLine(object)) {
        MemTable &line = object.master().table();
        // The new amount comes from the record in memory; undo has already returned the stored one
        // to the deposit.
        const double amount = line.value(depositAmountColumn(object)).toDouble();
        const QVariant deposit = line.value(QStringLiteral("DOCKEY"));
        // Update first, then look: the deposit stays locked by this transaction from the update on.
        object.db().run(QStringLiteral("UPDATE %1 SET UNAPPLIEDAMT = COALESCE(UNAPPLIEDAMT, 0) - ? WHERE DOCKEY = ?").arg(depositTable(object)),
                        {amount, deposit});
        const double left = object.db().scalar(QStringLiteral("SELECT COALESCE(UNAPPLIEDAMT, 0) FROM %1 WHERE DOCKEY = ?").arg(depositTable(object)), {deposit}).toDouble();
        // A deposit with 200 left and a refund of 250 ends at -50 and is refused; adding the 250
        // back gives the 200 shown in the message.
        if (left < -0.005)
            throw AppError(QStringLiteral("%1: the %2 of %3 is more than what is left of deposit %4, %5")
                               .arg(depositAmountColumn(object), object.def().filter.value.toLower(), QString::number(amount, 'f', 2),
                                    line.value(QStringLiteral("DOCNO")).toString(), QString::number(left + amount, 'f', 2)));
    }
}

} // namespace SideEffects
