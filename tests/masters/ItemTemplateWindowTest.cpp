/*
 * Drives one import window class through complete imports: sample workbooks are loaded, verified
 * and posted by calling the window's click handlers, and the result is read back from the test
 * company's database with SQL. The class serves two business types, item templates and currencies,
 * and the host's bizType and caption decide which one a new window handles. A window is therefore
 * built only after use() has set them, and options that steer it are written first as well.
 * Further tests cover the unattended run, where showing the window or starting the main form takes
 * files from a pending folder without any clicks.
 */
#include "HostedWindowTest.h"
#include "MustMapMessage.h"

#include "AutoPostList.h"
#include "AutoRun.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MemTable.h"
#include "MessageLayer.h"
#include "MappingTemplate.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "ProgramTree.h"
#include "SampleFiles.h"
#include "TestPaths.h"
#include "TfmMain.h"
#include "TfmTableMultiSTBatch.h"
#include "TfmTableMultiSTItemTpl.h"
#include "WindowFactory.h"
#include "WindowMenuItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using Rows = SampleFiles::Rows;
using Values = QList<QPair<QString, QString>>;

namespace {

const QString kTemplate = QStringLiteral("ST_ITEM_TPL");
const QString kCurrency = QStringLiteral("CURRENCY");
// Stands as the DefaultValue of a target field that has to be mapped, so listed() gives
// "CODE=Mapping Field can't be empty" for such a field.
const QString kMarker = QStringLiteral("Mapping Field can't be empty");

// Gives each record its own code, so the SQL checks, which select by CODE, see just the rows their
// own test made.
QString code(const QString &prefix)
{
    return ImportTestCompany::uniqueCode(prefix);
}

} // namespace

// Fixture for the tests below. It adds two stock items that all tests share, a switch between the
// two business types, and readers that flatten database rows to text so that a whole set of lines
// can be compared in one expectation.
class ItemTemplateWindowTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        HostedWindowTest::SetUp();
        // Empty only before the first test of the process; later tests reuse the items already
        // saved instead of adding two more each time.
        if (itemA.isEmpty()) {
            itemA = code(QStringLiteral("TI"));
            itemB = code(QStringLiteral("TI"));
            for (const QString &item : {itemA, itemB})
                host.saveRecord(QStringLiteral("ST_ITEM"), {{QStringLiteral("CODE"), item}, {QStringLiteral("DESCRIPTION"), item},
                                                             {QStringLiteral("STOCKGROUP"), QStringLiteral("DEFAULT")}});
        }
        // Item templates are the starting point of each test; a currency test calls use(kCurrency)
        // itself before it builds a window.
        use(kTemplate);
    }

    // Sets the host up for one business type. It has no effect on the caption choice beyond
    // currency or not: any other type gets the item template caption. Call it before window() or
    // loaded().
    void use(const QString &bizType)
    {
        host.bizType = bizType;
        host.caption = bizType == kCurrency ? QStringLiteral("Maintain Currency...") : QStringLiteral("Maintain Item Template...");
    }

    std::unique_ptr<TfmTableMultiSTItemTpl> window() { return make<TfmTableMultiSTItemTpl>(); }

    // Passes a factory rather than a finished window, so the helper that writes the sample rows
    // also creates the window they are opened in.
    std::unique_ptr<TfmTableMultiSTItemTpl> loaded(const QStringList &header, const Rows &rows)
    {
        return loadedWith([this] { return window(); }, QStringLiteral("templates"), header, rows);
    }

    // TargetField=DefaultValue of a mapping list, in its order.
    static QStringList listed(MemTable &list)
    {
        QStringList out;
        // The columns are looked up by field name, so only the order of the rows matters to the
        // result, not the order of the list's fields.
        for (int row = 0; row < list.recordCount(); ++row)
            out << list.cellText(row, list.fieldIndex(QStringLiteral("TargetField"))) + QLatin1Char('=')
                       + list.cellText(row, list.fieldIndex(QStringLiteral("DefaultValue")));
        return out;
    }

    QStringList templateLines(const QString &tpl)
    {
        return host.sql(QStringLiteral("SELECT COALESCE(d.ITEMCODE, '-') || '|' || COALESCE(d.DESCRIPTION, '-') || '|' || CAST(d.QTY AS INTEGER) || '|' "
                                       "|| CAST(d.AMOUNT AS INTEGER) FROM ST_ITEM_TPLDTL d JOIN ST_ITEM_TPL t ON t.AUTOKEY = d.PARENTKEY "
                                       "WHERE t.CODE = '%1' ORDER BY d.DTLKEY")
                            .arg(tpl));
    }
    // Returns a currency's rates as "date|buying|selling", oldest first. Rates hold the currency
    // code themselves, so no join is needed. The casts fix the text form: a buying rate of 4.5
    // reads "4.50" and a selling rate of 1 reads "1.00".
    QStringList rates(const QString &currency)
    {
        return host.sql(QStringLiteral("SELECT CAST(DATEFROM AS VARCHAR(10)) || '|' || CAST(BUYINGRATE AS NUMERIC(18,2)) || '|' "
                                       "|| CAST(SELLINGRATE AS NUMERIC(18,2)) FROM CURRENCYRATE WHERE CODE = '%1' ORDER BY DATEFROM")
                            .arg(currency));
    }

    // Static because GoogleTest builds a new fixture object for each test; ordinary members would
    // be empty again every time.
    static inline QString itemA, itemB;
};

