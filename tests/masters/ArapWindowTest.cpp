/*
 * Drives the window that imports customers and suppliers from sheets and Access tables, and checks
 * what reaches the company database. A test picks the party type with use(), gets a window over a
 * fresh workbook from loaded(), adds branch templates with addTemplate(), posts, and reads the
 * result back with branchRows() and masterValue(). Records stay in the database after a posting,
 * so tests take new codes from code(), and they clear the collected message boxes before a step
 * whose boxes they compare. A second fixture runs the window unattended over pending files and
 * reads the outcome from the log.
 */
#include "HostedWindowTest.h"

#include "AutoPostList.h"
#include "DataPacket.h"
#include "DetailTemplatePanel.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MemTable.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "SqlText.h"
#include "TemplateSetList.h"
#include "TestPaths.h"
#include "TfmTableMultiARAP.h"
#include "TfrSpinEditFromTo.h"
#include "WindowFactory.h"
#include "WindowMenuItems.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using Rows = SampleFiles::Rows;

namespace {

// The biz type is also the name of the master table and the start of the names of settings files
// and pending files, so these two strings serve in SQL and in paths alike.
const QString kCustomer = QStringLiteral("AR_CUSTOMER");
const QString kSupplier = QStringLiteral("AP_SUPPLIER");

QString code(const QString &prefix = QStringLiteral("CB"))
{
    return ImportTestCompany::uniqueCode(prefix);
}

// Anything other than AR_CUSTOMER is taken for a supplier.
QString branchTable(const QString &bizType)
{
    return bizType == QLatin1String("AR_CUSTOMER") ? QStringLiteral("AR_CUSTOMERBRANCH") : QStringLiteral("AP_SUPPLIERBRANCH");
}

using Mapping = QList<QPair<QString, QString>>; // branch field, source column

} // namespace

class ArapWindowTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, as use() then overwrites the biz type and the caption in
        // the host.
        HostedWindowTest::SetUp();
        use(kCustomer);
    }

    // Changes the host alone, so it has to be called before the window it is meant for is made.
    void use(const QString &bizType)
    {
        host.bizType = bizType;
        host.caption = bizType == kCustomer ? QStringLiteral("Maintain Customer...") : QStringLiteral("Maintain Supplier...");
    }

    std::unique_ptr<TfmTableMultiARAP> window() { return make<TfmTableMultiARAP>(); }

    // A window with a fresh workbook of these rows loaded (one sheet: loaded at once).
    std::unique_ptr<TfmTableMultiARAP> loaded(const QStringList &header, const Rows &rows)
    {
        return loadedWith([this] { return window(); }, QStringLiteral("parties"), header, rows);
    }

    // A branch template made through the panel as a user makes one: "&New...", columns put on
    // the working rows, "&Save...". Returns its Seq.
    int addTemplate(TfmTableMultiARAP &w, const Mapping &mapping, const QList<QPair<QString, QString>> &defaults = {})
    {
        // The click opens a new template for editing, and the working rows filled below belong to
        // it. Nothing is kept under its number until the save click at the end.
        w.detailPanel()->cxBtnNewClick();
        const int seq = w.branches().editingSeq();
        MemTable &working = w.branches().working();
        // Looks for the row by its TargetField and moves the cursor of the working table to it,
        // since edit() and post() act on the current record. A target that is not there fails the
        // test, but the template is still saved.
        const auto setOn = [&working](const QString &target, const QString &field, const QString &value) {
            for (working.first(); !working.eof(); working.next()) {
                if (working.asString(QStringLiteral("TargetField")) == target) {
                    working.edit();
                    working.setAsString(field, value);
                    working.post();
                    return;
                }
            }
            ADD_FAILURE() << "no working row " << target.toStdString();
        };
        // A pair reads branch field first: {ADDRESS1, BILLADDR} writes BILLADDR into the
        // MappedField of the ADDRESS1 row. Fields not named here keep what the new template gave
        // them.
        for (const auto &entry : mapping)
            setOn(entry.first, QStringLiteral("MappedField"), entry.second);
        for (const auto &entry : defaults)
            setOn(entry.first, QStringLiteral("DefaultValue"), entry.second);
        w.detailPanel()->cxbtnSaveClick();
        return seq;
    }

    // Reads cells by row number, which leaves the cursor of the list alone. An empty result means
    // the target is there but unmapped, while "<no row>" means the list has no such target.
    QString mapped(TfmImportWindow &w, const QString &target) const
    {
        for (int row = 0; row < w.cdsTarget.recordCount(); ++row) {
            if (w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == target)
                return w.cdsTarget.cellText(row, w.cdsTarget.fieldIndex(QStringLiteral("MappedField")));
        }
        return QStringLiteral("<no row>");
    }

    // The branch rows of a record in the order they were made: "BRANCHTYPE|BRANCHNAME|ADDRESS1|PHONE1".
    QStringList branchRows(const QString &bizType, const QString &partyCode)
    {
        // Each column goes through COALESCE because one NULL would make the whole joined text
        // NULL. A billing branch with no address or phone then reads "B|BILLING||". The order by
        // DTLKEY lets tests compare the whole list.
        return host.sql(QStringLiteral("SELECT COALESCE(BRANCHTYPE, '') || '|' || COALESCE(BRANCHNAME, '') || '|' || "
                                       "COALESCE(ADDRESS1, '') || '|' || COALESCE(PHONE1, '') FROM %1 WHERE CODE = %2 ORDER BY DTLKEY")
                            .arg(branchTable(bizType), SqlText::QuotedStr(partyCode)));
    }

    QString masterValue(const QString &bizType, const QString &field, const QString &partyCode)
    {
        // The field and the table go into the statement as they are; the code alone is quoted. The
        // answer is empty both for a missing record and for an empty field, so tests ask for CODE
        // when they want to know whether a record exists.
        return host.sqlValue(QStringLiteral("SELECT %1 FROM %2 WHERE CODE = %3").arg(field, bizType, SqlText::QuotedStr(partyCode)));
    }

    // The record as Kestrix hands it out: its branch rows' names from the nested branch set.
    QStringList branchNamesFromXml(const QString &bizType, const QString &partyCode)
    {
        auto biz = host.server().BizObjects().Find(bizType);
        biz->Params().Find(QStringLiteral("Code")).SetAsString(partyCode);
        biz->Open();
        MemTable packet;
        // The data is copied into the packet before Close(), and from there on the packet is all
        // that is read.
        DataPacket::read(packet, biz->XMLData());
        biz->Close();
        QStringList names;
        // Any count but one comes back as a text such as "<0 records>", so the comparison in the
        // test fails and shows the count.
        if (packet.recordCount() != 1)
            return {QStringLiteral("<%1 records>").arg(packet.recordCount())};
        MemTable &branches = packet.detail(QStringLiteral("sdsBranch"));
        for (branches.first(); !branches.eof(); branches.next())
            names << branches.asString(QStringLiteral("BRANCHNAME"));
        return names;
    }
};

