#include "StockQuantities.h"

#include "SaveLookups.h"
#include "StandInBizObject.h"

#include "MemTable.h"

#include <QHash>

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

// Where a table keeps a row's item, unit, quantity, unit rate and base quantity (-1: it keeps none).
struct UnitColumns
{
    explicit UnitColumns(const MemTable &rows)
        : item(rows.fieldIndex(QStringLiteral("ITEMCODE")))
        , uom(rows.fieldIndex(QStringLiteral("UOM")))
        , qty(rows.fieldIndex(QStringLiteral("QTY")))
        , rate(rows.fieldIndex(QStringLiteral("RATE")))
        , sqty(rows.fieldIndex(QStringLiteral("SQTY")))
        , suomQty(rows.fieldIndex(QStringLiteral("SUOMQTY")))
    {
    }
    bool present() const { return item >= 0 && uom >= 0 && qty >= 0 && rate >= 0 && sqty >= 0; }
    int item, uom, qty, rate, sqty, suomQty;
};

// A row's cell: the current row's (a header being written), or a line's read in place.
QVariant cellOf(MemTable &rows, int row, int column, bool current)
{
    return current ? rows.value(column) : rows.cell(row, column);
}

QPair<QString, QString> unitOf(MemTable &rows, const UnitColumns &c, int row, bool current)
{
    return {cellOf(rows, row, c.item, current).toString(), cellOf(rows, row, c.uom, current).toString().trimmed()};
}

// A row's RATE by its unit (the base unit's when it names none) and SQTY = QTY x RATE; a unit the
// item lacks keeps the rate given (Save refuses it). A line is written in place.
void baseQuantity(MemTable &rows, const UnitColumns &c, int row, const QVariant &known, bool current)
{
    const QVariant qty = cellOf(rows, row, c.qty, current);
    const QVariant given = cellOf(rows, row, c.rate, current);
    const QVariant stored = cellOf(rows, row, c.sqty, current);
    const double rate = !isEmpty(known) ? known.toDouble() : (isEmpty(given) ? 1.0 : given.toDouble());
    const QVariant sqty = isEmpty(qty) ? QVariant() : QVariant(qty.toDouble() * rate);
    if (!isEmpty(given) && given.toDouble() == rate && !isEmpty(stored) && stored.toDouble() == sqty.toDouble())
        return;
    if (!current) {
        rows.setCells(row, {{c.rate, rate}, {c.sqty, sqty}});
        return;
    }
    rows.setValue(c.rate, rate);
    rows.setValue(c.sqty, sqty);
    if (c.suomQty >= 0)
        rows.setValue(c.suomQty, sqty);
}

// Assembly and disassembly lines written without a quantity take their bill-of-materials quantity
// for each item the header makes or takes apart.
void bomLineQuantities(MemTable &master, MemTable &rows)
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

void bomQuantities(StandInBizObject &object)
{
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (lines && object.def().isDocument())
        bomLineQuantities(object.master().table(), lines->table());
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

UnitRates::UnitRates(StandInBizObject &object, SaveLookups &lookups)
    : m_object(object)
{
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (!lines || !object.def().isDocument())
        return;
    const auto ask = [&](const QPair<QString, QString> &unit) {
        if (unit.first.trimmed().isEmpty() || m_questions.contains(unit))
            return;
        const QString table = QStringLiteral("ST_ITEM_UOM");
        const QString rate = QStringLiteral("RATE");
        m_questions.insert(unit, unit.second.isEmpty() ? lookups.value(table, QStringLiteral("%1.CODE = ? AND %1.ISBASE = 1"), {unit.first}, rate)
                                                       : lookups.value(table, QStringLiteral("%1.CODE = ? AND %1.UOM = ?"), {unit.first, unit.second}, rate));
    };
    MemTable &rows = lines->table();
    const UnitColumns c(rows);
    if (c.present()) {
        for (int row = 0; row < rows.recordCount(); ++row)
            ask(unitOf(rows, c, row, false));
    }
    MemTable &master = object.master().table();
    const UnitColumns h(master);
    if (h.present())
        ask(unitOf(master, h, 0, true));
}

void UnitRates::fill(const SaveLookups &lookups) const
{
    if (m_questions.isEmpty())
        return;
    const auto rate = [&](const QPair<QString, QString> &unit) {
        const auto question = m_questions.constFind(unit);
        return question == m_questions.constEnd() ? QVariant() : lookups.answer(*question);
    };
    MemTable &rows = m_object.dataSet(QStringLiteral("cdsDocDetail"))->table();
    const UnitColumns c(rows);
    if (c.present()) {
        for (int row = 0; row < rows.recordCount(); ++row)
            baseQuantity(rows, c, row, rate(unitOf(rows, c, row, false)), false);
    }
    MemTable &master = m_object.master().table();
    const UnitColumns h(master);
    if (h.present())
        baseQuantity(master, h, 0, rate(unitOf(master, h, 0, true)), true);
}
