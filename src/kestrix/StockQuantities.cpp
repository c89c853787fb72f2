#include "StockQuantities.h"

#include "StandInBizObject.h"

#include "MemTable.h"

#include <QHash>
#include <QSet>

namespace {

bool isEmpty(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Which way a document moves the stock of its lines' items, and of its header item (assembly and
// disassembly); 0: it moves none. A line transferred from a document that moved it already
// (a delivery order into an invoice, goods received into a purchase invoice) moves it no more.
struct Movement
{
    int lines = 0;
    int header = 0;
    const char *movedBy = nullptr; // the source document types, as an SQL list
};

Movement movementOf(const QString &table)
{
    static const QHash<QString, Movement> movements = {
        {QStringLiteral("SL_DO"), {-1, 0, nullptr}},       {QStringLiteral("SL_ED"), {-1, 0, nullptr}},
        {QStringLiteral("SL_IV"), {-1, 0, "'DO', 'ED'"}},  {QStringLiteral("SL_CS"), {-1, 0, "'DO', 'ED'"}},
        {QStringLiteral("SL_CN"), {1, 0, nullptr}},        {QStringLiteral("PH_GR"), {1, 0, nullptr}},
        {QStringLiteral("PH_EG"), {1, 0, nullptr}},        {QStringLiteral("PH_PI"), {1, 0, "'GR', 'EG'"}},
        {QStringLiteral("PH_CP"), {1, 0, "'GR', 'EG'"}},   {QStringLiteral("PH_SC"), {-1, 0, nullptr}},
        {QStringLiteral("ST_RC"), {1, 0, nullptr}},        {QStringLiteral("ST_IS"), {-1, 0, nullptr}},
        {QStringLiteral("ST_AJ"), {1, 0, nullptr}},        {QStringLiteral("ST_AS"), {-1, 1, nullptr}},
        {QStringLiteral("ST_DS"), {1, -1, nullptr}},
    };
    return movements.value(table.toUpper());
}

// The rate of each unit of the given items, asked once for the record.
QHash<QPair<QString, QString>, double> unitRates(StandInBizObject &object, const QSet<QString> &items)
{
    QHash<QPair<QString, QString>, double> rates;
    if (items.isEmpty())
        return rates;
    const QVariantList values(items.begin(), items.end());
    const QStringList marks(values.size(), QStringLiteral("?"));
    FbStatement &query = object.db().run(QStringLiteral("SELECT CODE, UOM, RATE, ISBASE FROM ST_ITEM_UOM WHERE CODE IN (%1)").arg(marks.join(QStringLiteral(", "))), values);
    while (query.next()) {
        const QString item = query.value(0).toString();
        const double rate = query.value(2).isNull() ? 1.0 : query.value(2).toDouble();
        rates.insert({item, query.value(1).toString().trimmed().toUpper()}, rate);
        if (query.value(3).toInt() == 1)
            rates.insert({item, QString()}, rate);
    }
    query.finish();
    return rates;
}

// A row's RATE by its unit (the base unit's when it names none) and SQTY = QTY x RATE; a unit the
// item lacks keeps the rate given (Save refuses it).
void baseQuantity(MemTable &rows, int row, const QHash<QPair<QString, QString>, double> &rates, bool current)
{
    const auto cell = [&](const char *column) {
        const int index = rows.fieldIndex(QLatin1String(column));
        return current ? rows.value(index) : rows.cell(row, index);
    };
    const QVariant qty = cell("QTY");
    const auto found = rates.constFind({cell("ITEMCODE").toString(), cell("UOM").toString().trimmed().toUpper()});
    const QVariant given = cell("RATE");
    const double rate = found != rates.constEnd() ? found.value() : (isEmpty(given) ? 1.0 : given.toDouble());
    const QVariant sqty = isEmpty(qty) ? QVariant() : QVariant(qty.toDouble() * rate);
    if (given == QVariant(rate) && cell("SQTY") == sqty)
        return;
    if (!current)
        rows.setRecNo(row + 1);
    rows.setValue(QStringLiteral("RATE"), rate);
    rows.setValue(QStringLiteral("SQTY"), sqty);
    if (rows.fieldIndex(QStringLiteral("SUOMQTY")) >= 0 && current)
        rows.setValue(QStringLiteral("SUOMQTY"), sqty);
    if (!current)
        rows.post();
}

bool hasUnits(const MemTable &rows)
{
    for (const char *column : {"ITEMCODE", "UOM", "QTY", "RATE", "SQTY"}) {
        if (rows.fieldIndex(QLatin1String(column)) < 0)
            return false;
    }
    return true;
}

// Assembly and disassembly lines written without a quantity take their bill-of-materials quantity
// for each item the header makes or takes apart.
void bomQuantities(MemTable &master, MemTable &rows)
{
    const int qty = rows.fieldIndex(QStringLiteral("QTY"));
    const int bomQty = rows.fieldIndex(QStringLiteral("BOMQTY"));
    if (qty < 0 || bomQty < 0 || master.fieldIndex(QStringLiteral("QTY")) < 0)
        return;
    const QVariant made = master.value(QStringLiteral("QTY"));
    const double times = isEmpty(made) ? 1.0 : made.toDouble();
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (!isEmpty(rows.cell(row, qty)) || isEmpty(rows.cell(row, bomQty)))
            continue;
        rows.setRecNo(row + 1);
        rows.setValue(qty, rows.value(bomQty).toDouble() * times);
        rows.post();
    }
}

// The quantity an item's balance counts of a line, in base units.
QString lineQuantity(const TableDef &lines)
{
    if (lines.column(QStringLiteral("SQTY")))
        return QStringLiteral("COALESCE(d.SQTY, d.QTY)");
    return QStringLiteral("d.QTY * COALESCE((SELECT u.RATE FROM ST_ITEM_UOM u WHERE u.CODE = d.ITEMCODE AND u.UOM = d.UOM), 1)");
}

bool movesAgain(const Movement &movement, const QString &fromType)
{
    if (!movement.movedBy)
        return true;
    const QString type = fromType.trimmed().toUpper();
    return type.isEmpty() || !QLatin1String(movement.movedBy).contains(QLatin1Char('\'') + type + QLatin1Char('\''));
}

// What the document's lines and header move of each item, in base units and in the document's
// direction: as stored, or (for lines that keep their base quantity) as just written, read in
// place.
QHash<QString, double> itemQuantities(StandInBizObject &object, const QVariant &key, const Movement &movement, bool stored)
{
    QHash<QString, double> moved;
    const QString linesTable = object.def().dataSet(QStringLiteral("cdsDocDetail"))->table;
    const TableDef &lines = *object.catalog().table(linesTable);
    MemTable &rows = object.dataSet(QStringLiteral("cdsDocDetail"))->table();
    const int item = rows.fieldIndex(QStringLiteral("ITEMCODE"));
    const int sqty = rows.fieldIndex(QStringLiteral("SQTY"));
    const int fromType = rows.fieldIndex(QStringLiteral("FROMDOCTYPE"));
    if (!stored && sqty >= 0) {
        for (int row = 0; row < rows.recordCount(); ++row) {
            const QString code = rows.cell(row, item).toString();
            if (!code.trimmed().isEmpty() && (fromType < 0 || movesAgain(movement, rows.cell(row, fromType).toString())))
                moved[code] += movement.lines * rows.cell(row, sqty).toDouble();
        }
    } else {
        const QString again = movement.movedBy ? QStringLiteral(" AND (d.FROMDOCTYPE IS NULL OR d.FROMDOCTYPE NOT IN (%1))").arg(QLatin1String(movement.movedBy))
                                               : QString();
        FbStatement &query = object.db().run(QStringLiteral("SELECT d.ITEMCODE, SUM(%1) FROM %2 d WHERE d.DOCKEY = ?%3 GROUP BY d.ITEMCODE")
                                                 .arg(lineQuantity(lines), linesTable, again),
                                             {key});
        while (query.next())
            moved[query.value(0).toString()] += movement.lines * query.value(1).toDouble();
        query.finish();
    }
    if (movement.header == 0)
        return moved;
    QString code;
    double qty = 0;
    if (stored) {
        FbStatement &query = object.db().run(QStringLiteral("SELECT ITEMCODE, COALESCE(SQTY, QTY, 0) FROM %1 WHERE DOCKEY = ?").arg(object.def().mainTable), {key});
        if (query.next()) {
            code = query.value(0).toString();
            qty = query.value(1).toDouble();
        }
        query.finish();
    } else {
        MemTable &master = object.master().table();
        const QVariant base = master.value(QStringLiteral("SQTY"));
        code = master.value(QStringLiteral("ITEMCODE")).toString();
        qty = isEmpty(base) ? master.value(QStringLiteral("QTY")).toDouble() : base.toDouble();
    }
    if (!code.trimmed().isEmpty())
        moved[code] += movement.header * qty;
    return moved;
}

} // namespace

