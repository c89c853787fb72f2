/*
 * Drives import windows over small generated files and checks the outcome in the Checked and
 * Status columns, in the texts collected in boxes and host.log, and in the database. Interactive
 * tests call the click handlers on a window from loaded(); atRow() breaks into a running step
 * through the progress bar's signal, so cancelling and closing happen while the handler is still
 * on the stack. Unattended tests save a template from one window, set host.automatic and show a
 * second window, which does the whole run inside show(). Codes are made anew with code(), because
 * posted records stay in the database and a repeated code is refused as a duplicate.
 */
#include "WindowTestSupport.h"
#include "MustMapMessage.h"

#include "AppError.h"
#include "ImportGridView.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TfrSpinEditFromTo.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using Rows = SampleFiles::Rows;

// Marking, verification and posting as the user drives them: under a filter, stopped half way,
// closed half way, and with values Kestrix refuses.
class StepsTest : public WindowTest
{
protected:
    QString code(const QString &prefix = QStringLiteral("ST")) { return ImportTestCompany::uniqueCode(prefix); }

    // The window is passed as a factory that captures bizType by reference, so it is only good for
    // the duration of this call. The returned unique_ptr makes the test the owner of the window.
    std::unique_ptr<TfmTableSingle> loaded(const QString &bizType, const QStringList &header, const Rows &rows)
    {
        return loadedWith([&] { return window(bizType); }, QStringLiteral("steps-"), header, rows);
    }


    // Runs action once the progress bar of a running step reaches the row.
    void atRow(TfmImportWindow &w, int row, const std::function<void()> &action)
    {
        // The bar's value counts rows from 1 and changes before the row is worked on, so an action
        // at 3 runs with two rows finished. The connection outlives the step, and done keeps it to
        // one run: a window stopped at 3 in Verify passes 3 again in Post. done is set before the
        // call so that a nested signal cannot start the action twice. row and action are copied
        // because atRow() returns before the step begins.
        QObject::connect(w.cxPB, &QProgressBar::valueChanged, w.cxPB, [row, action, done = false](int value) mutable {
            if (value == row && !done) {
                done = true;
                action();
            }
        });
    }
};

// Ticking changes the very column the filters test, so a row can drop out of the grid while the
// tool is still walking. Under Show Checked Only, clearing A makes B the first visible row; a walk
// by visible position would then go on to C and miss B.
TEST_F(StepsTest, MarkingActsOnTheRowsTheGridShowedWhateverTheFilterDoes)
{
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")};
    const Rows rows {{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QString()}, {QStringLiteral("C"), QString()},
                     {QStringLiteral("D"), QString()}};
    struct Case
    {
        const char *name;
        QStringList before;                       // Checked of A, B, C, D
        void (TfmImportWindow::*filter)();
        QList<int> highlighted;                   // grid rows selected; empty: the "All" item
        void (TfmImportWindow::*tool)();
        QStringList after;
    };
    const QStringList ticked {QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")};
    const QStringList cleared {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F")};
    // Starting from F, T, F, T, Show UnChecked Only shows A and C; ticking those two gives four T,
    // as B and D had theirs already. In the highlighted cases the filter shows all four rows, so
    // grid rows 0 and 1 are A and B, and rows 1 and 2 are B and C.
    const Case cases[] = {
        {"Clear All under Show Checked Only", ticked, &TfmImportWindow::ShowCheckedOnly1Click, {}, &TfmImportWindow::ClearAll1Click, cleared},
        {"Mark All under Show UnChecked Only", cleared, &TfmImportWindow::ShowUnCheckedOnly1Click, {}, &TfmImportWindow::MarkAll1Click, ticked},
        {"Mark All leaves the rows the filter hid",
         {QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("T")},
         &TfmImportWindow::ShowUnCheckedOnly1Click, {}, &TfmImportWindow::MarkAll1Click, ticked},
        {"Clear Highlighted under Show Checked Only", ticked, &TfmImportWindow::ShowCheckedOnly1Click, {0, 1},
         &TfmImportWindow::ClearHighlighted1Click, {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T")}},
        {"Mark Highlighted under Show UnChecked Only", cleared, &TfmImportWindow::ShowUnCheckedOnly1Click, {1, 2},
         &TfmImportWindow::MarkHighlighted1Click, {QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("F")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that neither ticks nor a filter carry over from the one
        // before.
        auto w = loaded(QStringLiteral("AGENT"), header, rows);
        // The ticks are set before the filter is switched on, while rows 0 to 3 still stand for A
        // to D.
        for (int row = 0; row < 4; ++row)
            w->cdsData.setCell(row, w->cdsData.fieldIndex(QStringLiteral("Checked")), c.before.at(row));
        ((*w).*c.filter)();
        // Drops any selection the window made by itself, so that just the rows of this case count
        // as highlighted.
        w->DBTV->clearSelection();
        for (int row : c.highlighted)
            w->DBTV->selectionModel()->select(w->DBTV->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row, as a user's last click would, without altering the
        // selection built above.
        if (!c.highlighted.isEmpty())
            w->DBTV->selectionModel()->setCurrentIndex(w->DBTV->model()->index(c.highlighted.last(), 0), QItemSelectionModel::NoUpdate);
        ((*w).*c.tool)();
        // Four values are expected with the filter still on, so columnValues() has to reach hidden
        // rows too. After Clear All under Show Checked Only no row is left in view.
        EXPECT_EQ(columnValues(*w, QStringLiteral("Checked")), c.after);
        EXPECT_TRUE(w->cdsData.filtered()); // the filter the user chose stays
    }
}

TEST_F(StepsTest, VerifyExaminesEveryLoadedRowWhateverTheFilterShows)
{
    const QString taken1 = code(), taken2 = code();
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), taken1}});
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), taken2}});
    const QString new1 = code(), new2 = code();
    // Taken and new codes alternate, so rows change sides in the middle of the walk: taken1 is
    // unticked at the first row and leaves the Show Checked Only view, and under Show UnChecked
    // Only it would come into view instead. Neither may make the walk skip or repeat a row.
    const Rows rows {{taken1, QStringLiteral("x")}, {new1, QStringLiteral("x")}, {taken2, QStringLiteral("x")}, {new2, QStringLiteral("x")}};
    for (auto filter : {&TfmImportWindow::ShowCheckedOnly1Click, &TfmImportWindow::ShowUnCheckedOnly1Click}) {
        auto w = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        ((*w).*filter)();
        w->cxBtnVerifyClick();
        EXPECT_EQ(columnValues(*w, QStringLiteral("Status")),
                  (QStringList {QStringLiteral("Duplicate Code - ") + taken1, QStringLiteral("Ok"), QStringLiteral("Duplicate Code - ") + taken2,
                                QStringLiteral("Ok")}));
        EXPECT_EQ(columnValues(*w, QStringLiteral("Checked")),
                  (QStringList {QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("T")}));
        EXPECT_TRUE(w->cdsData.filtered());
    }
}

