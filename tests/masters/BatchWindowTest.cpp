/*
 * These tests drive the batch import window against a live test company: a small file is loaded,
 * verified, posted, and the database is then queried for what really landed. Verification groups
 * the file's rows by batch code into a document list, and the tests read both that list and the
 * row grid as short text lines. Posting needs a verified window, so nearly all the tests go
 * through loading, Verify and Post in that order. The fixture shares two stock items between
 * tests, while batch codes are made afresh, so records left by one test do not disturb another.
 */
#include "HostedWindowTest.h"

#include "AutoPostList.h"
#include "ImportGridView.h"
#include "KxServer.h"
#include "MappingTemplate.h"
#include "MemTable.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TfmTableMultiSTBatch.h"
#include "TfrSpinEditFromTo.h"
#include "WindowFactory.h"
#include "WindowMenuItems.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using Rows = SampleFiles::Rows;

namespace {

const QString kBatch = QStringLiteral("ST.BATCH.OPF");
// The column names equal the names of the target fields, so a file with this header can be mapped
// without choosing columns by hand.
const QStringList kHeader {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE")};

QString code(const QString &prefix = QStringLiteral("BT"))
{
    // The tests count on later codes sorting after earlier ones: the document list is in code
    // order, and they expect the first code made to get Seq 1.
    return ImportTestCompany::uniqueCode(prefix);
}

} // namespace

class BatchWindowTest : public HostedWindowTest
{
protected:
    void SetUp() override
    {
        // The base SetUp goes first, so that the BizType and caption set below are the ones in
        // force when a test makes its window.
        HostedWindowTest::SetUp();
        host.bizType = kBatch;
        host.caption = QStringLiteral("Maintain Batch...");
        // An empty itemA means no test in this process has run yet. The two items are saved once
        // and stay in the company's database, so later tests only reuse their codes.
        if (itemA.isEmpty()) {
            itemA = code(QStringLiteral("BI"));
            itemB = code(QStringLiteral("BI"));
            for (const QString &item : {itemA, itemB})
                host.saveRecord(QStringLiteral("ST_ITEM"), {{QStringLiteral("CODE"), item}, {QStringLiteral("DESCRIPTION"), item},
                                                             {QStringLiteral("STOCKGROUP"), QStringLiteral("DEFAULT")}});
        }
    }

    std::unique_ptr<TfmTableMultiSTBatch> window() { return make<TfmTableMultiSTBatch>(); }

    // The rows get a leading line number, so that a row may leave every column of its own blank.
    std::unique_ptr<TfmTableMultiSTBatch> loaded(const Rows &rows, const QStringList &header = kHeader)
    {
        Rows numbered;
        // The size is read before the row is appended, so numbering starts at 1. A third row of
        // {"", "no code", item} becomes {"3", "", "no code", item}, and the LINE heading added
        // below keeps header and cells in step.
        for (const QStringList &row : rows)
            numbered << (QStringList {QString::number(numbered.size() + 1)} + row);
        return loadedWith([this] { return window(); }, QStringLiteral("batches"), QStringList {QStringLiteral("LINE")} + header, numbered);
    }

    // A batch as Kestrix's own screens would save it, with one line.
    void saveBatch(const QString &batch, const QString &description, const QString &item)
    {
        host.saveRecord(kBatch, {{QStringLiteral("CODE"), batch}, {QStringLiteral("DESCRIPTION"), description}}, QStringLiteral("Main"),
                        QStringLiteral("BatchItem"), {{{QStringLiteral("ITEMCODE"), item}}});
    }

    // Item codes of a batch in the order its lines were inserted, which lets a test compare them
    // with file order. Repeated items stay repeated, and a batch that does not exist gives an
    // empty list.
    QStringList lines(const QString &batch)
    {
        return host.sql(QStringLiteral("SELECT i.ITEMCODE FROM ST_BATCHITEM i JOIN ST_BATCH b ON b.AUTOKEY = i.PARENTKEY "
                                       "WHERE b.CODE = '%1' ORDER BY i.AUTOKEY")
                            .arg(batch));
    }
    QString description(const QString &batch)
    {
        return host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM ST_BATCH WHERE CODE = '%1'").arg(batch));
    }

