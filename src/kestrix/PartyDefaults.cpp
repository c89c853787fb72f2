#include "PartyDefaults.h"

#include "StandInBizObject.h"

#include "MemTable.h"

namespace {

bool blank(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
}

// The customer or supplier table a document's CODE names; none for other records.
QString partyTable(const StandInBizObject &object)
{
    if (!object.def().isDocument() || !object.mainTable().column(QStringLiteral("CODE")))
        return {};
    const QString ledger = object.def().mainTable.left(3).toUpper();
    if (ledger == QLatin1String("SL_") || ledger == QLatin1String("AR_"))
        return QStringLiteral("AR_CUSTOMER");
    if (ledger == QLatin1String("PH_") || ledger == QLatin1String("AP_"))
        return QStringLiteral("AP_SUPPLIER");
    return {};
}

} // namespace

namespace PartyDefaults {

void fill(StandInBizObject &object)
{
    const QString party = partyTable(object);
    if (party.isEmpty())
        return;
    MemTable &master = object.master().table();
    const TableDef &table = object.mainTable();
    const QVariant code = master.value(QStringLiteral("CODE"));
    if (blank(code))
        return;
    const bool name = table.column(QStringLiteral("COMPANYNAME")) && blank(master.value(QStringLiteral("COMPANYNAME")));
    const bool hasTerms = table.column(QStringLiteral("TERMS")) != nullptr;
    const bool terms = hasTerms && blank(master.value(QStringLiteral("TERMS")));
    const QDate date = master.value(QStringLiteral("DOCDATE")).toDate();
    const bool due = table.column(QStringLiteral("DUEDATE")) && !object.wasWritten(QStringLiteral("DUEDATE")) && date.isValid();
    if (!name && !terms && !due)
        return;
    // The document's own terms, else the customer's.
    const QVariant given = hasTerms && !terms ? master.value(QStringLiteral("TERMS")) : QVariant(QMetaType(QMetaType::QString));
    FbStatement &query = object.db().run(QStringLiteral("SELECT c.COMPANYNAME, c.CREDITTERM, "
                                                        "(SELECT t.TERMDAYS FROM TERMS t WHERE t.CODE = COALESCE(CAST(? AS VARCHAR(10)), c.CREDITTERM)) "
                                                        "FROM %1 c WHERE c.CODE = ?")
                                             .arg(party),
                                         {given, code});
    const bool found = query.next();
    const QVariant companyName = found ? query.value(0) : QVariant();
    const QVariant creditTerm = found ? query.value(1) : QVariant();
    const int days = found ? query.value(2).toInt() : 0;
    query.finish();
    if (!found)
        return;
    if (name && !blank(companyName))
        master.setValue(QStringLiteral("COMPANYNAME"), companyName);
    if (terms && !blank(creditTerm))
        master.setValue(QStringLiteral("TERMS"), creditTerm);
    if (due)
        master.setValue(QStringLiteral("DUEDATE"), date.addDays(days));
}

} // namespace PartyDefaults
