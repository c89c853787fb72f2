/*
 * Checks the main window's menus against tables: which menus and items there are, in which order,
 * and what a click on an item opens. The table of openings is shared by the tests; the menu test
 * takes captions from it, and the click test goes through it row by row. A click passes values on
 * through fields of the main window, such as lBizType, IsMaster and ATagType, which outlive the
 * click. The tests therefore check both what an item sets and what it leaves as it was.
 */
#include "MainWindowFixture.h"

#include "DemoCompany.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TfmDB.h"
#include "TfmImportWindow.h"
#include "TfmSRToColumns.h"
#include "TfmTableMultiARAPSLPH.h"
#include "WindowMenuItems.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

// Every item of the menu bar that opens a window, as the program's users know it: the item, its
// menu caption, the window's caption, BizType, class, IsMaster and ATagType.
struct Opening
{
    // The object name of the action, by which click finds it and opening finds the row. It is
    // compared exactly, including upper and lower case.
    const char *name;
    // Written as Qt takes it: "&" marks the shortcut letter and "&&" stands for a plain ampersand,
    // so "UOM && Price" here goes with "UOM & Price" in the window caption.
    const char *menuCaption;
    // Kept apart from the menu caption because the two can differ by more than number and
    // shortcut: the menu says "Supplier Payment" where the window says "Supplier Payment...".
    const char *windowCaption;
    // Empty for the tools at the end of the table, which means that the item leaves the main
    // window's lBizType alone, not that it clears it.
    const char *bizType;
    const char *windowClass;
    // True for the "New" items of customer and supplier. Those share their BizType with the plain
    // Maintain items but open a different window class.
    bool isMaster;
    // Counts for TfmDB rows only, where an empty text is a value that the item sets. "C" and "S"
    // tell apart the two price tag items, which have the same BizType.
    const char *tagType;
};

