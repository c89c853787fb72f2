/*
 * Drives the stock item import window against a test company: a sample file is written and opened,
 * fields are mapped, templates are saved, the rows are verified and posted, and the database is
 * read back by SQL. The order matters, because opening a file throws away saved templates and
 * posting is disabled until a verification has run. The fixture's helpers do the steps a user
 * would do by hand, and unique codes let every query find its own test's items. The last two tests
 * run the same path unattended, started by showing the window.
 */
#include "WindowTestSupport.h"

#include "CountingServer.h"
#include "DataPacket.h"
#include "DetailTemplatePanel.h"
#include "ImportGridView.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "StockItemSets.h"
#include "TemplateSetList.h"
#include "TfmTableMultiST.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using Rows = SampleFiles::Rows;

namespace {

// Tests find their rows again by code alone, so every call has to give a value that no earlier
// call gave. The prefix just keeps barcodes (BC) and bulk codes (UA) apart from item codes (SI).
QString code(const QString &prefix = QStringLiteral("SI"))
{
    return ImportTestCompany::uniqueCode(prefix);
}

// A host that hands the window a recording wrapper around its own server, so a test can count the
// statements that an action sends.
class CountingHost : public ImportTestHost
{
public:
    // The base class is complete before the member is built, so server() can be called here.
    CountingHost() : counting(server()) {}
    // The pointer leads to a member, so a window made on this host must be destroyed before the
    // host is.
    KxServer *BizApp() override { return &counting; }
    CountingServer counting;
};

} // namespace

class StockItemWindowTest : public WindowTest
{
protected:
    // The biz type and caption are set before the window is constructed, because creation already
    // builds the master list, the nine sets and their defaults.
    std::unique_ptr<TfmTableMultiST> stockWindow(ImportHost *on = nullptr)
    {
        host.bizType = QStringLiteral("ST_ITEM");
        host.caption = QStringLiteral("Maintain Stock Item...");
        auto made = std::make_unique<TfmTableMultiST>(on ? *on : host);
        // The unique_ptr owns the window. If closing it deleted it as well, it would be destroyed
        // twice.
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        return made;
    }

    // A saved template of a set, made as a user makes it: "&New..." on the blank template, the
    // columns and defaults set in the working list, "&Save...".
    static void addTemplate(TfmTableMultiST &w, const QString &set, const QList<QPair<QString, QString>> &mapped,
                            const QList<QPair<QString, QString>> &defaults = {})
    {
        TemplateSetList &list = w.set(set);
        // The new template takes its columns from cdsSource, so a file has to be open before this
        // is called. It also starts as a copy of the blank template, so defaults such as RATE 1 or
        // CTYPE C are present without being named.
        list.beginNew(w.cdsSource);
        MemTable &working = list.working();
        // The assertion leaves just this lambda when the target does not exist. The failure is
        // recorded under the target's name, but the remaining fields are still set and the
        // template is still saved.
        const auto put = [&working](const QString &target, const QString &field, const QString &value) {
            ASSERT_TRUE(working.locate(QStringLiteral("TargetField"), target)) << target.toStdString();
            working.edit();
            working.setAsString(field, value);
            working.post();
        };
        // Only what the test names is mapped: the automatic mapping by name is undone first.
        for (int row = 0; row < working.recordCount(); ++row)
            working.setCell(row, working.fieldIndex(QStringLiteral("MappedField")), QVariant());
        // Mappings and defaults are separate fields of a target row. A barcode template, for
        // example, takes BARCODE from the file's column and UOM from the fixed default PCS.
        for (const auto &m : mapped)
            put(m.first, QStringLiteral("MappedField"), m.second);
        for (const auto &d : defaults)
            put(d.first, QStringLiteral("DefaultValue"), d.second);
        // Saving numbers the template within its set, beginning at 1, so the order of the calls
        // counts: the unit template added first becomes the base unit of a new item, and price
        // templates give their rows SEQ 1, 2 and so on.
        list.save();
    }

    static void setDefault(TfmTableMultiST &w, const QString &target, const QString &value)
    {
        ASSERT_TRUE(w.cdsTarget.locate(QStringLiteral("TargetField"), target));
        w.cdsTarget.edit();
        w.cdsTarget.setAsString(QStringLiteral("DefaultValue"), value);
        w.cdsTarget.post();
    }

    // Changes a mapping in the master list, not in a detail set. Call it after openFile, since
    // loading maps the columns by name afresh. The column is the name held in cdsSource, which can
    // differ from the file's heading: "ITEM NO" becomes ITEMNO.
    static void map(TfmTableMultiST &w, const QString &target, const QString &column)
    {
        ASSERT_TRUE(w.cdsTarget.locate(QStringLiteral("TargetField"), target));
        w.cdsTarget.edit();
        w.cdsTarget.setAsString(QStringLiteral("MappedField"), column);
        w.cdsTarget.post();
    }

    // The select carries a %1 where the item code goes. The result has one string per row, which
    // is why the queries join several columns with '||' and colons before comparing them.
    QStringList sqlRows(const QString &select, const QString &item) { return host.sql(select.arg(item)); }

    // The item as Kestrix gives it: its packet, and the rows of one nested set.
    std::unique_ptr<MemTable> itemPacket(const QString &item)
    {
        // The object is opened by document key, so the code is first turned into its key and put
        // in the DocKey parameter. The packet is read while the object is open; the table returned
        // is filled from it and outlives the Close. The cursor is put on the first row, so that
        // callers can read the item's fields directly.
        auto biz = host.server().BizObjects().Find(QStringLiteral("ST_ITEM"));
        biz->Params().Find(QStringLiteral("DocKey")).SetValue(biz->FindKeyByRef(QStringLiteral("CODE"), item).toString());
        biz->Open();
        auto packet = std::make_unique<MemTable>();
        DataPacket::read(*packet, biz->XMLData());
        biz->Close();
        packet->first();
        return packet;
    }