// Compares the lists of a freshly built window, before any file is opened, and then checks that
// the menu table, the auto post list and the factory all lead to the same window class.
TEST_F(ItemTemplateWindowTest, ListsDefaultsDetailBoxAndMenuEntries)
{
    struct Case
    {
        const char *bizType;
        QStringList master;
        QStringList detail;
        bool boxShown;
    };
    // Both lists are compared as ordered text, so a moved field fails just like a changed default.
    // An item template demands only CODE, while a currency also demands DESCRIPTION and SYMBOL.
    // The detail box is offered for currencies alone.
    const Case cases[] = {
        {"ST_ITEM_TPL",
         {QStringLiteral("CODE=") + kMarker, QStringLiteral("DESCRIPTION="), QStringLiteral("ISACTIVE=T")},
         {QStringLiteral("ITEMCODE="), QStringLiteral("DESCRIPTION="), QStringLiteral("QTY=1"), QStringLiteral("UOM="),
          QStringLiteral("UNITAMOUNT=0"), QStringLiteral("AMOUNT=0")},
         false},
        {"CURRENCY",
         {QStringLiteral("CODE=") + kMarker, QStringLiteral("DESCRIPTION=") + kMarker, QStringLiteral("SYMBOL=") + kMarker,
          QStringLiteral("BUYINGRATE=1"), QStringLiteral("SELLINGRATE=1"), QStringLiteral("ISACTIVE=T")},
         {QStringLiteral("DATEFROM="), QStringLiteral("BUYINGRATE=1"), QStringLiteral("SELLINGRATE=1")},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bizType);
        use(QString::fromLatin1(c.bizType));
        auto w = window();
        EXPECT_EQ(listed(w->cdsTarget), c.master);
        EXPECT_EQ(listed(w->cdsTarget2), c.detail);
        // The window is never shown here, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the box would appear along with its window.
        EXPECT_EQ(w->cxCBWithDtl->isVisibleTo(w.get()), c.boxShown);
    }

    // The loop above ends on the currency type, so the host has to be switched back before the
    // next window is built.
    use(kTemplate);
    auto tpl = window();
    EXPECT_TRUE(tpl->withDetail()) << "item templates always carry their lines";
    EXPECT_TRUE(tpl->cxGridTarget2->isVisibleTo(tpl.get()));

    const auto &items = WindowMenuItems::all();
    for (const auto &[name, caption, bizType] : {std::tuple {"dxbb_STItemTpl", "&5. Maintain Item Template...", "ST_ITEM_TPL"},
                                                 std::tuple {"dxbb_Currency", "&4. Maintain Currency...", "CURRENCY"}}) {
        const auto entry = std::find_if(items.begin(), items.end(),
                                        [name](const WindowMenuItem &item) { return item.name == QLatin1String(name); });
        // Stops the test here when the entry is missing, because the lines below dereference the
        // iterator.
        ASSERT_NE(entry, items.end()) << name;
        EXPECT_EQ(entry->menuCaption, QLatin1String(caption));
        EXPECT_EQ(entry->bizType, QLatin1String(bizType));
        EXPECT_EQ(entry->window, WindowMenuItem::Window::TableMultiSTItemTpl);
    }
    EXPECT_EQ(WindowFactory::forAutoPostType(AutoPostList::TableMultiSTItemTpl), WindowMenuItem::Window::TableMultiSTItemTpl);
    std::unique_ptr<QWidget> made(WindowFactory::create(WindowMenuItem::Window::TableMultiSTItemTpl, host));
    // The unique_ptr owns the window. With delete-on-close left on, closing it would destroy it a
    // second time.
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_NE(qobject_cast<TfmTableMultiSTItemTpl *>(made.get()), nullptr);
}

