/*
 * Holds the list in DocumentKinds against a second, hand-written list, field by field and in the
 * same order. The first test walks both lists by index; the others look kinds up by name and check
 * the column flags, the exactness of the lookup, and the opening box with its caption and option.
 * Adding, removing or moving a kind therefore needs the same change in kKinds. The tests only read
 * constant data, so they do not depend on each other's order.
 */
#include "DocumentKinds.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using P = DocumentPoster;
using B = OpeningBox;

// One expected kind. The rows below fill it by position, so a field added or moved here must be
// added or moved in every row; two neighbouring fields of the same type could be swapped without a
// compile error. The texts are read as Latin-1 when compared.
struct KindCase
{
    // The key handed to DocumentKinds::find, unique within the list.
    const char *bizType;
    const char *caption;
    // True for AR_CUSTOMER and AP_SUPPLIER alone. It is the kind's own setting; openingBoxWhen
    // takes a separate flag that may differ from it.
    bool isMaster;
    // PostToAcc serves most rows. The payments and refunds (AR_PM, AR_CF, AP_SP, AP_SF) use
    // PostToAccPM, the two _KO kinds PostToAccCNKO, the two masters PostToAccDRCR, and GL_STOCK
    // PostToAccGLStk.
    P poster;
    // The box of the kind as listed. The last test covers how it changes with the flag the window
    // is opened with.
    B box;
    // True for the same four rows that use PostToAccPM. The _KO kinds stay false although they too
    // have cdsKnockOff as their detail.
    bool autoKnockOff;
    // AP_SUPPLIER for the AP_, PH_ and also the GL_ kinds; AR_CUSTOMER for the rest, stock and job
    // orders included.
    const char *bizMaster;
    // Equal to bizType except for the _KO kinds, which share the object of the plain credit note:
    // AR_CN_KO has AR_CN, AP_SC_KO has AP_SC.
    const char *businessObject;
    // Also decides the expected knockOffMapPass, which has no field of its own here.
    const char *detail;
    // True for the SL_ and PH_ kinds except the first of each family, SL_QT and PH_PQ.
    bool transfer;
    const char *linkTarget;
    // Goes together with the next field: true exactly where that one is "DocNo;Code", false where
    // it names a single field.
    bool linkWithCompany;
    // Field names joined by a semicolon, compared as one text, so their order counts.
    const char *linkMasterFields;
};