TEST_F(StepsTest, ARowsLookupsAreClearedWhenItsVerificationStarts)
{
    const QString customer = code(QStringLiteral("C"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Lookups")}});
    const QString depositNo = code(QStringLiteral("LK-"));
    // A real deposit has to exist first: the refund finds its DocKey through this number, and the
    // deposit window below finds both key and customer through it.
    saveRecord(QStringLiteral("AR_DP"), {{QStringLiteral("DocNo"), depositNo}, {QStringLiteral("Code"), customer},
                                         {QStringLiteral("DocDate"), QStringLiteral("15/01/2025")},
                                         {QStringLiteral("PaymentMethod"), QStringLiteral("310-000")},
                                         {QStringLiteral("DepositAccount"), QStringLiteral("210-000")},
                                         {QStringLiteral("PaymentAmount"), QStringLiteral("50")}});

    // a refund whose document number is changed to one that does not exist loses the deposit
    auto refund = loaded(QStringLiteral("AR_DPDTL_REFUND"), {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("ACCOUNT"),
                                                             QStringLiteral("PAYMENTAMOUNT")},
                         {{depositNo, QStringLiteral("20/01/2025"), QStringLiteral("310-000"), QStringLiteral("5")}});
    refund->cxBtnVerifyClick();
    // Makes sure the lookup did fill DocKey. Without that, finding it null after the second
    // verification would prove nothing.
    ASSERT_FALSE(column(*refund, QStringLiteral("DocKey"), 0).isEmpty());
    refund->cdsData.setCell(0, refund->cdsData.fieldIndex(QStringLiteral("DOCNO")), QStringLiteral("NO-SUCH-DP"));
    // The same window verifies the same row again, which is the case where a key from the first
    // round could survive. A DocKey left here would tie the refund to a document the row no longer
    // names.
    refund->cxBtnVerifyClick();
    EXPECT_EQ(column(*refund, QStringLiteral("Status"), 0), QStringLiteral("Document Not found Doc No. - NO-SUCH-DP"));
    EXPECT_TRUE(refund->cdsData.cell(0, refund->cdsData.fieldIndex(QStringLiteral("DocKey"))).isNull());

    // a deposit whose customer or number changes keeps neither the old company nor the old key
    auto deposit = loaded(QStringLiteral("AR_DP"), {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"),
                                                    QStringLiteral("PAYMENTMETHOD"), QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT")},
                          {{depositNo, customer, QStringLiteral("15/01/2025"), QStringLiteral("310-000"), QStringLiteral("210-000"),
                            QStringLiteral("1")}});
    deposit->cxBtnVerifyClick();
    ASSERT_EQ(column(*deposit, QStringLiteral("_CoCode"), 0), customer);
    ASSERT_FALSE(column(*deposit, QStringLiteral("DocKey"), 0).isEmpty());
    deposit->cdsData.setCell(0, deposit->cdsData.fieldIndex(QStringLiteral("CODE")), QStringLiteral("NOBODY"));
    // A number made on the spot and never saved, so the lookup by document number finds nothing,
    // just as the one for customer NOBODY does.
    deposit->cdsData.setCell(0, deposit->cdsData.fieldIndex(QStringLiteral("DOCNO")), code(QStringLiteral("LK-")));
    deposit->cxBtnVerifyClick();
    EXPECT_EQ(column(*deposit, QStringLiteral("_CoCode"), 0), QString());
    // The key must be null, not merely read as empty text.
    EXPECT_TRUE(deposit->cdsData.cell(0, deposit->cdsData.fieldIndex(QStringLiteral("DocKey"))).isNull());
}

TEST_F(StepsTest, ARefusedValueFailsItsRecordOnly)
{
    const QString first = code(), third = code();
    // The code is padded with zeros to at least 10 characters and the "X" makes it at least 11,
    // one more than fits. A longer code would not be cut, so the result is too long in any case.
    const QString tooLong = QStringLiteral("X") + code().rightJustified(10, QLatin1Char('0')); // AGENT codes hold 10
    QDir(host.folder()).mkpath(QStringLiteral("pending"));
    QDir(host.folder()).mkpath(QStringLiteral("done"));
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), path(QStringLiteral("pending")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), path(QStringLiteral("done")), QStringLiteral("Memo"));
    const QString file = QDir(path(QStringLiteral("pending"))).filePath(QStringLiteral("agent-refused.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{first, QStringLiteral("one")}, {tooLong, QStringLiteral("two")}, {QString(), QStringLiteral("no code")},
                       {third, QStringLiteral("three")}});
    {
        // This window only stores the template that the unattended run needs for its mapping. The
        // block destroys it before the second window opens.
        auto templateWindow = window(QStringLiteral("AGENT"));
        templateWindow->openFile(file);
        templateWindow->SaveSettingClick();
    }
    // Set after the template window is gone, so that window worked as an attended one. Clearing
    // the log leaves just the lines of the unattended run to be examined.
    host.automatic = true;
    host.log.clear();
    auto w = window(QStringLiteral("AGENT"), QStringLiteral("AGENT...-Auto"));
    // The complete run happens within this call; automatic goes back to false directly after it,
    // and the results are read at once.
    w->show();
    host.automatic = false;
    const QStringList log = host.log;
    EXPECT_TRUE(log.contains(QStringLiteral("Post AGENT : %1 - Ok ").arg(first))) << log.join(QLatin1Char('\n')).toStdString();
    // The first and the fourth row are good with two refused ones between them, so this line shows
    // that the loop went on after both refusals.
    EXPECT_TRUE(log.contains(QStringLiteral("Post AGENT : %1 - Ok ").arg(third)));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString &line) {
        return line.startsWith(QStringLiteral("Error Post : Message AGENT - %1 : ").arg(tooLong)) && line.contains(QStringLiteral("too long"));
    }));
    // an empty code cell would write the must-map marker: refused before the save
    EXPECT_TRUE(log.contains(QStringLiteral("Error Post : Message AGENT -  : CODE - Mapping Field can't be empty ")));
    // Failed rows are reported as "Error Post"; an "Error Import" line would mean that the file as
    // a whole was given up.
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString &line) { return line.startsWith(QStringLiteral("Error Import")); }));
    // Rows count from 0 here: 1 is the code that is too long, 2 the row with the empty code.
    EXPECT_TRUE(column(*w, QStringLiteral("Status"), 1).contains(QStringLiteral("too long")));
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 2), QStringLiteral("CODE - Mapping Field can't be empty"));
    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE IN ('%1','%2')").arg(first, third)).size(), 2);
    EXPECT_TRUE(QFile::exists(file)); // stays pending
}