// Rows are gathered by CODE even when they are not adjacent: rows one, three and four make the
// first template with three lines, row two makes the second with one. The header takes its
// description from the first row of its code, so "ignored" in row three never reaches it, while
// that row's "line two" does reach its line.
TEST_F(ItemTemplateWindowTest, ItemTemplatesArePostedWithALinePerRowFromHeaderAndDetailColumns)
{
    const QString first = code(QStringLiteral("TPL")), second = code(QStringLiteral("TPL"));
    // No column has a field's plain name: "_HDR" feeds the master list, "_DTL" the detail list.
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION_HDR"), QStringLiteral("DESCRIPTION_DTL"),
                              QStringLiteral("ITEMCODE"), QStringLiteral("QTY"), QStringLiteral("AMOUNT")};
    auto w = loaded(header, {{first, QStringLiteral("First template"), QStringLiteral("line one"), itemA, QStringLiteral("2"), QStringLiteral("10")},
                             {second, QStringLiteral("Second template"), QStringLiteral("other"), itemB, QStringLiteral("5"), QStringLiteral("7")},
                             {first, QStringLiteral("ignored"), QStringLiteral("line two"), itemB, QStringLiteral("3"), QStringLiteral("4")},
                             {first, QString(), QString(), QString(), QString(), QString()}});
    w->cxBtnVerifyClick();
    w->cxBtnPostClick();

    // The fixture collects the text of message boxes in boxes, so the last one is the outcome of
    // the post.
    EXPECT_EQ(boxes.last(), QStringLiteral("Record(s) successfully posted to database"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM_TPL WHERE CODE = '%1'").arg(first)), QStringLiteral("First template"));
    // The row whose cells are all blank still makes a line, carrying the defaults.
    EXPECT_EQ(templateLines(first), (QStringList {itemA + QStringLiteral("|line one|2|10"), itemB + QStringLiteral("|line two|3|4"),
                                                  QStringLiteral("-|-|1|0")}));
    EXPECT_EQ(templateLines(second), QStringList {itemB + QStringLiteral("|other|5|7")});
}

TEST_F(ItemTemplateWindowTest, LoadingLogsTheGridTuningAroundTheRowGridItRebuilds)
{
    // Cleared so that the exact comparison below covers the messages of this one load.
    host.log.clear();
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{code(QStringLiteral("TPL")), QStringLiteral("one")}});
    const QStringList expected {QStringLiteral("Grid Tuning - Dataview - Begin..."), QStringLiteral("Grid Tuning - Dataview - End...")};
    QStringList tuning;
    // as_const keeps the range loop from detaching, and so copying, the shared Qt list.
    for (const QString &line : std::as_const(host.log))
        if (line.startsWith(QLatin1String("Grid Tuning")))
            tuning << line;
    EXPECT_EQ(tuning, expected) << host.log.join('\n').toStdString();

    // Checked first, Action second and hidden, Status third, the file's columns after them.
    const QHeaderView *header = w->DBTV->horizontalHeader();
    // visualIndex() turns a field's index in the table into its place on screen, so the fields may
    // be stored in another order than they are shown.
    for (const auto &[name, position] : {std::pair {"Checked", 0}, std::pair {"Action", 1}, std::pair {"Status", 2}, std::pair {"CODE", 3}})
        EXPECT_EQ(header->visualIndex(w->cdsData.fieldIndex(QLatin1String(name))), position) << name;
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("Action"))));
}