TEST_F(ArapWindowTest, CreationGivesThreeStepsTheMasterListAndTheBlankBranchTemplate)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Customer..."));
    EXPECT_EQ(w->contentMinimumSize(), QSize(800, 600));
    EXPECT_EQ(w->cxBtnPost->text(), QStringLiteral("&3. Post To A/c"));
    // The window is never shown here, so isVisible() would be false for any child. isVisibleTo()
    // tells whether the button would appear if the window did.
    EXPECT_FALSE(w->cxBtnVerify->isVisibleTo(w.get()));
    for (QWidget *disabled : std::initializer_list<QWidget *> {w->cxCBTable, w->cxBtnGetData, w->cxBtnPost, w->detailPanel()->cxBtnNew,
                                                               w->detailPanel()->cxbtnEdit, w->detailPanel()->cxbtnSave,
                                                               w->detailPanel()->cxBtnCancel})
        EXPECT_FALSE(disabled->isEnabled()) << disabled->objectName().toStdString();
    EXPECT_TRUE(w->btnGetFile->isEnabled());

    // The command panel's pop-up carries both settings items, and nothing about auto replace.
    QStringList popup;
    // The menu may hold hidden actions as well; what counts is what a user would see, in this
    // order.
    for (QAction *action : w->PopupMenu4->actions()) {
        if (action->isVisible())
            popup << action->text();
    }
    EXPECT_EQ(popup, (QStringList {QStringLiteral("&A. Save Setting..."), QStringLiteral("&B. Load Setting...")}));

    QStringList targets;
    for (int row = 0; row < w->cdsTarget.recordCount(); ++row)
        targets << w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField")));
    EXPECT_EQ(targets.first(), QStringLiteral("CODE"));
    EXPECT_TRUE(targets.contains(QStringLiteral("COMPANYNAME")));
    for (const char *left : {"DIRTY", "LASTMODIFIED", "sdsBranch", "sdsCreditControl"})
        EXPECT_FALSE(targets.contains(QLatin1String(left))) << left;

    // One template, Seq 0: the branch fields less those Kestrix fills, BRANCHNAME as "BILLING".
    EXPECT_EQ(w->branches().savedSeqs(), QList<int> {});
    // savedSeqs() is empty although template 0 exists: the blank template is not counted among the
    // saved ones and has to be asked for by its number.
    ASSERT_TRUE(w->branches().contains(0));
    QStringList fields;
    QVariant branchName;
    // No field of the blank template is mapped, and BRANCHNAME is the one with a default. The
    // value is kept aside in the loop and compared after it, so a missing BRANCHNAME row fails as
    // well.
    for (const TemplateRow &row : w->branches().templateRows(0)) {
        fields << row.target;
        EXPECT_TRUE(row.mapped.isEmpty());
        if (row.target == QLatin1String("BRANCHNAME"))
            branchName = row.defaultValue;
        else
            EXPECT_TRUE(row.defaultValue.isNull()) << row.target.toStdString();
    }
    EXPECT_EQ(branchName.toString(), QStringLiteral("BILLING"));
    EXPECT_TRUE(fields.contains(QStringLiteral("ADDRESS1")));
    for (const char *left : {"CODE", "DTLKEY", "BRANCHTYPE", "GEOCOORDINATE"})
        EXPECT_FALSE(fields.contains(QLatin1String(left))) << left;
}

TEST_F(ArapWindowTest, MasterDefaultsFollowTheBizType)
{
    struct Case
    {
        QString bizType;
        QString field;
        QString value;
    };
    const QList<Case> cases {
        {kCustomer, QStringLiteral("CONTROLACCOUNT"), QStringLiteral("300-000")},
        {kSupplier, QStringLiteral("CONTROLACCOUNT"), QStringLiteral("400-000")},
        {kCustomer, QStringLiteral("CODE"), QStringLiteral("<<New>>")},
        {kSupplier, QStringLiteral("AREA"), QStringLiteral("----")},
        {kCustomer, QStringLiteral("CURRENCYCODE"), QStringLiteral("----")},
        {kCustomer, QStringLiteral("STATEMENTTYPE"), QStringLiteral("O")},
        {kCustomer, QStringLiteral("AGINGON"), QStringLiteral("I")},
        {kSupplier, QStringLiteral("STATUS"), QStringLiteral("A")},
        {kCustomer, QStringLiteral("CREDITTERM"), QStringLiteral("30 Days")},
        {kCustomer, QStringLiteral("CREDITLIMIT"), QStringLiteral("30000")},
        {kSupplier, QStringLiteral("OVERDUELIMIT"), QStringLiteral("0")},
        {kCustomer, QStringLiteral("ALLOWEXCEEDCREDITLIMIT"), QStringLiteral("T")},
        {kCustomer, QStringLiteral("ADDPDCTOCRLIMIT"), QStringLiteral("T")},
        {kCustomer, QStringLiteral("COMPANYNAME"), QString()},
    };
    // The defaults are laid down when a window is made, so each case sets the biz type first and
    // then makes a window of its own.
    for (const Case &c : cases) {
        use(c.bizType);
        auto w = window();
        // Starting from "<no row>" keeps a missing field apart from an empty default. Without it
        // the COMPANYNAME case, which expects an empty text, would pass even if the row were gone.
        QString value = QStringLiteral("<no row>");
        for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
            if (w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == c.field)
                value = w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue")));
        }
        EXPECT_EQ(value, c.value) << c.bizType.toStdString() << " " << c.field.toStdString();
    }
}

