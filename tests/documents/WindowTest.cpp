#include "HostedWindowTest.h"
#include "MustMapMessage.h"

#include "../services/FtpTestServer.h"
#include "CompanyDatabase.h"
#include "DocumentKinds.h"
#include "ImportGridView.h"
#include "LastPostedStatus.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TestPaths.h"
#include "TfmTableMultiARAPSLPH.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using Rows = SampleFiles::Rows;

// Base fixture for windows of one document kind. Its helpers fall into three groups: building a
// window from host settings, reading the in-memory lists back as string lists, and putting
// customers and items into the company database so that codes in sample files can be verified.
class DocumentWindowTest : public HostedWindowTest
{
protected:
    // Set in the constructor, so the answer is in place before SetUp and before a window exists
    // that could ask a question.
    DocumentWindowTest() { boxAnswer = QMessageBox::Yes; }

    // The window takes no arguments; it learns its kind from the host, so these fields must be
    // written before make runs. They are shared: building a second window changes the host's kind
    // for a first one that is still open.
    std::unique_ptr<TfmTableMultiARAPSLPH> window(const QString &bizType, bool isMaster = false)
    {
        // A kind that is not in the table gives null here, and the caption then falls back to a
        // general text.
        const DocumentKind *kind = DocumentKinds::find(bizType);
        host.bizType = bizType;
        host.caption = kind ? kind->caption : QStringLiteral("Import...");
        host.isMaster = isMaster;
        return make<TfmTableMultiARAPSLPH>();
    }
    // Stores a plain text option in the host's option file. Call it before building the window for
    // options that decide how the window opens.
    void option(const QString &key, const QString &value) { WriteOption(host.sOptionPath(), key, value, QStringLiteral("String")); }

    // Walks the physical rows, not the visible ones, so a link or filter on the list cannot hide a
    // target from the test.
    static QStringList targets(const MemTable &list)
    {
        QStringList names;
        for (int row = 0; row < list.physicalCount(); ++row)
            names << list.physicalText(row, list.fieldIndex(QStringLiteral("TargetField")));
        return names;
    }
    // Gives one cell of the first mapping row whose target matches without regard to case. A
    // missing target gives "<no row>" instead of an empty text, so comparing the result with
    // QString() proves both that the row exists and that its cell is blank.
    static QString listValue(const MemTable &list, const QString &target, const QString &field)
    {
        for (int row = 0; row < list.physicalCount(); ++row) {
            if (list.physicalText(row, list.fieldIndex(QStringLiteral("TargetField"))).compare(target, Qt::CaseInsensitive) == 0)
                return list.physicalText(row, list.fieldIndex(field));
        }
        return QStringLiteral("<no row>");
    }
    // Counts with recordCount, so it sees just the rows the table currently shows. On the loaded
    // rows of a verified window that means the current document's rows; unlink first to read the
    // whole file.
    static QStringList column(MemTable &table, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < table.recordCount(); ++row)
            values << table.cellText(row, table.fieldIndex(field));
        return values;
    }

    // Writes into the stand-in's company database straight away.
    void exec(const QString &statement)
    {
        CompanyDatabase &db = host.server().database();
        // The scope encloses the statement and is committed after it, so the new row is stored
        // before the window under test looks for it.
        CompanyDatabase::Scope scope(db);
        db.run(statement);
        scope.commit();
    }
    // Adds a customer under a fresh code and returns that code for use in a sample file. A fresh
    // code per call keeps tests from meeting each other's documents when they query by customer.
    QString customer()
    {
        const QString id = ImportTestCompany::uniqueCode(QStringLiteral("C"));
        exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Customer')").arg(id));
        return id;
    }
    // Adds an item together with its unit row and returns the item code. The two inserts belong
    // together: the item is given one base unit, UNIT, at rate 1.
    QString item()
    {
        // Static, so the key keeps rising across calls and tests in one process. It is raised
        // before use: the first item gets 7500001, the next 7500002, and no two items share a key.
        static int key = 7500000;
        const QString id = ImportTestCompany::uniqueCode(QStringLiteral("I"));
        exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) VALUES (%1, '%2', 'Item')").arg(++key).arg(id));
        exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'UNIT', 1, 1)").arg(id));
        return id;
    }

    // An invoice file whose documents are split across rows that are not next to each other, of
    // two customers and five items the stand-in holds.
    std::unique_ptr<TfmTableMultiARAPSLPH> loadedInvoices()
    {
        // The codes are kept in the fixture because tests compare against them after this method
        // returns. A second call replaces them, so expectations must be built from the latest
        // load.
        c1 = customer();
        c2 = customer();
        // Tests that call this in a loop would otherwise append to the items of the pass before,
        // and items[0] would no longer belong to the file just written.
        items.clear();
        for (int i = 0; i < 5; ++i)
            items << item();
        const QString file = path(QStringLiteral("invoices.xlsx"));
        const QString date = QStringLiteral("01/07/2026");
        // Five rows make three documents. Rows 1 and 3 are IV-1 of the first customer, the second
        // of them in lower case; rows 2 and 5 are IV-2, the last with a blank after the customer
        // code; row 4 is IV-1 of the second customer and so stands alone. Grouping has to ignore
        // case and trailing blanks, yet keep customers apart.
        SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("ItemCode"), QStringLiteral("Qty"), QStringLiteral("DocDate")},
                              {{QStringLiteral("IV-1"), c1, items[0], QStringLiteral("1"), date},
                               {QStringLiteral("IV-2"), c1, items[1], QStringLiteral("2"), date},
                               {QStringLiteral("iv-1"), c1, items[2], QStringLiteral("3"), date},
                               {QStringLiteral("IV-1"), c2, items[3], QStringLiteral("4"), date},
                               {QStringLiteral("IV-2"), c1 + QLatin1Char(' '), items[4], QStringLiteral("5"), date}});
        auto w = window(QStringLiteral("SL_IV"));
        w->openFile(file);
        // Every other header target that must be mapped: this test is about the grouping.
        for (const char *target : {"DOCTYPE", "PAYMENTMETHOD"}) {
            // Each search starts from the first row, whatever row the pass before left current.
            w->cdsTarget.setRecNo(1);
            // The guard matters: setting the cell without a match would remap whichever row
            // happens to be current. QTY is simply a column the file has; its cells have no
            // bearing on how the rows are grouped.
            if (w->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive))
                w->cdsTarget.setAsString(QStringLiteral("MappedField"), QStringLiteral("QTY"));
        }
        w->cdsTarget.post();
        return w;
    }

    QString c1, c2;    // the customers of loadedInvoices
    QStringList items; // its items, one a row
};

// Runs one table of expectations over the document kinds: caption, master table, option box,
// knock-off item and the shape of both mapping lists. A new kind needs a row here, or the count
// check stops the test.
TEST_F(DocumentWindowTest, EveryKindOpensWithItsCaptionKeysAndOptionBoxes)
{
    struct Case
    {
        // The kind's code. It must be known to DocumentKinds, since the loop reads the caption
        // through the found entry without a null check.
        const char *bizType;
        bool isMaster;
        const char *box; // caption of the option box, empty when hidden
        // Whether the automatic knock-off menu item is offered. In the table it is set for four
        // kinds: AR_PM, AR_CF, AP_SP and AP_SF.
        bool knockOffItem;
        // The master table the window must choose. It is not always the obvious side: the GL kinds
        // expect AP_SUPPLIER and the ST kinds AR_CUSTOMER.
        const char *bizMaster;
        const char *lineTarget; // a target of the line list that shows which host data set it lists
        // Whether the line list must end with the two targets that name a source document and its
        // row.
        bool transferRows;
    };
    const char *noBranch = "No Branch Info...";
    const char *opening = "Is Opening Transactions";
    const char *autoDetail = "System Auto Detail";
    const Case cases[] = {
        {"AR_CUSTOMER", true, noBranch, false, "AR_CUSTOMER", "BRANCHNAME", false},
        {"AP_SUPPLIER", true, noBranch, false, "AP_SUPPLIER", "BRANCHNAME", false},
        {"AR_IV", false, opening, false, "AR_CUSTOMER", "ACCOUNT", false},
        {"AR_PM", false, "", true, "AR_CUSTOMER", "KOAMT", false},
        {"AR_DN", false, opening, false, "AR_CUSTOMER", "ACCOUNT", false},
        {"AR_CN", false, opening, false, "AR_CUSTOMER", "ACCOUNT", false},
        {"AR_CN_KO", false, "", false, "AR_CUSTOMER", "KOAMT", false},
        {"AR_CF", false, "", true, "AR_CUSTOMER", "KOAMT", false},
        {"AP_PI", false, opening, false, "AP_SUPPLIER", "ACCOUNT", false},
        {"AP_SP", false, "", true, "AP_SUPPLIER", "KOAMT", false},
        {"AP_SD", false, opening, false, "AP_SUPPLIER", "ACCOUNT", false},
        {"AP_SC", false, opening, false, "AP_SUPPLIER", "ACCOUNT", false},
        {"AP_SC_KO", false, "", false, "AP_SUPPLIER", "KOAMT", false},
        {"AP_SF", false, "", true, "AP_SUPPLIER", "KOAMT", false},
        {"SL_QT", false, "", false, "AR_CUSTOMER", "ITEMCODE", false},
        {"SL_SO", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"SL_DO", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"SL_IV", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"SL_CS", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"SL_DN", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"SL_CN", false, "", false, "AR_CUSTOMER", "ITEMCODE", true},
        {"PH_PQ", false, "", false, "AP_SUPPLIER", "ITEMCODE", false},
        {"PH_PO", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"PH_GR", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"PH_PI", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"PH_CP", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"PH_SD", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"PH_SC", false, "", false, "AP_SUPPLIER", "ITEMCODE", true},
        {"GL_PV", false, "", false, "AP_SUPPLIER", "CODE", false},
        {"GL_OR", false, "", false, "AP_SUPPLIER", "CODE", false},
        {"GL_JE", false, "", false, "AP_SUPPLIER", "CODE", false},
        {"GL_STOCK", false, "", false, "AP_SUPPLIER", "SMONTH", false},
        {"ST_RC", false, "", false, "AR_CUSTOMER", "ITEMCODE", false},
        {"ST_IS", false, "", false, "AR_CUSTOMER", "ITEMCODE", false},
        {"ST_AJ", false, "", false, "AR_CUSTOMER", "ITEMCODE", false},
        {"ST_XF", false, "", false, "AR_CUSTOMER", "ITEMCODE", false},
        {"ST_AS", false, autoDetail, false, "AR_CUSTOMER", "ITEMCODE", false},
        {"ST_DS", false, autoDetail, false, "AR_CUSTOMER", "ITEMCODE", false},
        {"PD_JO", false, autoDetail, false, "AR_CUSTOMER", "ITEMCODE", false},
    };
    // Compares counts, not names, and stops before the loop, so a kind added without a row fails
    // at once instead of going untested.
    ASSERT_EQ(std::size(cases), size_t(DocumentKinds::all().size()));
    for (const Case &c : cases) {
        // Adds the kind to each failure message; without it a failing check would not tell which
        // of the table's rows it came from.
        SCOPED_TRACE(c.bizType);
        auto w = window(QString::fromLatin1(c.bizType), c.isMaster);
        EXPECT_EQ(w->windowTitle(), DocumentKinds::find(QString::fromLatin1(c.bizType))->caption);
        EXPECT_EQ(w->lBizType, QString::fromLatin1(c.bizType));
        EXPECT_EQ(w->lBizMaster, QString::fromLatin1(c.bizMaster));
        EXPECT_EQ(w->IsMaster, c.isMaster);
        // Uses isHidden because the window is never shown here: isVisible would be false for its
        // widgets whatever their own setting. An empty caption, seen by its first character being
        // zero, stands for a hidden box.
        EXPECT_EQ(!w->cxCBIsOpening->isHidden(), *c.box != 0);
        if (*c.box) {
            EXPECT_EQ(w->cxCBIsOpening->text(), QString::fromLatin1(c.box));
        }
        EXPECT_FALSE(w->cxCBIsOpening->isChecked());
        // An action's visibility does not depend on the window being shown, so isVisible can be
        // asked directly here.
        EXPECT_EQ(w->actAutoKO->isVisible(), c.knockOffItem);
        EXPECT_EQ(w->cxBtnPost->text(), QStringLiteral("&4. Post To A/c"));
        EXPECT_FALSE(w->cxBtnPost->isEnabled());
        // Takes the larger of the two minimum sizes in each direction, so it passes whether the
        // limit is set on the window or comes from its contents, but neither may ask for more than
        // 815 by 530.
        EXPECT_EQ(w->minimumSize().expandedTo(w->contentMinimumSize()), QSize(815, 530));
        const QStringList lines = targets(w->cdsTarget2);
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.lineTarget), Qt::CaseInsensitive)) << lines.join(QLatin1Char(',')).toStdString();
        // Compares the last two targets with the transfer pair and expects the answer to equal the
        // flag. This checks both ways: the pair must close the list for kinds that transfer and
        // must not for the others.
        EXPECT_EQ(lines.mid(lines.size() - 2) == QStringList({QStringLiteral("FromDocNo"), QStringLiteral("FromSeqNo")}), c.transferRows);
        const QStringList header = targets(w->cdsTarget);
        // the header target whose column links the rows to their documents is offered
        EXPECT_TRUE(header.contains(w->kind().link.target, Qt::CaseInsensitive));
        // Both lists are joined so one loop can check that no internal name beginning with "sds"
        // reaches the user as a target.
        for (const QString &name : header + lines)
            EXPECT_FALSE(name.startsWith(QLatin1String("sds"))) << name.toStdString();
    }
}