TEST_F(ItemTemplateWindowTest, AnAccessAutoIncrementColumnLoadsAsAPlainWritableColumn)
{
    // Ends the test early on a machine that lacks the shared Access file.
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window();
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    const int categories = w->cxCBTable->findText(QStringLiteral("Categories"));
    // findText() returns -1 for an absent entry, and selecting index -1 would clear the choice
    // instead of failing.
    ASSERT_GE(categories, 0);
    w->cxCBTable->setCurrentIndex(categories);
    w->cxBtnGetDataClick();

    MemTable &rows = w->cdsData;
    const int id = rows.fieldIndex(QStringLiteral("CategoryID"));
    ASSERT_GE(id, 0);
    // The column is checked at three levels: its type is a plain integer, the field is not
    // read-only, and the grid's model reports the cell as editable.
    EXPECT_EQ(rows.fieldDef(id).type, FieldType::Integer);
    EXPECT_FALSE(rows.fieldDef(id).readOnly);
    EXPECT_EQ(rows.cellText(0, id), QStringLiteral("1"));
    EXPECT_TRUE(w->DBTV->model()->flags(w->DBTV->model()->index(0, id)) & Qt::ItemIsEditable);
    // A row added by hand gets no generated number; its id is the user's to type.
    const int before = rows.recordCount();
    // Row indexes start at zero, so the old record count is also the index of the appended row.
    rows.append();
    rows.post();
    ASSERT_EQ(rows.recordCount(), before + 1);
    EXPECT_TRUE(rows.cellText(before, id).isEmpty());
    rows.setCell(before, id, QStringLiteral("3"));
    EXPECT_EQ(rows.cellText(before, id), QStringLiteral("3"));
}

// The stored template starts with two lines for itemA, quantities 9 and 8, and the file brings a
// single line for itemB. Only that one line may remain, which shows that old lines are removed
// rather than added to or updated in place.
TEST_F(ItemTemplateWindowTest, AnExistingTemplateIsReplacedWithItsLinesRewritten)
{
    const QString tpl = code(QStringLiteral("TPL"));
    host.saveRecord(kTemplate, {{QStringLiteral("CODE"), tpl}, {QStringLiteral("DESCRIPTION"), QStringLiteral("old")}}, QStringLiteral("MainDataSet"),
                    QStringLiteral("cdsItemTplDtl"),
                    {{{QStringLiteral("ITEMCODE"), itemA}, {QStringLiteral("QTY"), QStringLiteral("9")}},
                     {{QStringLiteral("ITEMCODE"), itemA}, {QStringLiteral("QTY"), QStringLiteral("8")}}});
    // Written before the window is built, so that the import starts with replacement switched on.
    WriteOption(host.sOptionPath(), QStringLiteral("AutoReplace"), QStringLiteral("T"), QStringLiteral("String"));
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE")},
                    {{tpl, QStringLiteral("new"), itemB}});
    w->cxBtnVerifyClick();
    // Replacement does not hide the duplicate: Status still names it, while the Action of the
    // code's entry in cdsDocNo turns to RR and posting goes ahead.
    EXPECT_EQ(w->cdsData.physicalText(0, w->cdsData.fieldIndex(QStringLiteral("Status"))), QStringLiteral("Duplicate Code - ") + tpl);
    EXPECT_EQ(w->cdsDocNo.cellText(0, w->cdsDocNo.fieldIndex(QStringLiteral("Action"))), QStringLiteral("RR"));
    w->cxBtnPostClick();

    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM_TPL WHERE CODE = '%1'").arg(tpl)), QStringLiteral("new"));
    // DESCRIPTION feeds header and line alike, so both read "new". QTY and AMOUNT are not in the
    // file and fall back to their defaults, 1 and 0.
    EXPECT_EQ(templateLines(tpl), QStringList {itemB + QStringLiteral("|new|1|0")});
}

