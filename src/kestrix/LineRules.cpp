/*
 * Fills in the rows and values a business object supplies by itself, writing straight into the
 * in-memory tables under its data sets. A new record gets its first detail rows and flags, an
 * appended document line gets its defaults, and bill of materials lines are built from the
 * header's item and quantity. Before a save the line amounts are worked out first, then the
 * document total, then the header amounts that derive from that total, so the order inside that
 * step matters. No state is kept here between calls; everything lives in the object passed in.
 */
#include "LineRules.h"

#include "LineAmounts.h"
#include "StandInBizObject.h"
#include "StockQuantities.h"

#include "MemTable.h"

#include <cmath>
#include <vector>

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Rounds to cents with halves going away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

namespace LineRules {

// Detail rows are posted here, so a new customer, supplier or stock item already holds one row
// when the caller first looks at it. The master flags are set only where the main table has the
// column.
void onNew(StandInBizObject &object)
{
    const QString table = object.def().mainTable;
    if (is(table, "AR_CUSTOMER") || is(table, "AP_SUPPLIER")) {
        MemTable &branch = object.dataSet(QStringLiteral("cdsBranch"))->table();
        branch.append();
        branch.setValue(QStringLiteral("BRANCHTYPE"), QStringLiteral("B"));
        branch.setValue(QStringLiteral("BRANCHNAME"), QStringLiteral("BILLING"));
        branch.post();
    } else if (is(table, "ST_ITEM")) {
        MemTable &uom = object.dataSet(QStringLiteral("cdsUOM"))->table();
        uom.append();
        uom.setValue(QStringLiteral("UOM"), QStringLiteral("UNIT"));
        uom.setValue(QStringLiteral("RATE"), 1.0);
        uom.setValue(QStringLiteral("ISBASE"), 1);
        uom.post();
    }
    // A single space, not an empty text, marks "no special type"; beforeSave puts the same space
    // back if the value was emptied since.
    if (object.mainTable().column(QStringLiteral("SPECIALACCTYPE")))
        object.master().table().setValue(QStringLiteral("SPECIALACCTYPE"), QStringLiteral(" "));
    if (object.mainTable().column(QStringLiteral("CANCELLED")))
        object.master().table().setValue(QStringLiteral("CANCELLED"), QStringLiteral("F"));
}

void onAppendLine(StandInDataSet &lines)
{
    if (!lines.isDocLines())
        return;
    MemTable &row = lines.table();
    for (const QString &flag : {QStringLiteral("TRANSFERABLE"), QStringLiteral("PRINTABLE")}) {
        // A negative index means these lines lack the column, which is then skipped.
        if (const int index = row.fieldIndex(flag); index >= 0)
            row.setValue(index, QStringLiteral("T"));
    }
    if (const int index = row.fieldIndex(QStringLiteral("TAXINCLUSIVE")); index >= 0)
        row.setValue(index, 0);
}

bool makesBomLines(const StandInBizObject &object)
{
    const QString table = object.def().mainTable;
    return is(table, "ST_AS") || is(table, "ST_DS") || is(table, "PD_JO");
}

// With linesAreOwn false, existing lines are kept and the result is false. Otherwise the lines are
// emptied first, so a cleared item code leaves the document with none.
bool fillBomLines(StandInBizObject &object, bool linesAreOwn)
{
    if (!makesBomLines(object))
        return false;
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (!linesAreOwn && lines->RecordCount() > 0)
        return false;
    MemTable &master = object.master().table();
    const QString item = master.value(QStringLiteral("ITEMCODE")).toString().trimmed();
    const QVariant qtyValue = master.value(QStringLiteral("QTY"));
    // A quantity not yet entered counts as 1, while an entered 0 stays 0 and gives lines of
    // quantity 0.
    const double qty = qtyValue.isNull() || !qtyValue.isValid() ? 1.0 : qtyValue.toDouble();
    lines->EmptyDataSet();
    if (item.isEmpty())
        return false;
    FbStatement &bom = object.db().run(QStringLiteral("SELECT SUBCODE, QTY, UOM, LOCATION, BATCH, OVERHEADCOST, ISWASTAGE FROM ST_ITEM_BOM WHERE CODE = ? ORDER BY SEQ, AUTOKEY"), {item});
    struct Line
    {
        QVariant item, qty, uom, location, batch, overhead, wastage;
    };
    // The components are copied out and the statement finished before the first Append, so no
    // query is still open while lines are being added.
    std::vector<Line> found;
    while (bom.next())
        found.push_back({bom.value(0), bom.value(1), bom.value(2), bom.value(3), bom.value(4), bom.value(5), bom.value(6)});
    bom.finish();
    MemTable &rows = lines->table();
    int seq = 1;
    for (const Line &line : found) {
        lines->Append();
        const auto set = [&](const char *column, const QVariant &value) {
            // QTY is the need for the whole order and BOMQTY the need for one unit: a component of
            // 2 on an order for 5 gets QTY 10 and BOMQTY 2.
            if (rows.fieldIndex(QLatin1String(column)) >= 0)
                rows.setValue(QLatin1String(column), value);
        };
        set("SEQ", seq++);
        set("ITEMCODE", line.item);
        set("QTY", line.qty.toDouble() * qty);
        set("BOMQTY", line.qty.toDouble());
        set("UOM", line.uom);
        set("LOCATION", line.location);
        set("BATCH", line.batch);
        set("OVERHEADCOST", line.overhead);
        set("ISWASTAGE", line.wastage);
        rows.post();
    }
    rows.first();
    return !found.empty();
}

void beforeSave(StandInBizObject &object)
{
    MemTable &master = object.master().table();
    const TableDef &table = object.mainTable();
    if (table.column(QStringLiteral("SPECIALACCTYPE")) && master.value(QStringLiteral("SPECIALACCTYPE")).toString().isEmpty())
        master.setValue(QStringLiteral("SPECIALACCTYPE"), QStringLiteral(" "));
    // Runs ahead of the line amounts because those multiply the QTY they find on each line.
    StockQuantities::bomQuantities(object);

    // Document totals from the lines.
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    // Fills empty AMOUNT and TAXAMT cells, which the total below reads. An unreadable discount
    // raises here, before DOCAMT is touched.
    if (lines)
        LineAmounts::workOut(object, *lines);
    // A document without lines keeps the DOCAMT it was given.
    if (lines && lines->RecordCount() > 0 && table.column(QStringLiteral("DOCAMT")) && lines->columnIndex(QStringLiteral("AMOUNT")) >= 0) {
        MemTable &rows = lines->table();
        const int amount = rows.fieldIndex(QStringLiteral("AMOUNT"));
        const int tax = rows.fieldIndex(QStringLiteral("TAXAMT"));
        const int inclusive = rows.fieldIndex(QStringLiteral("TAXINCLUSIVE"));
        const bool hasTax = tax >= 0 && inclusive >= 0;
        double total = 0;
        for (int row = 0; row < rows.recordCount(); ++row) {
            total += rows.cell(row, amount).toDouble();
            // An inclusive line's amount already contains its tax. A line of 100 plus 6 exclusive
            // tax and an inclusive line of 106 add 106 each, giving 212.
            if (hasTax && rows.cell(row, inclusive).toInt() == 0)
                total += rows.cell(row, tax).toDouble();
        }
        master.setValue(QStringLiteral("DOCAMT"), round2(total));
    }
    if (is(table.name, "AR_DP") || is(table.name, "AP_SI")) {
        // A deposit's amount is what was paid, and what is unapplied is that less its refunds and
        // forfeits: Kestrix works both out, whatever a window wrote into them (the deposit window
        // writes 0).
        const QVariant paid = master.value(QStringLiteral("PAYMENTAMOUNT"));
        // Without a payment amount DOCAMT stays as it is.
        if (!paid.isNull() && paid.isValid())
            master.setValue(QStringLiteral("DOCAMT"), paid);
        // A new deposit has nothing drawn on it, so no query runs. Refund rows count by
        // PAYMENTAMOUNT, all others by AMOUNT: 500 paid, 100 refunded and 50 forfeited leaves 350
        // unapplied.
        const double drawn = object.isNew() ? 0.0
                                            : object.db().scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN TRANSTYPE = 'REFUND' THEN PAYMENTAMOUNT ELSE AMOUNT END), 0) "
                                                                                "FROM %1DTL WHERE DOCKEY = ?").arg(table.name),
                                                                 {object.recordKey()}).toDouble();
        master.setValue(QStringLiteral("UNAPPLIEDAMT"), round2(master.value(QStringLiteral("DOCAMT")).toDouble() - drawn));
    }
    // Must follow every change to DOCAMT above. A total of 100 at rate 4.5 gives 450, and a
    // missing or non-positive rate counts as 1.
    if (table.column(QStringLiteral("LOCALDOCAMT")) && table.column(QStringLiteral("DOCAMT"))) {
        master.setValue(QStringLiteral("LOCALDOCAMT"), round2(master.value(QStringLiteral("DOCAMT")).toDouble() * LineAmounts::currencyRate(object)));
    }
    if (table.column(QStringLiteral("OUTSTANDING")) && table.column(QStringLiteral("PAYMENTAMT"))) {
        // Worked out again at each save: a DOCAMT of 250 with 100 paid leaves 150.
        master.setValue(QStringLiteral("OUTSTANDING"),
                        round2(master.value(QStringLiteral("DOCAMT")).toDouble() - master.value(QStringLiteral("PAYMENTAMT")).toDouble()));
    } else if (object.isNew() && table.column(QStringLiteral("OUTSTANDING")) && !object.wasWritten(QStringLiteral("OUTSTANDING"))) {
        // Without a PAYMENTAMT column only a new record starts with its full amount outstanding; a
        // value the caller wrote, or one on an existing record, is kept.
        master.setValue(QStringLiteral("OUTSTANDING"), master.value(QStringLiteral("DOCAMT")));
    }
    // Refunds and forfeits carry the number of the deposit they draw on.
    if (is(table.name, "AR_DPDTL") || is(table.name, "AP_SIDTL")) {
        const QString deposit = is(table.name, "AR_DPDTL") ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
        // The table name comes from the two literals above and the key is bound as a parameter.
        // When no deposit matches, DOCNO is left alone.
        const QVariant docNo = object.db().scalar(QStringLiteral("SELECT DOCNO FROM %1 WHERE DOCKEY = ?").arg(deposit), {master.value(QStringLiteral("DOCKEY"))});
        if (docNo.isValid() && !docNo.isNull())
            master.setValue(QStringLiteral("DOCNO"), docNo);
    }
    if (is(table.name, "ST_ITEM"))
        StockQuantities::itemBalance(object);
}