    // The document list as "Seq Code Checked Action Status" lines, in Seq order.
    QStringList documents(TfmTableMultiSTBatch &w)
    {
        QStringList out;
        MemTable &docs = w.cdsDocNo;
        // This walks the visible records, so documents hidden by a filter are absent. A document
        // not yet posted has a blank Status, and trimming removes the space left for it: "1 BT1 T
        // IM" before posting, "1 BT1 T IM Ok" after.
        for (int row = 0; row < docs.recordCount(); ++row)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(docs.cellText(row, docs.fieldIndex(QStringLiteral("Seq"))), docs.cellText(row, docs.fieldIndex(QStringLiteral("Code"))),
                            docs.cellText(row, docs.fieldIndex(QStringLiteral("Checked"))), docs.cellText(row, docs.fieldIndex(QStringLiteral("Action"))),
                            docs.cellText(row, docs.fieldIndex(QStringLiteral("Status"))))
                       .trimmed();
        return out;
    }

    // Checked and Status of every loaded row, in file order.
    QStringList rowStates(TfmTableMultiSTBatch &w)
    {
        QStringList out;
        MemTable &rows = w.cdsData;
        // Physical rows are read because the grid's view is narrowed to the current document.
        // Nothing is trimmed here, so a row with a blank Status would read "T " with its trailing
        // space.
        for (int row = 0; row < rows.physicalCount(); ++row)
            out << rows.physicalText(row, rows.fieldIndex(QStringLiteral("Checked"))) + QLatin1Char(' ')
                       + rows.physicalText(row, rows.fieldIndex(QStringLiteral("Status")));
        return out;
    }

    // Ticks or unticks one row, given by its position in the file, as a user would in the grid.
    void setRowChecked(TfmTableMultiSTBatch &w, int physicalRow, const QString &value)
    {
        // While the link to the document list is active, only the current document's rows are in
        // view and the wanted one might not be found. The link stays cleared afterwards.
        w.cdsData.clearMasterLink();
        for (int view = 0; view < w.cdsData.recordCount(); ++view) {
            // setCell takes a position in the view, so the file position has to be matched to it
            // first. A row hidden by a filter is not found and keeps its value.
            if (w.cdsData.physicalRow(view) == physicalRow)
                w.cdsData.setCell(view, w.cdsData.fieldIndex(QStringLiteral("Checked")), value);
        }
    }