// Imports the same currency twice, first with its rates and then without, to show that the second
// import leaves the stored rates alone.
TEST_F(ItemTemplateWindowTest, CurrenciesTakeTheirRatesOnlyWithDetail)
{
    use(kCurrency);
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("SYMBOL"), QStringLiteral("DATEFROM"),
                              QStringLiteral("BUYINGRATE")};
    WriteOption(host.sOptionPath(), QStringLiteral("WithDtlCurr"), QStringLiteral("T"), QStringLiteral("String"));
    const QString fresh = code(QStringLiteral("CU"));
    {
        // The inner scope destroys this window before the next one is built, so the second can
        // learn the choice only from the stored option.
        auto w = loaded(header, {{fresh, QStringLiteral("Fresh"), QStringLiteral("F$"), QStringLiteral("2026-01-01"), QStringLiteral("4.25")},
                                 {fresh, QStringLiteral("Fresh"), QStringLiteral("F$"), QStringLiteral("2026-02-01"), QStringLiteral("4.5")}});
        EXPECT_TRUE(w->withDetail());
        EXPECT_TRUE(w->cxGridTarget2->isVisibleTo(w.get()));
        w->cxBtnVerifyClick();
        w->cxBtnPostClick();
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT SYMBOL FROM CURRENCY WHERE CODE = '%1'").arg(fresh)), QStringLiteral("F$"));
        // The file has no SELLINGRATE column, so both rates carry the default 1, read back as
        // "1.00".
        EXPECT_EQ(rates(fresh), (QStringList {QStringLiteral("2026-01-01|4.25|1.00"), QStringLiteral("2026-02-01|4.50|1.00")}));

        // Clearing the box hides the detail list and is remembered for the next window.
        w->cxCBWithDtl->click();
        EXPECT_FALSE(w->cxGridTarget2->isVisibleTo(w.get()));
        EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("WithDtlCurr")), QStringLiteral("F"));
    }
    WriteOption(host.sOptionPath(), QStringLiteral("AutoReplace"), QStringLiteral("T"), QStringLiteral("String"));
    // The new date and the rate 9 differ from both stored rates, so any use of the detail columns
    // would show up in the final comparison.
    auto w = loaded(header, {{fresh, QStringLiteral("Renamed"), QStringLiteral("R$"), QStringLiteral("2026-03-01"), QStringLiteral("9")}});
    EXPECT_FALSE(w->withDetail());
    EXPECT_FALSE(w->cxGridTarget2->isVisibleTo(w.get()));
    w->cxBtnVerifyClick();
    w->cxBtnPostClick();
    // Replaced without detail: the master changes, the rates stay as they were.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM CURRENCY WHERE CODE = '%1'").arg(fresh)), QStringLiteral("Renamed"));
    EXPECT_EQ(rates(fresh), (QStringList {QStringLiteral("2026-01-01|4.25|1.00"), QStringLiteral("2026-02-01|4.50|1.00")}));
}

// SYMBOL still holds the must-map marker because no column of the file supplies it. Verification
// then ends at the message box: no code is listed, posting stays disabled and the row's Status is
// left blank.
TEST_F(ItemTemplateWindowTest, ACurrencyWithoutItsSymbolMappedIsStoppedBeforeVerification)
{
    use(kCurrency);
    const QString currency = code(QStringLiteral("CU"));
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{currency, QStringLiteral("No symbol")}});
    w->cxBtnVerifyClick();
    EXPECT_EQ(boxes.last(), MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("SYMBOL")));
    EXPECT_EQ(w->cdsDocNo.recordCount(), 0);
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_EQ(w->cdsData.physicalText(0, w->cdsData.fieldIndex(QStringLiteral("Status"))), QString());
}