TEST_F(ArapWindowTest, CustomersAndSuppliersGetABranchRowPerUsedTemplate)
{
    // Both party types go through the same steps; the tables and the control account are what
    // differ, so a failure names the biz type.
    for (const QString &bizType : {kCustomer, kSupplier}) {
        use(bizType);
        const QString a = code(), b = code();
        auto w = loaded({QStringLiteral("CODE"), QStringLiteral("COMPANYNAME"), QStringLiteral("BILLADDR"), QStringLiteral("SHIPNAME"),
                         QStringLiteral("SHIPADDR"), QStringLiteral("SHIPPHONE")},
                        {{a, QStringLiteral("Alpha"), QStringLiteral("1 Main St"), QStringLiteral("WAREHOUSE"), QStringLiteral("9 Dock Rd"),
                          QStringLiteral("555-1")},
                         {b, QStringLiteral("Beta"), QStringLiteral("2 Main St"), QStringLiteral("  "), QStringLiteral("unused"), QString()}});
        // Nobody mapped CODE: loading the sheet pairs a target with the column of the same name.
        EXPECT_EQ(mapped(*w, QStringLiteral("CODE")), QStringLiteral("CODE"));
        EXPECT_TRUE(w->detailPanel()->cxBtnNew->isEnabled());
        EXPECT_EQ(w->detailPanel()->cxlblType->text(), QStringLiteral("Branch"));
        EXPECT_TRUE(w->cxBtnPost->isEnabled());
        EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 2"));
        // The rows are only looked at (and deleted through the navigator); the grid has no pop-up.
        EXPECT_FALSE(w->DBTV->model()->flags(w->DBTV->model()->index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_EQ(w->DBTV->contextMenuPolicy(), Qt::NoContextMenu);
        // Record numbers start at 1, so this is the last of the two rows. Moving the cursor turns
        // the label from a count into a position, and the expected text ends in a space.
        w->cdsData.setRecNo(2);
        EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record 2 of 2 "));

        // Template 1 fills the billing branch Kestrix makes; template 2 maps BRANCHNAME, so a blank
        // name gives that record no second branch; an unmapped field with no default is not written.
        EXPECT_EQ(addTemplate(*w, {{QStringLiteral("ADDRESS1"), QStringLiteral("BILLADDR")}}), 1);
        EXPECT_EQ(addTemplate(*w,
                              {{QStringLiteral("BRANCHNAME"), QStringLiteral("SHIPNAME")},
                               {QStringLiteral("ADDRESS1"), QStringLiteral("SHIPADDR")},
                               {QStringLiteral("PHONE1"), QStringLiteral("SHIPPHONE")}}),
                  2);
        // One click posts both rows, and for each row it goes through both templates.
        w->cxBtnPostClick();

        EXPECT_EQ(boxes.last(), QStringLiteral("Record(s) successfully posted to database"));
        EXPECT_EQ(masterValue(bizType, QStringLiteral("COMPANYNAME"), a), QStringLiteral("Alpha"));
        EXPECT_EQ(masterValue(bizType, QStringLiteral("CONTROLACCOUNT"), a),
                  bizType == kCustomer ? QStringLiteral("300-000") : QStringLiteral("400-000"));
        // Record a has a SHIPNAME, so template 2 adds WAREHOUSE after the billing branch. Just the
        // billing branch has type B. Its phone stays empty because template 1 maps ADDRESS1 alone.
        EXPECT_EQ(branchRows(bizType, a),
                  (QStringList {QStringLiteral("B|BILLING|1 Main St|"), QStringLiteral("|WAREHOUSE|9 Dock Rd|555-1")}))
            << bizType.toStdString();
        // The SHIPNAME of record b is two spaces, which counts as blank. Template 2 is passed over
        // for it, though SHIPADDR holds "unused".
        EXPECT_EQ(branchRows(bizType, b), (QStringList {QStringLiteral("B|BILLING|2 Main St|")})) << bizType.toStdString();
        // Reads the same branches by another way, through the business object and its XML, to show
        // that the rows hang on the record and are not merely in the table.
        EXPECT_EQ(branchNamesFromXml(bizType, a), (QStringList {QStringLiteral("BILLING"), QStringLiteral("WAREHOUSE")}));
    }
}

TEST_F(ArapWindowTest, OnlyTheBlankTemplateWritesNoBranchAndALoneTemplateTwoAppends)
{
    const QString a = code(), b = code();
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("ADDRESS1")}, {{a, QStringLiteral("Kept out")}});
    // No template has been saved yet, so the branch that results is the one Kestrix makes by
    // itself, without the address from the sheet.
    w->cxBtnPostClick();
    // ADDRESS1 is a branch field only: the master list has no such row to map.
    EXPECT_EQ(branchRows(kCustomer, a), (QStringList {QStringLiteral("B|BILLING||")}));

    // The same window posts a second time. The row needs a new code first, as a code that is
    // already in the database is refused.
    w->cdsData.first();
    w->cdsData.edit();
    w->cdsData.setAsString(QStringLiteral("CODE"), b);
    w->cdsData.post();
    // Two templates are made and the first is removed, which leaves number 2 alone. Being the sole
    // template does not turn it into the one that fills the billing branch: its row is added after
    // it.
    addTemplate(*w, {});
    addTemplate(*w, {}, {{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE")}});
    w->branches().remove(1);
    // With BRANCHNAME unmapped every record gets the row, named by the template's default.
    w->cxBtnPostClick();
    // "Kept out" arrives although the test mapped nothing: a new template pairs ADDRESS1 with the
    // sheet column of the same name. BRANCHNAME has no such column, so the default SITE is used.
    EXPECT_EQ(branchRows(kCustomer, b), (QStringList {QStringLiteral("B|BILLING||"), QStringLiteral("|SITE|Kept out|")}));

    // The freed number is taken again; the blank template cannot go.
    EXPECT_EQ(addTemplate(*w, {}), 1);
    boxes.clear();
    // The refusal is a message box and not an exception, so the test compares the boxes and then
    // checks that template 0 is still there.
    w->detailPanel()->deleteTemplate(0, 0);
    EXPECT_EQ(boxes, QStringList {QStringLiteral("This record is Undeleteable.")});
    EXPECT_TRUE(w->branches().contains(0));
}

TEST_F(ArapWindowTest, AnUnmappedCodeIsNumberedAndABlankMappedCodeShowsTheDefaultInTheGrid)
{
    const QString named = code();
    // The second row has a single space as its code, which counts as blank.
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("COMPANYNAME")},
                    {{named, QStringLiteral("Named")}, {QStringLiteral(" "), QStringLiteral("Numbered by Kestrix")}});
    w->cxBtnPostClick();
    // Row 1 is the second row, counted from 0. After posting, the grid shows the default put in
    // place of the blank code and not the number the database gave.
    EXPECT_EQ(w->cdsData.cellText(1, w->cdsData.fieldIndex(QStringLiteral("CODE"))), QStringLiteral("<<New>>"));
    // The code Kestrix chose is not known here, so the record is found by its company name. No
    // other test may post a customer with this name.
    const QString numbered = host.sqlValue(QStringLiteral("SELECT CODE FROM AR_CUSTOMER WHERE COMPANYNAME = 'Numbered by Kestrix'"));
    EXPECT_FALSE(numbered.isEmpty());
    EXPECT_NE(numbered, QStringLiteral("<<New>>"));

    auto unmapped = loaded({QStringLiteral("NAME")}, {{QStringLiteral("No code column")}});
    EXPECT_EQ(mapped(*unmapped, QStringLiteral("CODE")), QString());
    // This row brings neither a code nor a COMPANYNAME, as the NAME column is not paired with it.
    // With nothing to search for, the test compares the number of customers before and after.
    const int before = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER")).toInt();
    unmapped->cxBtnPostClick();
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER")).toInt(), before + 1);
}

TEST_F(ArapWindowTest, PostingTakesTheRowsFromToWhenRecordsIsTicked)
{
    QStringList codes;
    Rows rows;
    for (int i = 0; i < 6; ++i) {
        codes << code();
        rows << QStringList {codes.last()};
    }
    auto w = loaded({QStringLiteral("CODE")}, rows);
    // Loading sets To to the number of loaded rows, so the range covers the whole sheet until it
    // is narrowed.
    EXPECT_EQ(w->frSEFT->toValue(), 6);
    w->frSEFT->setLimited(true);
    // The range counts from 1 and includes both ends: 3 to 5 are the rows with i = 2, 3 and 4. The
    // check below therefore expects no record for i = 0, 1 and 5.
    w->frSEFT->setFromValue(3);
    w->frSEFT->setToValue(5);
    w->cxBtnPostClick();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(masterValue(kCustomer, QStringLiteral("CODE"), codes.at(i)).isEmpty(), i < 2 || i == 5) << i;

    // Ticked while loading, the range picks the sheet's rows 3 to 5 and To follows the count, so
    // the same From at posting takes the third loaded row alone.
    QStringList fresh;
    Rows freshRows;
    for (int i = 0; i < 6; ++i) {
        fresh << code();
        freshRows << QStringList {fresh.last()};
    }
    const QString ranged = path(QStringLiteral("ranged.xlsx"));
    SampleFiles::workbook(ranged, {QStringLiteral("CODE")}, freshRows);
    // The range is still ticked with 3 to 5, so this load takes i = 2, 3 and 4 of the six new
    // rows.
    w->openFile(ranged);
    EXPECT_EQ(w->cdsData.recordCount(), 3);
    EXPECT_EQ(w->frSEFT->toValue(), 3);
    // From is still 3 and To has become 3. The third of the loaded rows is i = 4, the one code
    // that gets a record.
    w->cxBtnPostClick();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(masterValue(kCustomer, QStringLiteral("CODE"), fresh.at(i)).isEmpty(), i != 4) << i;
}

// Rows come without control columns, from Access tables too, where the range limits what loads.
TEST_F(ArapWindowTest, AnAccessTableLoadsItsOwnColumnsWithinTheRecordRange)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window();
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    const int categories = w->cxCBTable->findText(QStringLiteral("Categories"));
    // findText() gives -1 when the table is not in the list, and going on with that would load no
    // table.
    ASSERT_GE(categories, 0);
    w->cxCBTable->setCurrentIndex(categories);
    w->cxBtnGetDataClick();
    // The range used further down ends at row 4. With more than four rows in the table, a load of
    // three shows that both ends of the range were applied.
    ASSERT_GT(w->cdsData.recordCount(), 4);
    // Remembered from the full load: with From at 2 this row has to become the first.
    const QString second = w->cdsData.cellText(1, w->cdsData.fieldIndex(QStringLiteral("CategoryName")));
    QStringList sources;
    for (int row = 0; row < w->cdsSource.recordCount(); ++row)
        sources << w->cdsSource.cellText(row, 0);
    // Compares names and order, so a column added to the data by the window would fail here. The
    // loop below names the three control columns that other lists might carry.
    EXPECT_EQ(w->cdsData.fieldNames(), sources);
    for (const char *control : {"Checked", "Status", "Action"})
        EXPECT_EQ(w->cdsData.fieldIndex(QLatin1String(control)), -1) << control;

    w->frSEFT->SplitRecord->setChecked(true);
    w->frSEFT->setFromValue(2);
    w->frSEFT->setToValue(4);
    w->cxBtnGetDataClick();
    EXPECT_EQ(w->cdsData.recordCount(), 3);
    EXPECT_EQ(w->cdsData.cellText(0, w->cdsData.fieldIndex(QStringLiteral("CategoryName"))), second);
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 3"));
}

