/*
 * Decides, for a target table and one of its columns, whether the column is kept from the mapping
 * list and which default it starts with. Both answers are lookups in fixed name lists, with
 * exceptions chosen by table name. The two functions keep no changing state and do not consult
 * each other, so a column hidden by one can still get a default from the other.
 */
#include "DbTargetRules.h"

#include <QStringList>

namespace DbTargetRules {

namespace {

bool isTable(const QString &bizType, const char *table)
{
    return bizType.compare(QLatin1String(table), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isExcluded(const QString &bizType, const QString &column)
{
    static const QStringList everyTable = {QStringLiteral("AUTOKEY"), QStringLiteral("ROWVER"), QStringLiteral("ISACTIVE"),
                                           QStringLiteral("GIRO"), QStringLiteral("DTLKEY")};
    static const QStringList serviceTax = {
        QStringLiteral("PROCKEY"),     QStringLiteral("DOCDATE"),     QStringLiteral("TAXDATE"),     QStringLiteral("CODE"),
        QStringLiteral("NAME"),        QStringLiteral("TAXACCOUNT"),  QStringLiteral("TARIFF"),      QStringLiteral("TAXEXEMPTNO"),
        QStringLiteral("TAXEXPDATE"),  QStringLiteral("PERMITNO"),    QStringLiteral("ITEMCODE"),    QStringLiteral("SQTY"),
        QStringLiteral("FROMDTLKEY"),  QStringLiteral("GLTRANSKEY1"), QStringLiteral("GLTRANSKEY2"), QStringLiteral("CURRENCYCODE"),
        QStringLiteral("FROMTABLE"),   QStringLiteral("FROMDOCKEY"),  QStringLiteral("AMOUNT"),      QStringLiteral("TAXAMT"),
        QStringLiteral("AUTOPOST"),    QStringLiteral("SSTATTR")};
    // The lists hold upper-case names and contains() respects case, so the column is folded first:
    // "RowVer" is found as "ROWVER".
    const QString name = column.toUpper();
    if (everyTable.contains(name))
        return true;
    if (isTable(bizType, "SST_TR"))
        return serviceTax.contains(name);
    if (isTable(bizType, "ST_ITEM_PRICE"))
        return name == QLatin1String("TAGTYPE");
    return false;
}

QVariant defaultValue(const QString &bizType, const QString &column)
{
    static const QStringList mustHave = {
        QStringLiteral("CODE"),     QStringLiteral("SUBCODE"),     QStringLiteral("BANK"),       QStringLiteral("ACCNO"),  QStringLiteral("ACCNAME"),
        QStringLiteral("IDTYPE"),   QStringLiteral("ID"),          QStringLiteral("DOCNO"),      QStringLiteral("SEQ"),    QStringLiteral("FROMDOCTYPE"),
        QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME"), QStringLiteral("RATE"),      QStringLiteral("ISBASE"), QStringLiteral("BYEAR"),
        QStringLiteral("BMONTH"),   QStringLiteral("ALTCODE"),     QStringLiteral("CATEGORY")};
    static const QStringList zero = {QStringLiteral("OVERHEADCOST"), QStringLiteral("LOCALAMOUNT"), QStringLiteral("LOCALTAXAMT"),
                                     QStringLiteral("REFCOST"),      QStringLiteral("REFPRICE"),    QStringLiteral("STOCKVALUE"),
                                     QStringLiteral("DR"),           QStringLiteral("CR")};
    const QString name = column.toUpper();
    // SEQ is also in mustHave, so this exception has to come before that lookup; after it, a price
    // tag row would get the marker instead of no default.
    if (name == QLatin1String("SEQ") && isTable(bizType, "ST_ITEM_PRICE"))
        return {};
    if (mustHave.contains(name))
        return MustMapMarker;
    if (name == QLatin1String("QTY"))
        return QStringLiteral("1");
    if (zero.contains(name))
        return QStringLiteral("0");
    if (name == QLatin1String("LOCATION") || name == QLatin1String("PROJECT"))
        return QStringLiteral("----");
    if (name == QLatin1String("ISWASTAGE"))
        return QStringLiteral("F");
    // The table-specific UOM case must precede the general one below: ST_ITEM_BOM gets the
    // must-map marker, while other tables get "UNIT".
    if (name == QLatin1String("UOM") && (isTable(bizType, "ST_ITEM_BOM") || isTable(bizType, "ST_ITEM_ALT")))
        return MustMapMarker;
    if (name == QLatin1String("ACCOUNT") && isTable(bizType, "GL_BUDGET"))
        return MustMapMarker;
    if (name == QLatin1String("UOM"))
        return QStringLiteral("UNIT");
    // For ST_ITEM_PRICE this column is hidden by isExcluded, yet it still receives "C" here.
    if (name == QLatin1String("TAGTYPE"))
        return QStringLiteral("C");
    return {};
}

} // namespace DbTargetRules