TEST_F(StepsTest, AHugeRejectedCellIsQuotedCutInTheLogAndTheStatus)
{
    QDir(host.folder()).mkpath(QStringLiteral("pending"));
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), path(QStringLiteral("pending")), QStringLiteral("Memo"));
    WriteOption(host.sOptionPath(), QStringLiteral("DoneFolder"), host.folder(), QStringLiteral("Memo"));
    // Made of one letter, so that the digits looked for at the end of the test cannot come from
    // the cell itself.
    const QString huge(300000, QLatin1Char('Z'));
    const QString file = QDir(path(QStringLiteral("pending"))).filePath(QStringLiteral("agent-huge.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{code(), huge}});
    {
        auto templateWindow = window(QStringLiteral("AGENT"));
        templateWindow->openFile(file);
        templateWindow->SaveSettingClick();
    }
    host.automatic = true;
    host.log.clear();
    auto w = window(QStringLiteral("AGENT"), QStringLiteral("AGENT...-Auto"));
    w->show();
    host.automatic = false;
    // Checked first, because the size limits below would hold trivially if the cell had not been
    // rejected. The failure output is cut as well, since an uncut log could run to hundreds of
    // thousands of characters.
    ASSERT_TRUE(std::any_of(host.log.begin(), host.log.end(), [](const QString &line) { return line.startsWith(QStringLiteral("Error Post")); }))
        << host.log.join(QLatin1Char('\n')).left(2000).toStdString();
    // A quoted cell would make a line of more than 300000 characters, so a limit of 1200 leaves
    // room for the message text and a short excerpt only. as_const keeps the loop from detaching
    // the shared list.
    for (const QString &line : std::as_const(host.log))
        EXPECT_LT(line.size(), 1200) << line.left(300).toStdString();
    EXPECT_LT(column(*w, QStringLiteral("Status"), 0).size(), 600);
    // Although the value is cut, some line has to give the figure 300000, the length of the cell.
    EXPECT_TRUE(std::any_of(host.log.begin(), host.log.end(), [](const QString &line) { return line.contains(QStringLiteral("300000")); }));
}

TEST_F(StepsTest, TheSuccessMessageOnlyWhenEveryTickedRowWasPosted)
{
    const QString taken = code();
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), taken}});
    const QString fresh = code();
    // Kept apart from fresh, which the third case posts. Used again in the fourth, it would fail
    // verification as a duplicate and no ticked row would be left for the filter to hide.
    const QString hidden = code();
    struct Case
    {
        const char *name;
        Rows rows;
        QString message;
        bool showUnchecked = false;
    };
    const QString nothing = QStringLiteral("No record was posted: no row is ticked. Rows that failed verification are unticked; "
                                           "their Status column says why.");
    // In the last case verification leaves hidden ticked and unticks taken. Show UnChecked Only
    // then shows taken alone, so posting finds no ticked row in view and reports the 1 it cannot
    // see. In the first two cases there is no ticked row at all, filter or not.
    const Case cases[] = {
        {"every row failed verification", {{taken, QStringLiteral("x")}}, nothing},
        {"an empty file", {}, nothing},
        {"every row posted", {{fresh, QStringLiteral("x")}}, QStringLiteral("Record(s) successfully posted to database")},
        {"the filter hides the ticked rows", {{hidden, QStringLiteral("x")}, {taken, QStringLiteral("y")}},
         QStringLiteral("No record was posted: no row shown is ticked. The filter hides 1 ticked row(s); choose \"Show All\" to post them."),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, c.rows);
        w->cxBtnVerifyClick();
        if (c.showUnchecked)
            w->ShowUnCheckedOnly1Click();
        // Discards whatever verification reported, so that the comparison covers the boxes of the
        // posting alone.
        boxes.clear();
        w->cxBtnPostClick();
        EXPECT_EQ(boxes, QStringList {c.message});
    }
}