TEST_F(ArapWindowTest, ARefusedRecordEndsAnInteractivePostingAfterTheRecordsBeforeIt)
{
    const QString existing = code(), a = code(), b = code(), after = code();
    // Posts the code once in a window of its own, so that it is taken when the second window
    // brings it again. The box of this posting is cleared afterwards.
    loaded({QStringLiteral("CODE")}, {{existing}})->cxBtnPostClick();
    boxes.clear();
    // The refused row stands third of four, so the test sees both what happens to the rows before
    // it and what happens to the one after it.
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("COMPANYNAME")},
                    {{a, QStringLiteral("First")}, {b, QStringLiteral("Second")}, {existing, QStringLiteral("Refused")},
                     {after, QStringLiteral("Never reached")}});
    try {
        w->cxBtnPostClick();
        ADD_FAILURE() << "the refused record did not end the posting";
    } catch (const AppError &error) {
        // The wording comes from Kestrix and is not fixed here; the message has to name the
        // refused code.
        EXPECT_TRUE(error.message().contains(existing)) << error.message().toStdString();
    }
    // The rows before the refused one stay in the database: an error later in the run does not
    // take them back.
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("COMPANYNAME"), a), QStringLiteral("First"));
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("COMPANYNAME"), b), QStringLiteral("Second"));
    // The record was first posted with a code and no name. An empty name shows that the refused
    // row did not overwrite it.
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("COMPANYNAME"), existing), QString());
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("CODE"), after), QString());
    // The exception leaves the click before the closing box, so neither success nor failure is
    // shown in one.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