// Copies onto a stock item's header the values that are kept in its detail rows; other objects are
// left untouched.
void refreshCalculated(StandInBizObject &object)
{
    if (!is(object.def().mainTable, "ST_ITEM"))
        return;
    MemTable &master = object.master().table();
    MemTable &uom = object.dataSet(QStringLiteral("cdsUOM"))->table();
    for (int row = 0; row < uom.recordCount(); ++row) {
        // The first row flagged as base unit wins, and the loop stops there.
        if (uom.cell(row, uom.fieldIndex(QStringLiteral("ISBASE"))).toInt() == 1) {
            master.setValue(QStringLiteral("UOM"), uom.cell(row, uom.fieldIndex(QStringLiteral("UOM"))));
            master.setValue(QStringLiteral("REFCOST"), uom.cell(row, uom.fieldIndex(QStringLiteral("REFCOST"))));
            master.setValue(QStringLiteral("REFPRICE"), uom.cell(row, uom.fieldIndex(QStringLiteral("REFPRICE"))));
            break;
        }
    }
    MemTable &barcode = object.dataSet(QStringLiteral("cdsBarcode"))->table();
    // The header shows the first barcode row.
    if (barcode.recordCount() > 0 && barcode.fieldIndex(QStringLiteral("BARCODE")) >= 0)
        master.setValue(QStringLiteral("BARCODE"), barcode.cell(0, barcode.fieldIndex(QStringLiteral("BARCODE"))));
}

} // namespace LineRules