    // An item saved through the automation interface, as Kestrix's own screens would.
    void saveItem(const QString &item, const QString &description, const QStringList &categories,
                  const QString &barcode, const QString &extraUnit)
    {
        // Gives the replacing tests an item with something in several nested sets, so they can
        // tell which sets a replacement rebuilds and which it leaves. The header and the nested
        // rows are posted to their data sets first, and one Save at the end stores them together.
        auto biz = host.server().BizObjects().Find(QStringLiteral("ST_ITEM"));
        biz->New();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("CODE")).SetAsString(item);
        main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(description);
        main.FindField(QStringLiteral("DESCRIPTION2")).SetAsString(QStringLiteral("second line"));
        main.FindField(QStringLiteral("STOCKGROUP")).SetAsString(QStringLiteral("DEFAULT"));
        main.Post();
        KxDataSet &category = biz->DataSets().Find(QStringLiteral("cdsCategory"));
        // An empty list is allowed and leaves the item without categories.
        for (const QString &name : categories) {
            category.Append();
            category.FindField(QStringLiteral("CATEGORY")).SetAsString(name);
            category.Post();
        }
        KxDataSet &codes = biz->DataSets().Find(QStringLiteral("cdsBarcode"));
        codes.Append();
        codes.FindField(QStringLiteral("BARCODE")).SetAsString(barcode);
        codes.FindField(QStringLiteral("UOM")).SetAsString(QStringLiteral("UNIT"));
        codes.Post();
        KxDataSet &units = biz->DataSets().Find(QStringLiteral("cdsUOM"));
        units.Append();
        units.FindField(QStringLiteral("UOM")).SetAsString(extraUnit);
        // A rate of 12 with ISBASE 0 makes this a further unit beside the base unit, which a
        // replacement with unit templates must remove.
        units.FindField(QStringLiteral("RATE")).SetAsString(QStringLiteral("12"));
        units.FindField(QStringLiteral("ISBASE")).SetAsString(QStringLiteral("0"));
        units.Post();
        KxDataSet &prices = biz->DataSets().Find(QStringLiteral("cdsCustomerPrice"));
        prices.Append();
        prices.FindField(QStringLiteral("UOM")).SetAsString(QStringLiteral("UNIT"));
        prices.FindField(QStringLiteral("QTY")).SetAsString(QStringLiteral("1"));
        // The value 5 serves as a marker: a replacement without a customer price template must
        // still find the row as C:1:5.
        prices.FindField(QStringLiteral("STOCKVALUE")).SetAsString(QStringLiteral("5"));
        prices.Post();
        biz->Save();
        biz->Close();
    }

    // These read what loading, verification and posting write into a row, with rows counted from
    // 0. Checked is T or F; Action is IM for an item to be added and RR for one to be replaced.
    QString status(TfmImportWindow &w, int row) { return column(w, QStringLiteral("Status"), row); }
    QString checked(TfmImportWindow &w, int row) { return column(w, QStringLiteral("Checked"), row); }
    QString action(TfmImportWindow &w, int row) { return column(w, QStringLiteral("Action"), row); }
};

TEST_F(StockItemWindowTest, CreationBuildsTheMasterListTheNineBlankTemplatesAndTheControls)
{
    auto w = stockWindow();
    EXPECT_EQ(w->objectName(), QStringLiteral("TfmTableMultiST"));
    EXPECT_EQ(w->contentMinimumSize(), QSize(800, 700));
    EXPECT_TRUE(w->frSEFT->limited()); // "Records" checked at creation
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_FALSE(w->edAutoReplace->isVisible());
    EXPECT_TRUE(w->PopupMenu4->actions().contains(w->LoadSetting)); // also on the command panel

    // master list: the fields set through detail sets or by Kestrix are not offered
    for (const char *absent : {"DOCKEY", "UOM", "REFCOST", "REFPRICE", "BARCODE", "BALSQTY", "PICTURECLASS", "LASTMODIFIED", "DIRTY", "sdsUOM"})
        EXPECT_EQ(mappedTo(*w, QLatin1String(absent)), QStringLiteral("<no row>")) << absent;
    // The lookup moves the cursor of cdsTarget, and it returns the variant and not a text, so that
    // a null default can be told from an empty one.
    const auto defaultOf = [&](const QString &target) {
        w->cdsTarget.locate(QStringLiteral("TargetField"), target);
        return w->cdsTarget.value(QStringLiteral("DefaultValue"));
    };
    // This default is a message and not a value: a row without a code fails at posting with "CODE
    // - " in front of this text, and no item may ever be stored under it.
    EXPECT_EQ(defaultOf(QStringLiteral("CODE")).toString(), QStringLiteral("Mapping Field can't be empty"));
    EXPECT_EQ(defaultOf(QStringLiteral("STOCKGROUP")).toString(), QStringLiteral("DEFAULT"));
    EXPECT_TRUE(defaultOf(QStringLiteral("DESCRIPTION")).isNull());

    // every set holds exactly its blank template; UOM offers no CODE; CTYPE follows the set
    ASSERT_EQ(w->sets().size(), 9);
    // Number 0 is the blank template. It is present from the start, but savedSeqs leaves it out.
    for (TemplateSetList *list : w->sets()) {
        EXPECT_TRUE(list->savedSeqs().isEmpty()) << list->name().toStdString();
        EXPECT_TRUE(list->contains(0)) << list->name().toStdString();
    }
    // Tells three states apart: a field that the set does not offer gives "<absent>", one that is
    // offered without a default gives "<null>", and any other gives its default. Without the two
    // markers, a missing row would look like an empty default.
    const auto blankDefault = [&](const QString &set, const QString &field) -> QVariant {
        for (const TemplateRow &row : w->set(set).templateRows(0)) {
            if (row.target.compare(field, Qt::CaseInsensitive) == 0)
                return row.defaultValue.isNull() ? QVariant(QStringLiteral("<null>")) : row.defaultValue;
        }
        return QStringLiteral("<absent>");
    };
    EXPECT_EQ(blankDefault(QStringLiteral("cdsUOM"), QStringLiteral("CODE")), QStringLiteral("<absent>"));
    EXPECT_EQ(blankDefault(QStringLiteral("cdsUOM"), QStringLiteral("RATE")), QStringLiteral("1"));
    EXPECT_EQ(blankDefault(QStringLiteral("cdsCustItem"), QStringLiteral("CTYPE")), QStringLiteral("C"));
    EXPECT_EQ(blankDefault(QStringLiteral("cdsSuppItem"), QStringLiteral("CTYPE")), QStringLiteral("S"));
    // Price sets do not offer TAGTYPE, although the stored rows have one: C for customer prices
    // and S for supplier prices. The company item sets do list CTYPE, with the letter as its
    // default.
    EXPECT_EQ(blankDefault(QStringLiteral("cdsCustPrice"), QStringLiteral("TAGTYPE")), QStringLiteral("<absent>"));

    // the detail panel sits in the window with its buttons waiting for rows
    ASSERT_NE(w->detailPanel(), nullptr);
    EXPECT_TRUE(w->isAncestorOf(w->detailPanel()));
    EXPECT_FALSE(w->detailPanel()->cxBtnNew->isEnabled());

    // the grid pop-up: "Copy Cell Value..." heads it, the action filters are there
    QStringList items;
    // Separators are skipped, and a submenu is known by the name of its menu, because GridExport1
    // is a QMenu and not an action. The comparison below covers the order of the entries as well
    // as their presence.
    for (QAction *action : w->PopupMenu1->actions()) {
        if (!action->isSeparator())
            items << (action->menu() ? action->menu()->objectName() : action->objectName());
    }
    EXPECT_EQ(items, (QStringList {QStringLiteral("actCellCopy"), QStringLiteral("MarkHighlighted1"), QStringLiteral("ClearHighlighted1"),
                                   QStringLiteral("MarkAll1"), QStringLiteral("ClearAll1"), QStringLiteral("ShowCheckedOnly1"),
                                   QStringLiteral("ShowUnCheckedOnly1"), QStringLiteral("ShowImportOnly1"),
                                   QStringLiteral("ShowReplaceOnly1"), QStringLiteral("ShowAll1"), QStringLiteral("GridExport1")}));
    const QList<QAction *> exports = w->findChild<QMenu *>(QStringLiteral("GridExport1"))->actions();
    // The count has to stop the test here, because first() on an empty list is not allowed.
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports.first()->objectName(), QStringLiteral("actExcel2007Data"));
}

