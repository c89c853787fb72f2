/*
 * Describes the kinds of detail rows a stock item can have and the defaults of its fields, as
 * constant tables behind lookup functions. StockDetailSets builds the set list on first use, and
 * FindStockDetailSet returns pointers into it. StockBlankTemplate combines both tables: a set says
 * which fields to drop, and StockItemDefault supplies the default of each field that is left. The
 * poster later reads the key lists and fixed fields of the same sets.
 */
#include "StockItemSets.h"

#include <QHash>

namespace {

// Of the three helpers only this one carries content; the poster fills the other two kinds as it
// writes a row.
StockFixedField value(const QString &field, const QVariant &v)
{
    return {field, StockFixedField::Kind::Value, v};
}

StockFixedField itemCode(const QString &field)
{
    return {field, StockFixedField::Kind::ItemCode, {}};
}

StockFixedField counter(const QString &field)
{
    return {field, StockFixedField::Kind::Counter, {}};
}

QList<StockDetailSet> makeSets()
{
    const QStringList codeOnly {QStringLiteral("CODE")};
    const QStringList priceExcluded {QStringLiteral("DTLKEY"), QStringLiteral("CODE"), QStringLiteral("TAGTYPE"), QStringLiteral("SEQ")};
    // A price row of a new item must pass on four keys, one of a replaced item on QTY and UOM
    // alone.
    const QStringList priceNewKeys {QStringLiteral("QTY"), QStringLiteral("UOM"), QStringLiteral("PRICETAG"), QStringLiteral("COMPANY")};
    const QStringList priceReplaceKeys {QStringLiteral("QTY"), QStringLiteral("UOM")};
    const QStringList companyKeys {QStringLiteral("COMPANY"), QStringLiteral("COMPANYITEMCODE")};
    // Customer and supplier prices share these fixed fields and differ in the tag, "C" or "S". Seq
    // takes the poster's row counter, so the written rows are numbered 1, 2, 3.
    const auto price = [&](const QString &tag) {
        return QList<StockFixedField> {value(QStringLiteral("Dtlkey"), -1), value(QStringLiteral("TagType"), tag),
                                       counter(QStringLiteral("Seq")), itemCode(QStringLiteral("Code"))};
    };
    const QList<StockFixedField> codeFixed {itemCode(QStringLiteral("Code"))};
    // The entries are filled by position, so their order must follow the members of
    // StockDetailSet. Each fixed field is also named in its set's excluded list, which keeps blank
    // templates from offering a field the poster fills itself. A set's name can differ from
    // Kestrix's: cdsOpnBal stands for cdsOpeningBalance.
    return {
        {QStringLiteral("cdsUOM"), QStringLiteral("UOM"), QStringLiteral("cxGridUOM"), QStringLiteral("cdsUOM"),
         QStringLiteral("sdsUOM"), codeOnly, {QStringLiteral("RATE")}, {QStringLiteral("RATE")}, codeFixed, {}},
        {QStringLiteral("cdsOpnBal"), QStringLiteral("Opn Bal."), QStringLiteral("cxGridOpnBal"), QStringLiteral("cdsOpeningBalance"),
         QStringLiteral("sdsOpeningBalance"),
         {QStringLiteral("DOCKEY"), QStringLiteral("SEQ"), QStringLiteral("ITEMCODE"), QStringLiteral("UTDCOST"), QStringLiteral("TOTAL")},
         {QStringLiteral("QTY")}, {QStringLiteral("QTY")},
         {value(QStringLiteral("Dockey"), -1), itemCode(QStringLiteral("ItemCode"))}, {}},
        {QStringLiteral("cdsBarcode"), QStringLiteral("Barcode"), QStringLiteral("cxGridBarcode"), QStringLiteral("cdsBarcode"),
         QStringLiteral("sdsBarcode"), {QStringLiteral("AUTOKEY"), QStringLiteral("CODE")}, {QStringLiteral("BARCODE")},
         {QStringLiteral("BARCODE")}, {value(QStringLiteral("AutoKey"), -1), itemCode(QStringLiteral("Code"))}, {}},
        {QStringLiteral("cdsCategory"), QStringLiteral("Category"), QStringLiteral("cxGridCategory"), QStringLiteral("cdsCategory"),
         QStringLiteral("sdsCategory"), codeOnly, {QStringLiteral("CATEGORY")}, {QStringLiteral("CATEGORY")}, codeFixed, {}},
        {QStringLiteral("cdsAltItem"), QStringLiteral("Alternative"), QStringLiteral("cxGridAltItem"), QStringLiteral("cdsAltStockItem"),
         QStringLiteral("sdsAltStockItem"), codeOnly, {QStringLiteral("ALTCODE")}, {QStringLiteral("ALTCODE")}, codeFixed, {}},
        {QStringLiteral("cdsCustPrice"), QStringLiteral("Cust. Price"), QStringLiteral("cxGridCustPrice"), QStringLiteral("cdsCustomerPrice"),
         QStringLiteral("sdsCustomerPrice"), priceExcluded, priceNewKeys, priceReplaceKeys, price(QStringLiteral("C")), {}},
        {QStringLiteral("cdsSuppPrice"), QStringLiteral("Supp. Price"), QStringLiteral("cxGridSuppPrice"), QStringLiteral("cdsSupplierPrice"),
         QStringLiteral("sdsSupplierPrice"), priceExcluded, priceNewKeys, priceReplaceKeys, price(QStringLiteral("S")), {}},
        {QStringLiteral("cdsCustItem"), QStringLiteral("Cust. Item"), QStringLiteral("cxGridCustItem"), QStringLiteral("cdsCustomerItem"),
         QStringLiteral("sdsCustomerItem"), codeOnly, companyKeys, companyKeys, {}, QStringLiteral("C")},
        {QStringLiteral("cdsSuppItem"), QStringLiteral("Supp. Item"), QStringLiteral("cxGridSuppItem"), QStringLiteral("cdsSupplierItem"),
         QStringLiteral("sdsSupplierItem"), codeOnly, companyKeys, companyKeys, {}, QStringLiteral("S")},
    };
}

QHash<QString, QString> makeDefaults()
{
    // Keys must be in capitals, since StockItemDefault looks up the upper-cased name. The text for
    // CODE has to equal the poster's must-map marker, letter for letter, or it would be written as
    // an item's code.
    QHash<QString, QString> defaults {
        {QStringLiteral("CODE"), QStringLiteral("Mapping Field can't be empty")},
        {QStringLiteral("UOM"), QStringLiteral("UNIT")},
        {QStringLiteral("STOCKGROUP"), QStringLiteral("DEFAULT")},
        {QStringLiteral("ITEMTYPE"), QStringLiteral("-")},
        {QStringLiteral("ISACTIVE"), QStringLiteral("T")},
        {QStringLiteral("STOCKCONTROL"), QStringLiteral("T")},
        {QStringLiteral("SERIALNUMBER"), QStringLiteral("F")},
        {QStringLiteral("LOCATION"), QStringLiteral("----")},
        {QStringLiteral("PROJECT"), QStringLiteral("----")},
    };
    for (const char *zero : {"LEADTIME", "REFCOST", "REFPRICE", "MINQTY", "MAXQTY", "REORDERLEVEL", "BOM_LEADTIME", "BOM_ASMCOST", "BALSUOMQTY"})
        defaults.insert(QString::fromLatin1(zero), QStringLiteral("0"));
    // One table serves master and detail fields alike, so a name such as RATE has the same default
    // wherever it occurs.
    for (const char *one : {"RATE", "COSTINGMETHOD", "ISBASE", "REORDERQTY"})
        defaults.insert(QString::fromLatin1(one), QStringLiteral("1"));
    return defaults;
}

} // namespace

