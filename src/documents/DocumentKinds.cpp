/*
 * Holds the fixed tables that say how each kind of import document behaves, and answers questions
 * about them. A compact Row per kind is expanded by make into a full DocumentKind, with the lookup
 * master and column switches filled in from the kind's KindFamily. The list is built on the first
 * call of all() and then shared unchanged, so find and isPayment search the same objects for the
 * life of the program. familyOf and knockOffTypes work from the BizType text alone and do not need
 * that list.
 */
#include "DocumentKinds.h"

namespace {

// One choice here settles three fields in make: the detail data set, whether the kind is a master,
// and whether the extra knock-off mapping pass runs.
enum class Detail { Doc, KnockOff, Branch };
enum class Link { DocNoAndCompany, DocNo, Code, OpeningStock };

// Rows are filled by position, so a member added or moved here must be added or moved in every
// line of the table in build.
struct Row
{
    const char *bizType;
    const char *caption;
    DocumentPoster poster;
    OpeningBox box;
    Detail detail;
    Link link;
    bool transferRows;
};

DocumentKind make(const Row &row)
{
    DocumentKind kind;
    kind.bizType = QString::fromLatin1(row.bizType);
    kind.caption = QString::fromLatin1(row.caption);
    // Only kinds with branch details are masters, which in the table means AR_CUSTOMER and
    // AP_SUPPLIER.
    kind.isMaster = row.detail == Detail::Branch;
    kind.poster = row.poster;
    kind.openingBox = row.box;
    // This follows the poster, not the detail data set: AR_CN_KO also loads cdsKnockOff but posts
    // by PostToAccCNKO, so it does not get the item.
    kind.autoKnockOffItem = row.poster == DocumentPoster::PostToAccPM;
    // remove edits the string in place, so it works on a temporary copy and bizType keeps its
    // suffix: AR_CN_KO gives the business object AR_CN.
    kind.businessObject = QString(kind.bizType).remove(QStringLiteral("_KO"));
    switch (row.detail) {
    case Detail::Doc:
        kind.detailDataSet = QStringLiteral("cdsDocDetail");
        break;
    case Detail::KnockOff:
        kind.detailDataSet = QStringLiteral("cdsKnockOff");
        kind.knockOffMapPass = true;
        break;
    case Detail::Branch:
        kind.detailDataSet = QStringLiteral("cdsBranch");
        break;
    }
    // Set per kind, unlike showTransferColumns, which comes from the family: SL_QT has no transfer
    // rows although the SL family shows the transfer columns.
    kind.transferRows = row.transferRows;
    switch (row.link) {
    case Link::DocNoAndCompany:
        kind.link = {QStringLiteral("DocNo"), true, QStringLiteral("DocNo;Code")};
        break;
    case Link::DocNo:
        kind.link = {QStringLiteral("DocNo"), false, QStringLiteral("DocNo")};
        break;
    case Link::Code:
        kind.link = {QStringLiteral("Code"), false, QStringLiteral("Code")};
        break;
    case Link::OpeningStock:
        // The one link whose two sides differ in name: the rows are indexed by the column mapped
        // to OPENINGSTOCK but join the document list on Code.
        kind.link = {QStringLiteral("OPENINGSTOCK"), false, QStringLiteral("Code")};
        break;
    }
    // Needs bizType set above. A _KO kind still begins with its family's letters, so AR_CN_KO
    // takes the AR settings.
    const KindFamily &family = DocumentKinds::familyOf(kind.bizType);
    kind.bizMaster = family.bizMaster;
    kind.showCoCode = family.showCoCode;
    kind.showItemColumns = family.showItemColumns;
    kind.showTransferColumns = family.showTransferColumns;
    return kind;
}

QList<DocumentKind> build()
{
    using P = DocumentPoster;
    using B = OpeningBox;
    using D = Detail;
    using L = Link;
    // The order of these rows is the order all() hands out. BizTypes must stay unique, because
    // find stops at the first match.
    static const Row rows[] = {
        {"AR_CUSTOMER", "Maintain Customer - New...", P::PostToAccDRCR, B::NoBranchInfo, D::Branch, L::Code, false},
        {"AP_SUPPLIER", "Maintain Supplier - New...", P::PostToAccDRCR, B::NoBranchInfo, D::Branch, L::Code, false},
        {"AR_IV", "Customer Invoice...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AR_PM", "Customer Payment...", P::PostToAccPM, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"AR_DN", "Customer Debit Note...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AR_CN", "Customer Credit Note...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AR_CN_KO", "Customer Credit Note...- Knock Off", P::PostToAccCNKO, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"AR_CF", "Customer Refund...", P::PostToAccPM, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"AP_PI", "Supplier Invoice...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AP_SP", "Supplier Payment...", P::PostToAccPM, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"AP_SD", "Supplier Debit Note...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AP_SC", "Supplier Credit Note...", P::PostToAcc, B::IsOpening, D::Doc, L::DocNoAndCompany, false},
        {"AP_SC_KO", "Supplier Credit Note...- Knock Off", P::PostToAccCNKO, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"AP_SF", "Supplier Refund...", P::PostToAccPM, B::Hidden, D::KnockOff, L::DocNoAndCompany, false},
        {"SL_QT", "Quotation...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, false},
        {"SL_SO", "Sales Order...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"SL_DO", "Delivery Order...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"SL_IV", "Sales Invoice...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"SL_CS", "Cash Sales...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"SL_DN", "Debit Note...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"SL_CN", "Credit Note...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_PQ", "Purchase Request...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, false},
        {"PH_PO", "Purchase Order...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_GR", "Goods Received...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_PI", "Purchase Invoice...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_CP", "Cash Purchase...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_SD", "Purchase Debit Note...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"PH_SC", "Purchase Return...", P::PostToAcc, B::Hidden, D::Doc, L::DocNoAndCompany, true},
        {"GL_PV", "GL Cash Book - PV...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"GL_OR", "GL Cash Book - OR...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"GL_JE", "Journal Entry...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"GL_STOCK", "Maintain Stock Value...", P::PostToAccGLStk, B::Hidden, D::Doc, L::OpeningStock, false},
        {"ST_RC", "Stock Received...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"ST_IS", "Stock Issue...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"ST_AJ", "Stock Adjustment...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"ST_XF", "Stock Transfer...", P::PostToAcc, B::Hidden, D::Doc, L::DocNo, false},
        {"ST_AS", "Stock Item Assembly...", P::PostToAcc, B::SystemAutoDetail, D::Doc, L::DocNo, false},
        {"ST_DS", "Stock Item Disassembly...", P::PostToAcc, B::SystemAutoDetail, D::Doc, L::DocNo, false},
        {"PD_JO", "Job Order...", P::PostToAcc, B::SystemAutoDetail, D::Doc, L::DocNoAndCompany, false},
    };
    QList<DocumentKind> kinds;
    for (const Row &row : rows)
        kinds.append(make(row));
    return kinds;
}

} // namespace

OpeningBox DocumentKind::openingBoxWhen(bool master) const
{
    // The "- New" flag names the box "No Branch Info..." wherever the kind shows a box at all,
    // except where "System Auto Detail" is set after it.
    if (openingBox == OpeningBox::Hidden || openingBox == OpeningBox::SystemAutoDetail)
        return openingBox;
    // The caller's flag decides here, not the kind's own isMaster: AR_IV opened as master shows
    // NoBranchInfo, and AR_CUSTOMER opened without the flag shows IsOpening.
    return master ? OpeningBox::NoBranchInfo : OpeningBox::IsOpening;
}

namespace DocumentKinds {

// Both tables are static, so the returned reference stays valid after the call. The match is
// case-sensitive and looks only at the start of the text; the prefixes all differ, so their order
// does not matter.
const KindFamily &familyOf(const QString &bizType)
{
    using S = KindFamily::Side;
    // prefix, company master, side, trade, stock, item lines, stock lines, and the lookup columns shown
    static const QList<KindFamily> families {
        {QStringLiteral("AR"), QStringLiteral("AR_CUSTOMER"), S::Sales, false, false, false, false, true, false, false},
        {QStringLiteral("AP"), QStringLiteral("AP_SUPPLIER"), S::Purchase, false, false, false, false, true, false, false},
        {QStringLiteral("SL"), QStringLiteral("AR_CUSTOMER"), S::Sales, true, false, true, true, true, true, true},
        {QStringLiteral("PH"), QStringLiteral("AP_SUPPLIER"), S::Purchase, true, false, true, true, true, true, true},
        {QStringLiteral("GL"), QStringLiteral("AP_SUPPLIER"), S::None, false, false, false, false, false, false, false},
        {QStringLiteral("ST"), QStringLiteral("AR_CUSTOMER"), S::None, false, true, true, true, false, true, false},
        {QStringLiteral("PD"), QStringLiteral("AR_CUSTOMER"), S::None, false, false, true, false, false, false, false},
    };
    // Kept out of the list above because any text starts with an empty prefix, so as a list entry
    // it could match every BizType.
    static const KindFamily none {QString(), QStringLiteral("AP_SUPPLIER"), S::None, false, false, false, false, false, false, false};
    for (const KindFamily &family : families) {
        if (bizType.startsWith(family.prefix))
            return family;
    }
    return none;
}

const QList<DocumentKind> &all()
{
    // Built once, on first use, and const afterwards; the pointers find returns into this list
    // rely on it never changing.
    static const QList<DocumentKind> kinds = build();
    return kinds;
}

const DocumentKind *find(const QString &bizType)
{
    for (const DocumentKind &kind : all()) {
        if (kind.bizType == bizType)
            return &kind;
    }
    // Callers have to test for null before using the result, as isPayment does.
    return nullptr;
}

bool isPayment(const QString &bizType)
{
    const DocumentKind *kind = find(bizType);
    // An unknown BizType counts as no payment. So do the _KO credit notes, which have a poster of
    // their own.
    return kind && kind->poster == DocumentPoster::PostToAccPM;
}

// Expects the kind without its _KO suffix: AR_CN gives IV and DN, while AR_CN_KO would give an
// empty list. DocumentLineChecks puts the family prefix before these codes to name a table, so IV
// under AR becomes AR_IV.
QStringList knockOffTypes(const QString &baseKind)
{
    if (baseKind == QLatin1String("AR_PM") || baseKind == QLatin1String("AR_CN"))
        return {QStringLiteral("IV"), QStringLiteral("DN")};
    // A refund is set against credit notes and payments, the reverse of a payment, which is set
    // against invoices and debit notes.
    if (baseKind == QLatin1String("AR_CF"))
        return {QStringLiteral("CN"), QStringLiteral("PM")};
    if (baseKind == QLatin1String("AP_SP") || baseKind == QLatin1String("AP_SC"))
        return {QStringLiteral("PI"), QStringLiteral("SD")};
    if (baseKind == QLatin1String("AP_SF"))
        return {QStringLiteral("SC"), QStringLiteral("SP")};
    // An empty list also switches off the knock-off checks in DocumentLineChecks.
    return {};
}

QString openingBoxCaption(OpeningBox box)
{
    switch (box) {
    case OpeningBox::Hidden:
        return {};
    case OpeningBox::NoBranchInfo:
        return QStringLiteral("No Branch Info...");
    case OpeningBox::IsOpening:
        return QStringLiteral("Is Opening Transactions");
    case OpeningBox::SystemAutoDetail:
        return QStringLiteral("System Auto Detail");
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {};
}

QString openingBoxOption(const DocumentKind &kind, bool isMaster)
{
    // The isMaster passed in decides, not kind.isMaster. AR_CUSTOMER opened as master gives
    // NoDtl-AR_CUSTOMER; without the flag the name is empty, whatever box the kind shows.
    return isMaster ? QStringLiteral("NoDtl-") + kind.bizType : QString();
}

} // namespace DocumentKinds