TEST_F(StockItemWindowTest, LoadingKeepsTheRangeEnablesTheTemplatesAndDropsSavedOnes)
{
    const QString file = path(QStringLiteral("items.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{code(), QStringLiteral("One")}, {code(), QStringLiteral("Two")}});
    auto w = stockWindow();
    // Seven is more than the two rows of the file, so a load that fitted the range to the file
    // would show.
    w->frSEFT->setToValue(7);
    w->frSEFT->setLimited(false);
    w->openFile(file);
    EXPECT_EQ(w->frSEFT->toValue(), 7); // loading leaves To alone
    EXPECT_EQ(action(*w, 1), QStringLiteral("IM"));
    EXPECT_TRUE(w->detailPanel()->cxBtnNew->isEnabled());
    EXPECT_FALSE(w->cxBtnPost->isEnabled()); // posting waits for a verification
    // A template with nothing mapped can still be saved and gets number 1, which is enough to see
    // whether the next load drops it.
    addTemplate(*w, QStringLiteral("cdsBarcode"), {});
    EXPECT_EQ(w->set(QStringLiteral("cdsBarcode")).savedSeqs(), QList<int> {1});
    w->openFile(file); // another load starts from the blank templates again
    EXPECT_TRUE(w->set(QStringLiteral("cdsBarcode")).savedSeqs().isEmpty());
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("CODE"));
}

TEST_F(StockItemWindowTest, MappingByHandRemembersTheCodeColumnAndUnmapsOnlyFromANameColumn)
{
    const QString file = path(QStringLiteral("hand.xlsx"));
    // Neither heading is the name of a target field, so the mappings checked below can only come
    // from the drops.
    SampleFiles::workbook(file, {QStringLiteral("ITEM NO"), QStringLiteral("NAME")}, {{code(), QStringLiteral("x")}});
    auto w = stockWindow();
    w->openFile(file);
    w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("CODE"));
    // recNo counts from 1 and grid rows from 0.
    const int codeRow = w->cdsTarget.recNo() - 1;
    w->cxGridSource->setCurrentIndex(w->cxGridSource->model()->index(0, 0));
    // The drop takes the column from the current row of the source grid and the target from the
    // row passed in, so the current index has to be set first.
    w->cxGridTargetDragDrop(codeRow);
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("ITEMNO"));
    EXPECT_EQ(w->FGetCodeField, QStringLiteral("ITEMNO"));
    w->cxGridSource->setCurrentIndex(w->cxGridSource->model()->index(1, 0));
    w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DESCRIPTION"));
    w->cxGridTargetDragDrop(w->cdsTarget.recNo() - 1);
    EXPECT_EQ(w->FGetCodeField, QStringLiteral("ITEMNO")); // only a drop on CODE names it

    // back onto the source list: only while TargetField or MappedField has the focus
    const int defaultColumn = w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    // The field's index in the table is also its column in the grid, which lets the test put the
    // focus on a chosen field.
    const int mappedColumn = w->cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    w->cdsTarget.locate(QStringLiteral("TargetField"), QStringLiteral("DESCRIPTION"));
    const int row = w->cdsTarget.recNo() - 1;
    w->cxGridTarget->setCurrentIndex(w->cxGridTarget->model()->index(row, defaultColumn));
    w->cxGridSourceDragDrop();
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("NAME"));
    w->cxGridTarget->setCurrentIndex(w->cxGridTarget->model()->index(row, mappedColumn));
    w->cxGridSourceDragDrop();
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
}