    // Static, so the codes outlive the fixture object that the test framework builds anew for each
    // test.
    static inline QString itemA, itemB;
};

TEST_F(BatchWindowTest, ListsTemplatesAndMenuEntry)
{
    auto w = window();
    // Filled in step, so an index in one list belongs to the same target field in the other.
    QStringList master, defaults;
    for (int row = 0; row < w->cdsTarget.recordCount(); ++row) {
        master << w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("TargetField")));
        defaults << w->cdsTarget.cellText(row, w->cdsTarget.fieldIndex(QStringLiteral("DefaultValue")));
    }
    EXPECT_EQ(master, (QStringList {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("EXPDATE"), QStringLiteral("MFGDATE"),
                                    QStringLiteral("REMARK"), QStringLiteral("OISACTIVE")}));
    // OISACTIVE is the last master field, so this is its default.
    EXPECT_EQ(defaults.last(), QStringLiteral("1"));
    // An assertion that ends the test, because the next line reads record 0.
    ASSERT_EQ(w->cdsTarget2.recordCount(), 1);
    EXPECT_EQ(w->cdsTarget2.cellText(0, w->cdsTarget2.fieldIndex(QStringLiteral("TargetField"))), QStringLiteral("ITEMCODE"));
    // Nothing has been verified yet, and posting is enabled only once that is done.
    EXPECT_FALSE(w->cxBtnPost->isEnabled());
    EXPECT_EQ(w->contentMinimumSize(), QSize(815, 530));

    // Both lists are saved under the BizType and come back with "&A. Load Setting...".
    auto first = loaded({{code(), QStringLiteral("x"), itemA}});
    first->SaveSettingClick();
    EXPECT_TRUE(QFile::exists(MappingTemplate::resolve(host.sOthersPath(), kBatch + QStringLiteral("-cdsMaster.xml"))));
    EXPECT_TRUE(QFile::exists(MappingTemplate::resolve(host.sOthersPath(), kBatch + QStringLiteral("-cdsDetail.xml"))));
    // This file has no ITEMCODE heading, so the mapping checked below can only have come from the
    // saved setting, not from matching names.
    auto second = loaded({{code(), QStringLiteral("x"), itemA}}, {QStringLiteral("OTHER")});
    second->LoadSettingClick();
    EXPECT_EQ(second->cdsTarget2.cellText(0, second->cdsTarget2.fieldIndex(QStringLiteral("MappedField"))), QStringLiteral("ITEMCODE"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Setting Loaded."));

    const auto &items = WindowMenuItems::all();
    const auto entry = std::find_if(items.begin(), items.end(), [](const WindowMenuItem &item) { return item.name == QLatin1String("dxbb_STBatch"); });
    // The test must stop here if the entry is not found, since the lines below dereference the
    // iterator.
    ASSERT_NE(entry, items.end());
    EXPECT_EQ(entry->menuCaption, QStringLiteral("&7. Maintain Batch..."));
    EXPECT_EQ(entry->windowCaption, QStringLiteral("Maintain Batch..."));
    EXPECT_EQ(entry->bizType, kBatch);
    EXPECT_EQ(WindowFactory::forAutoPostType(AutoPostList::TableMultiSTBatch), WindowMenuItem::Window::TableMultiSTBatch);
    std::unique_ptr<QWidget> made(WindowFactory::create(entry->window, host));
    EXPECT_NE(qobject_cast<TfmTableMultiSTBatch *>(made.get()), nullptr);
    // The unique_ptr owns this widget. With delete-on-close left on, closing it would let Qt
    // delete it too, and it would be freed twice.
    made->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(BatchWindowTest, TheRowGridShowsStatusAfterTheFilesFirstColumn)
{
    auto w = loaded({{code(), QStringLiteral("one"), itemA}});
    const QHeaderView *header = w->DBTV->horizontalHeader();
    QStringList order;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Columns can be shown in another order than the one they have in the table, so each
        // screen position is translated to its column before the field name is looked up.
        const int column = header->logicalIndex(visual);
        if (!w->DBTV->isColumnHidden(column))
            order << w->cdsData.fieldDef(column).name;
    }
    // LINE is the file's first column, so Status stands right after it and ahead of the remaining
    // file columns.
    EXPECT_EQ(order, (QStringList {QStringLiteral("Checked"), QStringLiteral("LINE"), QStringLiteral("Status"), QStringLiteral("CODE"),
                                   QStringLiteral("DESCRIPTION"), QStringLiteral("ITEMCODE")}));
}

TEST_F(BatchWindowTest, RowsOfOneCodeMakeOneBatchWhereverTheyStand)
{
    // a is made first but comes second in the file, so the list below shows that Seq follows the
    // code and not the row order.
    const QString a = code(), b = code();
    // b's rows are apart; the code compares exactly, so the lower-case one is a batch of its own.
    const QString lower = a.toLower();
    auto w = loaded({{b, QStringLiteral("B first"), itemA},
                     {a, QStringLiteral("A"), itemB},
                     {QString(), QStringLiteral("no code"), itemA},
                     {b, QStringLiteral("B second"), itemB},
                     {lower, QStringLiteral("lower"), itemA},
                     {b, QStringLiteral("B third"), QString()}});
    // A new window supplies the expected value, so the test does not depend on what the default
    // is.
    EXPECT_EQ(w->frSEFT->toValue(), window()->frSEFT->toValue()) << "loading leaves the range alone";
    w->cxBtnVerifyClick();

    // Six rows give three documents: b's three rows are merged, the row without a code belongs to
    // none, and the lower-case code sorts after the upper-case ones.
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM").arg(a), QStringLiteral("2 %1 T IM").arg(b),
                                          QStringLiteral("3 %1 T IM").arg(lower)}));
    // Verification sets the end of the range to the number of documents, here 3, and not to the
    // number of rows, which is 6.
    EXPECT_EQ(w->frSEFT->toValue(), 3);
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
    // The row grid follows the current document.
    w->cdsDocNo.setRecNo(2);
    // Record numbers count from 1, so record 2 is b, and its three scattered rows are the ones in
    // view.
    EXPECT_EQ(w->cdsData.recordCount(), 3);

    w->cxBtnPostClick();
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM Ok").arg(a), QStringLiteral("2 %1 T IM Ok").arg(b),
                                          QStringLiteral("3 %1 T IM Ok").arg(lower)}));
    EXPECT_EQ(boxes.last(), QStringLiteral("Record(s) successfully posted to database"));
    // The master fields come from the batch's first row; a blank item cell adds no line.
    EXPECT_EQ(description(b), QStringLiteral("B first"));
    EXPECT_EQ(lines(b), (QStringList {itemA, itemB}));
    EXPECT_EQ(lines(a), QStringList {itemB});
    EXPECT_EQ(lines(lower), QStringList {itemA});
    // The row without a code is found by its description, as it has no code to search for.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE DESCRIPTION = 'no code'")), QStringLiteral("0"));
    // OISACTIVE's default "1" makes every imported batch active.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE || ' ' || COALESCE(TRIM(ISACTIVE), 'NULL') FROM ST_BATCH WHERE CODE IN ('%1', '%2', '%3') ORDER BY CODE")
                           .arg(a, b, lower)),
              (QStringList {a + QStringLiteral(" T"), b + QStringLiteral(" T"), lower + QStringLiteral(" T")}));
}