// Follows options in both directions: which stored value decides how a window opens, and which key
// a click writes. A kind's own key, such as AutoKO-AR_PM, takes precedence over the plain key
// AutoKO.
TEST_F(DocumentWindowTest, OptionsDecideTheBoxesAndAreWrittenPerKind)
{
    // a payment kind follows the global knock-off option while its own is blank
    option(QStringLiteral("AutoKO"), QStringLiteral("T"));
    {
        // The window lives in its own block, so it is gone before the stored option is read and
        // the next window is opened.
        auto w = window(QStringLiteral("AR_PM"));
        EXPECT_TRUE(w->actAutoKO->isChecked());
        EXPECT_TRUE(w->cxGrid4->isHidden());
        EXPECT_TRUE(w->autoKnockOff());
        w->actAutoKO->setChecked(false);
        // Setting the tick on the action from code does not count as a click, so the handler is
        // called by hand. It shows the line grid again and leads to the option being stored.
        w->actAutoKOClick();
        EXPECT_FALSE(w->cxGrid4->isHidden());
    }
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("AutoKO-AR_PM")), QStringLiteral("F"));
    // The global option is still the T written at the start, so an unticked item shows that the
    // kind's own F wins.
    EXPECT_FALSE(window(QStringLiteral("AR_PM"))->actAutoKO->isChecked());

    // the "- New" customers remember "No Branch Info..."
    option(QStringLiteral("NoDtl-AR_CUSTOMER"), QStringLiteral("T"));
    {
        auto w = window(QStringLiteral("AR_CUSTOMER"), true);
        EXPECT_TRUE(w->cxCBIsOpening->isChecked());
        EXPECT_TRUE(w->cxGrid4->isHidden());
        // Here changing the tick is enough to show the grid and store the option; no click handler
        // is called as it was for the menu item above.
        w->cxCBIsOpening->setChecked(false);
        EXPECT_FALSE(w->cxGrid4->isHidden());
    }
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("NoDtl-AR_CUSTOMER")), QStringLiteral("F"));

    // "Is Opening Transactions" starts unticked whatever was ticked before
    window(QStringLiteral("AR_IV"))->cxCBIsOpening->setChecked(true);
    EXPECT_FALSE(window(QStringLiteral("AR_IV"))->cxCBIsOpening->isChecked());

    // auto replace: the kind's own option wins over the global one, and the item writes it
    option(QStringLiteral("AutoReplace"), QStringLiteral("T"));
    // The two options disagree on purpose. SL_IV has its own F and must open unticked; SL_SO has
    // no key of its own and must follow the global T.
    option(QStringLiteral("AutoReplace-SL_IV"), QStringLiteral("F"));
    auto invoices = window(QStringLiteral("SL_IV"));
    EXPECT_FALSE(invoices->edAutoReplace->isChecked());
    EXPECT_EQ(invoices->cxBtnPost->text(), QStringLiteral("&4. Post To A/c"));
    auto orders = window(QStringLiteral("SL_SO"));
    EXPECT_TRUE(orders->edAutoReplace->isChecked());
    // With auto replace on, the post button's caption ends in an underscore, and the document list
    // shows its Action column. The comparison is exact, so the underscore is part of the contract.
    EXPECT_EQ(orders->cxBtnPost->text(), QStringLiteral("&4. Post To A/c_"));
    EXPECT_FALSE(orders->cxGridDocNo->isColumnHidden(orders->cdsDocNo.fieldIndex(QStringLiteral("Action"))));
    invoices->edAutoReplace->setChecked(true);
    // As with the other menu items, the tick is set first and the handler then reads and stores
    // it.
    invoices->edAutoReplaceClick();
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("AutoReplace-SL_IV")), QStringLiteral("T"));
    // The global key was already T before the click, so this shows that the click leaves it on,
    // not which call wrote it.
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("AutoReplace")), QStringLiteral("T"));
}

// Checks which targets each kind offers and which defaults they start with, then that a load puts
// the defaults back before mapping the file's columns by name.
TEST_F(DocumentWindowTest, MappingListsLeaveOutExclusionsAndCarryTheDefaults)
{
    auto invoice = window(QStringLiteral("SL_IV"));
    EXPECT_FALSE(targets(invoice->cdsTarget).contains(QStringLiteral("TAXDATE"), Qt::CaseInsensitive));
    EXPECT_FALSE(targets(invoice->cdsTarget).contains(QStringLiteral("DOCKEY"), Qt::CaseInsensitive));
    // The same target name can stand in both lists with different defaults: DESCRIPTION is "Sales"
    // in the header list and blank in the line list checked below. Lookups must therefore name the
    // list they mean.
    EXPECT_EQ(listValue(invoice->cdsTarget, QStringLiteral("DESCRIPTION"), QStringLiteral("DefaultValue")), QStringLiteral("Sales"));
    // This text is a marker, not a value to import: verification refuses a target that still
    // carries it without a mapped column.
    EXPECT_EQ(listValue(invoice->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("DefaultValue")),
              QStringLiteral("Mapping Field can't be empty"));
    EXPECT_EQ(listValue(invoice->cdsTarget2, QStringLiteral("DESCRIPTION"), QStringLiteral("DefaultValue")), QString());
    EXPECT_EQ(listValue(invoice->cdsTarget2, QStringLiteral("QTY"), QStringLiteral("DefaultValue")), QStringLiteral("1"));
    EXPECT_FALSE(targets(invoice->cdsTarget2).contains(QStringLiteral("DTLKEY"), Qt::CaseInsensitive));

    auto purchase = window(QStringLiteral("PH_PI"));
    // TAXDATE is excluded for sales invoices and offered for purchase invoices, so the exclusions
    // belong to the kind and not to the field name.
    EXPECT_TRUE(targets(purchase->cdsTarget).contains(QStringLiteral("TAXDATE"), Qt::CaseInsensitive));
    EXPECT_EQ(listValue(purchase->cdsTarget, QStringLiteral("DESCRIPTION"), QStringLiteral("DefaultValue")), QStringLiteral("Purchase"));

    auto knockOff = window(QStringLiteral("AR_CN_KO"));
    for (const char *gone : {"DOCDATE", "DESCRIPTION", "DOCTYPE", "TAXDATE"})
        EXPECT_FALSE(targets(knockOff->cdsTarget).contains(QString::fromLatin1(gone), Qt::CaseInsensitive)) << gone;
    EXPECT_FALSE(targets(knockOff->cdsTarget2).contains(QStringLiteral("KNOCKOFFDOCKEY"), Qt::CaseInsensitive));
    // The second template belongs to the line list and is named after the kind. Asking with
    // value(1) gives an empty entry if the list is too short, so the test fails on the comparison
    // instead of crashing.
    EXPECT_EQ(knockOff->templateLists().value(1).fileName, QStringLiteral("AR_CN_KO-cdsDetail.xml"));

    auto journal = window(QStringLiteral("GL_JE"));
    EXPECT_TRUE(targets(journal->cdsTarget2).contains(QStringLiteral("LOCALTAXAMT"), Qt::CaseInsensitive));

    // a load resets every mapping to its default and maps afresh; the line list's own columns
    // are told apart from the header's by "_DTL"
    const QString file = path(QStringLiteral("mapping.xlsx"));
    // A workbook with headings and no rows is enough, as mapping looks at column names.
    // Description_HDR must go to the header's DESCRIPTION and Description_DTL to the line list's
    // target of the same name.
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Description_HDR"), QStringLiteral("Description_DTL")}, {});
    invoice->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("AGENT"), MemTable::CaseInsensitive);
    // A typed default is put in before the load, so that finding "----" afterwards proves the
    // reset; without this edit the check would pass even if nothing were reset.
    invoice->cdsTarget.setAsString(QStringLiteral("DefaultValue"), QStringLiteral("typed"));
    invoice->cdsTarget.post();
    invoice->openFile(file);
    EXPECT_EQ(listValue(invoice->cdsTarget, QStringLiteral("AGENT"), QStringLiteral("DefaultValue")), QStringLiteral("----"));
    EXPECT_EQ(listValue(invoice->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("MappedField")), QStringLiteral("DOCNO"));
    EXPECT_EQ(listValue(invoice->cdsTarget, QStringLiteral("DESCRIPTION"), QStringLiteral("MappedField")), QStringLiteral("DESCRIPTION_HDR"));
    EXPECT_EQ(listValue(invoice->cdsTarget2, QStringLiteral("DESCRIPTION"), QStringLiteral("MappedField")), QStringLiteral("DESCRIPTION_DTL"));
    // Loading opens the way to verification but not yet to posting, even though the file had no
    // rows.
    EXPECT_TRUE(invoice->cxBtnVerify->isEnabled());
    EXPECT_FALSE(invoice->cxBtnPost->isEnabled());
}

