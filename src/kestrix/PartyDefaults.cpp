/*
 * Fills blank party details and the due date of a trade document in two steps. The constructor
 * adds its questions to the shared lookups and keeps their numbers; once those lookups have been
 * answered, fill() reads the answers by number and writes them to the master row. The object is
 * held by reference and must outlive this one.
 */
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
    // The first three characters of the main table decide the side: "SL_" and "AR_" mean a
    // customer, "PH_" and "AP_" a supplier.
    const QString ledger = object.def().mainTable.left(3).toUpper();
    if (ledger == QLatin1String("SL_") || ledger == QLatin1String("AR_"))
        return QStringLiteral("AR_CUSTOMER");
    if (ledger == QLatin1String("PH_") || ledger == QLatin1String("AP_"))
        return QStringLiteral("AP_SUPPLIER");
    return {};
}

} // namespace

// Each early return leaves the question numbers at -1, so fill() then changes nothing.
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
    const bool wantsName = table.column(QStringLiteral("COMPANYNAME")) && blank(master.value(QStringLiteral("COMPANYNAME")));
    const bool hasTerms = table.column(QStringLiteral("TERMS")) != nullptr;
    const bool noTerms = hasTerms && blank(master.value(QStringLiteral("TERMS")));
    const QDate date = master.value(QStringLiteral("DOCDATE")).toDate();
    // The test is whether the caller wrote the due date, not whether it is blank, so a date
    // already in the row is worked out again.
    const bool wantsDue = table.column(QStringLiteral("DUEDATE")) && !object.wasWritten(QStringLiteral("DUEDATE")) && date.isValid();
    // The customer's or supplier's row is looked up once for all it gives.
    QString row;
    // The join is added at the first use, so a document that needs nothing from its party adds
    // none.
    const auto partyRow = [&] {
        if (row.isEmpty())
            row = lookups.join(party, QStringLiteral("%1.CODE = ?"), {code});
        return row;
    };
    if (wantsName)
        m_name = lookups.column(partyRow(), QStringLiteral("COMPANYNAME"));
    if (noTerms)
        m_terms = lookups.column(partyRow(), QStringLiteral("CREDITTERM"));
    // Without terms of its own, the document's TERMS join hangs on the party row's CREDITTERM, so
    // the days can be asked for before that term is known.
    if (wantsDue) {
        m_date = date;
        // The document's own terms, else the company's.
        const QString terms = hasTerms && !noTerms ? lookups.join(QStringLiteral("TERMS"), QStringLiteral("%1.CODE = ?"), {master.value(QStringLiteral("TERMS"))})
                                                   : lookups.join(QStringLiteral("TERMS"), QStringLiteral("%1.CODE = ") + partyRow() + QStringLiteral(".CREDITTERM"), {});
        m_days = lookups.column(terms, QStringLiteral("TERMDAYS"));
    }
}

void PartyDefaults::fill(const SaveLookups &lookups) const
{
    MemTable &master = m_object.master().table();
    // A blank answer leaves the field as it was.
    if (m_name >= 0 && !blank(lookups.answer(m_name)))
        master.setValue(QStringLiteral("COMPANYNAME"), lookups.answer(m_name));
    if (m_terms >= 0 && !blank(lookups.answer(m_terms)))
        master.setValue(QStringLiteral("TERMS"), lookups.answer(m_terms));
    // 10 March with 30 days gives 9 April; an answer that is no number counts as 0 days, making
    // the document date the due date.
    if (m_days >= 0)
        master.setValue(QStringLiteral("DUEDATE"), m_date.addDays(lookups.answer(m_days).toInt()));
}