TEST_F(BatchWindowTest, AWhollyUntickedBatchIsNotPostedThroughACaseVariantThatIsTicked)
{
    const QString upper = code();
    const QString lower = upper.toLower();
    auto w = loaded({{upper, QStringLiteral("upper"), itemA}, {lower, QStringLiteral("lower"), itemA}});
    w->cxBtnVerifyClick();
    // Row 0 is the upper-case batch's only row, so that batch now has nothing ticked.
    setRowChecked(*w, 0, QStringLiteral("F"));
    w->cxBtnPostClick();

    // The document's Checked is the verdict from verification and stays "T" although its row was
    // unticked. The Status shows the outcome: the upper-case batch fails and the lower-case one
    // goes in.
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM Fail").arg(upper), QStringLiteral("2 %1 T IM Ok").arg(lower)}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE = '%1'").arg(upper)), QStringLiteral("0"));
    EXPECT_EQ(description(lower), QStringLiteral("lower"));
}

TEST_F(BatchWindowTest, VerificationMarksRowsAndTheirBatch)
{
    // The missing code is never saved as a stock item, which is what makes verification reject it.
    const QString good = code(), faulty = code(), missing = code(QStringLiteral("NOITEM"));
    auto w = loaded({{good, QStringLiteral("good"), itemA},
                     {faulty, QStringLiteral("faulty"), missing},
                     {faulty, QStringLiteral("faulty"), QString()},
                     {QString(), QStringLiteral("no code"), missing}});
    w->cxBtnVerifyClick();

    // Rows are judged one by one: the faulty batch's second row has a blank item and passes, while
    // the row without a code is still checked for its item.
    EXPECT_EQ(rowStates(*w), (QStringList {QStringLiteral("T Ok"), QStringLiteral("F Invalid Item Code - ") + missing, QStringLiteral("T Ok"),
                                          QStringLiteral("F Invalid Item Code - ") + missing}));
    // One rejected row is enough to make the whole batch "F". The row without a code adds no
    // document.
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM").arg(good), QStringLiteral("2 %1 F IM").arg(faulty)}));

    // The faulty batch still has a ticked row: it is posted with all its rows, and Kestrix
    // refuses the unknown item, so nothing of it is kept and the rows say why.
    w->cxBtnPostClick();
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM Ok").arg(good), QStringLiteral("2 %1 F IM Fail").arg(faulty)}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE = '%1'").arg(faulty)), QStringLiteral("0"));
    const QStringList states = rowStates(*w);
    EXPECT_TRUE(states.at(1).contains(missing)) << states.at(1).toStdString();
    EXPECT_TRUE(states.at(2).startsWith(QStringLiteral("T "))) << "posting leaves Checked alone";
    // This row passed verification as "T Ok", so a changed text can only come from the failed
    // post.
    EXPECT_NE(states.at(2), QStringLiteral("T Ok")) << "every row of the refused batch names the refusal";
    EXPECT_NE(boxes.last(), QStringLiteral("Record(s) successfully posted to database"));
    // The good batch is kept: a refusal undoes the refused batch alone.
    EXPECT_EQ(description(good), QStringLiteral("good"));
}

