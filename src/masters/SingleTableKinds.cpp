/*
 * Answers from a BizType what the import of that record kind needs. The table in all() is the main
 * source; for a BizType the table lacks, find falls back on the part after the second underscore.
 * The same part, taken by lsBizType, steers IsExclude and GetDefaultValue, so refunds and forfeits
 * of customers and suppliers share one set of rules. The lists are function statics, built on
 * first use and not changed afterwards.
 */
#include "SingleTableKinds.h"

#include "TextUtils.h"

namespace SingleTableKinds {

namespace {

using Check = SingleTableKind::Check;
using Poster = SingleTableKind::Poster;

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Matches the whole BizType, so the refund and forfeit kinds, such as AR_DPDTL_REFUND, are not
// deposits here.
bool isDeposit(const QString &bizType)
{
    return same(bizType, QStringLiteral("AR_DP")) || same(bizType, QStringLiteral("AP_SI"));
}

bool inList(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

const QList<SingleTableKind> &all()
{
    // Each entry gives BizType, caption, check and poster by position, so a new member of the
    // struct must not shift these four. Building the list on first use also keeps it independent
    // of the start-up order of other statics.
    static const QList<SingleTableKind> kinds {
        {QStringLiteral("AGENT"), QStringLiteral("Maintain Agent..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("AREA"), QStringLiteral("Maintain Area..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("TERMS"), QStringLiteral("Maintain Term..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("PROJECT"), QStringLiteral("Maintain Project..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("COMPANYCATEGORY"), QStringLiteral("Maintain Company Category..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("MISC.TARIFF.OPF"), QStringLiteral("Maintain Tariff..."), Check::Tariff, Poster::PostToAcc},
        {QStringLiteral("MISC.SHIPPER.OPF"), QStringLiteral("Maintain Shipper..."), Check::Shipper, Poster::PostToAcc},
        {QStringLiteral("ST_GROUP"), QStringLiteral("Maintain Stock Group..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("ST_CATEGORY"), QStringLiteral("Maintain Stock Category..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("ST_PRICETAG"), QStringLiteral("Maintain Stock Price Tag..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("ST_LOCATION"), QStringLiteral("Maintain Location..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("ST_ITEM_MATRIX"), QStringLiteral("Maintain Stock Item Matrix Profile..."), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("CURRENCY"), QString(), Check::Plain, Poster::PostToAcc},
        {QStringLiteral("Sales.Points.OPF"), QStringLiteral("Points..."), Check::Point, Poster::PostToAccPointDP},
        {QStringLiteral("AR_DP"), QStringLiteral("Customer Deposit..."), Check::Deposit, Poster::PostToAccPointDP},
        {QStringLiteral("AP_SI"), QStringLiteral("Supplier Deposit..."), Check::Deposit, Poster::PostToAccPointDP},
        {QStringLiteral("AR_DPDTL_REFUND"), QStringLiteral("Customer Deposit - Refund..."), Check::Refund, Poster::PostToAccDPRefund},
        {QStringLiteral("AR_DPDTL_FORFEIT"), QStringLiteral("Customer Deposit - Forfeit..."), Check::Forfeit, Poster::PostToAccDPRefund},
        {QStringLiteral("AP_SIDTL_REFUND"), QStringLiteral("Supplier Deposit - Refund..."), Check::Refund, Poster::PostToAccDPRefund},
        {QStringLiteral("AP_SIDTL_FORFEIT"), QStringLiteral("Supplier Deposit - Forfeit..."), Check::Forfeit, Poster::PostToAccDPRefund},
    };
    return kinds;
}

SingleTableKind find(const QString &bizType)
{
    // A hit returns a copy with the table's spelling of the BizType: "agent" comes back as
    // "AGENT". The fallbacks further down keep the caller's spelling and have no caption.
    for (const SingleTableKind &kind : all()) {
        if (same(kind.bizType, bizType))
            return kind;
    }
    // An unlisted BizType is still recognised by its third part: "XX_YY_refund" yields REFUND
    // after upper-casing and gets the refund check and poster.
    const QString variant = lsBizType(bizType).toUpper();
    if (variant == QLatin1String("REFUND"))
        return {bizType, QString(), Check::Refund, Poster::PostToAccDPRefund};
    if (variant == QLatin1String("FORFEIT"))
        return {bizType, QString(), Check::Forfeit, Poster::PostToAccDPRefund};
    return {bizType, QString(), Check::Plain, Poster::PostToAcc};
}

QString hostDataSet(const QString &bizType)
{
    // The prefix covers each MISC kind, listed or not; the points kind has no such prefix and
    // needs its own test.
    if (bizType.startsWith(QStringLiteral("MISC."), Qt::CaseInsensitive) || same(bizType, QStringLiteral("Sales.Points.OPF")))
        return QStringLiteral("Main");
    return QStringLiteral("MainDataSet");
}

QString lsBizType(const QString &bizType)
{
    // The index counts from zero, so 2 picks the third part: "AR_DPDTL_REFUND" gives "REFUND", and
    // "ST_ITEM_MATRIX" gives "MATRIX", which no variant test matches.
    return GetDelimitedField(bizType, 2, QLatin1Char('_'));
}

QString lBizMaster(const QString &bizType)
{
    const QString upper = bizType.toUpper();
    // Apart from the points kind, the first two letters decide: ST_GROUP goes with customers,
    // AP_SI and TERMS with suppliers. Sales.Points.OPF begins with SA, not SL, and so has to be
    // named.
    if (upper.startsWith(QStringLiteral("AR")) || upper.startsWith(QStringLiteral("SL")) || upper.startsWith(QStringLiteral("ST"))
        || same(bizType, QStringLiteral("Sales.Points.OPF")))
        return QStringLiteral("AR_CUSTOMER");
    return QStringLiteral("AP_SUPPLIER");
}

bool isRefundOrForfeit(const QString &bizType)
{
    const QString variant = lsBizType(bizType).toUpper();
    return variant == QLatin1String("REFUND") || variant == QLatin1String("FORFEIT");
}

bool IsExclude(const QString &bizType, const QString &fieldName)
{
    static const QStringList always {QStringLiteral("DOCKEY"), QStringLiteral("AUTOKEY")};
    static const QStringList deposits {QStringLiteral("TAXDATE"), QStringLiteral("COMPANYCURRENCYCODE")};
    // AMOUNT is left out for refunds only; PAYMENTAMOUNT, PAYMENTPROJECT, BANKCHARGE and
    // CHEQUENUMBER for forfeits only. A change to one list does not carry over to the other.
    static const QStringList refunds {QStringLiteral("DTLKEY"), QStringLiteral("TRANSTYPE"), QStringLiteral("AREA"),
                                      QStringLiteral("AGENT"), QStringLiteral("CURRENCYRATE"), QStringLiteral("AMOUNT"),
                                      QStringLiteral("LOCALAMOUNT"), QStringLiteral("GAINLOSS"), QStringLiteral("GAINLOSSPOSTDATE")};
    static const QStringList forfeits {QStringLiteral("DTLKEY"), QStringLiteral("TRANSTYPE"), QStringLiteral("AREA"),
                                       QStringLiteral("AGENT"), QStringLiteral("CURRENCYRATE"), QStringLiteral("PAYMENTAMOUNT"),
                                       QStringLiteral("PAYMENTPROJECT"), QStringLiteral("LOCALAMOUNT"), QStringLiteral("GAINLOSS"),
                                       QStringLiteral("GAINLOSSPOSTDATE"), QStringLiteral("BANKCHARGE"), QStringLiteral("CHEQUENUMBER")};
    static const QStringList common {QStringLiteral("CHANGED"), QStringLiteral("CURRENCYCODE"), QStringLiteral("JOURNAL"),
                                     QStringLiteral("LOCALDOCAMT"), QStringLiteral("FROMDOCTYPE"), QStringLiteral("UPDATECOUNT"),
                                     QStringLiteral("CompanyCurrencyRate"), QStringLiteral("DocNoSetKey"), QStringLiteral("NextDocNo"),
                                     QStringLiteral("BankAcc"), QStringLiteral("oISDEFAULT"), QStringLiteral("oISACTIVE"),
                                     QStringLiteral("oCANCELLED"), QStringLiteral("ROWVER")};
    // These two lists hold whatever the kind; the later tests only add to them. Mixed spellings
    // such as DocNoSetKey do no harm, as inList ignores letter case.
    if (inList(always, fieldName) || inList(common, fieldName))
        return true;
    if (isDeposit(bizType) && inList(deposits, fieldName))
        return true;
    const QString variant = lsBizType(bizType).toUpper();
    if (variant == QLatin1String("REFUND"))
        return inList(refunds, fieldName);
    if (variant == QLatin1String("FORFEIT"))
        return inList(forfeits, fieldName);
    return false;
}

QVariant GetDefaultValue(const QString &bizType, const QString &fieldName)
{
    const QString name = fieldName.toUpper();
    // Compares exactly against the upper-cased name, so candidates must be written in capitals; a
    // lower-case one would not match.
    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *candidate : names) {
            if (name == QLatin1String(candidate))
                return true;
        }
        return false;
    };
    if (is({"SALES", "CASHSALES"}))
        return QStringLiteral("500-000");
    if (is({"SALESRETURNED"}))
        return QStringLiteral("510-000");
    if (is({"PURCHASE", "CASHPURCHASE"}))
        return QStringLiteral("610-000");
    if (is({"PURCHASERETURNED"}))
        return QStringLiteral("612-000");
    if (is({"ISACTIVE"}))
        return QStringLiteral("T");
    if (is({"TERMTYPE"}))
        return QStringLiteral("A");
    if (is({"BUYINGRATE", "SELLINGRATE", "CURRENCYRATE"}))
        return QStringLiteral("1");
    if (is({"PROJECTVALUE", "PROJECTCOST", "NONREFUNDABLE", "BANKCHARGE", "UNAPPLIEDAMT", "DOCAMT"}))
        return QStringLiteral("0");
    if (is({"SPECIALACCTYPE"}))
        return QStringLiteral("  ");
    if (is({"PARENT"}))
        return QStringLiteral("7");
    // These get a message in place of a value, marking a field that has to be mapped. They are the
    // names of mustMap and PAYMENTAMOUNT.
    if (is({"DOCNO", "CODE", "DOCDATE", "PAYMENTMETHOD", "DEPOSITACCOUNT", "PAYMENTAMOUNT"}))
        return QStringLiteral("Mapping Field can't be empty");
    if (is({"TERMS"}))
        return QStringLiteral("30 Days");
    if (is({"DESCRIPTION"})) {
        // The only default that depends on the kind: AR_DPDTL_FORFEIT gives "Deposit Forfeit",
        // AP_SI gives "Deposit For Account", and AGENT has none.
        const QString variant = lsBizType(bizType).toUpper();
        if (variant == QLatin1String("REFUND"))
            return QStringLiteral("Deposit Refund");
        if (variant == QLatin1String("FORFEIT"))
            return QStringLiteral("Deposit Forfeit");
        if (isDeposit(bizType))
            return QStringLiteral("Deposit For Account");
        return {};
    }
    if (is({"AREA", "AGENT", "PROJECT", "PAYMENTPROJECT"}))
        return QStringLiteral("----");
    if (is({"CANCELLED", "ISDEFAULT"}))
        return QStringLiteral("F");
    // An invalid QVariant differs from an empty text: it says there is no default at all.
    return {};
}

const QStringList &mustMap()
{
    static const QStringList names {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"),
                                    QStringLiteral("PAYMENTMETHOD"), QStringLiteral("DEPOSITACCOUNT")};
    return names;
}

} // namespace SingleTableKinds