// Checks the columns the window adds behind the file's own, and what happens when a file already
// uses one of their names.
TEST_F(DocumentWindowTest, LoadedRowsCarryTheControlColumnsInTheGridOrder)
{
    const QString file = path(QStringLiteral("status.xlsx"));
    // The Status heading is chosen to collide with the window's own Status column.
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Status")}, {{QStringLiteral("IV-1"), QStringLiteral("open")}});
    auto w = window(QStringLiteral("GL_JE"));
    w->openFile(file);
    const QStringList fields = w->cdsData.fieldNames();
    // The file's two columns come first, followed by nine control columns in a fixed order. The
    // file's Status gives way and becomes STATUS_1, so code that looks up Status reaches the
    // verification result and not the user's data.
    EXPECT_EQ(fields, QStringList({QStringLiteral("DOCNO"), QStringLiteral("STATUS_1"), QStringLiteral("Checked"), QStringLiteral("Status"),
                                   QStringLiteral("Action"), QStringLiteral("_ItemCode"), QStringLiteral("_UOM"), QStringLiteral("_CoCode"),
                                   QStringLiteral("_FromDocKey"), QStringLiteral("_FromDtlKey"), QStringLiteral("_OSQty")}));
    // the file's own Status column keeps its cells under its new name
    EXPECT_EQ(column(w->cdsData, QStringLiteral("STATUS_1")), QStringList({QStringLiteral("open")}));
    // Freshly loaded rows start ticked, so a user who changes nothing imports the whole file.
    EXPECT_EQ(column(w->cdsData, QStringLiteral("Checked")), QStringList({QStringLiteral("T")}));
    // a document's action is kept in the document list, never in its rows
    EXPECT_TRUE(w->cdsData.isNull(w->cdsData.fieldIndex(QStringLiteral("Action"))));
    // The new name has to appear in the log, since the user would otherwise look in vain for the
    // original heading.
    EXPECT_TRUE(std::any_of(host.log.begin(), host.log.end(), [](const QString &line) { return line.contains(QLatin1String("STATUS_1")); }));
    // The source list offers the file's columns alone. Were the control columns listed too, a
    // target could be mapped to a verification status.
    EXPECT_EQ(column(w->cdsSource, QStringLiteral("SourceField")), QStringList({QStringLiteral("DOCNO"), QStringLiteral("STATUS_1")}));
}

// Follows the five sample rows into three documents, then checks that moving through the document
// list narrows the loaded rows, and that unlinking and loading again undo that.
TEST_F(DocumentWindowTest, DocumentsSplitAcrossRowsAreGroupedWithoutRegardToCaseAndLinked)
{
    auto w = loadedInvoices();
    w->cxBtnVerifyClick();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();

    // Verification may leave the list on another row; the current row is fixed before the lists
    // are compared.
    w->cdsDocNo.first();
    // Documents are numbered in the order their first row appears in the file: rows 1, 2 and 4
    // start documents 1, 2 and 3. The lower-case number of row 3 joins the spelling met first.
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("DocNo")), QStringList({QStringLiteral("IV-1"), QStringLiteral("IV-2"), QStringLiteral("IV-1")}));
    // the company codes as Kestrix spells them, in the document list and in every row
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Code")), QStringList({c1, c1, c2}));
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Seq")), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Checked")), QStringList({QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")}));
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Action")), QStringList({QStringLiteral("IM"), QStringLiteral("IM"), QStringLiteral("IM")}));
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
    // The range control's upper end follows the number of documents found, so the default range
    // covers all three.
    EXPECT_EQ(w->frSEFT->toValue(), 3);

    const struct
    {
        int document;
        QStringList items;
    } linked[] = {
        {1, {items[0], items[2]}},
        {2, {items[1], items[4]}},
        {3, {items[3]}},
    };
    for (const auto &c : linked) {
        // Choosing a document is what filters the loaded rows. Document 1 shows file rows 1 and 3,
        // document 2 rows 2 and 5, document 3 row 4 alone.
        w->cdsDocNo.setRecNo(c.document);
        EXPECT_EQ(column(w->cdsData, QStringLiteral("ITEMCODE")), c.items) << c.document;
        EXPECT_EQ(column(w->cdsData, QStringLiteral("Status")), QStringList(c.items.size(), QStringLiteral("Ok"))) << c.document;
    }

    // "UnLink Data..." shows every row; clicking again links them again
    EXPECT_EQ(w->actRemLink->text(), QStringLiteral("UnLink Data..."));
    w->actRemLink->setChecked(true);
    // The handler reads the tick set on the line before, so the two calls must stay in this order.
    w->actRemLinkClick();
    EXPECT_EQ(w->cdsData.recordCount(), 5);
    EXPECT_EQ(w->actRemLink->text(), QStringLiteral("Relink Data..."));
    w->actRemLink->setChecked(false);
    w->actRemLinkClick();
    w->cdsDocNo.setRecNo(1);
    EXPECT_EQ(column(w->cdsData, QStringLiteral("ITEMCODE")), QStringList({items[0], items[2]}));
    // The caption comes back spelled with a small l, unlike the one the window opens with. The two
    // texts are compared exactly and are not interchangeable.
    EXPECT_EQ(w->actRemLink->text(), QStringLiteral("Unlink Data..."));

    // a new load forgets the documents
    w->openFile(path(QStringLiteral("invoices.xlsx")));
    // Old documents must not outlive the rows they were built from. Clearing them also removes the
    // link, which is why all five new rows are visible on the next line.
    EXPECT_EQ(w->cdsDocNo.recordCount(), 0);
    EXPECT_EQ(w->cdsData.recordCount(), 5);
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
}

// CanMove must reflect the whole file. A refusal in the first row, followed by four rows that
// verify, would be lost if each row simply overwrote the result of the one before.
TEST_F(DocumentWindowTest, AnyRefusedRowKeepsTheFilePendingNotOnlyTheLast)
{
    const struct
    {
        const char *name;
        // Counted from zero in file order, so 4 is the fifth and last row.
        int refusedRow; // -1: none
        bool canMove;
    } cases[] = {
        {"every row verifies", -1, true},
        {"the first row is refused, the last verifies", 0, false},
        {"the last row is refused", 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and new customers for each case, so no status or mapping is carried over
        // from the case before.
        auto w = loadedInvoices();
        if (c.refusedRow >= 0)
            w->cdsData.setCell(c.refusedRow, w->cdsData.fieldIndex(QStringLiteral("CODE")), QStringLiteral("NO-SUCH-CUSTOMER"));
        // Set to true first, so that false afterwards can come from verification alone, and true
        // shows that a file without refusals leaves it as it was.
        w->CanMove = true;
        w->cxBtnVerifyClick();
        EXPECT_EQ(w->CanMove, c.canMove);
        w->cdsDocNo.first();
        // Unlinks before reading, since the linked view would give the statuses of one document
        // and hide a refusal in another.
        const QStringList statuses = [&] {
            w->actRemLink->setChecked(true);
            w->actRemLinkClick();
            return column(w->cdsData, QStringLiteral("Status"));
        }();
        // Status texts are trimmed because a refusal can end in a line break. Every row is
        // compared, so a refusal in one row must not spill over to its neighbours either.
        for (int row = 0; row < statuses.size(); ++row)
            EXPECT_EQ(statuses[row].trimmed(), row == c.refusedRow ? QStringLiteral("Invalid Company Code") : QStringLiteral("Ok")) << row;
    }
}

// A mapping can name a column that the present file does not have, as when a template made for
// another file is loaded. The error must name the missing column, so the user knows what to remap.
TEST_F(DocumentWindowTest, ATemplateNamingAColumnTheFileLacksFailsTheVerificationWithItsOwnError)
{
    auto w = loadedInvoices();
    ASSERT_TRUE(w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DOCNO"), MemTable::CaseInsensitive));
    w->cdsTarget.setAsString(QStringLiteral("MappedField"), QStringLiteral("NO_SUCH_COLUMN"));
    w->cdsTarget.post();
    // A try block is used instead of EXPECT_THROW because the message itself is checked. FAIL
    // leaves the test if no error is raised.
    try {
        w->cxBtnVerifyClick();
        FAIL() << "verified";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("NO_SUCH_COLUMN"))) << error.message().toStdString();
    }
    // After the error the loaded rows are still there and the verify button is usable again, so
    // the user can correct the mapping and retry without loading the file anew.
    EXPECT_EQ(w->cdsData.recordCount(), 5);
    EXPECT_TRUE(w->cxBtnVerify->isEnabled());
}

// Cancels from inside the running verification and checks that what was done so far is kept, while
// the file is not treated as verified.
TEST_F(DocumentWindowTest, ACancelledVerificationStopsBetweenRowsAndKeepsTheFilePending)
{
    auto w = loadedInvoices();
    // The slot runs directly inside the step, as both ends are in one thread. This places the
    // cancel at an exact row: at value 3 the third row has not been verified, so the log reports a
    // stop after row 2 of 5. With the window as context the connection ends together with it.
    QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&w](int value) {
        if (value == 3)
            w->cancelStep();
    });
    w->CanMove = true;
    host.log.clear();
    w->cxBtnVerifyClick();

    EXPECT_TRUE(host.log.contains(QStringLiteral("Verify - SL_IV : Stopped by the user after row 2 of 5"))) << host.log.join(QLatin1Char('\n')).toStdString();
    // Although no row was refused, three were never looked at, and that alone must keep the file
    // pending.
    EXPECT_FALSE(w->CanMove);
    // only the rows verified before the stop make documents; the others are not marked verified
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("DocNo")), QStringList({QStringLiteral("IV-1"), QStringLiteral("IV-2")}));
    w->actRemLink->setChecked(true);
    w->actRemLinkClick();
    // The unverified rows keep a blank status, which tells them apart both from rows that passed
    // and from rows that were refused.
    EXPECT_EQ(column(w->cdsData, QStringLiteral("Status")), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok"), QString(), QString(), QString()}));
    // the other steps are free again
    EXPECT_TRUE(w->cxBtnVerify->isEnabled());
}