TEST_F(StockItemWindowTest, VerificationMarksDuplicatesForReplacingAndUnknownGroupsUnchecked)
{
    // Each code stands for one outcome: already stored, new, unknown group, stored and with a bad
    // group, and a row left out by the user.
    const QString existing = code(), fresh = code(), badGroup = code(), both = code(), skipped = code();
    saveItem(existing, QStringLiteral("Old"), {}, code(QStringLiteral("BC")), QStringLiteral("BOX"));
    saveItem(both, QStringLiteral("Old too"), {}, code(QStringLiteral("BC")), QStringLiteral("BOX"));
    const QString file = path(QStringLiteral("verify.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("STOCKGROUP")},
                          {{existing, QStringLiteral("DEFAULT")},
                           {fresh, QStringLiteral("DEFAULT")},
                           {badGroup, QStringLiteral("NOGROUP")},
                           {both, QString()},
                           {skipped, QStringLiteral("DEFAULT")}});
    auto w = stockWindow();
    w->openFile(file);
    // The last row is unchecked and given its own status before the verification. It has a valid
    // group and a new code, so if it were verified its status would become Ok; "kept" proves that
    // unchecked rows are passed over.
    w->cdsData.setCell(4, w->cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("F"));
    w->cdsData.setCell(4, w->cdsData.fieldIndex(QStringLiteral("Status")), QStringLiteral("kept"));
    w->cxBtnVerifyClick();

    struct Expect
    {
        QString status, checked, action;
    };
    // A duplicate alone stays checked and turns to RR, ready to replace the stored item. A bad
    // group unchecks the row. The fourth row has both faults: the messages are joined by a line
    // break, and because its group is empty the second one ends right after the dash and blank.
    const Expect expected[] = {
        {QStringLiteral("Duplicate Item Code - ") + existing, QStringLiteral("T"), QStringLiteral("RR")},
        {QStringLiteral("Ok"), QStringLiteral("T"), QStringLiteral("IM")},
        {QStringLiteral("Invalid Stock Group - NOGROUP"), QStringLiteral("F"), QStringLiteral("RR")},
        {QStringLiteral("Duplicate Item Code - ") + both + QStringLiteral("\nInvalid Stock Group - "), QStringLiteral("F"), QStringLiteral("RR")},
        {QStringLiteral("kept"), QStringLiteral("F"), QStringLiteral("IM")},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(status(*w, row), expected[row].status);
        EXPECT_EQ(checked(*w, row), expected[row].checked);
        EXPECT_EQ(action(*w, row), expected[row].action);
    }
    // Unchecked rows do not hold the rest back: posting is enabled as soon as the verification has
    // run, even with three of the five rows unchecked.
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
    // the templates were written before the rows were checked: the master list and the nine sets
    QStringList files {QStringLiteral("cdsTarget.xml")};
    for (const StockDetailSet &set : StockDetailSets())
        files << set.name + QStringLiteral(".xml");
    for (const QString &name : files)
        EXPECT_TRUE(QFile::exists(QDir(host.sOthersPath()).filePath(name))) << name.toStdString();
}

TEST_F(StockItemWindowTest, VerifyingManyRowsAsksKestrixInSetsNotOnceARow)
{
    Rows rows;
    // Three codes and two groups are spread over 600 rows. Row 0 gets the first code with NOGROUP,
    // row 1 the second code with DEFAULT, and so on, so a handful of queries can answer for the
    // whole file, while one query per row would need 600.
    const QStringList codes {code(), code(), code()};
    for (int i = 0; i < 600; ++i)
        rows << QStringList {codes.at(i % 3), i % 2 ? QStringLiteral("DEFAULT") : QStringLiteral("NOGROUP")};
    const QString file = path(QStringLiteral("many.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("STOCKGROUP")}, rows);
    // Declared before the window, so it is destroyed after it: the window works through this host
    // until its end.
    CountingHost counted;
    counted.bizType = QStringLiteral("ST_ITEM");
    counted.caption = QStringLiteral("Maintain Stock Item...");
    TfmTableMultiST w(counted);
    // The window is a local variable, so closing it must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.openFile(file);
    // Cleared after loading, so that only the statements of the verification are counted.
    counted.counting.statements.clear();
    w.cxBtnVerifyClick();
    EXPECT_LE(counted.counting.statements.size(), 6) << counted.counting.statements.join(QStringLiteral("\n")).left(2000).toStdString();
    EXPECT_EQ(column(w, QStringLiteral("Status"), 0), QStringLiteral("Invalid Stock Group - NOGROUP"));
    // The code of this row comes back in row 4 and every third row after that, yet the status is
    // Ok. A duplicate here means an item that is already stored, not a code repeated within the
    // file.
    EXPECT_EQ(column(w, QStringLiteral("Status"), 1), QStringLiteral("Ok"));
}

TEST_F(StockItemWindowTest, NewItemsGetTheirMasterFieldsAndARowPerPassingTemplateOfEverySet)
{
    const QString a = code(), b = code();
    // Some headings are target names, such as CODE and DESCRIPTION, and are mapped on loading.
    // Others, such as NOTE2 or UOM2, are not, and reach a field only through the mappings made
    // below.
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("NOTE2"), QStringLiteral("PRICE1"),
                              QStringLiteral("UOM2"), QStringLiteral("RATE2"), QStringLiteral("BARCODE"), QStringLiteral("CATEGORY"),
                              QStringLiteral("ALTCODE"), QStringLiteral("OPQTY"), QStringLiteral("OPCOST"), QStringLiteral("CTAG"),
                              QStringLiteral("CCO"), QStringLiteral("CPRICE"), QStringLiteral("STAG"), QStringLiteral("SCO"),
                              QStringLiteral("CICO"), QStringLiteral("CICODE"), QStringLiteral("SICO"), QStringLiteral("SICODE")};
    const QString file = path(QStringLiteral("new-items.xlsx"));
    SampleFiles::workbook(file, header,
                          {{a, QStringLiteral("Item A"), QString(), QStringLiteral("9.5"), QStringLiteral("BOX"), QStringLiteral("12"),
                            QStringLiteral("BC-") + a, QStringLiteral("CAT1"), QStringLiteral("ALT-") + a, QStringLiteral("10"),
                            QStringLiteral("2.5"), QStringLiteral("TAGC"), QStringLiteral("CUSTA"), QStringLiteral("8"),
                            QStringLiteral("TAGS"), QStringLiteral("SUPPA"), QStringLiteral("CUSTA"), QStringLiteral("CA-") + a,
                            QStringLiteral("SUPPA"), QStringLiteral("SA-") + a},
                           // empty key cells: no unit, barcode, category, alternative, opening
                           // balance, price or company item for b
                           {b, QStringLiteral("Item B"), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                            QString(), QString(), QString(), QStringLiteral("CUSTB"), QString(), QString(), QString(), QString(),
                            QString(), QString(), QString()}});
    auto w = stockWindow();
    w->openFile(file);
    map(*w, QStringLiteral("DESCRIPTION2"), QStringLiteral("NOTE2"));
    // Only the price comes from the file. UOM has the default PCS and RATE keeps the blank
    // template's 1, so item A gets the unit row PCS:1:1:9.5000. This template has to be added
    // before the next one to become number 1.
    addTemplate(*w, QStringLiteral("cdsUOM"), {{QStringLiteral("REFPRICE"), QStringLiteral("PRICE1")}}, {{QStringLiteral("UOM"), QStringLiteral("PCS")}});
    // For item A this gives BOX with rate 12, and the default ISBASE 0 keeps it from being a
    // second base unit. No price is mapped, so it reads back as 0.0000.
    addTemplate(*w, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM2")}, {QStringLiteral("RATE"), QStringLiteral("RATE2")}},
                {{QStringLiteral("ISBASE"), QStringLiteral("0")}});
    addTemplate(*w, QStringLiteral("cdsBarcode"), {{QStringLiteral("BARCODE"), QStringLiteral("BARCODE")}}, {{QStringLiteral("UOM"), QStringLiteral("PCS")}});
    addTemplate(*w, QStringLiteral("cdsCategory"), {{QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY")}});
    addTemplate(*w, QStringLiteral("cdsAltItem"), {{QStringLiteral("ALTCODE"), QStringLiteral("ALTCODE")}});
    addTemplate(*w, QStringLiteral("cdsOpnBal"), {{QStringLiteral("QTY"), QStringLiteral("OPQTY")}, {QStringLiteral("UNITCOST"), QStringLiteral("OPCOST")}});
    // Item B has the company CUSTB but no price tag, and must get no price row: for a new item a
    // filled company is not enough.
    addTemplate(*w, QStringLiteral("cdsCustPrice"),
                {{QStringLiteral("PRICETAG"), QStringLiteral("CTAG")}, {QStringLiteral("COMPANY"), QStringLiteral("CCO")},
                 {QStringLiteral("STOCKVALUE"), QStringLiteral("CPRICE")}},
                {{QStringLiteral("QTY"), QStringLiteral("1")}});
    // Quantity 5 and value 7 are defaults and so are present for item B as well. They do not make
    // a row by themselves, since B's tag and company cells are empty.
    addTemplate(*w, QStringLiteral("cdsSuppPrice"),
                {{QStringLiteral("PRICETAG"), QStringLiteral("STAG")}, {QStringLiteral("COMPANY"), QStringLiteral("SCO")}},
                {{QStringLiteral("QTY"), QStringLiteral("5")}, {QStringLiteral("STOCKVALUE"), QStringLiteral("7")}});
    // Neither this template nor the next sets CTYPE. It comes from the default of each set's blank
    // template, and so the stored rows read C and S.
    addTemplate(*w, QStringLiteral("cdsCustItem"), {{QStringLiteral("COMPANY"), QStringLiteral("CICO")}, {QStringLiteral("COMPANYITEMCODE"), QStringLiteral("CICODE")}});
    addTemplate(*w, QStringLiteral("cdsSuppItem"), {{QStringLiteral("COMPANY"), QStringLiteral("SICO")}, {QStringLiteral("COMPANYITEMCODE"), QStringLiteral("SICODE")}});
    w->cxBtnVerifyClick();
    // Emptied here so that the comparison after posting sees just the messages of the posting.
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    EXPECT_EQ(status(*w, 0), QStringLiteral("Ok"));
    EXPECT_FALSE(w->lbError->isVisible());

    EXPECT_EQ(sqlRows(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'"), a), QStringList {QStringLiteral("Item A")});
    // The file has no group column, so the value comes from the default in the master list.
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT STOCKGROUP FROM ST_ITEM WHERE CODE='%1'"), a), QStringList {QStringLiteral("DEFAULT")});
    // an empty mapped cell whose default is empty leaves a new item's field as Kestrix made it
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT COALESCE(DESCRIPTION2, '<null>') FROM ST_ITEM WHERE CODE='%1'"), a), QStringList {QStringLiteral("<null>")});
    // the unit template numbered 1 is the item's base unit; the second adds a unit
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT UOM || ':' || CAST(RATE AS INTEGER) || ':' || ISBASE || ':' || COALESCE(CAST(REFPRICE AS VARCHAR(20)), '-') "
                                     "FROM ST_ITEM_UOM WHERE CODE='%1' ORDER BY ISBASE DESC"), a),
              (QStringList {QStringLiteral("PCS:1:1:9.5000"), QStringLiteral("BOX:12:0:0.0000")}));
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT BARCODE || ':' || UOM FROM ST_ITEM_BARCODE WHERE CODE='%1'"), a), QStringList {QStringLiteral("BC-") + a + QStringLiteral(":PCS")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE='%1'"), a), QStringList {QStringLiteral("CAT1")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT ALTCODE FROM ST_ITEM_ALT WHERE CODE='%1'"), a), QStringList {QStringLiteral("ALT-") + a});
    // The template sets quantity and cost but no location, and the row is stored under the
    // location "----".
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CAST(QTY AS INTEGER) || ':' || LOCATION FROM ST_ITEM_OPBAL WHERE ITEMCODE='%1'"), a), QStringList {QStringLiteral("10:----")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT TAGTYPE || ':' || PRICETAG || ':' || COMPANY || ':' || CAST(STOCKVALUE AS INTEGER) FROM ST_ITEM_PRICE "
                                     "WHERE CODE='%1' ORDER BY TAGTYPE"), a),
              (QStringList {QStringLiteral("C:TAGC:CUSTA:8"), QStringLiteral("S:TAGS:SUPPA:7")}));
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CTYPE || ':' || COMPANY || ':' || COMPANYITEMCODE FROM ST_ITEM_COMPANY WHERE CODE='%1' ORDER BY CTYPE"), a),
              (QStringList {QStringLiteral("C:CUSTA:CA-") + a, QStringLiteral("S:SUPPA:SA-") + a}));

    // b: every template's key cell is empty, so b has only the base unit a new item comes with
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE CODE='%1'"), b), QStringList {QStringLiteral("PCS")});
    // The table name is filled in here, while the second marker is replaced by the text %1. That
    // leaves a query with one marker, which sqlRows then fills with the item code.
    for (const char *table : {"ST_ITEM_BARCODE", "ST_ITEM_CATEGORY", "ST_ITEM_ALT", "ST_ITEM_PRICE", "ST_ITEM_COMPANY"})
        EXPECT_EQ(sqlRows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODE='%2'").arg(QLatin1String(table), QStringLiteral("%1")), b),
                  QStringList {QStringLiteral("0")})
            << table;
    // Opening balances are checked apart from the loop because their table holds the code in
    // ITEMCODE and not in CODE.
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_OPBAL WHERE ITEMCODE='%1'"), b), QStringList {QStringLiteral("0")});

    // Kestrix gives the item back with its units and barcode in the packet
    const std::unique_ptr<MemTable> packet = itemPacket(a);
    // The item's packet shows the base unit and the barcode as fields of the item itself, beside
    // the nested sets that hold the rows.
    EXPECT_EQ(packet->asString(QStringLiteral("UOM")), QStringLiteral("PCS"));
    EXPECT_EQ(packet->asString(QStringLiteral("BARCODE")), QStringLiteral("BC-") + a);
    EXPECT_EQ(packet->detail(QStringLiteral("sdsUOM")).recordCount(), 2);
    EXPECT_EQ(packet->detail(QStringLiteral("sdsCustomerItem")).recordCount(), 1);
}