TEST_F(BatchWindowTest, AnExistingBatchIsRefusedOrReplacedAsAutoReplaceSays)
{
    struct Case
    {
        bool autoReplace;
        // The Action is "RR" when an existing batch is to be replaced and "IM" otherwise, even for
        // a duplicate that will be refused.
        QStringList documents; // %1 the code
        QString description;
        // "A" and "B" stand for itemA and itemB and are exchanged for the real codes before
        // comparing.
        QStringList lines; // of the batch afterwards
    };
    const Case cases[] = {
        {false, {QStringLiteral("1 %1 F IM Fail")}, QStringLiteral("old"), {QStringLiteral("A")}},
        {true, {QStringLiteral("1 %1 F RR Ok")}, QStringLiteral("new"), {QStringLiteral("B"), QStringLiteral("B")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.autoReplace);
        const QString batch = code();
        const QString missing = code(QStringLiteral("NOITEM"));
        saveBatch(batch, QStringLiteral("old"), itemA);
        // The option is written before the window is made, because the window's Post caption
        // already depends on it: a trailing underscore shows that AutoReplace is on.
        WriteOption(host.sOptionPath(), QStringLiteral("AutoReplace"), c.autoReplace ? QStringLiteral("T") : QStringLiteral("F"), QStringLiteral("String"));
        auto w = loaded({{batch, QStringLiteral("new"), itemB}, {batch, QStringLiteral("new"), missing}, {batch, QStringLiteral("new"), itemB}});
        EXPECT_EQ(w->cxBtnPost->text(), c.autoReplace ? QStringLiteral("&4. Post To A/c_") : QStringLiteral("&4. Post To A/c"));
        w->cxBtnVerifyClick();
        const QString duplicate = QStringLiteral("Duplicate Batch No - ") + batch;
        // A row that also names an unknown item stays unticked either way, and so the batch's
        // verdict is "F" though it is replaced.
        EXPECT_EQ(rowStates(*w).at(1), QStringLiteral("F ") + duplicate + QStringLiteral("\nInvalid Item Code - ") + missing);
        // With AutoReplace on, a duplicate is still reported but the row stays ticked. With it
        // off, the same message unticks the row.
        EXPECT_EQ(rowStates(*w).at(0), (c.autoReplace ? QStringLiteral("T ") : QStringLiteral("F ")) + duplicate);
        setRowChecked(*w, 1, QStringLiteral("F"));
        // the unknown item's row is left out of the file by hand before posting
        w->cdsData.clearMasterLink();
        // With AutoReplace on, this leaves rows 0 and 2, both with itemB. With it off, all three
        // rows are unticked, so none is left to post.
        w->cdsData.setFilterText(QStringLiteral("Checked='T'"));
        w->cdsData.setFiltered(true);
        w->cxBtnPostClick();
        QStringList expected;
        for (const QString &line : c.documents)
            expected << line.arg(batch);
        EXPECT_EQ(documents(*w).mid(0, 1), expected);
        EXPECT_EQ(description(batch), c.description);
        QStringList wanted;
        for (const QString &line : c.lines)
            wanted << (line == QLatin1String("A") ? itemA : itemB);
        // Replacing discards the old lines: the batch had itemA and ends with itemB twice, not
        // with three lines. A refused batch keeps its single itemA.
        EXPECT_EQ(lines(batch), wanted);
    }
}

TEST_F(BatchWindowTest, TheRecordRangeAndTheFailFilterChooseTheBatchesPosted)
{
    const QString a = code(), b = code(), c = code(), d = code();
    // Sorted by code, the seven rows become a, b, c, d with Seq 1 to 4. The range set below counts
    // these documents and not the rows of the file.
    auto w = loaded({{c, QStringLiteral("c"), itemA}, {a, QStringLiteral("a"), itemA}, {b, QStringLiteral("b"), itemA},
                     {a, QStringLiteral("a"), itemB}, {c, QStringLiteral("c"), itemB}, {d, QStringLiteral("d"), itemA},
                     {b, QStringLiteral("b"), itemB}});
    w->cxBtnVerifyClick();
    EXPECT_EQ(w->frSEFT->toValue(), 4);
    w->frSEFT->setLimited(true);
    w->frSEFT->setFromValue(2);
    w->frSEFT->setToValue(3);
    w->cxBtnPostClick();
    // Seq 2 and 3 are b and c. The documents outside the range keep a blank Status, so they are
    // skipped and not marked as failed.
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM").arg(a), QStringLiteral("2 %1 T IM Ok").arg(b),
                                          QStringLiteral("3 %1 T IM Ok").arg(c), QStringLiteral("4 %1 T IM").arg(d)}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE = '%1'").arg(a)), QStringLiteral("0"));
    EXPECT_EQ(lines(c), (QStringList {itemA, itemB}));

    // "&B. Show Fail Only..." with the range off: only the shown batches are posted, and the
    // list shows all of them again afterwards.
    w->frSEFT->setLimited(false);
    // The failure is set by hand on a, which has not been posted yet. The filter then shows a
    // alone, since b and c are "Ok" and d is blank.
    w->cdsDocNo.setCell(0, w->cdsDocNo.fieldIndex(QStringLiteral("Status")), QStringLiteral("Fail"));
    w->FailOnlyClick();
    EXPECT_EQ(w->cdsDocNo.recordCount(), 1);
    w->cxBtnPostClick();
    EXPECT_EQ(w->cdsDocNo.recordCount(), 4);
    EXPECT_TRUE(w->ShowAll->isChecked());
    EXPECT_EQ(lines(a), (QStringList {itemA, itemB}));
    // d was still ticked and unposted, so only the filter kept it out.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE = '%1'").arg(d)), QStringLiteral("0"));
}