TEST_F(StepsTest, TheMustMapMarkerNeverReachesKestrix)
{
    const QStringList header {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                              QStringLiteral("DEPOSITACCOUNT")};
    const QString docNo = code(QStringLiteral("MK-"));
    // PAYMENTAMOUNT is not mapped and its default is the marker: refused before anything is written
    auto w = loaded(QStringLiteral("AR_DP"), header,
                    {{docNo, QStringLiteral("----"), QStringLiteral("15/01/2025"), QStringLiteral("310-000"), QStringLiteral("210-000")}});
    boxes.clear();
    w->cxBtnPostClick();
    EXPECT_EQ(boxes, QStringList {MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("PAYMENTAMOUNT"))});
    // Verify has to refuse with the same text as Post, so the box of the posting is removed before
    // the second check.
    boxes.clear();
    w->cxBtnVerifyClick();
    EXPECT_EQ(boxes, QStringList {MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("PAYMENTAMOUNT"))});
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT DOCKEY FROM AR_DP WHERE DOCNO='%1'").arg(docNo)).isEmpty());

    // a mapped must-map column whose cell is empty fails that row with the field's name
    auto empty = loaded(QStringLiteral("AR_DP"), QStringList(header) << QStringLiteral("PAYMENTAMOUNT"),
                        {{docNo, QStringLiteral("----"), QStringLiteral("15/01/2025"), QStringLiteral("310-000"), QString(), QStringLiteral("5")}});
    boxes.clear();
    // Clicks the button instead of calling the handler. The refusal arrives here as a box, whereas
    // the tests that call cxBtnPostClick() directly see a refused save as an AppError.
    empty->cxBtnPost->click();
    // Has to stop the test on failure, because first() must not be called on an empty list.
    ASSERT_EQ(boxes.size(), 1);
    // The file has a single row, so the refusal falls on row 1 of 1, with nothing posted before it
    // and nothing ticked left after it.
    EXPECT_EQ(boxes.first(), QStringLiteral("DEPOSITACCOUNT - Mapping Field can't be empty\n"
                                            "Posting ended at this row, 1 of 1: 0 record(s) posted, 0 ticked row(s) after it not posted."));
    EXPECT_EQ(column(*empty, QStringLiteral("Status"), 0), QStringLiteral("DEPOSITACCOUNT - Mapping Field can't be empty"));
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT DOCKEY FROM AR_DP WHERE DOCNO='%1'").arg(docNo)).isEmpty());
}

