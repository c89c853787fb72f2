/*
 * Holds the per-kind rules for mapping fields: which targets are excluded from the header and
 * detail lists, and which default each target starts with. PrepareExclList builds a list that
 * IsExclude then searches. GetDefaultValue walks one ordered rule table, and SetDefaultValue
 * applies it to whole mapping lists. The rules depend only on the kind string and the field name,
 * so a new kind takes part through its full name, its two-letter ending or its family side.
 */
#include "DocumentFieldRules.h"

#include "DocumentKinds.h"
#include "MemTable.h"

#include <functional>

namespace DocumentFieldRules {

namespace {

// The last two characters whatever comes before them, so "AR_DN" gives "DN". A name without such a
// code gives its tail as well: "AR_CUSTOMER" gives "ER", which no rule lists.
QString endingOf(const QString &bizType) { return bizType.right(2); }
bool isKnockOffKind(const QString &bizType) { return bizType.endsWith(QLatin1String("_KO")); }

bool isPaymentOrKnockOff(const QString &bizType)
{
    return DocumentKinds::isPayment(bizType) || isKnockOffKind(bizType);
}

// Some names are in mixed case, such as NextDocNo. That does no harm, because IsExclude ignores
// case, but a plain contains() on this list would miss them.
QStringList masterList(const QString &bizType)
{
    QStringList list {QStringLiteral("DOCKEY"), QStringLiteral("DUEDATE")};
    static const QStringList offerTaxDate {QStringLiteral("AR_CN"), QStringLiteral("SL_CN"), QStringLiteral("GL_JE"), QStringLiteral("GL_PV")};
    // TAXDATE stays available for purchase kinds and for the four kinds listed above. A knock-off
    // is left out here only because its own block below adds TAXDATE, which keeps the name from
    // appearing twice.
    if (DocumentKinds::familyOf(bizType).side != KindFamily::Side::Purchase && !offerTaxDate.contains(bizType) && !isKnockOffKind(bizType))
        list << QStringLiteral("TAXDATE");
    list << QStringLiteral("LOCALDOCAMT") << QStringLiteral("PAYMENTAMT") << QStringLiteral("CURRENCYCODE") << QStringLiteral("OUTSTANDING")
         << QStringLiteral("FROMDOCTYPE") << QStringLiteral("UPDATECOUNT") << QStringLiteral("NextDocNo") << QStringLiteral("CHANGED")
         << QStringLiteral("P_DOCNO");
    if (bizType == QLatin1String("GL_PV") || bizType == QLatin1String("GL_OR") || isKnockOffKind(bizType))
        list << QStringLiteral("DOCTYPE");
    list << QStringLiteral("DEPOSITKEY") << QStringLiteral("GLTRANSID") << QStringLiteral("DocNoSetKey") << QStringLiteral("FROMDOCKEY")
         << QStringLiteral("CompanyCurrencyRate") << QStringLiteral("JOURNAL") << QStringLiteral("LASTMODIFIED") << QStringLiteral("DIRTY")
         << QStringLiteral("PRINTCOUNT");
    // QTY is not among these: for the two kinds it is excluded from the detail list instead, so
    // the header keeps it.
    if (bizType == QLatin1String("ST_AS") || bizType == QLatin1String("ST_DS"))
        list << QStringLiteral("SUOMQTY") << QStringLiteral("DOCAMT") << QStringLiteral("SQTY") << QStringLiteral("RATE");
    // A knock-off loses most descriptive header fields on top of the common ones. DOCNO and CODE
    // are on neither part of the list, so they can still be mapped.
    if (isKnockOffKind(bizType)) {
        list << QStringLiteral("DOCNOEX") << QStringLiteral("DOCDATE") << QStringLiteral("POSTDATE") << QStringLiteral("TAXDATE")
             << QStringLiteral("DESCRIPTION") << QStringLiteral("AGENT") << QStringLiteral("AREA") << QStringLiteral("PROJECT")
             << QStringLiteral("CURRENCYRATE") << QStringLiteral("TAXEXEMPTNO") << QStringLiteral("CANCELLED")
             << QStringLiteral("ATTACHMENTS") << QStringLiteral("NOTE");
    }
    return list;
}

QStringList detailList(const QString &bizType)
{
    QStringList list {QStringLiteral("DTLKEY"), QStringLiteral("DOCKEY"), QStringLiteral("RATE"), QStringLiteral("SQTY"), QStringLiteral("OFFSETQTY")};
    // A journal entry keeps its local tax and taxable amounts as mappable line fields; for every
    // other kind they are excluded.
    if (bizType != QLatin1String("GL_JE"))
        list << QStringLiteral("LOCALTAXAMT") << QStringLiteral("TAXABLEAMT");
    list << QStringLiteral("LOCALAMOUNT") << QStringLiteral("FROMDOCKEY") << QStringLiteral("FROMDTLKEY") << QStringLiteral("AmountWithTax")
         << QStringLiteral("CHANGED") << QStringLiteral("TAXRATE") << QStringLiteral("CURRENCYCODE") << QStringLiteral("CURRENCYRATE")
         << QStringLiteral("CURRENCYAMOUNT") << QStringLiteral("LocalDRWithTax") << QStringLiteral("LocalCRWithTax")
         << QStringLiteral("GeoCoordinate");
    // The knock-off list of payments and knock-offs: Kestrix keeps its bookkeeping fields itself.
    if (isPaymentOrKnockOff(bizType)) {
        // DOCNO and KOAMT are not on this list, so the knock-off lines can still be mapped to
        // them. Adding either here would take it out of the mapping.
        list << QStringLiteral("UNIQUEKEY") << QStringLiteral("KNOCKOFFDOCKEY") << QStringLiteral("REFDOCKEY") << QStringLiteral("DOCAMT")
             << QStringLiteral("ORIGINALOUTSTANDING") << QStringLiteral("OUTSTANDING") << QStringLiteral("ACTUALLOCALKOAMT")
             << QStringLiteral("LOCALKOAMT") << QStringLiteral("KOTAXDATE") << QStringLiteral("GAINLOSS")
             << QStringLiteral("GAINLOSSPOSTDATE") << QStringLiteral("LOCALOUTSTANDING") << QStringLiteral("DOCNOEX")
             << QStringLiteral("DESCRIPTION") << QStringLiteral("DUEDATE") << QStringLiteral("PROJECT") << QStringLiteral("UPDATECOUNT")
             << QStringLiteral("DOCDATE") << QStringLiteral("POSTDATE") << QStringLiteral("KNOCKOFF") << QStringLiteral("AGENT")
             << QStringLiteral("AREA");
    }
    // The code belongs to the header record, where CompanyPoster writes it, so the branch lines do
    // not offer it. The header list for these kinds leaves CODE available.
    if (bizType == QLatin1String("AR_CUSTOMER") || bizType == QLatin1String("AP_SUPPLIER"))
        list << QStringLiteral("CODE");
    if (bizType == QLatin1String("ST_AS") || bizType == QLatin1String("ST_DS"))
        list << QStringLiteral("QTY");
    return list;
}

using KindTest = std::function<bool(const QString &bizType)>;

KindTest any() { return [](const QString &) { return true; }; }
// The lists are captured by value because the tests live on in the static rule table, long after
// the arguments of this call are gone.
KindTest kindIn(QStringList kinds) { return [kinds](const QString &b) { return kinds.contains(b); }; }
KindTest kindNotIn(QStringList kinds) { return [kinds](const QString &b) { return !kinds.contains(b); }; }
KindTest sideIs(KindFamily::Side side) { return [side](const QString &b) { return DocumentKinds::familyOf(b).side == side; }; }
// Tests only the two-letter ending, so one rule covers every prefix: "CN" passes for both AR_CN
// and SL_CN.
KindTest endingIn(QStringList endings) { return [endings](const QString &b) { return endings.contains(endingOf(b)); }; }

// One row of the default table: the value applies when the field is listed and the kind passes the
// test. Field names have to be upper case here, since GetDefaultValue upper-cases the name it
// looks up and then compares exactly.
struct DefaultRule
{
    QStringList fields; // upper case
    KindTest applies;
    QString value;
};

// Tried in order; the first rule naming the field whose kind test passes gives the default.
const QList<DefaultRule> &defaultRules()
{
    const QString marker = MustMapMarker;
    const QStringList noteKinds {QStringLiteral("AR_DN"), QStringLiteral("AR_CN"), QStringLiteral("AP_SD"), QStringLiteral("AP_SC")};
    const QStringList masters {QStringLiteral("AR_CUSTOMER"), QStringLiteral("AP_SUPPLIER")};
    // Built once, at the first call, and shared afterwards. Where a field has several rules, their
    // kind tests keep them apart: ACCOUNT for AP_SD fails the IV/DN and CN rules and takes
    // "610-000" from the PI/SD rule. A general rule placed above a narrower one for the same field
    // would hide it.
    static const QList<DefaultRule> rules {
        {{QStringLiteral("CODE")}, kindNotIn({QStringLiteral("ST_XF")}), marker},
        {{QStringLiteral("COMPANYNAME"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")}, kindIn(masters), marker},
        {{QStringLiteral("DOCNO"), QStringLiteral("DOCDATE")}, any(), marker},
        {{QStringLiteral("PAYMENTMETHOD")}, kindNotIn(noteKinds), marker},
        {{QStringLiteral("TERMS"), QStringLiteral("CREDITTERM")}, any(), QStringLiteral("30 Days")},
        {{QStringLiteral("CURRENCYRATE"), QStringLiteral("QTY"), QStringLiteral("MULTIPLY"), QStringLiteral("BOMQTY")}, any(), QStringLiteral("1")},
        {{QStringLiteral("CANCELLED"), QStringLiteral("ISWASTAGE")}, any(), QStringLiteral("F")},
        {{QStringLiteral("STATEMENTTYPE")}, any(), QStringLiteral("O")},
        {{QStringLiteral("AGINGON")}, any(), QStringLiteral("I")},
        {{QStringLiteral("STATUS")}, any(), QStringLiteral("A")},
        {{QStringLiteral("CREDITLIMIT")}, any(), QString::number(30000)},
        {{QStringLiteral("CONTROLACCOUNT")}, kindIn({QStringLiteral("AR_CUSTOMER")}), QStringLiteral("300-000")},
        {{QStringLiteral("CONTROLACCOUNT")}, kindIn({QStringLiteral("AP_SUPPLIER")}), QStringLiteral("400-000")},
        {{QStringLiteral("TRANSFERABLE"), QStringLiteral("PRINTABLE"), QStringLiteral("ALLOWEXCEEDCREDITLIMIT"), QStringLiteral("ADDPDCTOCRLIMIT")}, any(), QStringLiteral("T")},
        {{QStringLiteral("ACCOUNT")}, endingIn({QStringLiteral("IV"), QStringLiteral("DN")}), QStringLiteral("500-000")},
        {{QStringLiteral("ACCOUNT")}, endingIn({QStringLiteral("CN")}), QStringLiteral("510-000")},
        {{QStringLiteral("ACCOUNT")}, endingIn({QStringLiteral("PI"), QStringLiteral("SD")}), QStringLiteral("610-000")},
        {{QStringLiteral("ACCOUNT")}, endingIn({QStringLiteral("SC")}), QStringLiteral("612-000")},
        {{QStringLiteral("JOURNAL")}, sideIs(KindFamily::Side::Sales), QStringLiteral("SALES")},
        {{QStringLiteral("JOURNAL")}, sideIs(KindFamily::Side::Purchase), QStringLiteral("PURCHASE")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("IV")}), QStringLiteral("Sales")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("DN"), QStringLiteral("SD")}), QStringLiteral("Debit Note")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("CN")}), QStringLiteral("Sales Returned")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("PI")}), QStringLiteral("Purchase")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("SC")}), QStringLiteral("Purchase Return")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("RC")}), QStringLiteral("Stock Received")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("IS")}), QStringLiteral("Stock Issue")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("AJ")}), QStringLiteral("Stock Adjustment")},
        {{QStringLiteral("DESCRIPTION")}, endingIn({QStringLiteral("XF")}), QStringLiteral("Stock Transfer")},
        {{QStringLiteral("DESCRIPTION")}, kindIn({QStringLiteral("AR_PM"), QStringLiteral("AP_SP")}), QStringLiteral("Payment For Account")},
        {{QStringLiteral("DESCRIPTION")}, kindIn({QStringLiteral("AR_CF"), QStringLiteral("AP_SF")}), QStringLiteral("Refund")},
        {{QStringLiteral("AREA"), QStringLiteral("AGENT"), QStringLiteral("PROJECT"), QStringLiteral("LOCATION"), QStringLiteral("PAYMENTPROJECT"),
          QStringLiteral("CURRENCYCODE"), QStringLiteral("SHIPPER"), QStringLiteral("COMPANYCATEGORY")},
         any(), QStringLiteral("----")},
        {{QStringLiteral("DOCNOSETKEY"), QStringLiteral("TAXINCLUSIVE"), QStringLiteral("TAXAMT"), QStringLiteral("UNITPRICE"), QStringLiteral("KOAMT"),
          QStringLiteral("UNITCOST"), QStringLiteral("INITIALPURCHASECOST"), QStringLiteral("BANKCHARGE"), QStringLiteral("AMOUNT"),
          QStringLiteral("D_AMOUNT"), QStringLiteral("ASMCOST"), QStringLiteral("OVERHEADCOST"), QStringLiteral("PRINTCOUNT"),
          QStringLiteral("LANDINGCOST1"), QStringLiteral("LANDINGCOST2"), QStringLiteral("DR"), QStringLiteral("NONREFUNDABLE"),
          QStringLiteral("LOCALDR"), QStringLiteral("CR"), QStringLiteral("LOCALCR"), QStringLiteral("LOCALTAXAMT"),
          QStringLiteral("TAXABLEAMT"), QStringLiteral("OVERDUELIMIT")},
         any(), QStringLiteral("0")},
        {{QStringLiteral("DOCTYPE")}, kindIn(noteKinds), QStringLiteral("0")},
        {{QStringLiteral("OPENINGSTOCK"), QStringLiteral("CLOSINGSTOCK"), QStringLiteral("BALANCESTOCK"), QStringLiteral("SYEAR"), QStringLiteral("SMONTH")},
         kindIn({QStringLiteral("GL_STOCK")}), marker},
    };
    return rules;
}

} // namespace