namespace StockQuantities {

void workOut(StandInBizObject &object)
{
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (!lines || !object.def().isDocument())
        return;
    MemTable &master = object.master().table();
    MemTable &rows = lines->table();
    bomQuantities(master, rows);
    const bool lineUnits = hasUnits(rows);
    const bool headerUnits = hasUnits(master);
    if (!lineUnits && !headerUnits)
        return;
    QSet<QString> items;
    if (lineUnits) {
        const int item = rows.fieldIndex(QStringLiteral("ITEMCODE"));
        for (int row = 0; row < rows.recordCount(); ++row) {
            const QString code = rows.cell(row, item).toString();
            if (!code.trimmed().isEmpty())
                items.insert(code);
        }
    }
    if (headerUnits && !master.value(QStringLiteral("ITEMCODE")).toString().trimmed().isEmpty())
        items.insert(master.value(QStringLiteral("ITEMCODE")).toString());
    if (items.isEmpty())
        return;
    const QHash<QPair<QString, QString>, double> rates = unitRates(object, items);
    if (lineUnits) {
        for (int row = 0; row < rows.recordCount(); ++row)
            baseQuantity(rows, row, rates, false);
    }
    if (headerUnits)
        baseQuantity(master, 0, rates, true);
}

void move(StandInBizObject &object, const QVariant &key, int direction)
{
    const Movement movement = movementOf(object.def().mainTable);
    if (movement.lines == 0)
        return;
    const QHash<QString, double> moved = itemQuantities(object, key, movement, direction < 0);
    for (auto it = moved.constBegin(); it != moved.constEnd(); ++it) {
        if (it.value() == 0)
            continue;
        const double qty = direction * it.value();
        object.db().run(QStringLiteral("UPDATE ST_ITEM SET BALSQTY = COALESCE(BALSQTY, 0) + ?, BALSUOMQTY = COALESCE(BALSUOMQTY, 0) + ? WHERE CODE = ?"),
                        {qty, qty, it.key()});
    }
}

void itemBalance(StandInBizObject &object)
{
    MemTable &master = object.master().table();
    MemTable &opening = object.dataSet(QStringLiteral("cdsOpeningBalance"))->table();
    const int qtyColumn = opening.fieldIndex(QStringLiteral("QTY"));
    double qty = 0;
    for (int row = 0; row < opening.recordCount(); ++row)
        qty += opening.cell(row, qtyColumn).toDouble();
    // What documents moved stays; the opening balance stored so far gives way to the new one.
    const double moved = object.isNew() ? 0.0
                                        : object.db().scalar(QStringLiteral("SELECT COALESCE(i.BALSQTY, 0) - COALESCE((SELECT SUM(o.QTY) FROM ST_ITEM_OPBAL o WHERE o.ITEMCODE = i.CODE), 0) "
                                                                            "FROM ST_ITEM i WHERE i.DOCKEY = ?"),
                                                             {object.recordKey()}).toDouble();
    master.setValue(QStringLiteral("BALSQTY"), moved + qty);
    master.setValue(QStringLiteral("BALSUOMQTY"), moved + qty);
}

} // namespace StockQuantities
