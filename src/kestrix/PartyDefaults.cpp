#include "PartyDefaults.h"

#include "SaveLookups.h"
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

PartyDefaults::PartyDefaults(StandInBizObject &object, SaveLookups &lookups)
    : m_object(object)
{
    const QString party = partyTable(object);
    if (party.isEmpty())
        return;
    MemTable &master = object.master().table();
    const TableDef &table = object.mainTable();
    const QVariant code = master.value(QStringLiteral("CODE"));
    if (blank(code))
        return;
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE CODE = ?");
    if (table.column(QStringLiteral("COMPANYNAME")) && blank(master.value(QStringLiteral("COMPANYNAME"))))
        m_name = lookups.ask(select.arg(QStringLiteral("COMPANYNAME"), party), {code});
    const bool hasTerms = table.column(QStringLiteral("TERMS")) != nullptr;
    const bool noTerms = hasTerms && blank(master.value(QStringLiteral("TERMS")));
    if (noTerms)
        m_terms = lookups.ask(select.arg(QStringLiteral("CREDITTERM"), party), {code});
    const QDate date = master.value(QStringLiteral("DOCDATE")).toDate();
    if (table.column(QStringLiteral("DUEDATE")) && !object.wasWritten(QStringLiteral("DUEDATE")) && date.isValid()) {
        m_date = date;
        // The document's own terms, else the company's.
        if (hasTerms && !noTerms)
            m_days = lookups.ask(QStringLiteral("SELECT TERMDAYS FROM TERMS WHERE CODE = ?"), {master.value(QStringLiteral("TERMS"))});
        else
            m_days = lookups.ask(QStringLiteral("SELECT t.TERMDAYS FROM %1 c JOIN TERMS t ON t.CODE = c.CREDITTERM WHERE c.CODE = ?").arg(party), {code});
    }
}

void PartyDefaults::fill(const SaveLookups &lookups) const
{
    MemTable &master = m_object.master().table();
    if (m_name >= 0 && !blank(lookups.answer(m_name)))
        master.setValue(QStringLiteral("COMPANYNAME"), lookups.answer(m_name));
    if (m_terms >= 0 && !blank(lookups.answer(m_terms)))
        master.setValue(QStringLiteral("TERMS"), lookups.answer(m_terms));
    if (m_days >= 0)
        master.setValue(QStringLiteral("DUEDATE"), m_date.addDays(lookups.answer(m_days).toInt()));
}