TEST_F(StepsTest, CancelStopsVerifyAndPostAtARowBoundary)
{
    Rows rows;
    QStringList codes;
    for (int i = 0; i < 6; ++i) {
        codes << code(QStringLiteral("CN"));
        rows << QStringList {codes.last(), QStringLiteral("Row")};
    }
    struct Case
    {
        const char *name;
        bool escape;
    };
    for (const Case &c : {Case {"Cancel button", false}, Case {"Escape", true}}) {
        SCOPED_TRACE(c.name);
        auto w = loaded(QStringLiteral("AREA"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        w->resize(800, 480);
        w->show();
        // Runs inside the step, from the progress bar's signal. Besides asking for the stop it
        // tries the navigator's delete button and Clear All, which must have no effect while the
        // loop walks the rows. A row deleted would show in physicalCount(); ticks cleared during
        // Verify would leave the later posting with fewer than three records.
        const auto stop = [&w, &c] {
            EXPECT_TRUE(w->stepRunning());
            EXPECT_FALSE(w->cxBtnPost->isEnabled()); // no other step meanwhile
            EXPECT_TRUE(w->btnCancelStep->isVisibleTo(w.get()));
            const int rowsBefore = w->cdsData.physicalCount();
            w->findChild<QToolButton *>(QStringLiteral("DBTVNavigatorDelete"))->click();
            w->PopupMenu1->findChild<QAction *>(QStringLiteral("ClearAll1"))->trigger();
            EXPECT_EQ(w->cdsData.physicalCount(), rowsBefore);
            w->grab().save(QStringLiteral("/tmp/import-window-running.png"));
            if (c.escape)
                QTest::keyClick(w.get(), Qt::Key_Escape);
            else
                w->btnCancelStep->click();
        };
        atRow(*w, 3, stop);
        host.log.clear();
        w->cxBtnVerifyClick();
        EXPECT_FALSE(w->stepRunning());
        // The stop was asked for at bar value 3, before the third row was examined, so two rows
        // are "Ok" and the other four keep an empty status.
        EXPECT_EQ(columnValues(*w, QStringLiteral("Status")),
                  (QStringList {QStringLiteral("Ok"), QStringLiteral("Ok"), QString(), QString(), QString(), QString()}));
        EXPECT_TRUE(host.log.contains(QStringLiteral("Verify - AREA : Stopped by the user after row 2 of 6"))) << host.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w->btnCancelStep->isHidden());
        EXPECT_TRUE(w->cxBtnVerify->isEnabled());

        w->frSEFT->setLimited(false);
        // The connection made for Verify still exists, and the bar passes 3 again now; its done
        // flag keeps it quiet, so the posting stops at 4 with three rows written.
        atRow(*w, 4, stop);
        boxes.clear();
        w->cxBtnPostClick();
        EXPECT_EQ(boxes, QStringList {QStringLiteral("Posting was stopped after row 3 of 6.\n3 record(s) posted, 0 failed.")});
        EXPECT_TRUE(host.log.contains(QStringLiteral("Post - AREA : Stopped by the user after row 3 of 6")));
        // Joining with "','" completes the quotes of the pattern: codes CN1 and CN2 become IN
        // ('CN1','CN2').
        EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE IN ('%1')").arg(codes.join(QStringLiteral("','")))).size(), 3);
        // Three of the six codes are now in AREA, so the Escape pass needs a new set to post
        // without duplicates.
        codes.clear();
        rows.clear();
        for (int i = 0; i < 6; ++i) {
            codes << code(QStringLiteral("CN"));
            rows << QStringList {codes.last(), QStringLiteral("Row")};
        }
    }
}

TEST_F(StepsTest, ClosingDuringVerifyOrPostWaitsForTheLoopToStop)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    for (bool post : {false, true}) {
        SCOPED_TRACE(post ? "Post" : "Verify");
        Rows rows;
        QStringList codes;
        for (int i = 0; i < 5; ++i) {
            codes << code(QStringLiteral("CL"));
            rows << QStringList {codes.last(), QStringLiteral("Row")};
        }
        auto owned = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        owned->setAttribute(Qt::WA_DeleteOnClose, true);
        // Ownership leaves the unique_ptr, since the window is going to delete itself on close.
        // The QPointer turns null at that moment, which is how the test learns of it.
        QPointer<TfmTableSingle> w = owned.release();
        QMdiSubWindow *frame = area.addSubWindow(w);
        frame->show();
        // Starts as true so that the check below also fails if the action never ran. The frame's
        // close() has to return false, meaning the window refused to close while its loop was
        // running.
        bool closed = true;
        atRow(*w, 2, [&] { closed = frame->close(); }); // as the frame's close button or "Close All" do
        if (post)
            w->cxBtnPostClick();
        else
            w->cxBtnVerifyClick();
        EXPECT_FALSE(closed);
        ASSERT_FALSE(w.isNull()); // the loop ended with its window alive
        // verified, or posted by a posting that stopped part-way: unticked with "Ok"
        EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
        EXPECT_EQ(column(*w, QStringLiteral("Checked"), 0), post ? QStringLiteral("F") : QStringLiteral("T"));
        EXPECT_EQ(column(*w, QStringLiteral("Status"), 1), QString());
        // The close request came at bar value 2, so exactly one row was finished: a posting has
        // written one record, a verification none.
        EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE IN ('%1')").arg(codes.join(QStringLiteral("','")))).size(),
                  post ? 1 : 0);
        // then the window closes
        QCoreApplication::processEvents();
        // processEvents() lets the postponed close go through but does not by itself carry out
        // deferred deletions, so those are sent explicitly. Only then can the QPointer be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(host.windows.isEmpty());
    }
}

