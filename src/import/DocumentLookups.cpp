/*
 * Turns the texts of an imported row into the codes the server knows: company, payment method, and
 * item with its unit. Each lookup tries the most exact match first and moves to looser ones only
 * when that finds nothing; an empty code means that nothing matched. Answers, including the empty
 * ones, are kept per key so that repeated rows cost no further query, unless remembers() says
 * otherwise. startRun drops what one run has learned and belongs before the next. The document
 * kind given to the constructor decides between customers and suppliers.
 */
#include "DocumentLookups.h"

#include "CompanyLookup.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "MemTable.h"
#include "SqlText.h"

using SqlText::QuotedStr;

namespace {

// Separates a key from its unit in the answers of a run; it cannot stand in a cell.
const QChar kSeparator(0x1f);

// Moves the answer to its first row and returns the field trimmed, or an empty text when there is
// no row.
QString firstText(MemTable &answer, const QString &field)
{
    answer.first();
    return answer.eof() ? QString() : answer.asString(field).trimmed();
}

} // namespace

DocumentLookups::DocumentLookups(ImportServices &services, const QString &bizType, int buildNo)
    : m_services(services)
    , m_bizType(bizType)
    , m_baseKind(baseKindOf(bizType))
    , m_bizMaster(bizMasterOf(bizType))
    , m_buildNo(buildNo)
{
}

// "SL_IV_KO" becomes "SL_IV"; a kind without the suffix is unchanged.
QString DocumentLookups::baseKindOf(const QString &bizType)
{
    return QString(bizType).remove(QStringLiteral("_KO"));
}

// The first two letters decide: "SL_IV" gives AR_CUSTOMER, while "PH_PI", like any prefix not
// listed, gives AP_SUPPLIER.
QString DocumentLookups::bizMasterOf(const QString &bizType)
{
    static const QStringList customerPrefixes {QStringLiteral("AR"), QStringLiteral("SL"), QStringLiteral("ST"), QStringLiteral("PD")};
    return customerPrefixes.contains(bizType.left(2)) ? QStringLiteral("AR_CUSTOMER") : QStringLiteral("AP_SUPPLIER");
}

// m_itemCache is not cleared here: items already found carry over to the next run, whereas unknown
// items are asked for again.
void DocumentLookups::startRun()
{
    m_companies.clear();
    m_paymentMethods.clear();
    m_unitAnswers.clear();
    m_unknownItems.clear();
}

KxServer &DocumentLookups::server()
{
    return m_services.context().bizApp();
}

void DocumentLookups::open(const QString &statement, MemTable &answer)
{
    HostQuery::open(server(), statement, answer);
}

// The setting is read on each call, so a change in the context takes effect at the next lookup.
bool DocumentLookups::remembers() const
{
    return m_services.context().isClrData() != 1;
}

QString DocumentLookups::GetBizDocNo() const
{
    const QString kind = m_baseKind;
    if (kind == QLatin1String("SL_CS"))
        return QStringLiteral("AR_IV");
    if (kind == QLatin1String("PH_CP"))
        return QStringLiteral("AP_PI");
    static const QStringList cashBook {QStringLiteral("GL_PV"), QStringLiteral("GL_OR"), QStringLiteral("AR_PM"),
                                       QStringLiteral("AR_CF"), QStringLiteral("AP_SP"), QStringLiteral("AP_SF")};
    if (cashBook.contains(kind))
        return QStringLiteral("GL_CB");
    static const QStringList summarised {QStringLiteral("SL_IV"), QStringLiteral("SL_DN"), QStringLiteral("SL_CN"),
                                         QStringLiteral("PH_PI"), QStringLiteral("PH_SD"), QStringLiteral("PH_SC")};
    // The master table's first two letters replace those of the kind: "SL_IV" with AR_CUSTOMER
    // gives "AR" + "_IV" = "AR_IV", and "PH_SD" with AP_SUPPLIER gives "AP_SD".
    if (summarised.contains(kind))
        return (m_bizMaster.left(2) + kind.mid(2)).trimmed();
    return kind;
}

QString DocumentLookups::GetCompanyCode(const QString &key)
{
    // The key is compared as written, so two spellings of one company are looked up separately. A
    // remembered empty code also counts as known and is returned without a new search.
    if (remembers()) {
        const auto known = m_companies.constFind(key);
        if (known != m_companies.constEnd())
            return *known;
    }
    const QString code = CompanyLookup::GetCompanyCode(server(), m_buildNo, m_bizMaster, key).trimmed();
    if (remembers())
        m_companies.insert(key, code);
    return code;
}

QString DocumentLookups::GetPMCode(const QString &key)
{
    if (remembers()) {
        const auto known = m_paymentMethods.constFind(key);
        if (known != m_paymentMethods.constEnd())
            return *known;
    }
    // Only methods whose account is a cash or bank account can take a payment.
    const QString stem = QStringLiteral("SELECT A.Code FROM PMMETHOD A INNER JOIN GL_ACC B ON (A.CODE=B.CODE) "
                                        "WHERE A.JOURNAL IN ('CASH', 'BANK')  AND ");
    const QString literal = QuotedStr(key);
    // Three queries share the stem: equal code, equal second description, then a description that
    // merely contains the key. Each runs only if the one before gave no row, and the first row of
    // the last answer wins.
    MemTable answer;
    open(stem + QStringLiteral("A.Code=") + literal, answer);
    if (answer.isEmpty())
        open(stem + QStringLiteral("B.Description2=") + literal, answer);
    if (answer.isEmpty())
        open(stem + QStringLiteral("DESCRIPTION2 CONTAINING") + literal, answer);
    const QString code = firstText(answer, QStringLiteral("Code"));
    if (remembers())
        m_paymentMethods.insert(key, code);
    return code;
}