// This kind has no document number; its entries are identified by the opening stock code, and its
// rows are checked against GL_STOCK instead of a company or item table.
TEST_F(DocumentWindowTest, TheStockValueJournalIsVerifiedByItsOwnRules)
{
    const QString opening = ImportTestCompany::uniqueCode(QStringLiteral("OS"));
    const QString closing = ImportTestCompany::uniqueCode(QStringLiteral("CS"));
    const QString balance = ImportTestCompany::uniqueCode(QStringLiteral("BS"));
    // One valid combination of the three codes is stored under a known key, which the document
    // list must show later.
    exec(QStringLiteral("INSERT INTO GL_STOCK (DOCKEY, OPENINGSTOCK, CLOSINGSTOCK, BALANCESTOCK) VALUES (7600001, '%1', '%2', '%3')")
             .arg(opening, closing, balance));
    const QString file = path(QStringLiteral("stock-values.xlsx"));
    // The second row differs in its opening code alone; closing and balance codes are valid in
    // both. The refusal can therefore be traced to that one cell.
    SampleFiles::workbook(file,
                          {QStringLiteral("OpeningStock"), QStringLiteral("ClosingStock"), QStringLiteral("BalanceStock"),
                           QStringLiteral("Project_DTL"), QStringLiteral("SYear_DTL"), QStringLiteral("SMonth_DTL"), QStringLiteral("Amount_DTL")},
                          {{opening, closing, balance, QString(), QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("10")},
                           {QStringLiteral("NO-SUCH-STOCK"), closing, balance, QString(), QStringLiteral("2026"), QStringLiteral("2"), QStringLiteral("20")}});
    auto w = window(QStringLiteral("GL_STOCK"));
    w->openFile(file);
    w->CanMove = true;
    boxes.clear();
    w->cxBtnVerifyClick();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Code")), QStringList({opening, QStringLiteral("NO-SUCH-STOCK")}));
    // A found entry carries the key of its GL_STOCK row. The unknown code still gets a line in the
    // list, with an empty key, so the user can see what was refused.
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("DocKey")), QStringList({QStringLiteral("7600001"), QString()}));
    EXPECT_FALSE(w->CanMove);
    // the rows are linked to the entries again
    w->cdsDocNo.setRecNo(1);
    EXPECT_EQ(column(w->cdsData, QStringLiteral("Status")), QStringList({QStringLiteral("Ok")}));
    w->cdsDocNo.setRecNo(2);
    // The status is compared without trimming, so the line break at its end is part of the
    // expected text.
    EXPECT_EQ(column(w->cdsData, QStringLiteral("Status")), QStringList({QStringLiteral("Invalid Opening Stock Code\r\n")}));
}

// A journal has no company to tell documents apart. The first and third rows carry different codes
// and differ in case, yet become one document because the number alone counts.
TEST_F(DocumentWindowTest, JournalsAreGroupedByTheirNumberAlone)
{
    const QString file = path(QStringLiteral("journal.csv"));
    SampleFiles::text(file, {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("Code_DTL"), QStringLiteral("DR")},
                      {{QStringLiteral("JE-1"), QStringLiteral("01/01/2026"), QStringLiteral("500-000"), QStringLiteral("1")},
                       {QStringLiteral("JE-2"), QStringLiteral("01/01/2026"), QStringLiteral("500-000"), QStringLiteral("2")},
                       {QStringLiteral("je-1"), QStringLiteral("01/01/2026"), QStringLiteral("510-000"), QStringLiteral("3")}});
    auto w = window(QStringLiteral("GL_JE"));
    // Takes the place of the input box and answers with a comma. It must be set before the text
    // file is opened, or the load would wait for a user.
    w->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(QStringLiteral(",")); };
    w->openFile2(file);
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("DocNo")), QStringList({QStringLiteral("JE-1"), QStringLiteral("JE-2")}));
    w->cdsDocNo.setRecNo(1);
    // The third file row joins the first and keeps file order within the document.
    EXPECT_EQ(column(w->cdsData, QStringLiteral("DR")), QStringList({QStringLiteral("1"), QStringLiteral("3")}));
}

// Verification must stop before it builds documents when a required target has neither a column
// nor a usable default. The box has to name the list, MASTER or DETAIL, and the target within it.
TEST_F(DocumentWindowTest, UnmappedRequiredTargetsAndMarkerDefaultsAreRefused)
{
    struct Case
    {
        const char *name;
        const char *bizType;
        // One edit made to an otherwise complete window, so the expected message can have no other
        // cause.
        std::function<void(TfmTableMultiARAPSLPH &)> change;
        QString message;
    };
    // An assertion in a lambda leaves the lambda and not the test, so after a failed search the
    // caller still goes on to verify; the failure is recorded all the same.
    const auto setDefault = [](MemTable &list, const char *target, const QString &value) {
        ASSERT_TRUE(list.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive));
        list.setAsString(QStringLiteral("DefaultValue"), value);
        list.post();
    };
    const Case cases[] = {
        {"the document number", "SL_IV",
         [](TfmTableMultiARAPSLPH &w) {
             w.cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DOCNO"), MemTable::CaseInsensitive);
             w.cdsTarget.setAsString(QStringLiteral("MappedField"), QString());
             w.cdsTarget.post();
         },
         MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("DOCNO"))},
        {"a header default that is the marker", "SL_IV",
         [&](TfmTableMultiARAPSLPH &w) { setDefault(w.cdsTarget, "AGENT", QStringLiteral("Mapping Field can't be empty")); },
         MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("AGENT"))},
        {"a line default that is the marker", "SL_IV",
         [&](TfmTableMultiARAPSLPH &w) { setDefault(w.cdsTarget2, "UOM", QStringLiteral("Mapping Field can't be empty")); },
         MustMapMessage::box(QStringLiteral("DETAIL"), QStringLiteral("UOM"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = loadedInvoices();
        c.change(*w);
        boxes.clear();
        w->cxBtnVerifyClick();
        // Exactly one box is expected: the check ends at the first offending target instead of
        // listing them one by one.
        EXPECT_EQ(boxes, QStringList({c.message}));
        // No document is created from a refused mapping, so there is nothing that could be posted
        // by mistake.
        EXPECT_EQ(w->cdsDocNo.recordCount(), 0);
        // unattended, the refusal fails the file instead of waiting for a box
        host.automatic = true;
        EXPECT_THROW(w->cxBtnVerifyClick(), AppError);
        // The host is shared with the windows of the following cases, which have to run with a
        // user present again.
        host.automatic = false;
    }
    // lines that are not imported are not asked for
    auto journal = window(QStringLiteral("GL_JE"));
    const QString file = path(QStringLiteral("journal-head.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("DocDate")}, {{QStringLiteral("JE-1"), QStringLiteral("01/01/2026")}});
    journal->openFile(file);
    boxes.clear();
    journal->cxBtnVerifyClick();
    // The file has no column for the line list's CODE, so the first box names it. With value(0) a
    // missing box compares as an empty text and fails cleanly.
    EXPECT_EQ(boxes.value(0), MustMapMessage::box(QStringLiteral("DETAIL"), QStringLiteral("CODE")));
}

// Customers go through their own path: one record per code with a branch per row.
TEST_F(DocumentWindowTest, ACustomerFileIsPostedWithItsBranches)
{
    const QString id = ImportTestCompany::uniqueCode(QStringLiteral("C"));
    const QString file = path(QStringLiteral("customers.csv"));
    // Two rows share one code. The company name stands in the first row alone, and the blank in
    // the second must not wipe it; both rows bring a branch of their own.
    SampleFiles::text(file, {QStringLiteral("Code"), QStringLiteral("CompanyName"), QStringLiteral("BranchType"), QStringLiteral("BranchName")},
                      {{id, QStringLiteral("New Customer"), QStringLiteral("B"), QStringLiteral("Head office")},
                       {id, QString(), QStringLiteral("D"), QStringLiteral("Warehouse")}});
    auto w = window(QStringLiteral("AR_CUSTOMER"), true);
    w->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(QStringLiteral(",")); };
    w->openFile2(file);
    w->cxBtnVerifyClick();
    // Two rows, one code, one document: posting below relies on this, so the test stops here if
    // they were not joined.
    ASSERT_EQ(w->cdsDocNo.recordCount(), 1);
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Record(s) successfully posted to database")}));
    // Customers are posted by a routine of their own, and the log line shows that this one was
    // taken.
    EXPECT_TRUE(host.log.contains(QStringLiteral("Function : PostToAccDRCR...")));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COMPANYNAME FROM AR_CUSTOMER WHERE CODE = '%1'").arg(id)), QStringLiteral("New Customer"));
    // Sorting by the row key shows that the branches were stored in the order of the file.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT BRANCHTYPE || ' ' || BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE = '%1' ORDER BY DTLKEY").arg(id)),
              QStringList({QStringLiteral("B Head office"), QStringLiteral("D Warehouse")}));
}

// Posts two invoices from three rows and reads them back from the database, then checks that the
// result survives into a new window and that a second posting is refused.
TEST_F(DocumentWindowTest, PostedInvoicesReachKestrixAndTheirStatusIsKept)
{
    const QString c = customer();
    const QStringList goods {item(), item()};
    const QString first = ImportTestCompany::uniqueCode(QStringLiteral("IV")), second = ImportTestCompany::uniqueCode(QStringLiteral("IV"));
    const QString file = path(QStringLiteral("posted.csv"));
    // The first invoice is split over rows 1 and 3 with the other between them. Items and
    // quantities differ, so a line stored under the wrong invoice shows up in the query below.
    SampleFiles::text(file, {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("Code"), QStringLiteral("DocType"), QStringLiteral("ItemCode"), QStringLiteral("Qty")},
                      {{first, QStringLiteral("01/06/2026"), c, QStringLiteral("IV"), goods[0], QStringLiteral("2")},
                       {second, QStringLiteral("01/06/2026"), c, QStringLiteral("IV"), goods[1], QStringLiteral("3")},
                       {first, QStringLiteral("01/06/2026"), c, QStringLiteral("IV"), goods[1], QStringLiteral("4")}});
    auto w = window(QStringLiteral("SL_IV"));
    w->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(QStringLiteral(",")); };
    w->openFile2(file);
    for (const char *target : {"DOCTYPE", "PAYMENTMETHOD"}) {
        w->cdsTarget.setRecNo(1);
        if (w->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive)) {
            // Both targets take the DocType column, whose cells all hold IV. A target this kind
            // lacks is skipped by the search above, leaving the other rows alone.
            w->cdsTarget.setAsString(QStringLiteral("MappedField"), QStringLiteral("DOCTYPE"));
            w->cdsTarget.post();
        }
    }
    w->cxBtnVerifyClick();
    ASSERT_EQ(w->cdsDocNo.recordCount(), 2);
    boxes.clear();
    // Verification may already have changed the flag; setting it here makes the check after
    // posting speak about posting alone.
    w->CanMove = true;
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Record(s) successfully posted to database")}));
    EXPECT_TRUE(w->CanMove);
    // Limited to the customer made for this test, so documents from elsewhere cannot join in. The
    // cast drops decimals to make quantities comparable as text. The expected order relies on the
    // first unique number sorting before the second, and on quantity 2 coming before 4 within it.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT M.DOCNO || ' ' || D.ITEMCODE || ' ' || CAST(D.QTY AS INTEGER) FROM SL_IVDTL D "
                                      "JOIN SL_IV M ON M.DOCKEY = D.DOCKEY WHERE M.CODE = '%1' ORDER BY M.DOCNO, D.QTY")
                           .arg(c)),
              QStringList({first + QLatin1Char(' ') + goods[0] + QStringLiteral(" 2"), first + QLatin1Char(' ') + goods[1] + QStringLiteral(" 4"),
                           second + QLatin1Char(' ') + goods[1] + QStringLiteral(" 3")}));
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Status")), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok")}));
    // the rows are linked to their documents again, and a new window shows the posted status
    w->cdsDocNo.setRecNo(1);
    EXPECT_EQ(w->cdsData.recordCount(), 2);
    // The new window opens no file: documents and statuses come from what the first window stored
    // after posting.
    auto again = window(QStringLiteral("SL_IV"));
    again->actLoadFromLastSTClick();
    EXPECT_EQ(column(again->cdsDocNo, QStringLiteral("Status")), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok")}));

    // posted again without auto replace, Kestrix refuses the same numbers: the file must stay
    boxes.clear();
    w->cxBtnPostClick();
    // The numbers are already in the database, so this posting fails, and the flag that was true
    // after the first one must be turned off.
    EXPECT_FALSE(w->CanMove);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NE(boxes[0], QStringLiteral("Record(s) successfully posted to database"));
}