TEST_F(StockItemWindowTest, AReplacedItemKeepsItsCodeAndRebuildsOnlyTheSetsWithTemplates)
{
    const QString item = code(), barcode = code(QStringLiteral("BC"));
    // The stored item begins with two categories, a barcode, an extra unit CTN and one customer
    // price, so a set that is rebuilt and a set that is left alone give different results below.
    saveItem(item, QStringLiteral("Old"), {QStringLiteral("CAT1"), QStringLiteral("CAT2")}, barcode, QStringLiteral("CTN"));
    const QString file = path(QStringLiteral("replace.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("NOTE2"), QStringLiteral("UOM1"),
                                 QStringLiteral("RATE1"), QStringLiteral("CATEGORY"), QStringLiteral("CTAG"), QStringLiteral("CPRICE")},
                          {{item, QStringLiteral("New name"), QString(), QStringLiteral("PCS"), QStringLiteral("1"), QString(), QString(),
                            QStringLiteral("6")}});
    auto w = stockWindow();
    w->openFile(file);
    map(*w, QStringLiteral("DESCRIPTION2"), QStringLiteral("NOTE2"));
    // This is the one unit template, so the item must end with PCS as its only and base unit. CTN
    // has to be gone, because a rebuilt set is emptied before the templates add their rows.
    addTemplate(*w, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM1")}, {QStringLiteral("RATE"), QStringLiteral("RATE1")}});
    // one category template whose CATEGORY cell is empty: the item ends with no categories
    addTemplate(*w, QStringLiteral("cdsCategory"), {{QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY")}});
    // a replaced item's price row needs only QTY and UOM: the empty PRICETAG does not stop it
    addTemplate(*w, QStringLiteral("cdsCustPrice"), {{QStringLiteral("PRICETAG"), QStringLiteral("CTAG")}, {QStringLiteral("STOCKVALUE"), QStringLiteral("CPRICE")}},
                {{QStringLiteral("QTY"), QStringLiteral("2")}});
    // The second template for the same set shows the numbering: quantity 2 becomes SEQ 1 and
    // quantity 10 becomes SEQ 2, and the stored row with quantity 1 is gone.
    addTemplate(*w, QStringLiteral("cdsCustPrice"), {{QStringLiteral("STOCKVALUE"), QStringLiteral("CPRICE")}}, {{QStringLiteral("QTY"), QStringLiteral("10")}});
    w->cxBtnVerifyClick();
    // The rest of the test makes sense only for a checked row marked for replacing, so it stops
    // here if the verification decided otherwise.
    ASSERT_EQ(action(*w, 0), QStringLiteral("RR"));
    ASSERT_EQ(checked(*w, 0), QStringLiteral("T"));
    w->cxBtnPostClick();
    EXPECT_EQ(status(*w, 0), QStringLiteral("Duplicate Item Code - ") + item) << "a replaced row keeps its verification";
    EXPECT_EQ(checked(*w, 0), QStringLiteral("T"));

    // A count of 1 shows that the stored item was changed and no second one was added under the
    // same code.
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE='%1'"), item), QStringList {QStringLiteral("1")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'"), item), QStringList {QStringLiteral("New name")});
    // an empty mapped cell writes the empty default into a replaced item
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT COALESCE(DESCRIPTION2, '') FROM ST_ITEM WHERE CODE='%1'"), item), QStringList {QString()});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT UOM || ':' || ISBASE FROM ST_ITEM_UOM WHERE CODE='%1'"), item), QStringList {QStringLiteral("PCS:1")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_CATEGORY WHERE CODE='%1'"), item), QStringList {QStringLiteral("0")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT BARCODE FROM ST_ITEM_BARCODE WHERE CODE='%1'"), item), QStringList {barcode}); // no barcode template
    // The COALESCE would print "-" for a null tag. The expected rows end right after the colon, so
    // the tag is stored as an empty text.
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT TAGTYPE || ':' || SEQ || ':' || CAST(QTY AS INTEGER) || ':' || COALESCE(PRICETAG, '-') FROM ST_ITEM_PRICE "
                                     "WHERE CODE='%1' ORDER BY SEQ"), item),
              (QStringList {QStringLiteral("C:1:2:"), QStringLiteral("C:2:10:")}));
    // After posting, the title begins with the caption and ends with the document key of the item
    // just posted, which is read from the database here because the test cannot know it
    // beforehand.
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Maintain Stock Item... - ")));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - ") + host.sqlValue(QStringLiteral("SELECT DOCKEY FROM ST_ITEM WHERE CODE='%1'").arg(item))));
}

