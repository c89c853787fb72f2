/*
 * Holds the fixed rules for customer and supplier fields: which ones are left out and which value
 * a field starts with. blankBranchTemplate joins the two, filtering the branch fields and giving
 * each one left its default. The functions keep no state apart from constant tables built at first
 * use.
 */
#include "CustomerSupplierRules.h"

#include <QHash>

namespace CustomerSupplierRules {

bool masterExcluded(const QString &fieldName)
{
    // The comparison is case-sensitive: a name starting with "sds" is excluded, one starting with
    // "SDS" is not.
    return fieldName.startsWith(QLatin1String("sds")) || fieldName == QLatin1String("DIRTY")
        || fieldName == QLatin1String("LASTMODIFIED");
}

bool branchExcluded(const QString &fieldName)
{
    static const QStringList excluded {QStringLiteral("CODE"), QStringLiteral("DTLKEY"), QStringLiteral("BRANCHTYPE"),
                                       QStringLiteral("GEOCOORDINATE")};
    return excluded.contains(fieldName);
}

QVariant defaultValue(const QString &bizType, const QString &fieldName)
{
    // The two limits are numbers and the other values are texts. A field that is not in the table
    // gets an invalid QVariant, which means no default, unlike an empty text.
    static const QHash<QString, QVariant> defaults {
        {QStringLiteral("CODE"), QStringLiteral("<<New>>")},
        {QStringLiteral("AREA"), QStringLiteral("----")},
        {QStringLiteral("AGENT"), QStringLiteral("----")},
        {QStringLiteral("COMPANYCATEGORY"), QStringLiteral("----")},
        {QStringLiteral("CURRENCYCODE"), QStringLiteral("----")},
        {QStringLiteral("STATEMENTTYPE"), QStringLiteral("O")},
        {QStringLiteral("AGINGON"), QStringLiteral("I")},
        {QStringLiteral("STATUS"), QStringLiteral("A")},
        {QStringLiteral("CREDITTERM"), QStringLiteral("30 Days")},
        {QStringLiteral("CREDITLIMIT"), 30000},
        {QStringLiteral("OVERDUELIMIT"), 0},
        {QStringLiteral("ALLOWEXCEEDCREDITLIMIT"), QStringLiteral("T")},
        {QStringLiteral("ADDPDCTOCRLIMIT"), QStringLiteral("T")},
        {QStringLiteral("BRANCHNAME"), QStringLiteral("BILLING")},
    };
    // The keys are upper case, so "CreditTerm" finds "30 Days" as well.
    const QString name = fieldName.toUpper();
    // Kept out of the table because the value depends on the business type; a type other than
    // these two gets no default.
    if (name == QLatin1String("CONTROLACCOUNT")) {
        if (bizType == QLatin1String("AR_CUSTOMER"))
            return QStringLiteral("300-000");
        if (bizType == QLatin1String("AP_SUPPLIER"))
            return QStringLiteral("400-000");
        return {};
    }
    return defaults.value(name);
}

QList<TemplateRow> blankBranchTemplate(const QString &bizType, const QStringList &branchFields)
{
    QList<TemplateRow> rows;
    for (const QString &field : branchFields) {
        // Keeps the order of branchFields and leaves the mapping empty. From CODE and BRANCHNAME,
        // CODE is dropped and BRANCHNAME becomes a row with the default "BILLING".
        if (!branchExcluded(field))
            rows.append({field, QString(), defaultValue(bizType, field)});
    }
    return rows;
}

} // namespace CustomerSupplierRules