// Checks the stored status without any posting: statuses are edited by hand, saved and read by a
// second window. It also covers the two filters on the document list and a file that cannot be
// read.
TEST_F(DocumentWindowTest, LastPostedStatusIsShownAgainInANewWindow)
{
    {
        auto w = loadedInvoices();
        w->cxBtnVerifyClick();
        // The current document must be chosen first, since it decides which loaded rows the edit
        // below can reach. Here the first of them is the second file row, with items[1].
        w->cdsDocNo.setRecNo(2);
        w->cdsDocNo.setAsString(QStringLiteral("Status"), QStringLiteral("Fail"));
        w->cdsDocNo.post();
        w->cdsData.first();
        w->cdsData.setAsString(QStringLiteral("Status"), QStringLiteral("Invalid Item Code"));
        w->cdsData.post();
        // Called directly, as no posting takes place in this test that would store the status.
        w->saveLastPostedStatus();
    }
    auto again = window(QStringLiteral("SL_IV"));
    again->actLoadFromLastSTClick();
    // Documents without a result keep a blank status after the round trip; they are not turned
    // into Ok or Fail.
    EXPECT_EQ(column(again->cdsDocNo, QStringLiteral("Status")), QStringList({QString(), QStringLiteral("Fail"), QString()}));
    // The posted state is enough to enable posting, although this window has neither loaded nor
    // verified a file.
    EXPECT_TRUE(again->cxBtnPost->isEnabled());
    again->cdsDocNo.setRecNo(2);
    EXPECT_EQ(column(again->cdsData, QStringLiteral("ITEMCODE")), QStringList({items[1], items[4]}));
    EXPECT_EQ(column(again->cdsData, QStringLiteral("Status")), QStringList({QStringLiteral("Invalid Item Code"), QStringLiteral("Ok")}));
    again->FailOnlyClick();
    // Of three documents one has the status Fail, so one is left. The filter hides the others
    // without removing them, as the return to three below shows.
    EXPECT_EQ(column(again->cdsDocNo, QStringLiteral("DocNo")), QStringList({QStringLiteral("IV-2")}));
    again->ShowAllClick();
    EXPECT_EQ(again->cdsDocNo.recordCount(), 3);

    // a damaged file leaves the window as it was
    QFile damaged(QDir(host.sOthersPath()).filePath(LastPostedStatus::docNoFileName(QStringLiteral("SL_IV"))));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Opens two elements and closes neither, so the reader has to fail. The file is closed before
    // the window reads it, so the text has really reached the disk.
    damaged.write("<FDBS><Manager>");
    damaged.close();
    auto third = window(QStringLiteral("SL_IV"));
    EXPECT_THROW(third->actLoadFromLastSTClick(), AppError);
    // The error comes before the document list is touched, so the user is not left with half a
    // state.
    EXPECT_EQ(third->cdsDocNo.recordCount(), 0);
}

// Marking by menu works on the ticks that decide what is posted; the export then writes the
// document list to a workbook that is read back for its columns.
TEST_F(DocumentWindowTest, DocumentListMarkingAndExport)
{
    auto w = loadedInvoices();
    w->cxBtnVerifyClick();
    w->ClearAll2Click();
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Checked")), QStringList({QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F")}));
    w->cdsDocNo.setRecNo(2);
    // After clearing, only the current row is marked, which shows that the tool goes by the
    // selection and not by the whole list.
    w->MarkHighlighted2Click();
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Checked")), QStringList({QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("F")}));
    const QString exported = path(QStringLiteral("documents.xlsx"));
    w->exportDocumentList(exported);
    EXPECT_EQ(host.GetNewXlsSheet(exported, QString()).size(), 1);
    MemTable back;
    host.GetNewXlsFldDef(exported, back, 0);
    // The sequence number is internal to the window and is left out of the export. Names read back
    // from a workbook are in upper case, and contains compares case, so both checks are written
    // that way.
    EXPECT_FALSE(back.fieldNames().contains(QStringLiteral("SEQ")));
    EXPECT_TRUE(back.fieldNames().contains(QStringLiteral("DOCNO")));
}

// Adds unattended running to the base fixture. A file is put into the kind's pending folder, a
// mapping template is saved from an ordinary window, and a window built with the automatic flag
// set then does the work when it is shown.
class DocumentAutoPostTest : public DocumentWindowTest
{
protected:
    // The base set-up comes first, because the pending folders are arranged on top of what it
    // prepares.
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        usePendingFolders();
    }

    // The sales invoice window's saved mapping of the header columns the unattended tests' files have.
    void saveInvoiceHeaderMapping()
    {
        auto setup = window(QStringLiteral("SL_IV"));
        // Pairs each target with the column it reads. PAYMENTMETHOD takes DOCTYPE, as these files
        // have no column of its own.
        const QPair<const char *, const char *> mapping[] = {
            {"DOCNO", "DOCNO"}, {"CODE", "CODE"}, {"DOCDATE", "DOCDATE"}, {"DOCTYPE", "DOCTYPE"}, {"PAYMENTMETHOD", "DOCTYPE"}};
        for (const auto &[target, column] : mapping) {
            // A target the kind lacks must not remap the row the last one found.
            if (!setup->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive))
                continue;
            setup->cdsTarget.setAsString(QStringLiteral("MappedField"), QString::fromLatin1(column));
            setup->cdsTarget.post();
        }
        // Writes the template that the unattended window will load; nobody is there to map by hand
        // in that run.
        setup->SaveSettingClick();
    }

    // Runs one import without a user and returns its log. The flag must be on while the window is
    // built and shown, since showing it starts the work; by the time show returns the run is over
    // and the results can be read.
    QStringList runUnattended(const QString &bizType)
    {
        host.automatic = true;
        host.log.clear();
        auto w = window(bizType);
        w->show();
        // Turned off at once, so that windows built later by the same test behave as if a user
        // were present.
        host.automatic = false;
        // Counts physical rows because the run leaves them linked to one document. The value -1
        // means that no file was loaded at all, as opposed to 0 for a file without rows.
        rows = w->cdsData.active() ? w->cdsData.physicalCount() : -1;
        documents = w->cdsDocNo.recordCount();
        return host.log;
    }
    // Results of the latest unattended run, kept here because the window itself is gone when
    // runUnattended returns.
    int rows = 0;
    int documents = 0;
};