TEST_F(ItemTemplateWindowTest, UnattendedRunPostsThePendingFilesOfItsBizTypeOnly)
{
    usePendingFolders();
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE"), QStringLiteral("QTY")};
    // Stores the mapping from an ordinary load first, with the same columns as the pending
    // workbook below. The window is a temporary and is gone at the end of this statement.
    loaded(header, {{code(QStringLiteral("TPL")), QStringLiteral("template"), itemA, QStringLiteral("1")}})->SaveSettingClick();

    const QString tpl = code(QStringLiteral("TPL"));
    // The file name begins with the business type in lower case, followed by a dash. The currency
    // file beside it carries another type and has to stay in the pending folder.
    SampleFiles::workbook(pending(QStringLiteral("st_item_tpl-jan.xlsx")), header,
                          {{tpl, QStringLiteral("Scheduled"), itemA, QStringLiteral("2")}, {tpl, QStringLiteral("Scheduled"), itemB, QStringLiteral("3")}});
    SampleFiles::workbook(pending(QStringLiteral("currency-jan.xlsx")), {QStringLiteral("CODE")}, {{code(QStringLiteral("CU"))}});

    // Set before the window is built and dropped right after show(), so just this one window runs
    // unattended.
    host.automatic = true;
    host.log.clear();
    host.caption = QStringLiteral("Maintain Item Template...-Auto");
    auto w = window();
    // No click follows: showing the window opens the pending file, posts it and puts it in the
    // done folder, all before show() returns, as the checks come without any event processing in
    // between.
    w->show();
    host.automatic = false;

    EXPECT_TRUE(host.log.contains(QStringLiteral("Post ST_ITEM_TPL - Code : %1 - Ok").arg(tpl))) << host.log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("st_item_tpl-jan.xlsx"))));
    // DESCRIPTION names a field of both lists: its cells go into the master and every line.
    EXPECT_EQ(templateLines(tpl), (QStringList {itemA + QStringLiteral("|Scheduled|2|0"), itemB + QStringLiteral("|Scheduled|3|0")}));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("currency-jan.xlsx"))));
    // An unattended run has nobody to answer a message box, so none may appear.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// The program's own unattended run: the auto post list's entries of window types 1 and 3 open the