TEST_F(BatchWindowTest, UnattendedRunPostsGoodFilesAndKeepsFaultyOnesPending)
{
    usePendingFolders();
    // The window lives just for this statement. What remains is the saved setting, which the
    // unattended window needs because nobody is there to map columns.
    loaded({{code(), QStringLiteral("template"), itemA}})->SaveSettingClick();

    const QString fresh = code(), existing = code();
    saveBatch(existing, QStringLiteral("old"), itemA);
    SampleFiles::workbook(pending(QStringLiteral("st.batch.opf-good.xlsx")), kHeader,
                          {{fresh, QStringLiteral("scheduled"), itemA}, {fresh, QStringLiteral("scheduled"), itemB}});
    SampleFiles::workbook(pending(QStringLiteral("st.batch.opf-dup.xlsx")), kHeader, {{existing, QStringLiteral("again"), itemA}});

    // The flag has to be set before the window is shown, since showing it starts the run without a
    // click. It is cleared afterwards so that it does not affect later steps.
    host.automatic = true;
    host.log.clear();
    host.caption = QStringLiteral("Maintain Batch...-Auto");
    auto w = window();
    w->show();
    host.automatic = false;

    EXPECT_TRUE(host.log.contains(QStringLiteral("Post ST.BATCH.OPF - Code : %1 - Ok").arg(fresh))) << host.log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("st.batch.opf-good.xlsx"))));
    EXPECT_EQ(lines(fresh), (QStringList {itemA, itemB}));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Verify - Error - Duplicate Batch No - ") + existing));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Post ST.BATCH.OPF - Code : %1 - Fail").arg(existing)));
    // The refused file stays in the pending folder, while the posted one was moved to the done
    // folder.
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("st.batch.opf-dup.xlsx"))));
    EXPECT_EQ(description(existing), QStringLiteral("old"));
    // A message box would hold up an unattended run, so its results go to the log alone.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(BatchWindowTest, CancelStopsPostingBeforeTheNextBatch)
{
    const QString a = code(), b = code();
    auto w = loaded({{a, QStringLiteral("a"), itemA}, {b, QStringLiteral("b"), itemB}});
    w->cxBtnVerifyClick();
    // Cancel is pressed as the progress reaches the second batch: the first is kept, the second
    // is not begun.
    const QMetaObject::Connection cancelAt2 = QObject::connect(w->cxPB, &QProgressBar::valueChanged, w.get(), [&w](int value) {
        if (value == 2)
            w->cancelStep();
    });
    w->cxBtnPostClick();
    // The handler must be gone before the second post below, or it could cancel that one as well.
    QObject::disconnect(cancelAt2);

    // A batch that was not begun keeps a blank Status, which tells it apart from one that failed.
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM Ok").arg(a), QStringLiteral("2 %1 T IM").arg(b)}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE = '%1'").arg(b)), QStringLiteral("0"));
    // The counts in this message are batches, and here each batch has just one row.
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Posting was stopped after row 1 of 2."))) << boxes.last().toStdString();
    EXPECT_FALSE(w->stepRunning());

    // The rows of the batch that landed are unticked: posting again posts the second batch only.
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(documents(*w), (QStringList {QStringLiteral("1 %1 T IM Ok").arg(a), QStringLiteral("2 %1 T IM Ok").arg(b)}));
    // The total is 2, so the first batch was not added again by the second post.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM ST_BATCH WHERE CODE IN ('%1', '%2')").arg(a, b)), QStringLiteral("2"));
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
}