// The rows carry no tick and there is no verification: when nothing is posted, the closing box
// says the range held no row rather than pointing at ticks and a Status column the window lacks.
TEST_F(ArapWindowTest, NothingToPostIsToldWithoutTicksOrVerification)
{
    struct Case
    {
        const char *name;
        Rows rows;
        int from, to; // the record range at posting; 0 leaves Records unticked
    };
    // Two ways to have nothing to post: no rows at all, and two rows with a range of 3 to 4 that
    // starts after them. Both have to end in the same box.
    const Case cases[] = {
        {"a header-only sheet", {}, 0, 0},
        {"a range past the last row", {{code()}, {code()}}, 3, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = loaded({QStringLiteral("CODE")}, c.rows);
        if (c.from > 0) {
            w->frSEFT->setLimited(true);
            w->frSEFT->setToValue(c.to);
            w->frSEFT->setFromValue(c.from);
        }
        // Cleared after loading and setting the range, so the comparison sees just what the
        // posting shows.
        boxes.clear();
        w->cxBtnPostClick();
        EXPECT_EQ(boxes, QStringList {QStringLiteral("No record was posted: the range holds no row.")});
    }
}

// An empty sheet names no column: the user is told so, in the box or in the unattended log.
TEST_F(ArapWindowTest, AnEmptySheetIsRefusedAsHavingNoColumns)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window();
    const QString empty = TestPaths::sharedFixture(QStringLiteral("sheets/empty_sheet.xlsx"));
    try {
        w->openFile(empty);
        ADD_FAILURE() << "an empty sheet was read";
    } catch (const AppError &error) {
        // The message begins with the full path of the file, as it was given to openFile().
        EXPECT_EQ(error.message(), empty + QStringLiteral(" has no columns to read: the first row of the chosen sheet names none."));
    }
}