// One set of rows is written in three formats, and each must come out as the same two invoices
// with three lines. The file has to leave the pending folder after that.
TEST_F(DocumentAutoPostTest, JsonTextAndWorkbookFilesAreLoadedGroupedAndPosted)
{
    struct Case
    {
        const char *file;
        std::function<void(const QString &)> write;
    };
    const QStringList header {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("ItemCode")};
    const QString known = customer();
    const QStringList goods {item(), item(), item()};
    // each file posts its own documents
    QString a, b;
    // Reads the two numbers by reference when it is called, so each case writes the numbers chosen
    // for its own pass. The third row repeats the first number in lower case to make two documents
    // out of three rows.
    const auto rowsOfFile = [&] {
        return Rows {{a, known, QStringLiteral("20260101"), goods[0]}, {b, known, QStringLiteral("20260101"), goods[1]},
                     {a.toLower(), known, QStringLiteral("20260101"), goods[2]}};
    };
    const Case cases[] = {
        {"orders.JSON",
         [&](const QString &file) {
             // The file is local to the lambda, so it is closed and its content written out before
             // the window looks for it.
             QFile json(file);
             ASSERT_TRUE(json.open(QIODevice::WriteOnly));
             // The places are filled by number: %1 is the customer, %2 to %4 the items, %5 and %6
             // the two invoice numbers and %7 the first number in lower case. The nesting under
             // SalesInvoice is part of the layout the loader has to follow.
             json.write(QStringLiteral(R"({"SalesInvoice":[)"
                                       R"({"DocNo":"%5","Code":"%1","DocDate":"20260101","ItemCode":"%2"},)"
                                       R"({"DocNo":"%6","Code":"%1","DocDate":"20260101","ItemCode":"%3"},)"
                                       R"({"DocNo":"%7","Code":"%1","DocDate":"20260101","ItemCode":"%4"}]})")
                            .arg(known, goods[0], goods[1], goods[2], a, b, a.toLower())
                            .toUtf8());
         }},
        {"march.csv", [&](const QString &file) { SampleFiles::text(file, header, rowsOfFile()); }},
        {"merged.xlsx", [&](const QString &file) { SampleFiles::workbook(file, header, rowsOfFile()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // New numbers for each format. The invoices of the pass before are already in the database
        // and would be refused if their numbers came again.
        a = ImportTestCompany::uniqueCode(QStringLiteral("IV"));
        b = ImportTestCompany::uniqueCode(QStringLiteral("IV"));
        const QString folder = pending(QStringLiteral("SL_IV"));
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QString::fromLatin1(c.file));
        c.write(file);
        // the header targets every kind asks for, as a user's template gives them
        {
            // An ordinary window saves the template in a block of its own, so it is closed before
            // the unattended one starts. The automatic flag is off at this point.
            auto setup = window(QStringLiteral("SL_IV"));
            for (const char *target : {"DOCTYPE", "PAYMENTMETHOD"}) {
                setup->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive);
                setup->cdsTarget.setAsString(QStringLiteral("MappedField"), QStringLiteral("ITEMCODE"));
                setup->cdsTarget.post();
            }
            for (const char *target : {"DOCNO", "CODE", "DOCDATE"}) {
                setup->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive);
                setup->cdsTarget.setAsString(QStringLiteral("MappedField"), QString::fromLatin1(target));
                setup->cdsTarget.post();
            }
            setup->SaveSettingClick();
        }
        const QStringList log = runUnattended(QStringLiteral("SL_IV"));
        EXPECT_TRUE(log.contains(QStringLiteral("Import file... - ") + file)) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Loading Setting...")));
        EXPECT_EQ(rows, 3);
        // Three rows but two documents: the lower-case number joined the first.
        EXPECT_EQ(documents, 2);
        // every row verified against the stand-in, and the file went on to posting
        EXPECT_TRUE(log.contains(QStringLiteral("Verify Done...")));
        // Lines that begin this way report a refused document, so none may appear when all rows
        // verify.
        EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &line) { return line.startsWith(QLatin1String("Verify - DocNo")); }))
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("BizType : SL_IV")));
        EXPECT_TRUE(log.contains(QStringLiteral("Function : PostToAcc..."))) << log.join(QLatin1Char('\n')).toStdString();
        // Counts the lines of both invoices together: two for the first and one for the second.
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO IN ('%1', '%2')").arg(a, b)),
                  QStringLiteral("3"));
        // every document posted: the file went on to the done folder
        EXPECT_FALSE(QFile::exists(file));
    }
}

// The single row names an unknown customer. The run must log document and reason, as no user sees
// a box, and must not move the file.
TEST_F(DocumentAutoPostTest, AFileWithARefusedRowIsLoggedAndStaysPending)
{
    const QString folder = pending(QStringLiteral("SL_IV"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("refused.csv"));
    SampleFiles::text(file, {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("DocType")},
                      {{QStringLiteral("IV-9"), QStringLiteral("NO-SUCH-CUSTOMER"), QStringLiteral("20260101"), QStringLiteral("IV")}});
    saveInvoiceHeaderMapping();
    const QStringList log = runUnattended(QStringLiteral("SL_IV"));
    EXPECT_TRUE(log.contains(QStringLiteral("Verify - DocNo : IV-9 - Error - Invalid Company Code"))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &line) { return line.startsWith(QLatin1String("Moving file")); }));
    EXPECT_TRUE(QFile::exists(file));
}

// The window's own grids (documents, line mapping list) catch up too when an unattended run off
// screen ends: the revealed window shows what a visible run shows.
TEST_F(DocumentAutoPostTest, OffScreenTheRevealedWindowShowsWhatAVisibleRunShows)
{
    const QString folder = pending(QStringLiteral("SL_IV"));
    QDir().mkpath(folder);
    // A refused row keeps the file pending, so both runs read the same file.
    SampleFiles::text(QDir(folder).filePath(QStringLiteral("kept.csv")),
                      {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate"), QStringLiteral("DocType")},
                      {{QStringLiteral("IV-7"), customer(), QStringLiteral("20260101"), QStringLiteral("IV")},
                       {QStringLiteral("IV-8"), QStringLiteral("NO-SUCH-CUSTOMER"), QStringLiteral("20260101"), QStringLiteral("IV")}});
    saveInvoiceHeaderMapping();
    // Lists a grid's columns in the order shown on screen, marking hidden ones. The header is
    // walked by visual position and translated to the model's column, so a moved or hidden column
    // changes the text.
    const auto columns = [](const QTableView *grid) {
        QStringList names;
        const QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            names << grid->model()->headerData(column, Qt::Horizontal).toString() + (header->isSectionHidden(column) ? QStringLiteral("(hidden)") : QString());
        }
        return names.join(QLatin1Char(','));
    };
    // Performs one unattended run inside an MDI area and returns what the revealed window shows.
    // The two runs differ in one point: whether the area may repaint while the work is done.
    const auto run = [&](bool offScreen) {
        QMdiArea area;
        area.resize(1200, 700);
        // Switching updates off before anything is shown plays the part of an area that is off
        // screen.
        area.setUpdatesEnabled(!offScreen);
        host.automatic = true;
        auto w = window(QStringLiteral("SL_IV"));
        QMdiSubWindow *frame = area.addSubWindow(w.get());
        area.show();
        frame->show();
        host.automatic = false;
        area.setUpdatesEnabled(true);
        // Rendering the window forces pending layout and painting to happen now, before its state
        // is read.
        w->grab();
        // The tests below address this list by position: 0 to 3 are the grids in the order given,
        // 4 the document grid's minimum width, 5 the status text, 6 the window's title and 7 the
        // frame's.
        const QStringList seen {columns(w->DBTV), columns(w->cxGridTarget), columns(w->cxGridDocNo), columns(w->cxGridTarget2),
                                QString::number(w->cxGridDocNo->minimumWidth()), w->lbStatusDetail->text(), w->windowTitle(),
                                frame->windowTitle()};
        // The sub-window frame became the parent of the window, which the unique pointer also
        // owns. Taking it back leaves a single owner before both go out of scope.
        w->setParent(nullptr);
        return seen;
    };
    const QStringList visible = run(false);
    const QStringList offScreen = run(true);
    EXPECT_TRUE(host.log.contains(QStringLiteral("Verify - DocNo : IV-8 - Error - Invalid Company Code"))) << host.log.join(QLatin1Char('\n')).toStdString();
    // Equality alone would also hold if both runs showed nothing, so the checks after it name
    // columns and sizes that must be present.
    EXPECT_EQ(offScreen.join(QLatin1Char('\n')).toStdString(), visible.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(offScreen.value(2).contains(QStringLiteral("Seq(hidden)"))) << offScreen.value(2).toStdString();
    EXPECT_TRUE(offScreen.value(3).contains(QStringLiteral("Seq(hidden)"))) << offScreen.value(3).toStdString();
    EXPECT_GT(offScreen.value(4).toInt(), 0);
    EXPECT_EQ(offScreen.value(7), offScreen.value(6));
}

// The log of a load has a fixed sequence of steps. A line added, dropped or moved within it fails
// this test.
TEST_F(DocumentWindowTest, GetDataLogsItsReadAndItsGridTuning)
{
    const QString file = path(QStringLiteral("logged.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Code")}, {{QStringLiteral("SO-1"), QStringLiteral("C1")}});
    auto w = window(QStringLiteral("SL_SO"));
    host.log.clear();
    w->openFile(file);
    ASSERT_EQ(w->cdsData.recordCount(), 1);
    // Every line but the elapsed times, in the order written.
    QStringList steps;
    // Elapsed times vary from run to run and are left out; what remains can be compared word for
    // word.
    for (const QString &line : std::as_const(host.log))
        if (!line.contains(QLatin1String("Elapsed Time")))
            steps << line;
    const QStringList expected {QStringLiteral("Begin Get Data..."),
                                QStringLiteral("Begin Tune Grid..."),
                                QStringLiteral("Grid Tuning - Dataview - Begin..."),
                                QStringLiteral("Grid Tuning - Dataview - End..."),
                                QStringLiteral("Grid Tuning - DocView - End..."),
                                QStringLiteral("Auto Map - Begin..."),
                                QStringLiteral("End Tune Grid...")};
    // Compares a stretch of seven lines starting at the first expected one. Lines before or after
    // are ignored, but nothing may stand between them.
    EXPECT_EQ(steps.mid(steps.indexOf(expected.first()), expected.size()), expected) << host.log.join(QLatin1Char('\n')).toStdString();
}

// One window takes an Access table and then a merged workbook, so the second load must also
// replace what the first left behind. The first part needs the shared sample files and the test is
// skipped without them.
TEST_F(DocumentWindowTest, AccessTablesAndMergedWorkbooksLoadIntoTheWindow)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window(QStringLiteral("SL_SO"));
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    // An Access file holds several tables, so opening it loads nothing yet: a table is picked by
    // name, and the rows come with the call that gets the data.
    const int orders = w->cxCBTable->findText(QStringLiteral("Orders"));
    ASSERT_GE(orders, 0);
    w->cxCBTable->setCurrentIndex(orders);
    w->cxBtnGetDataClick();
    EXPECT_EQ(w->AType, 0);
    EXPECT_GT(w->cdsData.recordCount(), 800);
    EXPECT_TRUE(w->cdsData.isNull(w->cdsData.fieldIndex(QStringLiteral("Action"))));
    // Nine control columns close the field list, so counting back nine lands on the first of them,
    // Checked.
    EXPECT_EQ(w->cdsData.fieldNames().mid(w->cdsData.fieldCount() - 9, 1), QStringList({QStringLiteral("Checked")}));

    const QString merged = path(QStringLiteral("merged.xlsx"));
    SampleFiles::workbook(merged, {QStringLiteral("DocNo"), QStringLiteral("Code")}, {{QStringLiteral("SO-1"), QStringLiteral("C1")}});
    w->openMergedFile(merged);
    EXPECT_EQ(w->AType, 1);
    EXPECT_EQ(w->cdsData.recordCount(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sales Order... - ") + merged);
    // a merge whose save prompt was cancelled gives no file: the rows go and the file error ends the step
    EXPECT_THROW(w->openMergedFile(QString()), AppError);
    // The closed state is tested first, so the count is asked of an active table alone. Either
    // outcome is accepted: a closed table or an empty one.
    EXPECT_FALSE(w->cdsData.active() && w->cdsData.recordCount() > 0);
}

// Checks the arrangement by comparing positions, not exact coordinates, so fonts and styles may
// shift things as long as the order holds.
TEST_F(DocumentWindowTest, FiveGridsSideBySideWithTheOptionBoxUnderThePostButton)
{
    auto w = loadedInvoices();
    w->cxBtnVerifyClick();
    w->resize(1200, 700);
    w->show();
    // Sizes and positions are settled while events are handled; read before this, they could still
    // be those of the unshown window.
    QCoreApplication::processEvents();
    // left to right below the mapping lists: documents, loaded rows, line mapping list
    const auto x = [&](QWidget *widget) { return widget->mapTo(w.get(), QPoint(0, 0)).x(); };
    const auto y = [&](QWidget *widget) { return widget->mapTo(w.get(), QPoint(0, 0)).y(); };
    for (QWidget *grid : {static_cast<QWidget *>(w->cxGridSource), static_cast<QWidget *>(w->cxGridTarget),
                          static_cast<QWidget *>(w->cxGridDocNo), static_cast<QWidget *>(w->DBTV), static_cast<QWidget *>(w->cxGridTarget2)}) {
        EXPECT_TRUE(grid->isVisible()) << grid->objectName().toStdString();
        EXPECT_GT(grid->width(), 80) << grid->objectName().toStdString();
    }
    EXPECT_LT(x(w->cxGridDocNo), x(w->DBTV));
    EXPECT_LT(x(w->DBTV), x(w->cxGridTarget2));
    EXPECT_LT(y(w->cxGridTarget), y(w->DBTV));
    EXPECT_LT(x(w->cxGridTarget2), x(w->Panel1));

    auto opening = window(QStringLiteral("AR_IV"));
    opening->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opening->cxCBIsOpening->isVisible());
    // A greater value lies further down, so this places the option box below the post button.
    EXPECT_GT(opening->cxCBIsOpening->mapTo(opening.get(), QPoint(0, 0)).y(), opening->cxBtnPost->mapTo(opening.get(), QPoint(0, 0)).y());
}