// Every kind as the window's creation and the menus give it.
const KindCase kKinds[] = {
    {"AR_CUSTOMER", "Maintain Customer - New...", true, P::PostToAccDRCR, B::NoBranchInfo, false, "AR_CUSTOMER", "AR_CUSTOMER", "cdsBranch", false, "Code", false, "Code"},
    {"AP_SUPPLIER", "Maintain Supplier - New...", true, P::PostToAccDRCR, B::NoBranchInfo, false, "AP_SUPPLIER", "AP_SUPPLIER", "cdsBranch", false, "Code", false, "Code"},
    {"AR_IV", "Customer Invoice...", false, P::PostToAcc, B::IsOpening, false, "AR_CUSTOMER", "AR_IV", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AR_PM", "Customer Payment...", false, P::PostToAccPM, B::Hidden, true, "AR_CUSTOMER", "AR_PM", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"AR_DN", "Customer Debit Note...", false, P::PostToAcc, B::IsOpening, false, "AR_CUSTOMER", "AR_DN", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AR_CN", "Customer Credit Note...", false, P::PostToAcc, B::IsOpening, false, "AR_CUSTOMER", "AR_CN", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AR_CN_KO", "Customer Credit Note...- Knock Off", false, P::PostToAccCNKO, B::Hidden, false, "AR_CUSTOMER", "AR_CN", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"AR_CF", "Customer Refund...", false, P::PostToAccPM, B::Hidden, true, "AR_CUSTOMER", "AR_CF", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"AP_PI", "Supplier Invoice...", false, P::PostToAcc, B::IsOpening, false, "AP_SUPPLIER", "AP_PI", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AP_SP", "Supplier Payment...", false, P::PostToAccPM, B::Hidden, true, "AP_SUPPLIER", "AP_SP", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"AP_SD", "Supplier Debit Note...", false, P::PostToAcc, B::IsOpening, false, "AP_SUPPLIER", "AP_SD", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AP_SC", "Supplier Credit Note...", false, P::PostToAcc, B::IsOpening, false, "AP_SUPPLIER", "AP_SC", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"AP_SC_KO", "Supplier Credit Note...- Knock Off", false, P::PostToAccCNKO, B::Hidden, false, "AP_SUPPLIER", "AP_SC", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"AP_SF", "Supplier Refund...", false, P::PostToAccPM, B::Hidden, true, "AP_SUPPLIER", "AP_SF", "cdsKnockOff", false, "DocNo", true, "DocNo;Code"},
    {"SL_QT", "Quotation...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_QT", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"SL_SO", "Sales Order...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_SO", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"SL_DO", "Delivery Order...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_DO", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"SL_IV", "Sales Invoice...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_IV", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"SL_CS", "Cash Sales...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_CS", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"SL_DN", "Debit Note...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_DN", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"SL_CN", "Credit Note...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "SL_CN", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_PQ", "Purchase Request...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_PQ", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
    {"PH_PO", "Purchase Order...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_PO", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_GR", "Goods Received...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_GR", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_PI", "Purchase Invoice...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_PI", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_CP", "Cash Purchase...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_CP", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_SD", "Purchase Debit Note...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_SD", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"PH_SC", "Purchase Return...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "PH_SC", "cdsDocDetail", true, "DocNo", true, "DocNo;Code"},
    {"GL_PV", "GL Cash Book - PV...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "GL_PV", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"GL_OR", "GL Cash Book - OR...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "GL_OR", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"GL_JE", "Journal Entry...", false, P::PostToAcc, B::Hidden, false, "AP_SUPPLIER", "GL_JE", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"GL_STOCK", "Maintain Stock Value...", false, P::PostToAccGLStk, B::Hidden, false, "AP_SUPPLIER", "GL_STOCK", "cdsDocDetail", false, "OPENINGSTOCK", false, "Code"},
    {"ST_RC", "Stock Received...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "ST_RC", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"ST_IS", "Stock Issue...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "ST_IS", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"ST_AJ", "Stock Adjustment...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "ST_AJ", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"ST_XF", "Stock Transfer...", false, P::PostToAcc, B::Hidden, false, "AR_CUSTOMER", "ST_XF", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"ST_AS", "Stock Item Assembly...", false, P::PostToAcc, B::SystemAutoDetail, false, "AR_CUSTOMER", "ST_AS", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"ST_DS", "Stock Item Disassembly...", false, P::PostToAcc, B::SystemAutoDetail, false, "AR_CUSTOMER", "ST_DS", "cdsDocDetail", false, "DocNo", false, "DocNo"},
    {"PD_JO", "Job Order...", false, P::PostToAcc, B::SystemAutoDetail, false, "AR_CUSTOMER", "PD_JO", "cdsDocDetail", false, "DocNo", true, "DocNo;Code"},
};

} // namespace

TEST(DocumentKindsTest, EveryKindWithItsCaptionPosterBoxesHostObjectsAndLink)
{
    // This has to stop the test on a difference, because the loop runs to the size of all() and
    // uses the same index on kKinds; a longer list would read past its end.
    ASSERT_EQ(DocumentKinds::all().size(), static_cast<qsizetype>(std::size(kKinds)));
    for (qsizetype i = 0; i < DocumentKinds::all().size(); ++i) {
        const KindCase &c = kKinds[i];
        SCOPED_TRACE(c.bizType);
        const DocumentKind &kind = DocumentKinds::all().at(i);
        EXPECT_EQ(kind.bizType, QString::fromLatin1(c.bizType)) << "kinds in the order of the menus' table";
        const DocumentKind *found = DocumentKinds::find(QString::fromLatin1(c.bizType));
        // Compares addresses, not contents: find must return the very element of all(), not a
        // copy. It also needs all() to give the same list on each call.
        ASSERT_EQ(found, &kind);
        EXPECT_EQ(kind.caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(kind.isMaster, c.isMaster);
        EXPECT_EQ(kind.poster, c.poster);
        EXPECT_EQ(kind.openingBox, c.box);
        EXPECT_EQ(kind.autoKnockOffItem, c.autoKnockOff);
        EXPECT_EQ(kind.bizMaster, QString::fromLatin1(c.bizMaster));
        EXPECT_EQ(kind.businessObject, QString::fromLatin1(c.businessObject));
        EXPECT_EQ(kind.detailDataSet, QString::fromLatin1(c.detail));
        EXPECT_EQ(kind.transferRows, c.transfer);
        // Derived from the detail data set: AR_PM with cdsKnockOff expects true, AR_IV with
        // cdsDocDetail expects false.
        EXPECT_EQ(kind.knockOffMapPass, QString::fromLatin1(c.detail) == QLatin1String("cdsKnockOff"));
        EXPECT_EQ(kind.link.target, QString::fromLatin1(c.linkTarget));
        EXPECT_EQ(kind.link.withCompany, c.linkWithCompany);
        EXPECT_EQ(kind.link.masterFields, QString::fromLatin1(c.linkMasterFields));
    }
}

TEST(DocumentKindsTest, LookupColumnsShownByTheKindsFamily)
{
    struct Case
    {
        const char *bizType;
        // Three independent answers: ST_XF shows item columns without a company code, and AR_PM a
        // company code without item columns.
        bool coCode, items, transfer;
    };
    // At least one kind stands for each prefix in the list. PD_JO shows none of the three, even
    // though its link carries the company.
    const Case cases[] = {
        {"SL_IV", true, true, true},     {"PH_GR", true, true, true},   {"AR_PM", true, false, false},
        {"AP_SUPPLIER", true, false, false}, {"ST_XF", false, true, false}, {"GL_JE", false, false, false},
        {"GL_STOCK", false, false, false},   {"PD_JO", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bizType);
        const DocumentKind *kind = DocumentKinds::find(QString::fromLatin1(c.bizType));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->showCoCode, c.coCode);
        EXPECT_EQ(kind->showItemColumns, c.items);
        EXPECT_EQ(kind->showTransferColumns, c.transfer);
    }
}

TEST(DocumentKindsTest, KindsCompareExactlyAndUnknownOnesAreNotServed)
{
    // Neither a difference in letter case nor a trailing blank is forgiven, and a null name gives
    // a null pointer as well.
    EXPECT_EQ(DocumentKinds::find(QStringLiteral("sl_iv")), nullptr);
    EXPECT_EQ(DocumentKinds::find(QStringLiteral("SL_IV ")), nullptr);
    EXPECT_EQ(DocumentKinds::find(QStringLiteral("AGENT")), nullptr);
    EXPECT_EQ(DocumentKinds::find(QString()), nullptr);

    // A set drops repeats, so it ends up smaller than the list if a name occurs twice. As find
    // returns one element per name, it could never reach the second.
    QSet<QString> names;
    for (const DocumentKind &kind : DocumentKinds::all())
        names.insert(kind.bizType);
    EXPECT_EQ(names.size(), DocumentKinds::all().size()) << "a BizType listed twice";
}

TEST(DocumentKindsTest, OpeningBoxFollowsTheNewFlagTheWindowIsOpenedWith)
{
    // An unattended entry whose description says "- New" opens any kind as a master; one that
    // does not opens a customer without "No Branch Info...".
    struct Case
    {
        const char *bizType;
        // The flag the window is opened with, not the kind's own isMaster: AR_IV is listed as no
        // master and is still tried with true.
        bool isMaster;
        B box;
        const char *caption;
        // "NoDtl-" and the bizType when opened as a master, otherwise empty. It does not depend on
        // the box: AR_PM as a master has a hidden box and still gets "NoDtl-AR_PM".
        const char *option;
    };
    // The flag switches only between IsOpening and NoBranchInfo, as the AR_CUSTOMER and AR_IV
    // pairs show. SystemAutoDetail and Hidden stay what they are: ST_AS and AR_PM are opened as
    // masters here and keep the box they are listed with.
    const Case cases[] = {
        {"AR_CUSTOMER", true, B::NoBranchInfo, "No Branch Info...", "NoDtl-AR_CUSTOMER"},
        {"AR_CUSTOMER", false, B::IsOpening, "Is Opening Transactions", ""},
        {"AR_IV", false, B::IsOpening, "Is Opening Transactions", ""},
        {"AR_IV", true, B::NoBranchInfo, "No Branch Info...", "NoDtl-AR_IV"},
        {"ST_AS", true, B::SystemAutoDetail, "System Auto Detail", "NoDtl-ST_AS"},
        {"PD_JO", false, B::SystemAutoDetail, "System Auto Detail", ""},
        {"AR_PM", true, B::Hidden, "", "NoDtl-AR_PM"},
        {"AR_CN_KO", false, B::Hidden, "", ""},
        {"SL_IV", false, B::Hidden, "", ""},
    };
    for (const Case &c : cases) {
        // AR_CUSTOMER and AR_IV each occur twice, so the name alone would not tell which case
        // failed.
        SCOPED_TRACE(std::string(c.bizType) + (c.isMaster ? " master" : ""));
        const DocumentKind *kind = DocumentKinds::find(QString::fromLatin1(c.bizType));
        ASSERT_NE(kind, nullptr);
        const OpeningBox box = kind->openingBoxWhen(c.isMaster);
        EXPECT_EQ(box, c.box);
        // The caption follows from the box alone, whereas the option below is worked out from the
        // kind and the flag.
        EXPECT_EQ(DocumentKinds::openingBoxCaption(box), QString::fromLatin1(c.caption));
        EXPECT_EQ(DocumentKinds::openingBoxOption(*kind, c.isMaster), QString::fromLatin1(c.option));
    }
}