bool isMustMapMarker(const QString &value)
{
    // The marker travels as an ordinary default value, so callers have to ask here before they
    // treat a default as text for a record. The comparison is exact, including case.
    return value == MustMapMarker;
}

QStringList PrepareExclList(const QString &bizType, QChar listType)
{
    // Only a capital 'M' selects the header list; any other character, a small 'm' included, gives
    // the detail list.
    return listType == QLatin1Char('M') ? masterList(bizType) : detailList(bizType);
}

bool IsExclude(const QStringList &exclList, const QString &fieldName)
{
    // Case is ignored because the lists mix spellings such as DOCKEY and CompanyCurrencyRate.
    return exclList.contains(fieldName, Qt::CaseInsensitive);
}

QString GetDefaultValue(const QString &bizType, const QString &fieldName)
{
    // Upper-cased to match the rule table, so callers may pass any spelling.
    const QString field = fieldName.toUpper();
    // A knock-off takes its dates from the documents it sets off, so its date is never a field
    // that must be mapped.
    if (field == QLatin1String("DOCDATE") && isKnockOffKind(bizType))
        return {};
    for (const DefaultRule &rule : defaultRules()) {
        // A rule that names the field but fails the kind test does not end the search. ACCOUNT for
        // SL_CN passes over the IV/DN rule and gets "510-000" from the CN rule.
        if (rule.fields.contains(field) && rule.applies(bizType))
            return rule.value;
    }
    // An empty result means that no rule applies, as for CODE in ST_XF or PAYMENTMETHOD in AR_CN.
    // It differs from the marker, which asks for a mapping.
    return {};
}