// Settings made for another file layout: a master or branch mapping onto a column the rows lack
// fails the posting before any record is written.
TEST_F(ArapWindowTest, MappingsOfAnotherLayoutFailBeforeAnyRecord)
{
    struct Case
    {
        const char *name;
        bool branch;
    };
    // The mapping onto SITE is put in the master list in one round and in a branch template in the
    // other, so each kind is shown to stop the posting by itself.
    for (const Case &c : {Case {"master list", false}, Case {"branch template", true}}) {
        const QString a = code();
        auto w = loaded({QStringLiteral("CODE"), QStringLiteral("SITE")}, {{a, QStringLiteral("North")}});
        if (c.branch) {
            addTemplate(*w, {{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE")}});
        } else {
            for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
                if (w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == QLatin1String("COMPANYNAME"))
                    w->cdsTarget.setCell(row, w->cdsTarget.fieldIndex(QStringLiteral("MappedField")), QStringLiteral("SITE"));
            }
        }
        // Saves the mapping from a sheet that has SITE; the window made next reads a sheet with
        // CODE alone and gets the mapping from the file.
        w->SaveSettingClick();
        auto other = loaded({QStringLiteral("CODE")}, {{a}});
        // Loading the settings is expected to go through even though the column is missing. The
        // error belongs to the posting.
        other->LoadSettingClick();
        EXPECT_THROW(other->cxBtnPostClick(), AppError) << c.name;
        // The code is mapped and could be posted, so its absence shows that the mappings are
        // checked before the first record is written.
        EXPECT_EQ(masterValue(kCustomer, QStringLiteral("CODE"), a), QString()) << c.name;
    }
}

TEST_F(ArapWindowTest, SettingsAreSavedAndLoadedAndANewFileKeepsOnlyTheBlankTemplate)
{
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SITE")}, {{code(), QStringLiteral("N"), QStringLiteral("S")}});
    // These become templates 1 and 2, the numbers expected again after the settings are loaded
    // back.
    addTemplate(*w, {{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE")}});
    addTemplate(*w, {{QStringLiteral("ADDRESS1"), QStringLiteral("NAME")}});
    for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
        if (w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == QLatin1String("COMPANYNAME"))
            w->cdsTarget.setCell(row, w->cdsTarget.fieldIndex(QStringLiteral("MappedField")), QStringLiteral("NAME"));
    }
    // Goes through the menu action, unlike the tests that call SaveSettingClick(), so the link
    // between the two is covered as well.
    w->SaveSetting->trigger();
    const QString others = host.sOthersPath();
    // The master list and the branch templates go to separate files, and both names begin with the
    // biz type. That is why the supplier window at the end finds none of them.
    EXPECT_TRUE(QFile::exists(QDir(others).filePath(QStringLiteral("AR_CUSTOMER-cdsTarget.xml"))));
    EXPECT_TRUE(QFile::exists(QDir(others).filePath(QStringLiteral("AR_CUSTOMER-cdsBranch.xml"))));

    // Another file: the templates but the blank one go, the mapping is by name again.
    const QString second = path(QStringLiteral("second.xlsx"));
    SampleFiles::workbook(second, {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SITE")}, {{code(), QStringLiteral("M"), QString()}});
    // The new file has the same columns, yet the mapping is not carried over: COMPANYNAME was
    // mapped to NAME by hand, and pairing by name finds no column for it.
    w->openFile(second);
    EXPECT_EQ(w->branches().savedSeqs(), QList<int> {});
    EXPECT_EQ(mapped(*w, QStringLiteral("COMPANYNAME")), QString());

    boxes.clear();
    w->LoadSetting->trigger();
    // Loading back in a window with a user tells so in a box. The unattended run is expected to
    // give neither this box nor this text in its log.
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Setting Loaded.")});
    EXPECT_EQ(mapped(*w, QStringLiteral("COMPANYNAME")), QStringLiteral("NAME"));
    EXPECT_EQ(w->branches().savedSeqs(), (QList<int> {1, 2}));
    EXPECT_TRUE(w->branches().contains(0));
    // value(0) gives an empty row when the template has none, so a template that came back without
    // its rows fails here and does not crash the test.
    EXPECT_EQ(w->branches().templateRows(1).value(0).target.isEmpty(), false);

    // A supplier window has files of its own: nothing to load yet.
    use(kSupplier);
    auto supplier = window();
    // With no file saved for suppliers, loading is an error and not a silent return to the
    // defaults.
    EXPECT_THROW(supplier->LoadSettingClick(), AppError);
}

TEST_F(ArapWindowTest, AMissingBranchFileFailsTheLoadAfterTheMasterListWasReplaced)
{
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("NAME")}, {{code(), QStringLiteral("N")}});
    for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
        if (w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField"))) == QLatin1String("COMPANYNAME"))
            w->cdsTarget.setCell(row, w->cdsTarget.fieldIndex(QStringLiteral("MappedField")), QStringLiteral("NAME"));
    }
    w->SaveSettingClick();
    // Leaves the settings half present: the master file is there and the branch file is not.
    QFile::remove(QDir(host.sOthersPath()).filePath(QStringLiteral("AR_CUSTOMER-cdsBranch.xml")));
    auto fresh = loaded({QStringLiteral("CODE"), QStringLiteral("NAME")}, {{code(), QStringLiteral("N")}});
    // Empties the whole list first, so a mapping found after the load can have come from the
    // master file alone.
    for (int row = 0; row < fresh->cdsTarget.recordCount(); ++row)
        fresh->cdsTarget.setCell(row, fresh->cdsTarget.fieldIndex(QStringLiteral("MappedField")), QVariant());
    boxes.clear();
    EXPECT_THROW(fresh->LoadSettingClick(), AppError);
    // The load takes the master list first and fails at the branch file. What was already replaced
    // stays replaced, so after this error the window holds the new mapping and no box has been
    // shown.
    EXPECT_EQ(mapped(*fresh, QStringLiteral("COMPANYNAME")), QStringLiteral("NAME"));
    EXPECT_TRUE(boxes.isEmpty());
}

// Adds pending and done folders and a way to run the window with no user. Files for a run have to
// be in the pending folder before runUnattended() is called.
class ArapUnattendedTest : public ArapWindowTest
{
protected:
    void SetUp() override
    {
        ArapWindowTest::SetUp();
        usePendingFolders();
    }

    // Showing the window while the host is automatic is what starts the run, and the log is
    // complete when show() returns. The log is emptied first, so it holds this run alone. The
    // automatic flag is put back so that windows made later wait for a user again; the caption
    // keeps its "-Auto" ending.
    QStringList runUnattended()
    {
        host.automatic = true;
        host.log.clear();
        host.caption = QStringLiteral("Maintain Customer...-Auto");
        auto w = window();
        w->show();
        host.automatic = false;
        return host.log;
    }
};

TEST_F(ArapUnattendedTest, PendingCustomerFilesArePostedWithTheirBranchesAndARefusedRecordIsLogged)
{
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("COMPANYNAME"), QStringLiteral("SITE")};
    // Posting saves the settings too: the record to refuse is made before the templates are.
    const QString existing = code(), a = code(), b = code(), c = code();
    loaded({QStringLiteral("CODE")}, {{existing}})->cxBtnPostClick();
    {
        // A sheet with a header and no rows is enough here: templates need the column names and
        // not the data.
        auto w = loaded(header, {});
        addTemplate(*w, {{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE")}});
        addTemplate(*w, {{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE")}}, {{QStringLiteral("ADDRESS1"), QStringLiteral("  By template  ")}});
        // Template 1 served to take the first number. Without it, template 2 adds its row and
        // leaves the billing branch alone.
        w->branches().remove(1);
        // The run makes a window of its own, so the templates reach it through the settings files
        // alone.
        w->SaveSettingClick();
    }
    // The name begins in lower case and is still expected to be taken for AR_CUSTOMER, so the
    // match ignores case. The supplier file further down has to stay where it is.
    SampleFiles::workbook(pending(QStringLiteral("ar_customer-good.xlsx")), header, {{a, QStringLiteral("Good"), QStringLiteral("DEPOT")}});
    // The refused code sits between two good rows, so that the run has something to go on with
    // after the error.
    SampleFiles::workbook(pending(QStringLiteral("AR_CUSTOMER-dup.xlsx")), header,
                          {{b, QStringLiteral("Before"), QString()}, {existing, QStringLiteral("Refused"), QString()},
                           {c, QStringLiteral("After"), QStringLiteral("YARD")}});
    SampleFiles::workbook(pending(QStringLiteral("ap_supplier.xlsx")), header, {{code(), QStringLiteral("Not mine"), QString()}});

    boxes.clear();
    const QStringList log = runUnattended();

    const QString good = pending(QStringLiteral("ar_customer-good.xlsx"));
    const QString dup = pending(QStringLiteral("AR_CUSTOMER-dup.xlsx"));
    EXPECT_EQ(log.first(), QStringLiteral("Get File list..."));
    const int begin = log.indexOf(QStringLiteral("Begin Posting... - ") + good);
    // At least 1 is asked for, not 0, because the line before this one is read next. A text that
    // is not in the log gives -1.
    ASSERT_GE(begin, 1);
    // The settings are loaded immediately before the file is posted, so a run depends on files
    // saved earlier.
    EXPECT_EQ(log.at(begin - 1), QStringLiteral("Loading Setting..."));
    EXPECT_TRUE(log.contains(QStringLiteral("Post AR_CUSTOMER - Code : %1 - Ok").arg(a)));
    EXPECT_TRUE(log.contains(QStringLiteral("Moving file to Done Folder... - ") + good));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("ar_customer-good.xlsx"))));
    EXPECT_FALSE(log.contains(QStringLiteral("Setting Loaded.")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    // The refused record is logged with its code and Kestrix's message; the others are posted and
    // the file waits in the pending folder.
    bool refusedLogged = false;
    // Compares the beginning of the line alone, since the rest is the message from Kestrix.
    for (const QString &line : log)
        refusedLogged = refusedLogged || line.startsWith(QStringLiteral("Error Post : Message AR_CUSTOMER - %1 - ").arg(existing));
    EXPECT_TRUE(refusedLogged) << log.join(QLatin1Char('\n')).toStdString();
    // The row after the refused one is posted. An interactive posting would have ended at the
    // error.
    EXPECT_TRUE(log.contains(QStringLiteral("Post AR_CUSTOMER - Code : %1 - Ok").arg(c)));
    EXPECT_FALSE(log.contains(QStringLiteral("Moving file to Done Folder... - ") + dup));
    // One refused record is enough to keep the file out of the done folder, although its other
    // rows are now in the database.
    EXPECT_TRUE(QFile::exists(dup));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("ap_supplier.xlsx"))));
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("COMPANYNAME"), existing), QString());

    // Template 2 alone: the billing branch as Kestrix made it, plus the named site when there is one.
    EXPECT_EQ(branchRows(kCustomer, a), (QStringList {QStringLiteral("B|BILLING||"), QStringLiteral("|DEPOT|By template|")}));
    EXPECT_EQ(branchRows(kCustomer, b), (QStringList {QStringLiteral("B|BILLING||")}));
    EXPECT_EQ(branchRows(kCustomer, c), (QStringList {QStringLiteral("B|BILLING||"), QStringLiteral("|YARD|By template|")}));
}

// Template files in the window's own form, whose mapping lists hold TargetField, MappedField and
// DefaultValue and no Seq: an unattended run loads them, keeps the rows in their order and posts;
// the window writes them back in that form.
TEST_F(ArapUnattendedTest, TemplateFilesWithoutSeqInTheirMappingListsAreLoadedAndPosted)
{
    // Writes a mapping list as packet text with three fields. An empty text becomes a null value,
    // which stands for "not mapped" or "no default".
    const auto mappingList = [](const QList<QStringList> &rows) {
        MemTable list;
        for (const char *field : {"TargetField", "MappedField", "DefaultValue"})
            list.addField(QLatin1String(field), FieldType::String, 100);
        list.createDataSet();
        for (const QStringList &row : rows)
            list.appendRecord({row.at(0), row.at(1).isEmpty() ? QVariant() : QVariant(row.at(1)), row.at(2).isEmpty() ? QVariant() : QVariant(row.at(2))});
        return QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented));
    };
    const QDir others(host.sOthersPath());
    SaveFormattedXml(mappingList({{QStringLiteral("CODE"), QStringLiteral("CODE"), QString()},
                                  {QStringLiteral("COMPANYNAME"), QStringLiteral("COMPANYNAME"), QString()}}),
                     others.filePath(QStringLiteral("AR_CUSTOMER-cdsTarget.xml")));
    // The outer table has one row per template, and the mapping list of the template sits inside
    // it as the text of a memo field: one packet within another.
    MemTable branches;
    branches.addField(QStringLiteral("Seq"), FieldType::Integer);
    branches.addField(QStringLiteral("TemplateFields"), FieldType::Memo);
    branches.createDataSet();
    branches.appendRecord({0, mappingList({{QStringLiteral("BRANCHNAME"), QString(), QStringLiteral("BILLING")}, {QStringLiteral("ADDRESS1"), QString(), QString()}})});
    // Template 1 takes the branch name from SITE and the address from its default. Applied to the
    // billing branch this gives "B|DEPOT|By file|", so even the name BILLING is replaced.
    branches.appendRecord({1, mappingList({{QStringLiteral("BRANCHNAME"), QStringLiteral("SITE"), QString()},
                                           {QStringLiteral("ADDRESS1"), QString(), QStringLiteral("By file")}})});
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(branches, DataPacket::Layout::Indented)), others.filePath(QStringLiteral("AR_CUSTOMER-cdsBranch.xml")));

    const QString a = code();
    SampleFiles::workbook(pending(QStringLiteral("ar_customer-own.xlsx")), {QStringLiteral("CODE"), QStringLiteral("COMPANYNAME"), QStringLiteral("SITE")},
                          {{a, QStringLiteral("Own"), QStringLiteral("DEPOT")}});
    const QStringList log = runUnattended();
    // Checked before the data, so that a failed run shows its whole log and not just a missing
    // record.
    EXPECT_TRUE(log.filter(QStringLiteral("Error")).isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("ar_customer-own.xlsx"))));
    EXPECT_EQ(masterValue(kCustomer, QStringLiteral("COMPANYNAME"), a), QStringLiteral("Own"));
    // The first template fills the branch Kestrix makes.
    EXPECT_EQ(branchRows(kCustomer, a), QStringList {QStringLiteral("B|DEPOT|By file|")});

    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("SITE")}, {});
    w->LoadSettingClick();
    // value(1) is the second row of the list. Finding the address default there shows that the
    // order of the file was kept though no Seq gave it.
    EXPECT_EQ(w->branches().templateRows(1).value(1).defaultValue.toString(), QStringLiteral("By file"));
    // Saving right after loading writes the same templates again, so the files can be checked for
    // the form they came in.
    w->SaveSettingClick();
    MemTable saved;
    DataPacket::loadFromFile(saved, others.filePath(QStringLiteral("AR_CUSTOMER-cdsBranch.xml")));
    // Two rows are expected, as the blank template 0 is written to the file along with template 1.
    ASSERT_EQ(saved.recordCount(), 2);
    for (int row = 0; row < saved.recordCount(); ++row) {
        MemTable list;
        DataPacket::read(list, saved.cellText(row, saved.fieldIndex(QStringLiteral("TemplateFields"))).toUtf8());
        // Both checks are needed: the first says that Seq was not added, the second that nothing
        // else was added or lost.
        EXPECT_EQ(list.fieldIndex(QStringLiteral("Seq")), -1);
        EXPECT_EQ(list.fieldCount(), 3);
    }
}