// Rows that landed must lose their tick, or posting again would send codes that already exist. The
// rows not reached keep theirs, so a second posting picks up exactly the remainder.
TEST_F(StepsTest, APostingThatEndsPartWayUnticksTheRowsThatLandedSoPostingAgainPostsTheRest)
{
    struct Case
    {
        const char *name;
        bool stopped; // else the third row is refused at its save
        QStringList ticks;
    };
    // Stopping at bar value 4 leaves rows 1 to 3 posted, hence three F. A refusal at the third row
    // leaves two posted, and the refused row keeps its tick so that it can be mended and sent
    // again.
    const Case cases[] = {
        {"stopped after the third row", true, {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T")}},
        {"refused at the third row", false, {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        QStringList codes;
        for (int i = 0; i < 5; ++i) {
            codes << code(QStringLiteral("LW"));
            rows << QStringList {codes.last(), QStringLiteral("Row")};
        }
        // Only the row in the file gets the long code. codes[2] keeps the good one, which is put
        // into the row later and is among the five that the last query counts.
        if (!c.stopped)
            rows[2][0] = QStringLiteral("X") + code().rightJustified(10, QLatin1Char('0')); // AGENT codes hold 10
        auto w = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        w->frSEFT->setLimited(false);
        w->cxBtnVerifyClick();
        if (c.stopped) {
            // Should the bar come to 4 again in the second posting, the one-shot in atRow() keeps
            // that posting from being cancelled too.
            atRow(*w, 4, [&w] { w->cancelStep(); });
            w->cxBtnPostClick();
        } else {
            EXPECT_THROW(w->cxBtnPostClick(), AppError);
        }

        EXPECT_EQ(columnValues(*w, QStringLiteral("Checked")), c.ticks);
        const QStringList statuses = columnValues(*w, QStringLiteral("Status"));
        // Rows 3 and 4 were not posted; their "Ok" is still the one from verification. The third
        // row is left out because its status depends on the case.
        for (int row : {0, 1, 3, 4})
            EXPECT_EQ(statuses.value(row), QStringLiteral("Ok")) << row;
        if (!c.stopped) {
            EXPECT_TRUE(statuses.value(2).contains(QStringLiteral("too long"))) << statuses.value(2).toStdString();
            w->cdsData.setCell(2, w->cdsData.fieldIndex(QStringLiteral("CODE")), codes[2]); // the user mends the row
        }
        boxes.clear();
        w->cxBtnPostClick();
        EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
        // Five in both cases: three and then two after the stop, two and then three after the
        // refusal.
        EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE IN ('%1')").arg(codes.join(QStringLiteral("','")))).size(), 5);
    }
}

TEST_F(StepsTest, AFileThatCannotBeReadLeavesNothingOfTheLastOneOffered)
{
    const QString tooLong = QStringLiteral("X") + code().rightJustified(10, QLatin1Char('0'));
    auto w = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                    {{code(QStringLiteral("UF")), QStringLiteral("one")}, {tooLong, QStringLiteral("refused")}});
    // The long code passes verification and is refused only when it is saved, which is what gives
    // this window an error count to forget.
    w->cxBtnVerifyClick();
    EXPECT_THROW(w->cxBtnPostClick(), AppError);
    ASSERT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 2"));
    ASSERT_EQ(w->lbError->text(), QStringLiteral("Error Record(s) : 1"));
    // a new verification: the errors of the last posting no longer stand
    w->cxBtnVerifyClick();
    EXPECT_TRUE(w->lbError->isHidden());
    EXPECT_THROW(w->cxBtnPostClick(), AppError);
    // The label has to show again before the unreadable file is opened; otherwise finding it
    // hidden afterwards would prove nothing.
    ASSERT_FALSE(w->lbError->isHidden());

    const QString unreadable = path(QStringLiteral("unreadable.xlsx"));
    QFile file(unreadable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The extension promises a workbook and the content is plain text, so the failure comes from
    // reading the file, not from finding it.
    file.write("this is no workbook");
    file.close();
    EXPECT_THROW(w->openFile(unreadable), AppError);

    EXPECT_EQ(w->cxCBTable->count(), 0);
    // The casts give the list one element type, which the range loop needs to deduce it from
    // widgets of different classes.
    for (QWidget *step : {static_cast<QWidget *>(w->cxCBTable), static_cast<QWidget *>(w->cxBtnGetData),
                          static_cast<QWidget *>(w->cxBtnVerify), static_cast<QWidget *>(w->cxBtnPost)}) {
        SCOPED_TRACE(step->objectName().toStdString());
        EXPECT_FALSE(step->isEnabled());
    }
    EXPECT_TRUE(w->lbCount->text().isEmpty()) << w->lbCount->text().toStdString();
    EXPECT_TRUE(w->lbError->isHidden());
    EXPECT_EQ(w->errorCount, 0);
    EXPECT_EQ(w->lMax, 0);
    // A closed data set and an open one without rows are both accepted as empty; the count is
    // asked for only when the set is open.
    EXPECT_EQ(w->cdsData.active() ? w->cdsData.recordCount() : 0, 0);
}

TEST_F(StepsTest, LoadingTheSheetAgainStartsFromAnEmptyWindow)
{
    auto w = loaded(QStringLiteral("AGENT"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                    {{code(QStringLiteral("LA")), QStringLiteral("one")}});
    // The source holds the header line as a record of its own, so a file with one data row counts
    // 2 here and 1 in cdsData. If the second load added to the first, both figures would grow.
    ASSERT_EQ(w->cdsSource.recordCount(), 2);
    // The opening emptied the window before its own load; a later "Get Data" empties it again.
    w->cxBtnGetDataClick();
    EXPECT_EQ(w->cdsSource.recordCount(), 2);
    EXPECT_EQ(w->cdsData.recordCount(), 1);
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 1"));
}

// The progress bar follows Verify and Post in a window someone sees; off screen (an unattended
// run) it is left hidden, and either way it is hidden once the step ends.
TEST_F(StepsTest, TheProgressBarShowsWhileAStepWalksTheRowsOnlyWhereSomeoneSeesIt)
{
    for (const bool seen : {true, false}) {
        SCOPED_TRACE(seen ? "seen" : "off screen");
        const Rows rows {{code(QStringLiteral("PB")), QStringLiteral("Row")}, {code(QStringLiteral("PB")), QStringLiteral("Row")}};
        auto w = loaded(QStringLiteral("AREA"), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        // Switching updates off stands for the window nobody sees; the window is not shown in
        // either pass.
        w->setUpdatesEnabled(seen);
        QStringList shownAt; // the step and whether the bar showed at its first row
        QString step;
        // isVisibleTo() tells whether the bar would show if the window did, so it works without
        // showing the window. step is captured by reference and read when the bar reaches 1, which
        // lets it be set after this line; "Verify:T" is a typical entry.
        atRow(*w, 1, [&] { shownAt << step + QLatin1Char(':') + (w->cxPB->isVisibleTo(w.get()) ? u'T' : u'F'); });
        step = QStringLiteral("Verify");
        w->cxBtnVerifyClick();
        EXPECT_TRUE(w->cxPB->isHidden());
        atRow(*w, 1, [&] { shownAt << step + QLatin1Char(':') + (w->cxPB->isVisibleTo(w.get()) ? u'T' : u'F'); });
        step = QStringLiteral("Post");
        w->cxBtnPostClick();
        EXPECT_TRUE(w->cxPB->isHidden());
        const QString shown = seen ? QStringLiteral("T") : QStringLiteral("F");
        // One entry for each step: the first connection has used up its single run by the time
        // Post starts, so it does not add a second "Post" entry.
        EXPECT_EQ(shownAt, (QStringList {QStringLiteral("Verify:") + shown, QStringLiteral("Post:") + shown}));
        EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE IN ('%1', '%2')").arg(rows[0][0], rows[1][0])).size(), 2);
    }
}

// A ";" file read with "," is one column, "CODE;DESCRIPTION", that mapping by name would put onto
// both CODE and DESCRIPTION: the window offers ";" instead, and nothing of the one column loads
// or posts when the offer is declined or nobody is there to take it.
TEST_F(StepsTest, ATextFileOfOneColumnNamedWithAnotherDelimiterIsOfferedThatDelimiter)
{
    usePendingFolders();
    const QString agent = code(QStringLiteral("LD"));
    const QString file = pending(QStringLiteral("agent-semicolons.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{agent, QStringLiteral("Qa")}},
                      QLatin1Char(';'));
    const QString finding = QStringLiteral("The text file agent-semicolons gives one column, \"CODE;DESCRIPTION\", whose name "
                                           "holds \";\": the file is likely delimited by \";\", not by \",\".");
    const QString refusal = finding + QStringLiteral(" Load it with \";\" as its delimiter.");
    // Reads the stored delimiter anew on each call, so the test can see after each window whether
    // the answer was kept.
    const auto kept = [&] { return ReadOption(host.sOptionPath(), QStringLiteral("CSVChar")); };

    boxAnswer = QMessageBox::No;
    auto declined = window(QStringLiteral("AGENT"));
    // Answers a request for input with no value, as a cancelled prompt would, so that no test
    // waits for a person.
    declined->inputPrompt = [](const QString &, const QString &, const QString &) { return std::optional<QString>(); };
    // Caught by hand instead of with EXPECT_THROW because the message text is compared too.
    // Reaching ADD_FAILURE means the single column was loaded.
    try {
        declined->openFile2(file);
        ADD_FAILURE() << "loaded one column";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message().toStdString(), refusal.toStdString());
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front(), finding + QStringLiteral("\n\nRead the file with \";\" as its delimiter?"));
    EXPECT_FALSE(declined->cdsData.active() && declined->cdsData.recordCount() > 0);
    EXPECT_EQ(mappedTo(*declined, QStringLiteral("CODE")), QString());
    EXPECT_EQ(kept(), QStringLiteral(","));

    host.automatic = true;
    host.log.clear();
    boxes.clear();
    auto unattended = window(QStringLiteral("AGENT"), QStringLiteral("AGENT...-Auto"));
    unattended->show();
    host.automatic = false;
    // Nobody can answer in an unattended run, so no box may appear; the refusal goes to the log
    // and the stored delimiter stays ",".
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(host.log.contains(QStringLiteral("Error Import : Message AGENT - ") + refusal))
        << host.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(file)); // stays pending
    // Searches by the beginning of the code, since a line read as one column would have posted a
    // code such as the agent's followed by ";Qa", which an exact comparison would miss.
    EXPECT_TRUE(host.sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE STARTING WITH '%1'").arg(agent)).isEmpty());
    EXPECT_EQ(kept(), QStringLiteral(","));

    // The accepted offer comes last because it stores ";" as the delimiter. After that the file
    // splits properly and the two cases above could no longer arise.
    boxAnswer = QMessageBox::Yes;
    auto taken = window(QStringLiteral("AGENT"));
    taken->inputPrompt = declined->inputPrompt;
    taken->openFile2(file);
    EXPECT_EQ(kept(), QStringLiteral(";"));
    ASSERT_EQ(taken->cdsData.recordCount(), 1);
    EXPECT_EQ(column(*taken, QStringLiteral("CODE"), 0), agent);
    EXPECT_EQ(column(*taken, QStringLiteral("DESCRIPTION"), 0), QStringLiteral("Qa"));
    // Each source column must map to the target of its own name; the combined name
    // "CODE;DESCRIPTION" would show up here if the file had not been read again.
    EXPECT_EQ(mappedTo(*taken, QStringLiteral("CODE")), QStringLiteral("CODE"));
    EXPECT_EQ(mappedTo(*taken, QStringLiteral("DESCRIPTION")), QStringLiteral("DESCRIPTION"));
}