// Three hundred documents with long numbers make the document grid choose its column width under
// load. The number must be readable without scrolling sideways.
TEST_F(DocumentWindowTest, TheDocumentNumbersCanBeReadInTheDocumentList)
{
    const QString c = customer();
    Rows rows;
    // The counter is padded to six digits, so 7 becomes INV-2026/000007 and every number has
    // fifteen characters.
    for (int i = 0; i < 300; ++i)
        rows << QStringList {QStringLiteral("INV-2026/%1").arg(i, 6, 10, QLatin1Char('0')), c, QStringLiteral("01/06/2026")};
    const QString file = path(QStringLiteral("numbers.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Code"), QStringLiteral("DocDate")}, rows);
    auto w = window(QStringLiteral("SL_IV"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    ASSERT_EQ(w->cdsDocNo.recordCount(), 300);
    w->resize(1200, 700);
    w->show();
    QCoreApplication::processEvents();
    const int docNo = w->cdsDocNo.fieldIndex(QStringLiteral("DocNo"));
    // Adds the column's left edge to its width and compares the right edge with the visible area;
    // a larger sum would mean a number cut off or scrolled away.
    EXPECT_LE(w->cxGridDocNo->columnViewportPosition(docNo) + w->cxGridDocNo->columnWidth(docNo), w->cxGridDocNo->viewport()->width());
}

// Maps columns as a user does by dragging, and follows both lists through saving, clearing, a new
// load and the return of the templates.
TEST_F(DocumentWindowTest, BothMappingListsAreMappedByHandAndKeptInTheirTemplates)
{
    const QString file = path(QStringLiteral("lines.xlsx"));
    // The headings match no target name, so automatic mapping leaves both targets blank and the
    // drops below have something to change.
    SampleFiles::workbook(file, {QStringLiteral("InvoiceNumber"), QStringLiteral("Product")}, {{QStringLiteral("IV-1"), QStringLiteral("A")}});
    auto w = window(QStringLiteral("SL_IV"));
    w->openFile(file);
    ASSERT_EQ(listValue(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("MappedField")), QString());

    // a source column dropped on a row of the line list maps that row only
    w->cdsSource.locate(QStringLiteral("SourceField"), QStringLiteral("PRODUCT"));
    w->cdsTarget2.locate(QStringLiteral("TargetField"), QStringLiteral("ITEMCODE"), MemTable::CaseInsensitive);
    // The drop handler counts rows from zero while recNo counts from one, hence the subtraction.
    w->cxGridTarget2DragDrop(w->cdsTarget2.recNo() - 1);
    EXPECT_EQ(listValue(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("MappedField")), QStringLiteral("PRODUCT"));
    EXPECT_EQ(listValue(w->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("MappedField")), QString());
    w->cdsSource.locate(QStringLiteral("SourceField"), QStringLiteral("INVOICENUMBER"));
    w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DOCNO"), MemTable::CaseInsensitive);
    w->cxGridTargetDragDrop(w->cdsTarget.recNo() - 1);
    w->SaveSettingClick();

    // a line row dropped back on the source list loses its column; the header list keeps its own
    w->cxGridSource2DragDrop();
    EXPECT_EQ(listValue(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("MappedField")), QString());
    EXPECT_EQ(listValue(w->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("MappedField")), QStringLiteral("INVOICENUMBER"));

    // a new load resets both lists; the templates bring both back
    w->openFile(file);
    EXPECT_EQ(listValue(w->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("MappedField")), QString());
    boxes.clear();
    w->LoadSettingClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Setting Loaded.")}));
    EXPECT_EQ(listValue(w->cdsTarget, QStringLiteral("DOCNO"), QStringLiteral("MappedField")), QStringLiteral("INVOICENUMBER"));
    EXPECT_EQ(listValue(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("MappedField")), QStringLiteral("PRODUCT"));
    EXPECT_TRUE(QFile::exists(QDir(host.sOthersPath()).filePath(QStringLiteral("SL_IV-cdsDetail.xml"))));
}

// With fetching switched on, asking for a file first downloads what waits on the server into the
// pending folder and then opens the dialog there. A local test server plays the other side.
TEST_F(DocumentWindowTest, WithTheFtpFetchOnTheFileDialogsOpenAtTheFetchedFiles)
{
    FtpServer server;
    ASSERT_GT(server.port, 0);
    server.put(QStringLiteral("outbox/sl_iv_march.xlsx"), QByteArray("not read here"));
    const QString pending = path(QStringLiteral("pending"));
    // The folder is created beforehand, as it is both the target of the download and the place
    // where the dialog opens.
    QDir().mkpath(pending);
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), pending, QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("FTPHost"), QStringLiteral("127.0.0.1"), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("FTPPortNo"), QString::number(server.port), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("FTPUser"), kFtpUser, QStringLiteral("Memo"));
    // The password is stored in scrambled form, as the other options are not; a plain text here
    // would not be what the window expects to read.
    WriteOption(host.sOptionPath(), QStringLiteral("FTPPass"), ScrambleOptionText(kFtpPassword), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("FTPPath"), QStringLiteral("outbox"), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("FTPAction"), QStringLiteral("0"), QStringLiteral("Memo"));
    option(QStringLiteral("UsingFTP"), QStringLiteral("T"));
    // Both options are written before the window is built, because they decide whether its menu
    // item is enabled and ticked.
    option(QStringLiteral("GetFromFTP"), QStringLiteral("T"));

    auto w = window(QStringLiteral("SL_IV"));
    EXPECT_TRUE(w->actGetFTP->isEnabled());
    EXPECT_TRUE(w->actGetFTP->isChecked());
    QStringList asked;
    // Notes the title and folder of each dialog and returns an empty name, as if the user had
    // cancelled. Nothing is loaded, which is why the fetched file may hold plain text instead of a
    // workbook.
    w->openFilePrompt = [&](const QString &title, const QString &, const QString &) {
        asked << title + QStringLiteral(" @ ") + w->startFolder();
        return QString();
    };
    w->actGetFile4Click();
    EXPECT_EQ(asked, QStringList({QStringLiteral("Open Json File @ ") + pending}));
    EXPECT_TRUE(QFile::exists(QDir(pending).filePath(QStringLiteral("sl_iv_march.xlsx"))));

    // switched off, the dialogs open at the folder of the kind's last file and nothing is fetched
    w->actGetFTP->setChecked(false);
    w->actGetFTPClick();
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("GetFromFTP")), QStringLiteral("F"));
    WriteOption(host.sOptionPath(), QStringLiteral("LastFolder_SL_IV"), host.folder(), QStringLiteral("Memo"));
    // With fetching off the folder is looked up afresh on each call, so an option written after
    // the window was built still takes effect.
    EXPECT_EQ(w->startFolder(), host.folder());
}