// Puts both mapping lists back to their starting state for the kind: every mapped field is cleared
// and the defaults are taken from the rules again. In the detail list the DOCNO and DESCRIPTION
// rows keep the default they have.
void SetDefaultValue(const QString &bizType, MemTable &master, MemTable &detail)
{
    const auto reset = [&bizType](MemTable &list, bool keepDocNoAndDescription) {
        // The destructor turns the controls on again even when a step of the loop throws; without
        // it such an error would leave the table's views switched off.
        struct Quiet
        {
            MemTable &table;
            explicit Quiet(MemTable &t) : table(t) { table.disableControls(); }
            ~Quiet() { table.enableControls(); }
        } quiet(list);
        for (list.first(); !list.eof(); list.next()) {
            // The loop moves the table's own cursor, so the target has to be read on each row
            // before that row is changed.
            const QString target = list.asString(QStringLiteral("TargetField"));
            list.edit();
            // Cleared on every row, also on the two whose default is kept below.
            list.setAsString(QStringLiteral("MappedField"), QString());
            // The names are compared with their case, so only rows stored as "DOCNO" and
            // "DESCRIPTION" are spared. With the flag false, as for the master list, every row
            // gets its default again, an empty one where no rule applies.
            if (!keepDocNoAndDescription || (target != QLatin1String("DOCNO") && target != QLatin1String("DESCRIPTION")))
                list.setAsString(QStringLiteral("DefaultValue"), GetDefaultValue(bizType, target));
            list.post();
        }
        // Leaves the list on its first row instead of past its end, before the controls are turned
        // on again.
        list.first();
    };
    reset(master, false);
    reset(detail, true);
}

} // namespace DocumentFieldRules