TEST_F(StockItemWindowTest, AReplacedItemGetsTheRowsOfEveryOtherSetFromItsTemplates)
{
    // The old and new barcodes differ, so the query below can tell a replaced row from one left in
    // place.
    const QString item = code(), oldBarcode = code(QStringLiteral("BC")), newBarcode = code(QStringLiteral("BC"));
    saveItem(item, QStringLiteral("Old"), {QStringLiteral("CAT1")}, oldBarcode, QStringLiteral("CTN"));
    const QString file = path(QStringLiteral("replace-all.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("UOM2"), QStringLiteral("BARCODE"), QStringLiteral("OPQTY"),
                                 QStringLiteral("ALTCODE"), QStringLiteral("SPRICE"), QStringLiteral("CICODE"), QStringLiteral("SICODE")},
                          {{item, QStringLiteral("BOX"), newBarcode, QStringLiteral("4"), QStringLiteral("ALT-") + item, QStringLiteral("3"),
                            QStringLiteral("CI-") + item, QStringLiteral("SI-") + item}});
    auto w = stockWindow();
    w->openFile(file);
    // Nothing is mapped here: a default alone can supply the unit. With the blank template's rate
    // it gives PCS:1:1, and the next template adds BOX:6:0.
    addTemplate(*w, QStringLiteral("cdsUOM"), {}, {{QStringLiteral("UOM"), QStringLiteral("PCS")}});
    addTemplate(*w, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM2")}},
                {{QStringLiteral("RATE"), QStringLiteral("6")}, {QStringLiteral("ISBASE"), QStringLiteral("0")}});
    addTemplate(*w, QStringLiteral("cdsBarcode"), {{QStringLiteral("BARCODE"), QStringLiteral("BARCODE")}});
    addTemplate(*w, QStringLiteral("cdsOpnBal"), {{QStringLiteral("QTY"), QStringLiteral("OPQTY")}});
    addTemplate(*w, QStringLiteral("cdsAltItem"), {{QStringLiteral("ALTCODE"), QStringLiteral("ALTCODE")}});
    // No tag or company is given. That would stop the price row of a new item, but a replaced item
    // gets it all the same.
    addTemplate(*w, QStringLiteral("cdsSuppPrice"), {{QStringLiteral("STOCKVALUE"), QStringLiteral("SPRICE")}}, {{QStringLiteral("QTY"), QStringLiteral("1")}});
    addTemplate(*w, QStringLiteral("cdsCustItem"), {{QStringLiteral("COMPANYITEMCODE"), QStringLiteral("CICODE")}}, {{QStringLiteral("COMPANY"), QStringLiteral("CUSTA")}});
    addTemplate(*w, QStringLiteral("cdsSuppItem"), {{QStringLiteral("COMPANYITEMCODE"), QStringLiteral("SICODE")}}, {{QStringLiteral("COMPANY"), QStringLiteral("SUPPA")}});
    w->cxBtnVerifyClick();
    w->cxBtnPostClick();
    // A replaced row keeps the status of its verification, so this text also shows that posting
    // reported no error for it.
    ASSERT_EQ(status(*w, 0), QStringLiteral("Duplicate Item Code - ") + item);

    EXPECT_EQ(sqlRows(QStringLiteral("SELECT UOM || ':' || CAST(RATE AS INTEGER) || ':' || ISBASE FROM ST_ITEM_UOM WHERE CODE='%1' ORDER BY ISBASE DESC"), item),
              (QStringList {QStringLiteral("PCS:1:1"), QStringLiteral("BOX:6:0")}));
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT BARCODE FROM ST_ITEM_BARCODE WHERE CODE='%1'"), item), QStringList {newBarcode});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CAST(QTY AS INTEGER) FROM ST_ITEM_OPBAL WHERE ITEMCODE='%1'"), item), QStringList {QStringLiteral("4")});
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT ALTCODE FROM ST_ITEM_ALT WHERE CODE='%1'"), item), QStringList {QStringLiteral("ALT-") + item});
    // the customer prices had no template and stay; the supplier price is numbered from 1
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT TAGTYPE || ':' || SEQ || ':' || CAST(STOCKVALUE AS INTEGER) FROM ST_ITEM_PRICE "
                                     "WHERE CODE='%1' ORDER BY TAGTYPE"), item),
              (QStringList {QStringLiteral("C:1:5"), QStringLiteral("S:1:3")}));
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CTYPE || ':' || COMPANY || ':' || COMPANYITEMCODE FROM ST_ITEM_COMPANY WHERE CODE='%1' ORDER BY CTYPE"), item),
              (QStringList {QStringLiteral("C:CUSTA:CI-") + item, QStringLiteral("S:SUPPA:SI-") + item}));
    // No category template was saved, so the stored category has to survive the replacement.
    EXPECT_EQ(sqlRows(QStringLiteral("SELECT CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE='%1'"), item), QStringList {QStringLiteral("CAT1")});
}