// The tools of the grid's menu change or filter the column that has the focus. Each is checked on
// cells that are easily treated wrongly: blanks, decimals, partial matches and quotes.
TEST_F(DocumentWindowTest, FindTextAndTheRemovingToolsWorkOnTheFocusedColumn)
{
    const QString file = path(QStringLiteral("tools.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("Amount"), QStringLiteral("Note")},
                          {{QStringLiteral("IV-1"), QStringLiteral(" 1,000.50 "), QStringLiteral("a-/b-/c")},
                           {QStringLiteral("IV-2"), QStringLiteral("2,5"), QStringLiteral("it's here")},
                           {QStringLiteral("iv-3"), QStringLiteral("7"), QStringLiteral("-x/")}});
    auto w = window(QStringLiteral("SL_IV"));
    w->openFile(file);
    // Separators are left out, so the index comparisons below speak about the order of the tools
    // alone.
    const QStringList items = [&] {
        QStringList names;
        for (QAction *action : w->PopupMenu1->actions())
            if (!action->isSeparator())
                names << action->objectName();
        return names;
    }();
    EXPECT_EQ(items.first(), QStringLiteral("FindText"));
    EXPECT_EQ(items.indexOf(QStringLiteral("actRemLink")), items.indexOf(QStringLiteral("actRemOthers")) + 1);
    EXPECT_EQ(items.indexOf(QStringLiteral("actRemLink")) + 1, items.size() - 1); // the export last
    // Three places apart means that exactly two other tools stand between these two.
    EXPECT_EQ(items.indexOf(QStringLiteral("actRemOthers")), items.indexOf(QStringLiteral("actRemComma")) + 3);

    const auto focus = [&](const char *name) {
        // The tools take their column from the grid's current cell, so this must be called before
        // each of them; the row makes no difference here.
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QString::fromLatin1(name))));
    };
    focus("AMOUNT");
    // Commas are taken out wherever they stand, so "2,5" becomes 25 and not 2.5. Blanks around the
    // number go as well: " 1,000.50 " becomes 1000.50.
    w->actRemCommaClick();
    EXPECT_EQ(column(w->cdsData, QStringLiteral("AMOUNT")), QStringList({QStringLiteral("1000.50"), QStringLiteral("25"), QStringLiteral("7")}));
    boxes.clear();
    w->actRevAllClick(); // this window closes the tool with "Done", as its row walks
    EXPECT_EQ(column(w->cdsData, QStringLiteral("AMOUNT")), QStringList({QStringLiteral("-1000.50"), QStringLiteral("-25"), QStringLiteral("-7")}));
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Done")});
    focus("NOTE");
    // The typed text is removed as a whole. "a-/b-/c" loses both pairs and becomes abc, while
    // "-x/" has the two characters apart and stays as it is.
    w->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(QStringLiteral("-/")); };
    w->actRemOthersClick();
    EXPECT_EQ(column(w->cdsData, QStringLiteral("NOTE")), QStringList({QStringLiteral("abc"), QStringLiteral("it's here"), QStringLiteral("-x/")}));

    // found without regard to case, a quote in the typed text is only text
    const struct
    {
        const char *column;
        const char *typed;
        QStringList docs;
    } finds[] = {
        {"DOCNO", "IV-", {QStringLiteral("IV-1"), QStringLiteral("IV-2"), QStringLiteral("iv-3")}},
        {"DOCNO", "iv-2", {QStringLiteral("IV-2")}},
        {"NOTE", "'S H", {QStringLiteral("IV-2")}},
        {"NOTE", "' OR 'a'='a", {}},
    };
    for (const auto &c : finds) {
        SCOPED_TRACE(c.typed);
        focus(c.column);
        // Replaced in each pass with the text to look for. It refers to the current case and is
        // used within that pass.
        w->inputPrompt = [&c](const QString &, const QString &, const QString &) { return std::optional<QString>(QString::fromLatin1(c.typed)); };
        // The menu item works as a switch: ticked, it asks for a text and filters the rows;
        // unticked, it shows all three again.
        w->FindText->setChecked(true);
        w->FindTextClick();
        // Matches anywhere in the cell: "'S H" finds "it's here". The text with quotes and OR
        // finds nothing, which shows that it is compared as text and not read as a condition.
        EXPECT_EQ(column(w->cdsData, QStringLiteral("DOCNO")), c.docs);
        w->FindText->setChecked(false);
        w->FindTextClick();
        EXPECT_EQ(w->cdsData.recordCount(), 3);
    }
}

// Removes rows by the sign of the number in the focused column. What does not read as a number has
// no sign and stays.
TEST_F(DocumentWindowTest, RowsAboveOrBelowZeroAreRemovedByTheFocusedColumn)
{
    struct Case
    {
        const char *name;
        // A pointer to the menu handler, so that one loop can run either tool on the same file.
        void (TfmTableMultiARAPSLPH::*tool)();
        QStringList kept;
    };
    // A text file keeps its blanks: cells that are empty, blank, zero or text are no numbers above
    // or below zero and keep their rows under both filters.
    const Case cases[] = {
        {"positive", &TfmTableMultiARAPSLPH::actRemPositiveClick, {"B", "C", "E", "F", "G", "H", "J", "K"}},
        {"negative", &TfmTableMultiARAPSLPH::actRemNegativeClick, {"A", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"}},
    };
    const QString file = path(QStringLiteral("signs.csv"));
    SampleFiles::text(file, {QStringLiteral("DocNo"), QStringLiteral("Qty")},
                      {{"A", "5"}, {"B", "-3"}, {"C", "0"}, {"D", "12"}, {"E", ""}, {"F", "   "}, {"G", "0.00"},
                       {"H", "abc"}, {"I", "\"1,234.50\""}, {"J", "-0"}, {"K", "-x"}, {"L", " 7"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh load, because the rows removed by the first tool would be
        // missing for the second.
        auto w = window(QStringLiteral("GL_JE"));
        w->openFile(file);
        ASSERT_EQ(w->cdsData.recordCount(), 12);
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QStringLiteral("QTY"))));
        (w.get()->*c.tool)();
        EXPECT_EQ(column(w->cdsData, QStringLiteral("DOCNO")), c.kept);
    }
}

// Once rows are linked the grid shows one document, but the sign tools must still work on the
// whole file. The results are therefore counted in physical rows.
TEST_F(DocumentWindowTest, SignFiltersReachTheRowsOfEveryDocumentOnceTheyAreLinked)
{
    auto w = loadedInvoices();
    w->cxBtnVerifyClick();
    ASSERT_LT(w->cdsData.recordCount(), w->cdsData.physicalCount()); // the grid shows one document
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, w->cdsData.fieldIndex(QStringLiteral("QTY"))));
    w->actRemNegativeClick();
    // The quantities run from 1 to 5, so removing negatives changes nothing.
    EXPECT_EQ(w->cdsData.physicalCount(), 5);
    w->actRemPositiveClick();
    // All five rows go, including those of the two documents that were not on show when the tool
    // ran.
    EXPECT_EQ(w->cdsData.physicalCount(), 0);
}

// The two lists have separate template files, and one may be absent. Loading must restore what it
// can and leave the other list as the user has it.
TEST_F(DocumentWindowTest, AMissingTemplateLeavesItsListAndTheOtherIsStillLoaded)
{
    auto w = loadedInvoices();
    w->SaveSettingClick();
    ASSERT_TRUE(QFile::remove(QDir(host.sOthersPath()).filePath(QStringLiteral("SL_IV-cdsDetail.xml"))));
    // Maps one target of either list by name; a target that is not found ends the helper before a
    // wrong row is changed.
    const auto remap = [](MemTable &list, const QString &target, const QString &mapped) {
        list.setRecNo(1);
        ASSERT_TRUE(list.locate(QStringLiteral("TargetField"), target, MemTable::CaseInsensitive));
        list.setAsString(QStringLiteral("MappedField"), mapped);
        list.post();
    };
    // Both lists are changed after saving, so each shows its own outcome: DOCDATE must come back
    // from the header's template, while ITEMCODE has no template left and must keep CODE.
    remap(w->cdsTarget, QStringLiteral("DOCDATE"), QString());
    remap(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("CODE"));
    boxes.clear();
    w->LoadSettingClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Setting Loaded.")}));
    EXPECT_EQ(listValue(w->cdsTarget, QStringLiteral("DOCDATE"), QStringLiteral("MappedField")), QStringLiteral("DOCDATE"));
    EXPECT_EQ(listValue(w->cdsTarget2, QStringLiteral("ITEMCODE"), QStringLiteral("MappedField")), QStringLiteral("CODE"));
}

// Stops a posting after the first of three invoices, then posts again. Between the two, the
// database, the statuses and the ticks must agree on what has landed, or an invoice would be lost
// or sent twice.
TEST_F(DocumentWindowTest, PostingStoppedByTheUserLeavesTheRestUnpostedAndTheFilePending)
{
    const QString c = customer();
    const QString good = item();
    QStringList numbers;
    Rows rows;
    for (int i = 0; i < 3; ++i) {
        // One row per number, so rows and documents correspond one to one and the counts in the
        // message can be read either way.
        numbers << ImportTestCompany::uniqueCode(QStringLiteral("IV"));
        rows << QStringList {numbers.last(), QStringLiteral("01/06/2026"), c, QStringLiteral("IV"), good, QStringLiteral("1")};
    }
    const QString file = path(QStringLiteral("stopped.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("Code"), QStringLiteral("DocType"), QStringLiteral("ItemCode"), QStringLiteral("Qty")}, rows);
    auto w = window(QStringLiteral("SL_IV"));
    w->openFile(file);
    for (const char *target : {"DOCTYPE", "PAYMENTMETHOD"}) {
        w->cdsTarget.setRecNo(1);
        if (w->cdsTarget.locate(QStringLiteral("TargetField"), QString::fromLatin1(target), MemTable::CaseInsensitive)) {
            w->cdsTarget.setAsString(QStringLiteral("MappedField"), QStringLiteral("DOCTYPE"));
            w->cdsTarget.post();
        }
    }
    w->cxBtnVerifyClick();
    ASSERT_EQ(w->cdsDocNo.recordCount(), 3);
    // Cancel pressed while the first document is being posted
    bool cancelShown = false;
    // The handle is kept so that the handler can be removed before the second posting. At value 1
    // the first document is already under way; it is finished, and the stop takes hold before the
    // second.
    const QMetaObject::Connection cancelAt1 = QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&](int value) {
        if (value != 1)
            return;
        // Noted while the step runs, because the state of the button after it has ended would say
        // nothing about whether the user could have pressed it.
        cancelShown = !w->btnCancelStep->isHidden();
        w->cancelStep();
    });
    boxes.clear();
    host.log.clear();
    w->CanMove = true;
    w->cxBtnPostClick();
    // Without this the second posting would be cancelled at its first document too.
    QObject::disconnect(cancelAt1);
    EXPECT_TRUE(cancelShown);
    // No document failed, but two are still open, so the file has to stay where it is.
    EXPECT_FALSE(w->CanMove);
    EXPECT_EQ(host.sql(QStringLiteral("SELECT DOCNO FROM SL_IV WHERE CODE = '%1'").arg(c)), QStringList({numbers[0]}));
    // A blank status marks the two documents that were never tried, as distinct from Fail.
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Status")), QStringList({QStringLiteral("Ok"), QString(), QString()}));
    ASSERT_EQ(boxes.size(), 1);
    // The figures add up to the whole: one posted, none failed and two not reached make three.
    EXPECT_EQ(boxes[0], QStringLiteral("1 of 3 document(s) posted, 0 failed.\n"
                                       "Each failed document shows \"Fail\" in the Status column of the document list.\n"
                                       "2 not posted: the posting was stopped before them."));
    // The lines are joined first because this text is just a part of its log line.
    EXPECT_TRUE(host.log.join(QLatin1Char('\n')).contains(QStringLiteral("Stopped by the user after row 1 of 3")));
    EXPECT_TRUE(w->cxBtnPost->isEnabled());

    // The document that landed is unticked: posting again posts the other two, not it once more.
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Checked")), QStringList({QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T")}));
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    QStringList all = host.sql(QStringLiteral("SELECT DOCNO FROM SL_IV WHERE CODE = '%1'").arg(c));
    // The query gives no order, so both lists are sorted before they are compared. Equality also
    // rules out a duplicate of the first invoice.
    all.sort();
    QStringList expected = numbers;
    expected.sort();
    EXPECT_EQ(all, expected);
    EXPECT_EQ(column(w->cdsDocNo, QStringLiteral("Status")), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok"), QStringLiteral("Ok")}));
}