ItemLookup DocumentLookups::GetItemCode(const QString &key, const QString &uom)
{
    // Emptying the cache makes the search for the key below miss, so an item found by an earlier
    // call is read afresh.
    if (!remembers())
        m_itemCache.clear();
    // A unit given with the key is tried first as an exact pair. If the server does not know the
    // pair, the unit is dropped and the key alone decides, so the result may carry another unit
    // than the one asked for.
    if (!uom.trimmed().isEmpty()) {
        const QString unitKey = key + kSeparator + uom;
        ItemLookup confirmed;
        if (remembers() && m_unitAnswers.contains(unitKey)) {
            confirmed = m_unitAnswers.value(unitKey);
        } else {
            const QString statement = QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = ") + QuotedStr(key)
                                      + QStringLiteral(" AND UOM=") + QuotedStr(uom);
            m_services.context().log(statement);
            MemTable answer;
            open(statement, answer);
            if (!answer.isEmpty())
                confirmed = {firstText(answer, QStringLiteral("Code")), firstText(answer, QStringLiteral("UOM"))};
            // A refused pair is stored as an empty lookup, which saves the query next time but
            // still falls through to the search by key.
            if (remembers())
                m_unitAnswers.insert(unitKey, confirmed);
        }
        if (!confirmed.itemCode.isEmpty())
            return confirmed;
    }
    const auto cached = m_itemCache.constFind(key);
    if (cached != m_itemCache.constEnd())
        return *cached;
    if (remembers() && m_unknownItems.contains(key))
        return {};
    ItemLookup item = findItem(key);
    // A found item is stored even when nothing is to be remembered, as the next call clears the
    // cache before reading it.
    if (!item.itemCode.isEmpty())
        m_itemCache.insert(key, item);
    else if (remembers())
        m_unknownItems.insert(key);
    return item;
}

ItemLookup DocumentLookups::findItem(const QString &key)
{
    const QString literal = QuotedStr(key);
    MemTable answer;
    open(QStringLiteral("SELECT Code, Description2, Remark1, Remark2, Shelf FROM ST_ITEM  WHERE CODE=") + literal
             + QStringLiteral(" OR Description2=") + literal + QStringLiteral(" OR Remark1=") + literal
             + QStringLiteral(" OR Remark2=") + literal + QStringLiteral(" OR Shelf=") + literal,
         answer);
    // Kestrix may match without regard to case or trailing blanks; only the whole value counts.
    QString code;
    bool found = false;
    // The fields are the outer loop, so a better field beats an earlier row: for key "A1", a
    // second row with Code "A1" wins over a first row whose Remark1 is "A1".
    for (const char *field : {"Code", "Description2", "Remark1", "Remark2", "Shelf"}) {
        for (answer.first(); !answer.eof() && !found; answer.next()) {
            if (answer.asString(QLatin1String(field)) == key) {
                code = answer.asString(QStringLiteral("Code")).trimmed();
                found = true;
            }
        }
        if (found)
            break;
    }
    QString unit;
    // Barcode, alternative code, company item code and note follow in turn, each tried only while
    // the answer before it is empty. The first two can also name the unit.
    if (!found) {
        open(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_BARCODE  WHERE BarCode=") + literal, answer);
        unit = firstText(answer, QStringLiteral("UOM"));
        if (answer.isEmpty()) {
            open(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_ALT  WHERE AltCode=") + literal, answer);
            unit = firstText(answer, QStringLiteral("UOM"));
        }
        if (answer.isEmpty()) {
            // Sales documents name customers' own item codes, every other kind suppliers'.
            const QString companyType = m_bizType.startsWith(QLatin1String("SL")) ? QStringLiteral(" AND CType='C' ")
                                                                                 : QStringLiteral(" AND CType='S' ");
            open(QStringLiteral("SELECT Code FROM ST_ITEM_COMPANY  WHERE CompanyItemCode=") + literal + companyType, answer);
        }
        code = firstText(answer, QStringLiteral("Code"));
        if (answer.isEmpty()) {
            // CONTAINING only narrows the candidates: for key "A1" it also returns a note with the
            // line "A12", which FindCodeByNote rejects because a whole line must equal the key.
            open(QStringLiteral("SELECT Code, Note FROM ST_ITEM WHERE NOTE CONTAINING ") + literal, answer);
            code = CompanyLookup::FindCodeByNote(answer, key).trimmed();
        }
    }
    // A unit that came with a barcode or alternative code is kept; otherwise the item's base unit
    // with rate 1 is used. Without a code there is nothing to ask, and both parts are returned
    // empty unless a unit was found.
    if (unit.isEmpty() && !code.isEmpty()) {
        open(QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE RATE=1 AND ISBASE=1 AND CODE = ") + QuotedStr(code), answer);
        unit = firstText(answer, QStringLiteral("UOM"));
    }
    return {code, unit};
}