const QList<StockDetailSet> &StockDetailSets()
{
    // Lives until the program ends, so pointers into it stay valid while posters hold them.
    static const QList<StockDetailSet> sets = makeSets();
    return sets;
}

const StockDetailSet *FindStockDetailSet(const QString &name)
{
    for (const StockDetailSet &set : StockDetailSets()) {
        // Letter case counts: "cdsuom" finds nothing and gives null.
        if (set.name == name)
            return &set;
    }
    return nullptr;
}

bool StockItemMasterExcluded(const QString &field)
{
    static const QStringList excluded {QStringLiteral("DOCKEY"), QStringLiteral("UOM"), QStringLiteral("REFCOST"),
                                       QStringLiteral("REFPRICE"), QStringLiteral("BARCODE"), QStringLiteral("BALSQTY"),
                                       QStringLiteral("PICTURECLASS"), QStringLiteral("LASTMODIFIED"), QStringLiteral("DIRTY")};
    return excluded.contains(field, Qt::CaseInsensitive);
}

QVariant StockItemDefault(const QString &field, const QString &ctype)
{
    static const QHash<QString, QString> defaults = makeDefaults();
    const QString name = field.toUpper();
    // Answered ahead of the table because it depends on the set; without a ctype the result is
    // Null, so no default applies.
    if (name == QLatin1String("CTYPE"))
        return ctype.isEmpty() ? QVariant() : QVariant(ctype);
    const auto found = defaults.constFind(name);
    return found == defaults.constEnd() ? QVariant() : QVariant(found.value());
}

QList<TemplateRow> StockBlankTemplate(const StockDetailSet &set, const QStringList &kestrixFields)
{
    QList<TemplateRow> rows;
    for (const QString &field : kestrixFields) {
        // Compared with regard to letter case, so the entry "CODE" drops the field "CODE" but not
        // "Code".
        if (set.excluded.contains(field))
            continue;
        // No column is mapped yet; RATE, for example, starts with "1", and a field without a
        // default starts with Null.
        rows.append({field, QString(), StockItemDefault(field, set.ctype)});
    }
    return rows;
}