TEST_F(StockItemWindowTest, RefusedAndMissingItemsFailAloneAndTheRestIsPosted)
{
    // Good rows stand first and last with the failing ones between them, so the last one is stored
    // only if posting goes on after every failure.
    const QString good = code(), tooLong = code(), badGroup = code(), missing = code(), last = code();
    const QString file = path(QStringLiteral("refused.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("DESCRIPTION"), QStringLiteral("CODE"), QStringLiteral("STOCKGROUP")},
                          {{QStringLiteral("first"), good, QStringLiteral("DEFAULT")},
                           {QString(250, QLatin1Char('x')), tooLong, QStringLiteral("DEFAULT")},
                           {QStringLiteral("unknown group"), badGroup, QStringLiteral("NOGROUP")},
                           {QStringLiteral("marked RR by hand"), missing, QStringLiteral("DEFAULT")},
                           {QStringLiteral("no code"), QString(), QStringLiteral("DEFAULT")},
                           {QStringLiteral("last"), last, QStringLiteral("DEFAULT")}});
    auto w = stockWindow();
    w->openFile(file);
    w->cxBtnVerifyClick();
    ASSERT_EQ(checked(*w, 2), QStringLiteral("F"));
    EXPECT_EQ(status(*w, 4), QStringLiteral("Ok")); // an empty code is verified as a new item
    // No item has this code, so the row asks to replace something that does not exist. It must
    // fail with "item not found" and must not be added as a new item instead.
    w->cdsData.setCell(3, w->cdsData.fieldIndex(QStringLiteral("Action")), QStringLiteral("RR"));
    // Posting begins with a filter that hides the unchecked row 2. The row numbers used after
    // posting count all six rows, so they are right only because posting ends the filter.
    w->ShowCheckedOnly1Click();
    boxes.clear();
    w->cxBtnPostClick();

    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(good)), QStringLiteral("first"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(last)), QStringLiteral("last"));
    for (const QString &absent : {tooLong, badGroup, missing})
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE='%1'").arg(absent)), QStringLiteral("0"));
    // The doubled quote is the SQL spelling of the apostrophe in the message. The query checks
    // that the row without a code was stored neither under the message nor under an empty code.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE='Mapping Field can''t be empty' OR CODE=''")), QStringLiteral("0"));
    // a refused Save unchecks its row with Kestrix's message
    EXPECT_EQ(checked(*w, 1), QStringLiteral("F"));
    EXPECT_TRUE(status(*w, 1).contains(QStringLiteral("DESCRIPTION"))) << status(*w, 1).toStdString();
    EXPECT_EQ(status(*w, 2), QStringLiteral("Invalid Stock Group - NOGROUP")); // unchecked: not posted
    EXPECT_EQ(status(*w, 3), QStringLiteral("item not found"));
    EXPECT_EQ(checked(*w, 3), QStringLiteral("F"));
    EXPECT_EQ(status(*w, 4), QStringLiteral("CODE - Mapping Field can't be empty"));
    EXPECT_EQ(status(*w, 5), QStringLiteral("Ok"));
    // The three are rows 1, 3 and 4: the refused save, the item not found and the empty code. Row
    // 2 was unchecked by the verification, was never tried and is not counted.
    EXPECT_EQ(w->lbError->text(), QStringLiteral("Error Record(s) : 3"));
    // The window is never shown in this test, so isVisible() would be false in any case.
    // isHidden() tells whether the label itself was switched off.
    EXPECT_FALSE(w->lbError->isHidden());
    // Three rows failed, yet a single box appears at the end. The failures are told by the rows
    // and the label.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(w->cdsData.filtered()) << "posting ends the grid's filter";
    EXPECT_TRUE(w->ShowAll1->isChecked());
}

TEST_F(StockItemWindowTest, OnlySavedTemplatesArePostedAndTheRangeStartsAtTheFirstRow)
{
    const QString a = code(), b = code(), c = code();
    const QString file = path(QStringLiteral("blank.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("CATEGORY")},
                          {{a, QStringLiteral("CAT1")}, {b, QStringLiteral("CAT1")}, {c, QStringLiteral("CAT1")}});
    auto w = stockWindow();
    w->openFile(file);
    // the blank template mapped and given values is still never posted
    TemplateSetList &categories = w->set(QStringLiteral("cdsCategory"));
    // Editing number 0 changes the blank template itself, while beginNew would have added a
    // numbered one.
    categories.beginEdit(0);
    categories.working().locate(QStringLiteral("TargetField"), QStringLiteral("CATEGORY"));
    categories.working().edit();
    categories.working().setAsString(QStringLiteral("MappedField"), QStringLiteral("CATEGORY"));
    categories.working().post();
    categories.save();
    w->cxBtnVerifyClick();
    w->frSEFT->setFromValue(2); // From is not used by this window: posting starts at row 1
    w->frSEFT->setToValue(2);
    w->cxBtnPostClick();
    // With To at 2, items a and b are posted and c is not, although From was also 2. The
    // comparison needs a to sort before b, so it relies on codes that rise from call to call.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM ST_ITEM WHERE CODE IN ('%1','%2','%3') ORDER BY CODE").arg(a, b, c)),
              (QStringList {a, b}));
    // Both items have CAT1 in the file and the blank template maps it, so a count of 0 shows that
    // number 0 is left out of posting.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_CATEGORY WHERE CODE IN ('%1','%2')").arg(a, b)), QStringLiteral("0"));

    // a new blank template is where every later "&New..." starts
    categories.beginNew(w->cdsSource);
    categories.working().locate(QStringLiteral("TargetField"), QStringLiteral("CATEGORY"));
    EXPECT_EQ(categories.working().asString(QStringLiteral("MappedField")), QStringLiteral("CATEGORY"));
    // Ends the new template without saving it; it was begun just to see what it starts with.
    categories.cancel();
}