// Names must be unique, because the lookup stops at the first match, and a new menu item that
// opens a window needs a row here. Captions are compared character by character, so a change of
// wording in the program has to be made here too. The order of the rows also matters: the click
// test carries field values from one row to the next.
const Opening kOpenings[] = {
    {"dxbb_ARCustomer2", "1&A. Maintain Customer -New...", "Maintain Customer - New...", "AR_CUSTOMER", "TfmTableMultiARAPSLPH", true, ""},
    {"dxbb_APSupplier", "1&A. Maintain Supplier - New...", "Maintain Supplier - New...", "AP_SUPPLIER", "TfmTableMultiARAPSLPH", true, ""},
    {"dxbb_ARIV", "&2. Customer &Invoice...", "Customer Invoice...", "AR_IV", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_ARPM", "&3. Customer Payment...", "Customer Payment...", "AR_PM", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_ARDN", "&4. Customer Debit Note...", "Customer Debit Note...", "AR_DN", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_ARCN", "&5. Customer Credit Note...", "Customer Credit Note...", "AR_CN", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_ARCNKO", "5A. Customer Credit Note - KnockOff...", "Customer Credit Note...- Knock Off", "AR_CN_KO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_ARCT", "&6. Customer Refund...", "Customer Refund...", "AR_CF", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APPI", "&3. Supplier Invoice...", "Supplier Invoice...", "AP_PI", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APSP", "&4. Supplier Payment", "Supplier Payment...", "AP_SP", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APSD", "&5. Supplier Debit Note...", "Supplier Debit Note...", "AP_SD", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APSC", "&6. Supplier Credit Note...", "Supplier Credit Note...", "AP_SC", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APSCKO", "6A. Supplier Credit Note - Knock Off...", "Supplier Credit Note...- Knock Off", "AP_SC_KO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_APSF", "&7. Supplier Refund...", "Supplier Refund...", "AP_SF", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_SL_QT", "&1. Quotation...", "Quotation...", "SL_QT", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_SL_SO", "&2. Sales Order...", "Sales Order...", "SL_SO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_SL_DO", "&3. Delivery Order...", "Delivery Order...", "SL_DO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbSL_IV", "&4. Invoice...", "Sales Invoice...", "SL_IV", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbSL_CS", "&5. Cash Sales...", "Cash Sales...", "SL_CS", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbSL_DN", "&6. Debit Note...", "Debit Note...", "SL_DN", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbSL_CN", "&7. Credit Note...", "Credit Note...", "SL_CN", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_PH_PQ", "&1. Purchase Request...", "Purchase Request...", "PH_PQ", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_PH_PO", "&2. Purchase Order...", "Purchase Order...", "PH_PO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_PH_GR", "&3. Goods Received...", "Goods Received...", "PH_GR", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_PH_PI", "&4. Purchase &Invoice...", "Purchase Invoice...", "PH_PI", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbPH_CP", "&5. Cash Purchase...", "Cash Purchase...", "PH_CP", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbPH_SD", "&6. Purchase Debit Note...", "Purchase Debit Note...", "PH_SD", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbPH_SC", "&7. Purchase Return...", "Purchase Return...", "PH_SC", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbGL_PV", "&2. GL Cash Book - PV...", "GL Cash Book - PV...", "GL_PV", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbGL_OR", "&3. GL Cash Book - OR...", "GL Cash Book - OR...", "GL_OR", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbbGL_JE", "&4. Journal Entry...", "Journal Entry...", "GL_JE", "TfmTableMultiARAPSLPH", false, ""},
    {"dxBBGL_Stock", "&5. Maintian Stock Value...", "Maintain Stock Value...", "GL_STOCK", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STRC", "&9. Stock Received...", "Stock Received...", "ST_RC", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STIS", "&0. Stock Issue...", "Stock Issue...", "ST_IS", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STXF", "&A. Stock Transfer...", "Stock Transfer...", "ST_XF", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STAJ", "&B. Stock Adjustment...", "Stock Adjustment...", "ST_AJ", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STAS", "&2. Stock Item Assembly...", "Stock Item Assembly...", "ST_AS", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_STDS", "&3. Stock Item Disassembly...", "Stock Item Disassembly...", "ST_DS", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_PDJO", "&1 .Job Order...", "Job Order...", "PD_JO", "TfmTableMultiARAPSLPH", false, ""},
    {"dxbb_Agent", "&1. Maintain Agent...", "Maintain Agent...", "AGENT", "TfmTableSingle", false, ""},
    {"dxbb_Area", "&2. Maintain Area...", "Maintain Area...", "AREA", "TfmTableSingle", false, ""},
    {"dxbb_Terms", "&3. Maintain Terms...", "Maintain Term...", "TERMS", "TfmTableSingle", false, ""},
    {"dxbb_Project", "&5. Maintain Project...", "Maintain Project...", "PROJECT", "TfmTableSingle", false, ""},
    {"dxbb_CompCategory", "&6. Maintain Company Category...", "Maintain Company Category...", "COMPANYCATEGORY", "TfmTableSingle", false, ""},
    {"dxbb_Tariff", "&7. Maintain Tariff...", "Maintain Tariff...", "MISC.TARIFF.OPF", "TfmTableSingle", false, ""},
    {"dxbb_Shipper", "&8. Maintain Shipper...", "Maintain Shipper...", "MISC.SHIPPER.OPF", "TfmTableSingle", false, ""},
    {"dxbbStockGroup", "&1. Maintain Stock Group...", "Maintain Stock Group...", "ST_GROUP", "TfmTableSingle", false, ""},
    {"dxbb_STCategory", "&3. Maintain Stock Category...", "Maintain Stock Category...", "ST_CATEGORY", "TfmTableSingle", false, ""},
    {"dxbb_PriceTag", "&4. Maintain Stock Price Tag...", "Maintain Stock Price Tag...", "ST_PRICETAG", "TfmTableSingle", false, ""},
    {"dxbb_STLocation", "&6. Maintain Location...", "Maintain Location...", "ST_LOCATION", "TfmTableSingle", false, ""},
    {"dxbb_STMatrix", "&8. Maintain Stock Item Matrix Profile...", "Maintain Stock Item Matrix Profile...", "ST_ITEM_MATRIX", "TfmTableSingle", false, ""},
    {"dxbb_SL_PT", "&8. Points...", "Points...", "Sales.Points.OPF", "TfmTableSingle", false, ""},
    {"dxbb_AR_DP", "&8. Customer Deposit...", "Customer Deposit...", "AR_DP", "TfmTableSingle", false, ""},
    {"dxbb_ARDPRefund", "8A. Customer Deposit - Refund...", "Customer Deposit - Refund...", "AR_DPDTL_REFUND", "TfmTableSingle", false, ""},
    {"dxb_ARDPForfeit", "8B. Customer Deposit - Forfeit...", "Customer Deposit - Forfeit...", "AR_DPDTL_FORFEIT", "TfmTableSingle", false, ""},
    {"dxbb_APSI", "&8. Supplier Deposit...", "Supplier Deposit...", "AP_SI", "TfmTableSingle", false, ""},
    {"dxbb_APSIRefund", "8A. Supplier Deposit - Refund...", "Supplier Deposit - Refund...", "AP_SIDTL_REFUND", "TfmTableSingle", false, ""},
    {"dxbb_APSIForfeit", "8B. Supplier Deposit - Forfeit...", "Supplier Deposit - Forfeit...", "AP_SIDTL_FORFEIT", "TfmTableSingle", false, ""},
    {"dxbb_GLAcc", "&1. Maintain Account...", "Maintain Account...", "GL_ACC", "TfmTableSingleGLAcc", false, ""},
    {"dxbb_Customer", "&1. Maintain Customer...", "Maintain Customer...", "AR_CUSTOMER", "TfmTableMultiARAP", false, ""},
    {"dxbb_Supplier", "&1. Maintain Supplier...", "Maintain Supplier...", "AP_SUPPLIER", "TfmTableMultiARAP", false, ""},
    {"dxbb_ST_Item", "&2. Maintain Stock Item...", "Maintain Stock Item...", "ST_ITEM", "TfmTableMultiST", false, ""},
    {"dxbb_STBatch", "&7. Maintain Batch...", "Maintain Batch...", "ST.BATCH.OPF", "TfmTableMultiSTBatch", false, ""},
    {"dxbb_STItemTpl", "&5. Maintain Item Template...", "Maintain Item Template...", "ST_ITEM_TPL", "TfmTableMultiSTItemTpl", false, ""},
    {"dxbb_Currency", "&4. Maintain Currency...", "Maintain Currency...", "CURRENCY", "TfmTableMultiSTItemTpl", false, ""},
    {"dxbb_Supplier_Giro", "&2. Maintain Supplier - Giro...", "Maintain Supplier - GIRO...", "AP_SUPPLIERBANKACC", "TfmDB", false, ""},
    {"dxbb_CustBranch", "1B. Maintain Customer - Branch...", "Maintain Customer - Branch...", "AR_CUSTOMERBRANCH", "TfmDB", false, ""},
    {"dxbb_SSTTaxable", "&7. Opening SST Service Tax...", "Maintain Opening SST Service Tax...", "SST_TR", "TfmDB", false, ""},
    {"dxBB_BOM", "2A. Maintain Stock Item - BOM...", "Maintain Stock Item - BOM...", "ST_ITEM_BOM", "TfmDB", false, ""},
    {"dxBB_STUOM", "2B. Maintain Stock Item - UOM && Price...", "Maintain Stock Item - UOM & Price...", "ST_ITEM_UOM", "TfmDB", false, ""},
    {"dxbb_PriceTagAR", "2C. Maintain Stock Item - Price Tag - Customer...", "Maintain Stock Item - Price Tag - Customer...", "ST_ITEM_PRICE", "TfmDB", false, "C"},
    {"dxbb_PriceTagAP", "2D. Maintain Stock Item - Price Tag - Supplier...", "Maintain Stock Item - Price Tag - Supplier...", "ST_ITEM_PRICE", "TfmDB", false, "S"},
    {"dxbb_STAlt", "2E. Maintain Stock Item - Alternative Item...", "Maintain Stock Item - Alterntive Item...", "ST_ITEM_ALT", "TfmDB", false, ""},
    {"dxbb_STCate", "2F. Maintain Stock Item - Category...", "Maintain Stock Item - Category...", "ST_ITEM_CATEGORY", "TfmDB", false, ""},
    {"dxbb_GLBudget", "&5. Maintain Budget...", "Maintain Budget...", "GL_BUDGET", "TfmDB", false, ""},
    {"dxbb_Duplicate", "Check Duplicate Records...", "Check Duplicate Records...", "", "TfmDuplicate", false, ""},
    {"dxbb_Split", "Split Memo to Columns...", "Split Memo to Columns...", "", "TfmSRToColumns", false, ""},
    {"dxbb_RowToCol", "Convert Rows To Columns...", "Convert Rows to Columns...", "", "TfmSRToColumns", false, ""},
    {"dxbb_SplitStr", "Split String to Columns...", "Split String to Columns...", "", "TfmSRToColumns", false, ""},
    {"dxbb_BatchDel", "Batch Delete...", "Batch Delete...", "", "TfmBatchDel", false, ""},
    {"dxbb_Auto", "Auto Import Settings...", "Auto Import Settings...", "", "TfmAutoImp", false, ""},
};

// Returns a pointer into the constant table, so it stays valid for the whole run. Null means that
// the item opens no window known here; the menu test uses that to decide whether the caption must
// be listed beside the name.
const Opening *opening(const QString &name)
{
    for (const Opening &o : kOpenings) {
        if (name == QLatin1String(o.name))
            return &o;
    }
    return nullptr;
}

class MainMenuTest : public MainWindowFixture
{
protected:
    // Stores the login in the option file first and then opens the window, because the login
    // happens during the start. The tests that click items begin with this call, since the windows
    // need a company.
    TfmMain &openLoggedIn()
    {
        // Static, so the demo company is built at the first call and then serves the later tests
        // of the same process as well.
        static DemoCompany company;
        const QString opt = tree.sharedOptionPath();
        WriteOption(opt, QStringLiteral("LastDCF"), company.dcfPath());
        WriteOption(opt, QStringLiteral("LastDB"), company.dbName());
        WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(company.password), QStringLiteral("Memo"));
        TfmMain &w = open({QStringLiteral("-Auto")}); // logs in at start without asking
        // The switch was needed for the silent login alone; from here on the items are clicked as
        // in a normal session.
        w.setAAuto(false);
        // Forgets what came up during the start, so that the tests' final check on boxes covers
        // their own clicks.
        boxes.clear();
        return w;
    }
    // Triggers the action and returns the widget inside the new subwindow, or null if there is no
    // such action or no subwindow at all. Exactly one window must be added per click.
    QWidget *click(const char *name)
    {
        QAction *action = main->findChild<QAction *>(QString::fromLatin1(name));
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and the null return follows by hand.
        EXPECT_NE(action, nullptr) << name;
        if (!action)
            return nullptr;
        const qsizetype before = main->mdiArea->subWindowList().size();
        action->trigger();
        // In creation order the last entry is the window that this click opened.
        const QList<QMdiSubWindow *> subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        EXPECT_EQ(subs.size(), before + 1) << name;
        // If the click opened nothing while older windows are open, this hands back an older one;
        // the count check above is what reports that case.
        return subs.isEmpty() ? nullptr : subs.last()->widget();
    }
    void closeAll()
    {
        // The loop runs over a copy of the list, so closing windows does not disturb it.
        for (QMdiSubWindow *sub : main->mdiArea->subWindowList())
            sub->close();
        // Windows that delete themselves on close do so through a posted event, and no event loop
        // is running here. Sending those events now makes the windows really go before the caller
        // counts them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(MainMenuTest, TheMenuBarShowsEveryMenuAndItemInOrder)
{
    TfmMain &w = open();
    // Items that open a window are named alone (their captions are in kOpenings); "-" a separator.
    const struct {
        const char *menu;
        const char *caption;
        // An item without a row in kOpenings is written as name=caption, for example
        // "dxbb_Exit=E&xit...". The window list's place and the about item are named alone as
        // well.
        QStringList items;
    } menus[] = {
        {"File1", "&File", {"dxbb_Auto", "-", "dxbb_CloseAll=&Close All...", "dxbb_Exit=E&xit...", "-", "dxbb800=850 x 700", "dxbb1024=1024 x 768"}},
        {"dxbsi_GL", "&GL", {"dxbb_GLAcc", "-", "dxbbGL_PV", "dxbbGL_OR", "-", "dxbbGL_JE", "dxBBGL_Stock", "dxbb_GLBudget"}},
        {"dxbsi_Customer", "&Customer", {"dxbb_Customer", "dxbb_ARCustomer2", "dxbb_CustBranch", "-", "dxbb_ARIV", "dxbb_ARPM", "dxbb_ARDN",
                                         "dxbb_ARCN", "dxbb_ARCNKO", "dxbb_ARCT", "dxbb_AR_DP", "dxbb_ARDPRefund", "dxb_ARDPForfeit", "-", "dxbb_SSTTaxable"}},
        {"dxbsi_Supplier", "S&upplier", {"dxbb_Supplier", "dxbb_APSupplier", "dxbb_Supplier_Giro", "-", "dxbb_APPI", "dxbb_APSP", "dxbb_APSD",
                                         "dxbb_APSC", "dxbb_APSCKO", "dxbb_APSF", "dxbb_APSI", "dxbb_APSIRefund", "dxbb_APSIForfeit"}},
        {"dxbsi_Sales", "&Sales", {"dxbb_SL_QT", "dxbb_SL_SO", "dxbb_SL_DO", "-", "dxbbSL_IV", "dxbbSL_CS", "dxbbSL_DN", "dxbbSL_CN", "-", "dxbb_SL_PT"}},
        {"dxbsi_Purchase", "&Purchase", {"dxbb_PH_PQ", "dxbb_PH_PO", "dxbb_PH_GR", "-", "dxbb_PH_PI", "dxbbPH_CP", "dxbbPH_SD", "dxbbPH_SC"}},
        {"dxbsi_Stock", "Stoc&k", {"dxbbStockGroup", "dxbb_ST_Item", "dxBB_BOM", "dxBB_STUOM", "dxbb_PriceTagAR", "dxbb_PriceTagAP", "dxbb_STAlt",
                                   "dxbb_STCate", "-", "dxbb_STCategory", "dxbb_PriceTag", "dxbb_STItemTpl", "dxbb_STLocation", "dxbb_STBatch",
                                   "dxbb_STMatrix", "-", "dxbb_STRC", "dxbb_STIS", "dxbb_STXF", "dxbb_STAJ"}},
        {"dxbsi_Production", "Production", {"dxbb_PDJO", "dxbb_STAS", "dxbb_STDS"}},
        {"dxbsi_Tools", "&Tools", {"dxbb_Agent", "dxbb_Area", "dxbb_Terms", "dxbb_Currency", "dxbb_Project", "dxbb_CompCategory", "dxbb_Tariff",
                                   "dxbb_Shipper", "-", "dxbb_Duplicate", "dxbb_Split", "dxbb_SplitStr", "dxbb_RowToCol", "dxbb_BatchDel",
                                   "dxbb_ClrCache=Clear Cache Data...", "dxbb_Options=Options..."}},
        {"Window1", "&Window", {"Arrange1=&Arrange", "Cascade1=&Cascade", "MinimizeAll1=&Minimize All", "ileHorizontally1=Tile &Horizontally",
                                "ileVertically1=&Tile Vertically", "dxBarListWindows"}},
        {"Help1", "&Help", {"dxbb_UserGuide=Get User Guide...", "dxbb_XLSTpl=Get Exel Exmple Template...", "dxbb_About"}},
    };
    const QList<QAction *> bar = w.menuBar()->actions();
    // Fatal, because the loop below uses the position in the menu bar as index into the expected
    // menus.
    ASSERT_EQ(bar.size(), std::size(menus));
    // Counts the items found in kOpenings over all menus, for the comparison after the loop.
    int windowItems = 0;
    for (qsizetype m = 0; m < bar.size(); ++m) {
        const auto &expected = menus[m];
        SCOPED_TRACE(expected.menu);
        QMenu *menu = bar.at(m)->menu();
        // A menu bar entry without a menu would be dereferenced in the next lines, so the test
        // stops here.
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QLatin1String(expected.menu));
        EXPECT_EQ(menu->title(), QLatin1String(expected.caption));
        EXPECT_TRUE(bar.at(m)->isVisible());
        // Collects the menu in the notation of the expected list, so that one comparison at the
        // end covers order, separators, missing items and extra ones.
        QStringList shown;
        for (QAction *action : menu->actions()) {
            // The window list's place and the about item, whose caption start-up writes.
            if (action->objectName() == QLatin1String("dxBarListWindows") || action->objectName() == QLatin1String("dxbb_About")) {
                shown << action->objectName();
            } else if (action->isSeparator()) {
                shown << QStringLiteral("-");
            } else if (const Opening *o = opening(action->objectName())) {
                // The caption is checked here and left out of the collected text, so it is written
                // down in one place, the table of openings.
                EXPECT_EQ(action->text(), QLatin1String(o->menuCaption)) << o->name;
                shown << action->objectName();
                ++windowItems;
            } else {
                // The caption becomes part of the text, so a wrong one shows up in the list
                // comparison below.
                shown << action->objectName() + QLatin1Char('=') + action->text();
            }
            // Of all the items only the options editor stays out of sight.
            EXPECT_EQ(action->isVisible(), action->objectName() != QLatin1String("dxbb_Options")) << action->objectName().toStdString();
        }
        EXPECT_EQ(shown, expected.items);
    }
    // The other direction of the check: a row of the table whose item is in no menu would make the
    // numbers differ. File gives 1, GL 6, Customer 13, and with the remaining menus the sum is 81,
    // the number of rows.
    EXPECT_EQ(windowItems, std::size(kOpenings));
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxbb_UserGuide"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(w.findChild<QAction *>(QStringLiteral("dxbb_About"))->text().startsWith(QLatin1String("&About ")));
}

TEST_F(MainMenuTest, EveryItemOpensItsWindowWithTheFieldsItHandsOver)
{
    TfmMain &w = openLoggedIn();
    // Stops at a failed login, which would otherwise show as a long row of failures in the loop.
    ASSERT_NE(w.BizApp(), nullptr);
    // The three column tools open the same class and differ in the mode alone. The lookup below
    // uses at(), which throws for an unknown name, so a further item of that class needs an entry
    // here.
    const std::map<QString, ColumnSplit::Mode> columnModes = {{QStringLiteral("dxbb_Split"), ColumnSplit::Mode::SplitMemo},
                                                              {QStringLiteral("dxbb_RowToCol"), ColumnSplit::Mode::RowsToColumns},
                                                              {QStringLiteral("dxbb_SplitStr"), ColumnSplit::Mode::SplitString}};
    // Values no item of a data tool hands over: they must survive its click.
    w.lBizType = QStringLiteral("BEFORE");
    w.ATagType = QStringLiteral("X");
    for (const Opening &o : kOpenings) {
        SCOPED_TRACE(o.name);
        // Read before the click, since an item without a BizType or tag is expected to leave these
        // two values in place.
        const QString bizBefore = w.lBizType;
        const QString tagBefore = w.ATagType;
        // Starts from the opposite value, so the check passes only if the click writes the field.
        // For dxbb_Agent, which expects false, it is true beforehand.
        w.IsMaster = !o.isMaster;
        QWidget *window = click(o.name);
        ASSERT_NE(window, nullptr);
        // Compares the name of the actual class, so a window of a base or derived class does not
        // pass.
        EXPECT_STREQ(window->metaObject()->className(), o.windowClass);
        EXPECT_EQ(window->windowTitle(), QLatin1String(o.windowCaption));
        EXPECT_EQ(w.lCaption, QLatin1String(o.windowCaption));
        EXPECT_EQ(w.IsMaster, o.isMaster);
        const bool isDb = qstrcmp(o.windowClass, "TfmDB") == 0;
        // The star reads the first character, which is zero for an empty text. dxbb_Duplicate has
        // no BizType and comes after dxbb_GLBudget, so "GL_BUDGET" must still be there after its
        // click.
        EXPECT_EQ(w.lBizType, *o.bizType ? QString::fromLatin1(o.bizType) : bizBefore);
        // The "X" from the start lasts until dxbb_Supplier_Giro, the first TfmDB row, whose empty
        // tag replaces it. Later dxbb_PriceTagAR sets "C", dxbb_PriceTagAP "S", and dxbb_STAlt
        // empties it again.
        EXPECT_EQ(w.ATagType, isDb ? QString::fromLatin1(o.tagType) : tagBefore);
        // The checks so far looked at the main window; these casts look at the copy in the opened
        // window. A cast gives null for a window of another class, which skips the check that does
        // not apply.
        if (auto *import = qobject_cast<TfmImportWindow *>(window); import && *o.bizType) {
            EXPECT_EQ(import->lBizType, QLatin1String(o.bizType));
        }
        if (auto *document = qobject_cast<TfmTableMultiARAPSLPH *>(window)) {
            EXPECT_EQ(document->IsMaster, o.isMaster);
        }
        if (auto *db = qobject_cast<TfmDB *>(window)) {
            EXPECT_EQ(db->ATagType, QLatin1String(o.tagType));
        }
        if (auto *columns = qobject_cast<TfmSRToColumns *>(window)) {
            EXPECT_EQ(columns->FType, columnModes.at(QString::fromLatin1(o.name)));
        }
        const int listed = w.windowList().indexOf(window);
        // Fatal, because a window that is not listed gives a negative index, which the next line
        // must not use.
        ASSERT_GE(listed, 0);
        EXPECT_EQ(w.windowList().at(listed).caption, QLatin1String(o.windowCaption));
        // Each row starts without windows, and the zero count afterwards shows that closing also
        // takes a window off the list.
        closeAll();
        EXPECT_EQ(w.windowList().count(), 0);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainMenuTest, AnItemChangesOnlyTheFieldsItHandsOver)
{
    TfmMain &w = openLoggedIn();
    // Twice the same item: two windows of one caption.
    QWidget *first = click("dxbbSL_IV");
    QWidget *second = click("dxbbSL_IV");
    // Both pointers are dereferenced below, so a click that gave no window ends the test here.
    ASSERT_TRUE(first && second);
    // A second click opens another window and does not bring the first one back to the front.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Sales Invoice..."));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Sales Invoice..."));

    // Sets IsMaster to true, so that the following agent click has something to reset.
    click("dxbb_ARCustomer2");
    EXPECT_TRUE(w.IsMaster);
    click("dxbb_Agent");
    EXPECT_FALSE(w.IsMaster);

    // A tool after a customer invoice: the BizType stays the invoice's.
    click("dxbb_ARIV");
    click("dxbb_Duplicate");
    // The caption, in contrast, follows the tool, as the next check shows.
    EXPECT_EQ(w.lBizType, QStringLiteral("AR_IV"));
    EXPECT_EQ(w.lCaption, QStringLiteral("Check Duplicate Records..."));

    // A price tag's kind stays until the next direct database item sets its own.
    click("dxbb_PriceTagAR");
    EXPECT_EQ(w.ATagType, QStringLiteral("C"));
    // A sales order is not a TfmDB window: it replaces the BizType but leaves the tag "C" from the
    // price tag item.
    click("dxbb_SL_SO");
    EXPECT_EQ(w.ATagType, QStringLiteral("C"));
    EXPECT_EQ(w.lBizType, QStringLiteral("SL_SO"));
    // A TfmDB item with an empty tag, so the "C" has to go.
    click("dxbb_GLBudget");
    EXPECT_EQ(w.ATagType, QString());
    // Nine windows are open by now, as nothing was closed between the clicks.
    closeAll();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}