// A workbook whose text is not UTF-8 is damaged: nothing of it is posted, the log names the sheet
// and the cell, and the file waits in the pending folder.
TEST_F(ArapUnattendedTest, AWorkbookWithTextThatIsNotUtf8PostsNothingAndStaysPending)
{
    // The run loads the settings before the file, so they have to exist. Otherwise it would fail
    // there and never come to the damaged cell.
    loaded({QStringLiteral("Name"), QStringLiteral("Text")}, {})->SaveSettingClick();
    const QString bad = pending(QStringLiteral("AR_CUSTOMER-bad.xlsx"));
    // copy() gives false if the fixture is missing or the target exists, and the test stops then,
    // since the run would have nothing to read.
    ASSERT_TRUE(QFile::copy(TestPaths::fixture(QStringLiteral("sheet/bad-utf8-cell.xlsx")), bad));
    const QString before = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER"));
    const QStringList log = runUnattended();
    EXPECT_TRUE(log.contains(QStringLiteral("Error Import : Message AR_CUSTOMER - The sheet \"Data\" is damaged: cell B2 holds text that is not UTF-8.")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(bad));
    EXPECT_FALSE(QFile::exists(done(QStringLiteral("AR_CUSTOMER-bad.xlsx"))));
    // The damaged file has no code to search for, so an unchanged number of customers is the sign
    // that nothing was posted.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER")), before);
}

TEST_F(ArapUnattendedTest, NoPendingFileOfTheBizTypeLogsSo)
{
    SampleFiles::workbook(pending(QStringLiteral("ap_supplier.xlsx")), {QStringLiteral("CODE")}, {{code()}});
    // Comparing the whole log shows that the run ends there: no settings are loaded and the
    // supplier file is not mentioned.
    EXPECT_EQ(runUnattended(), (QStringList {QStringLiteral("Get File list..."), QStringLiteral("No file to Import... - AR_CUSTOMER")}));
}

TEST_F(ArapWindowTest, TheMaintainItemsAndAutoPostTypeFourOpenThisWindow)
{
    QStringList items;
    for (const WindowMenuItem &item : WindowMenuItems::all()) {
        // Joins the parts of an item into one text, so a wrong menu, caption or biz type shows up
        // in a single comparison.
        if (item.window == WindowMenuItem::Window::TableMultiARAP)
            items << item.menu + QLatin1Char('/') + item.name + QLatin1Char('/') + item.menuCaption + QLatin1Char('/') + item.windowCaption
                         + QLatin1Char('/') + item.bizType;
    }
    EXPECT_EQ(items, (QStringList {QStringLiteral("dxbsi_Customer/dxbb_Customer/&1. Maintain Customer.../Maintain Customer.../AR_CUSTOMER"),
                                   QStringLiteral("dxbsi_Supplier/dxbb_Supplier/&1. Maintain Supplier.../Maintain Supplier.../AP_SUPPLIER")}));
    EXPECT_EQ(WindowFactory::forAutoPostType(AutoPostList::TableMultiARAP), WindowMenuItem::Window::TableMultiARAP);

    use(kSupplier);
    std::unique_ptr<QWidget> made(WindowFactory::create(WindowMenuItem::Window::TableMultiARAP, host));
    // The factory returns a plain QWidget. The cast gives null for a window of another class, and
    // the ASSERT after it stops the test before that is used.
    auto *w = qobject_cast<TfmTableMultiARAP *>(made.get());
    ASSERT_NE(w, nullptr);
    // The unique_ptr owns the window. If closing it also deleted it, the pointer would delete it a
    // second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w->lBizType, kSupplier);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Maintain Supplier..."));
}