TEST_F(StockItemWindowTest, TheTenTemplateFilesLoadBackAndADamagedOneIsRefused)
{
    const QString file = path(QStringLiteral("files.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("BARCODE"), QStringLiteral("UOM2")}, {{code(), QStringLiteral("B1"), QStringLiteral("BOX")}});
    {
        auto w = stockWindow();
        w->openFile(file);
        // The mapping is odd on purpose: matching by name would never give DESCRIPTION the column
        // UOM2, so finding it later proves that it came from the file.
        map(*w, QStringLiteral("DESCRIPTION"), QStringLiteral("UOM2"));
        addTemplate(*w, QStringLiteral("cdsUOM"), {{QStringLiteral("UOM"), QStringLiteral("UOM2")}});
        addTemplate(*w, QStringLiteral("cdsBarcode"), {{QStringLiteral("BARCODE"), QStringLiteral("BARCODE")}});
        // A template with no mappings must survive saving and loading too, along with its default
        // CTYPE of S, which is checked below.
        addTemplate(*w, QStringLiteral("cdsSuppItem"), {});
        // Writes the settings to files. The window is then destroyed at the end of the block, so
        // the second one can know the templates only from those files.
        w->SaveSettingClick();
    }
    auto w = stockWindow();
    // The file has to be opened before the settings are loaded, because opening it afterwards
    // would drop the templates again.
    w->openFile(file);
    boxes.clear();
    w->LoadSettingClick();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Setting Loaded.")});
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("UOM2"));
    EXPECT_EQ(w->set(QStringLiteral("cdsUOM")).savedSeqs(), QList<int> {1});
    EXPECT_EQ(w->set(QStringLiteral("cdsBarcode")).savedSeqs(), QList<int> {1});
    EXPECT_EQ(w->set(QStringLiteral("cdsSuppItem")).savedSeqs(), QList<int> {1});
    EXPECT_TRUE(w->set(QStringLiteral("cdsCategory")).savedSeqs().isEmpty());
    bool ctypeS = false;
    for (const TemplateRow &row : w->set(QStringLiteral("cdsSuppItem")).templateRows(1))
        ctypeS = ctypeS || (row.target == QLatin1String("CTYPE") && row.defaultValue == QStringLiteral("S"));
    EXPECT_TRUE(ctypeS);

    // a damaged set file: the load fails with its error, the sets before it keep what they loaded
    w->openFile(file);
    QFile damaged(QDir(host.sOthersPath()).filePath(QStringLiteral("cdsBarcode.xml")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The XML breaks off with both elements open, so no reader can accept it as a complete
    // document.
    damaged.write("<DATAPACKET Version=\"2.0\"><METADATA>");
    damaged.close();
    EXPECT_THROW(w->LoadSettingClick(), AppError);
    EXPECT_EQ(w->set(QStringLiteral("cdsUOM")).savedSeqs(), QList<int> {1});
    EXPECT_TRUE(w->set(QStringLiteral("cdsBarcode")).savedSeqs().isEmpty());
    EXPECT_TRUE(w->set(QStringLiteral("cdsBarcode")).contains(0));

    // a missing file fails the same way
    ASSERT_TRUE(QFile::remove(damaged.fileName()));
    EXPECT_THROW(w->LoadSettingClick(), AppError);
}

TEST_F(StockItemWindowTest, AnUnattendedRunPostsItsPendingStockItemFileAndMovesIt)
{
    QDir(host.folder()).mkpath(QStringLiteral("pending"));
    QDir(host.folder()).mkpath(QStringLiteral("done"));
    // The unattended run takes its folders from the stored options, so both folders have to exist
    // and be written there before the window is shown.
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), path(QStringLiteral("pending")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), path(QStringLiteral("done")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("InclSubFolder"), QStringLiteral("F"));
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("BARCODE")};
    {
        // the templates a first interactive import saved
        const QString first = path(QStringLiteral("first.xlsx"));
        // Headings without rows are enough here: the templates need just the column names, and
        // nothing is posted from this file.
        SampleFiles::workbook(first, header, {});
        auto w = stockWindow();
        w->openFile(first);
        addTemplate(*w, QStringLiteral("cdsBarcode"), {{QStringLiteral("BARCODE"), QStringLiteral("BARCODE")}});
        w->SaveSettingClick();
    }
    const QString a = code(), b = code();
    const QString pendingFile = QDir(path(QStringLiteral("pending"))).filePath(QStringLiteral("st_item-0101.xlsx"));
    // more rows than the 500 of the range a window shows at creation: nobody unticks it here
    Rows rows {{a, QStringLiteral("auto A"), QStringLiteral("BA-") + a}};
    const QString bulk = code(QStringLiteral("UA"));
    for (int i = 0; i < 500; ++i)
        rows << QStringList {bulk + QStringLiteral("-%1").arg(i), QStringLiteral("bulk"), QString()};
    // With one row before and 500 bulk rows between, this is row 502. It is stored only if the run
    // ignores the limit of the window's range.
    rows << QStringList {b, QStringLiteral("auto B"), QString()};
    SampleFiles::workbook(pendingFile, header, rows);

    // The mode is set before the window is made and shown, and the log and boxes are emptied so
    // that they hold just what the run writes.
    host.automatic = true;
    host.log.clear();
    boxes.clear();
    auto w = stockWindow();
    // Showing the window starts the run, which is over when show() returns, so the results can be
    // checked without waiting. The mode is switched off straight after, so that nothing later runs
    // unattended.
    w->show();
    host.automatic = false;

    // Nobody is there to answer a message, so the run may not show one; what it has to say goes to
    // the log.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(b)), QStringLiteral("auto B"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE STARTING WITH '%1-'").arg(bulk)), QStringLiteral("500"));
    // The saved barcode template was read back by the run: it gives item a its barcode, while b
    // has an empty cell and gets no row.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT BARCODE FROM ST_ITEM_BARCODE WHERE CODE IN ('%1','%2')").arg(a, b)), QStringList {QStringLiteral("BA-") + a});
    EXPECT_FALSE(QFile::exists(pendingFile));
    EXPECT_TRUE(QFile::exists(QDir(path(QStringLiteral("done"))).filePath(QStringLiteral("st_item-0101.xlsx"))));
    const QString log = host.log.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Import file... - ") + pendingFile)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Loading Setting..."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Moving file to Done Folder... - ") + pendingFile)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Post ST_ITEM"))) << "no log line per posted item";
}

TEST_F(StockItemWindowTest, AnUnattendedRunLogsEachRefusedItemWithKestrixsReason)
{
    QDir(host.folder()).mkpath(QStringLiteral("pending"));
    QDir(host.folder()).mkpath(QStringLiteral("done"));
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), path(QStringLiteral("pending")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), path(QStringLiteral("done")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("InclSubFolder"), QStringLiteral("F"));
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")};
    {
        const QString first = path(QStringLiteral("first.xlsx"));
        // As in the test before, an empty file is enough to save the settings that the unattended
        // run loads.
        SampleFiles::workbook(first, header, {});
        auto w = stockWindow();
        w->openFile(first);
        w->SaveSettingClick();
    }
    const QString good = code(), refused = code();
    const QString pendingFile = QDir(path(QStringLiteral("pending"))).filePath(QStringLiteral("st_item-refused.xlsx"));
    // The refused row stands first, its 250 characters being more than the description can take,
    // so finding the good item stored shows that the run went on.
    SampleFiles::workbook(pendingFile, header, {{refused, QString(250, QLatin1Char('x'))}, {good, QStringLiteral("fine")}});

    host.automatic = true;
    host.log.clear();
    auto w = stockWindow();
    w->show();
    host.automatic = false;

    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(good)), QStringLiteral("fine"));
    // The log line has to name the item, so that a reader of the log can find it in the file. The
    // text after this prefix is the server's own reason and is checked only for the field it
    // names.
    const QString prefix = QStringLiteral("Error Post : Message ST_ITEM - %1 : ").arg(refused);
    const auto line = std::find_if(host.log.cbegin(), host.log.cend(), [&](const QString &l) { return l.startsWith(prefix); });
    // The search gives the end of the log when no line matches, and that must not be read from, so
    // the test stops here and prints the log instead.
    ASSERT_NE(line, host.log.cend()) << host.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(line->contains(QStringLiteral("DESCRIPTION"))) << line->toStdString();
    EXPECT_TRUE(QFile::exists(pendingFile)) << "a file with a refused item stays pending";
}