// batch and the item template window, which take their pending files.
TEST_F(ItemTemplateWindowTest, TheAutoPostListRunsBothWindowTypes)
{
    ProgramTree tree;
    QTemporaryDir sessions;
    qputenv("KX_KESTRIX_SESSIONS", sessions.path().toUtf8());
    qputenv("KX_KESTRIX_PROCESS", "kx-stbatch-no-such-process");
    const QString opt = tree.sharedOptionPath();
    // These hide the fixture's helpers of the same names and point into this program tree instead.
    // Given an empty name, filePath() returns the folder itself, which is how the PendingFolder
    // and DoneFolder options are filled below.
    const auto pending = [&tree](const QString &name) { return QDir(tree.root() + QStringLiteral("/Pending")).filePath(name); };
    const auto done = [&tree](const QString &name) { return QDir(tree.root() + QStringLiteral("/Done")).filePath(name); };
    QDir(tree.root()).mkpath(QStringLiteral("Pending"));
    QDir(tree.root()).mkpath(QStringLiteral("Done"));
    WriteOption(opt, QStringLiteral("LastDCF"), QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")));
    WriteOption(opt, QStringLiteral("LastDB"), QStringLiteral("TEST.FDB"));
    WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
    // The password is stored in scrambled form, unlike the other options here.
    WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(QStringLiteral("secret")), QStringLiteral("Memo"));
    WriteOption(opt, QStringLiteral("PendingFolder"), pending(QString()), QStringLiteral("Memo"));
    WriteOption(opt, QStringLiteral("DoneFolder"), done(QString()), QStringLiteral("Memo"));
    WriteOption(opt, QStringLiteral("InclSubFolder"), QStringLiteral("F"));
    AutoPostList::resetTicked(opt, {QStringLiteral("Maintain Batch"), QStringLiteral("Maintain Stock Item Template")});

    // The templates a first interactive import of each kind saved.
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE")};
    const QString source = path(QStringLiteral("run-template-source.xlsx"));
    SampleFiles::workbook(source, header, {{QStringLiteral("T1"), QStringLiteral("template row"), itemA}});
    // Each business type has its own window class, but one source workbook serves both, since its
    // three columns are all the pending files use.
    for (const QString &bizType : {QStringLiteral("ST.BATCH.OPF"), kTemplate}) {
        host.bizType = bizType;
        std::unique_ptr<TfmImportWindow> w;
        if (bizType == kTemplate)
            w = std::make_unique<TfmTableMultiSTItemTpl>(host);
        else
            w = std::make_unique<TfmTableMultiSTBatch>(host);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->openFile(source);
        w->SaveSettingClick();
        for (const QString &list : {QStringLiteral("-cdsMaster.xml"), QStringLiteral("-cdsDetail.xml")})
            ASSERT_TRUE(QFile::copy(MappingTemplate::resolve(host.sOthersPath(), bizType + list), tree.root() + QStringLiteral("/Others/") + bizType + list));
    }
    const QString batch = code(QStringLiteral("RB")), tpl = code(QStringLiteral("TPL"));
    SampleFiles::workbook(pending(QStringLiteral("st.batch.opf-run.xlsx")), header,
                          {{batch, QStringLiteral("Run batch"), itemA}, {batch, QStringLiteral("Run batch"), itemB}});
    SampleFiles::workbook(pending(QStringLiteral("st_item_tpl-run.xlsx")), header, {{tpl, QStringLiteral("Run template"), itemB}});

    StartupContext context;
    context.programDir = tree.programDir();
    context.documentsDir = tree.documentsDir();
    context.arguments = {QStringLiteral("-Auto")};
    {
        // The scope closes the main form before folders and database are examined.
        TfmMain main(context);
        main.show();
        // Called by hand to start the run. It is over when the call returns, so running() is
        // already false and the exit code is set.
        main.FormActivate();
        EXPECT_FALSE(main.autoRun().running());
        EXPECT_EQ(main.autoRun().exitCode(), AutoRun::Completed);
    }
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("st.batch.opf-run.xlsx"))));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("st_item_tpl-run.xlsx"))));
    // Both rows of the batch file share one code, so one batch with two items is expected.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCHITEM i JOIN ST_BATCH b ON b.AUTOKEY = i.PARENTKEY WHERE b.CODE = '%1'").arg(batch)),
              QStringLiteral("2"));
    EXPECT_EQ(templateLines(tpl), QStringList {itemB + QStringLiteral("|Run template|1|0")});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// Where the window has room, the detail list shows all its columns whole: its defaults ("1" for a
// quantity, "0" for an amount) are what a line without cells gets.
TEST_F(ItemTemplateWindowTest, TheDetailListShowsItsColumnsWholeWhereTheWindowHasRoom)
{
    auto w = loaded({QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE"), QStringLiteral("QTY")},
                    {{code(QStringLiteral("TP")), QStringLiteral("t"), itemA, QStringLiteral("2")}});
    w->cxBtnGetDataClick();
    w->resize(1200, 800);
    w->show();
    // Lets the pending show, resize and layout events take effect; the widths measured below would
    // otherwise be those from before the resize.
    QCoreApplication::processEvents();
    int columns = 0;
    for (int column = 0; column < w->cdsTarget2.fieldCount(); ++column) {
        if (!w->cxGridTarget2->isColumnHidden(column))
            columns += w->cxGridTarget2->columnWidth(column);
    }
    // The viewport leaves out frame and scroll bars, so this compares the room really available
    // for cells with the width of the visible columns.
    EXPECT_GE(w->cxGridTarget2->viewport()->width(), columns);
}
