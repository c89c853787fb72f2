/*
 * Drives the batch delete window against a test company and checks both its grid and what is left
 * in the database. A test writes a workbook of document numbers, loads it into a window, verifies
 * it, which fills DocKey and Status, and then posts, which deletes the ticked rows. The boxes
 * shown are collected in `boxes`, and the replies to the questions are put in `answers` before
 * each post. The host's log hook lets a test act in the middle of a run, since posting does not
 * return until the run ends.
 */
#include "BatchDeleteList.h"
#include "DataToolFixture.h"
#include "KxBizObject.h"
#include "KxBizObjects.h"
#include "KxDataSet.h"
#include "KxDataSets.h"
#include "KxField.h"
#include "Postings.h"
#include "TfmBatchDel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The test host, with a hook on the log the walks write to between rows.
class HookedHost : public ImportTestHost
{
public:
    // The base class records the line first, so the hook already finds it in the host's log.
    void AddLog(const QString &text, int kind = 0) override
    {
        ImportTestHost::AddLog(text, kind);
        if (onLog)
            onLog(text, kind);
    }
    // Empty unless a test sets it. It is called inside the run, so whatever it captures must live
    // until it is cleared.
    std::function<void(const QString &, int)> onLog;
};

// Finds a document type's position by its exact display text, since setDocType() takes an index. A
// text that is not in the list gives -1, which the tests use, by passing an empty text, to open a
// window with no type chosen.
int typeIndex(const QString &text)
{
    const auto &types = BatchDeleteList::docTypes();
    for (int i = 0; i < types.size(); ++i) {
        if (types.at(i).text == text)
            return i;
    }
    return -1;
}

TEST(BatchDeleteStatements, LookUpTextsQuoteEveryValue)
{
    // A supplier document is looked up by number and Code together, as the same number may come
    // from two suppliers.
    EXPECT_EQ(BatchDeleteList::statement(QStringLiteral("AP_PI"), QStringLiteral("PI-001"), QStringLiteral("400-A001")),
              QStringLiteral("SELECT DOCKEY FROM AP_PI WHERE DOCNO='PI-001'  AND Code='400-A001'"));
    // For a sales invoice the code passed in leaves no trace in the statement.
    EXPECT_EQ(BatchDeleteList::statement(QStringLiteral("SL_IV"), QStringLiteral("IV-001"), QStringLiteral("ignored")),
              QStringLiteral("SELECT DOCKEY FROM SL_IV WHERE DOCNO='IV-001' "));
    // Each apostrophe inside a value is doubled, so O'%s becomes 'O''%s' and the OR stays part of
    // the text compared with Code. The %s must also come through as it is, not be taken for a
    // placeholder.
    EXPECT_EQ(BatchDeleteList::statement(QStringLiteral("PH_PO"), QStringLiteral("O'%s"), QStringLiteral("x' OR '1'='1")),
              QStringLiteral("SELECT DOCKEY FROM PH_PO WHERE DOCNO='O''%s'  AND Code='x'' OR ''1''=''1'"));
    // The list is addressed by position, so its length and two of its entries are pinned: an entry
    // added or moved shifts the indexes after it.
    ASSERT_EQ(BatchDeleteList::docTypes().size(), 40);
    EXPECT_EQ(BatchDeleteList::docTypes().at(39).code, QStringLiteral("ST_DS"));
    EXPECT_EQ(BatchDeleteList::docTypes().at(32).text, QStringLiteral("Purchase Returned"));
}

// Gives each test a customer and an item of its own to build documents from, and helpers to open
// windows and read back results.
class BatchDeleteTest : public DataToolTest<HookedHost>
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the customer and item are made through the host's
        // server.
        DataToolTest::SetUp();
        host.caption = QStringLiteral("Batch Delete...");
        customer = Postings::customer(host.server());
        item = Postings::item(host.server());
    }
    // Opens a window on a new workbook with the given columns and rows, then chooses the type.
    // Loading comes before the choice, in the order a user would take the steps.
    std::unique_ptr<TfmBatchDel> window(const QStringList &header, const SampleFiles::Rows &rows, const QString &type)
    {
        auto made = std::make_unique<TfmBatchDel>(host);
        // The unique_ptr owns the window; with delete-on-close left on, closing it would free it a
        // second time.
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        made->openFile(workbook(QStringLiteral("list"), header, rows)); // one sheet: the rows load at once
        made->setDocType(typeIndex(type));
        return made;
    }

    // One item at 200, the amount paymentFor() pays, so that payment settles the invoice
    // completely.
    QString invoice() { return Postings::document(host.server(), QStringLiteral("SL_IV"), customer, {{item, 1, 200}}); }

    // A payment that knocks the invoice off in full.
    QString paymentFor(const QString &invoiceNo)
    {
        auto pm = host.server().BizObjects().Find(QStringLiteral("AR_PM"));
        pm->New();
        KxDataSet &main = pm->DataSets().Find(QStringLiteral("MainDataSet"));
        const QString docNo = ImportTestCompany::uniqueCode(QStringLiteral("PM-"));
        main.FindField(QStringLiteral("Code")).SetAsString(customer);
        main.FindField(QStringLiteral("DocNo")).SetAsString(docNo);
        main.FindField(QStringLiteral("DocDate")).SetAsString(QStringLiteral("20/01/2025"));
        main.FindField(QStringLiteral("PaymentMethod")).SetAsString(QStringLiteral("310-000"));
        main.FindField(QStringLiteral("DocAmt")).SetAsString(QStringLiteral("200"));
        KxDataSet &ko = pm->DataSets().Find(QStringLiteral("cdsKnockOff"));
        // The detail set offers the customer's open documents, so the loop passes over the others
        // and knocks off just the invoice asked for.
        for (ko.First(); !ko.Eof(); ko.Next()) {
            if (ko.FindField(QStringLiteral("DocNo")).AsString() != invoiceNo)
                continue;
            ko.Edit();
            // The amount is set before the tick, and the row is posted before the document is
            // saved, so the saved payment carries the knock-off.
            ko.FindField(QStringLiteral("KOAmt")).SetValue(200);
            ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
            ko.Post();
        }
        pm->Save();
        pm->Close();
        return docNo;
    }

    // The count is compared as text with "1", so this means exactly one document with that number.
    bool exists(const QString &table, const QString &docNo)
    {
        return host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOCNO='%2'").arg(table, docNo)) == QLatin1String("1");
    }

    // Looks the column up by name on each call, because a field's position depends on the columns
    // of the loaded file.
    QString cell(TfmBatchDel &w, int row, const QString &field) { return w.cdsData.cellText(row, w.cdsData.fieldIndex(field)); }

    QString customer;
    QString item;
};

// Loaded rows start ticked, and the check stays disabled until a document type is chosen.
TEST_F(BatchDeleteTest, LoadsTicksAndWaitsForAType)
{
    auto w = window({QStringLiteral("DocNo")}, {{QStringLiteral("IV-1")}, {QStringLiteral("IV-2")}}, QString());
    // Only the first 18 characters, the caption and its separator, are compared; what follows them
    // is left open.
    EXPECT_EQ(w->windowTitle().left(18), QStringLiteral("Batch Delete... - "));
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record Count : 2"));
    EXPECT_EQ(cell(*w, 1, QStringLiteral("Checked")), QStringLiteral("T"));
    EXPECT_TRUE(w->cxDocType->isEnabled());
    EXPECT_FALSE(w->cxBtnVerify->isEnabled());
    w->setDocType(typeIndex(QStringLiteral("Sales Invoice")));
    EXPECT_TRUE(w->cxBtnVerify->isEnabled());
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
    EXPECT_EQ(w->minimumSize(), QSize(800, 480));
    EXPECT_TRUE(host.windows.contains(w.get()));
}

// Checked first, Status second, the key hidden, and no editor on any other column: after
// marking (which redraws the grid) and after loading a file with other columns.
TEST_F(BatchDeleteTest, TheGridKeepsItsControlColumnsInPlace)
{
    auto w = window({QStringLiteral("DocNo")}, {{QStringLiteral("IV-1")}, {QStringLiteral("IV-2")}}, QString());
    // Field positions are read anew on each call, since loading another file changes them. The
    // visual index is where the header shows a column, which may differ from the field's position
    // in the table.
    const auto expectLayout = [&w](const char *when) {
        SCOPED_TRACE(when);
        const MemTable &data = w->cdsData;
        QHeaderView *header = w->gvMain->horizontalHeader();
        const int checked = data.fieldIndex(QStringLiteral("Checked"));
        const int status = data.fieldIndex(QStringLiteral("Status"));
        EXPECT_EQ(header->visualIndex(checked), 0);
        EXPECT_EQ(header->visualIndex(status), 1);
        EXPECT_TRUE(w->gvMain->isColumnHidden(data.fieldIndex(QStringLiteral("DocKey"))));
        for (int column = 0; column < data.fieldCount(); ++column) {
            // A null delegate means the column has none of its own; Checked and Status are left
            // out of this check.
            if (column != checked && column != status) {
                EXPECT_EQ(w->gvMain->itemDelegateForColumn(column), nullptr) << data.fieldDef(column).name.toStdString();
            }
        }
    };
    expectLayout("loaded");
    w->ClearAll1Click();
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Checked")), QStringLiteral("F"));
    expectLayout("cleared all");
    w->gvMain->selectRow(1);
    w->MarkHighlighted1Click();
    EXPECT_EQ(cell(*w, 1, QStringLiteral("Checked")), QStringLiteral("T"));
    expectLayout("marked one");

    const QString wider = path(QStringLiteral("wider.xlsx"));
    // DocNo now comes last, behind three columns the first file did not have, so a layout tied to
    // the old positions would fail here.
    SampleFiles::workbook(wider, {QStringLiteral("Ref"), QStringLiteral("Amount"), QStringLiteral("Note"), QStringLiteral("DocNo")},
                          {{QStringLiteral("r"), QStringLiteral("1"), QStringLiteral("n"), QStringLiteral("IV-3")}});
    w->openFile(wider);
    ASSERT_EQ(w->cdsData.recordCount(), 1);
    expectLayout("another file");
}

// A file the readers cannot open has already cleared the rows: no type, check or count of the
// earlier file stays offered.
TEST_F(BatchDeleteTest, AnUnreadableFileWithdrawsTheSteps)
{
    // The type is chosen and the check enabled first, so the disabled controls below are the
    // result of the failed load and not the starting state.
    auto w = window({QStringLiteral("DocNo")}, {{QStringLiteral("IV-1")}}, QStringLiteral("Sales Invoice"));
    ASSERT_TRUE(w->cxBtnVerify->isEnabled());
    const QString bad = unreadableWorkbook();
    w->openFile(bad);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(w->cxCBTable->count(), 0);
    // The casts give the list one element type, as the controls are of different widget classes.
    for (QWidget *step : {static_cast<QWidget *>(w->cxCBTable), static_cast<QWidget *>(w->cxBtnGetData),
                          static_cast<QWidget *>(w->cxDocType), static_cast<QWidget *>(w->cxBtnVerify),
                          static_cast<QWidget *>(w->cxBtnPost)})
        EXPECT_FALSE(step->isEnabled()) << step->objectName().toStdString();
    EXPECT_EQ(w->lbCount->text(), QString());
}

// Follows one list through a run that stops at an error, the removal of its cause in a second
// window, and a second run over the same rows.
TEST_F(BatchDeleteTest, AKnockedOffInvoiceStopsTheRunUntilItsPaymentIsGone)
{
    const QString iv1 = invoice();
    const QString iv2 = invoice();
    const QString iv3 = invoice();
    // Only the middle invoice is paid, so there is one row before the failure and one after it.
    const QString pm = paymentFor(iv2);
    auto w = window({QStringLiteral("DocNo")},
                    {{iv1}, {iv2}, {iv3}, {QStringLiteral("NO'SUCH")}}, QStringLiteral("Sales Invoice"));
    w->cxBtnVerifyClick();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // Once rows are verified the type is locked, since the keys found belong to that type's table.
    EXPECT_FALSE(w->cxDocType->isEnabled());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(*w, row, QStringLiteral("Status")), QStringLiteral("Ok"));
        EXPECT_FALSE(cell(*w, row, QStringLiteral("DocKey")).isEmpty());
    }
    EXPECT_EQ(cell(*w, 3, QStringLiteral("Status")), QStringLiteral("Record Not Found"));
    // A row that was not found is also unticked, so the run leaves it out.
    EXPECT_EQ(cell(*w, 3, QStringLiteral("Checked")), QStringLiteral("F"));
    EXPECT_TRUE(host.log.contains(QStringLiteral("SELECT DOCKEY FROM SL_IV WHERE DOCNO='NO''SUCH' ")));

    // "No" to "cancel the delete?", "Yes" to "are you sure?".
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    // Two questions and then the error that stopped the run.
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes.at(2).contains(QStringLiteral("knocked off"))) << boxes.at(2).toStdString();
    // The first row was deleted before the error and stays deleted. The failing row and the one
    // after it keep "Ok", so a later run can take them up again.
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Status")), QStringLiteral("Deleted"));
    EXPECT_EQ(cell(*w, 1, QStringLiteral("Status")), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*w, 2, QStringLiteral("Status")), QStringLiteral("Ok"));
    EXPECT_FALSE(exists(QStringLiteral("SL_IV"), iv1));
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), iv2));
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), iv3));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Delete Sales Invoice - ") + iv2));
    EXPECT_FALSE(w->cxPB->isVisible());
    EXPECT_FALSE(w->running());

    // The payment goes first, through a window of its own type.
    auto payments = window({QStringLiteral("DOCNO")}, {{pm}}, QStringLiteral("Customer Payment"));
    payments->cxBtnVerifyClick();
    answers = {QMessageBox::No, QMessageBox::Yes};
    payments->cxBtnPostClick();
    EXPECT_EQ(cell(*payments, 0, QStringLiteral("Status")), QStringLiteral("Deleted"));
    EXPECT_FALSE(exists(QStringLiteral("AR_PM"), pm));

    // Now the rest goes; the row deleted before is not passed again.
    boxes.clear();
    // No new verification is needed: the second and third rows still have their ticks and keys.
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    // Only the two questions. Opening the first invoice again, now that it is gone, would have
    // added an error box.
    EXPECT_EQ(boxes.size(), 2) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(exists(QStringLiteral("SL_IV"), iv2));
    EXPECT_FALSE(exists(QStringLiteral("SL_IV"), iv3));
    EXPECT_EQ(cell(*w, 2, QStringLiteral("Status")), QStringLiteral("Deleted"));
}

// A key found by an earlier check must not outlive its document, or a later run would try to open
// something that is gone.
TEST_F(BatchDeleteTest, ARecheckForgetsTheKeyOfADocumentNoLongerThere)
{
    const QString iv = invoice();
    auto w = window({QStringLiteral("DocNo")}, {{iv}}, QStringLiteral("Sales Invoice"));
    w->cxBtnVerifyClick();
    ASSERT_FALSE(cell(*w, 0, QStringLiteral("DocKey")).isEmpty());
    // Deleted meanwhile from elsewhere.
    auto other = window({QStringLiteral("DocNo")}, {{iv}}, QStringLiteral("Sales Invoice"));
    // The second window verifies for itself, because each window keeps its own keys.
    other->cxBtnVerifyClick();
    answers = {QMessageBox::No, QMessageBox::Yes};
    other->cxBtnPostClick();
    ASSERT_FALSE(exists(QStringLiteral("SL_IV"), iv));

    w->MarkAll1Click();
    w->cxBtnVerifyClick();
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Status")), QStringLiteral("Record Not Found"));
    EXPECT_TRUE(cell(*w, 0, QStringLiteral("DocKey")).isEmpty());
    boxes.clear();
    // The check unticked the missing row. Ticking it again leaves the empty key as the thing that
    // keeps the run from opening it.
    w->MarkAll1Click();
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    EXPECT_EQ(boxes.size(), 2) << "no error: nothing was opened";
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Status")), QStringLiteral("Record Not Found"));
}

TEST_F(BatchDeleteTest, EitherAnswerThatDoesNotConfirmDeletesNothing)
{
    const QString iv = invoice();
    auto w = window({QStringLiteral("DocNo")}, {{iv}}, QStringLiteral("Sales Invoice"));
    w->cxBtnVerifyClick();
    // "Yes" to "cancel the delete?" ends it at the first question; "No" there and "No" to "are you
    // sure?" ends it at the second.
    const QList<QList<QMessageBox::StandardButton>> refusals = {{QMessageBox::Yes}, {QMessageBox::No, QMessageBox::No}};
    for (const auto &refusal : refusals) {
        answers = refusal;
        w->cxBtnPostClick();
        EXPECT_TRUE(exists(QStringLiteral("SL_IV"), iv));
    }
    // Unticked after verification: kept, still "Ok".
    w->ClearAll1Click();
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), iv));
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Status")), QStringLiteral("Ok"));
}

// Uses the log hook to act while a run is in progress, first trying to start another and then
// cancelling.
TEST_F(BatchDeleteTest, TheRunStopsAtARowBoundaryAndCannotStartTwice)
{
    const QStringList invoices = {invoice(), invoice(), invoice()};
    auto w = window({QStringLiteral("DocNo")}, {{invoices[0]}, {invoices[1]}, {invoices[2]}}, QStringLiteral("Sales Invoice"));
    w->cxBtnVerifyClick();
    int progressLines = 0;
    // The hook is called from inside cxBtnPostClick() below. Kind 1 is the run's progress line,
    // and lines of other kinds are passed over.
    host.onLog = [&](const QString &, int kind) {
        if (kind != 1)
            return;
        ++progressLines;
        EXPECT_TRUE(w->running());
        // isVisibleTo() asks whether the bar would show if the window did, so the check also holds
        // for a window that is not on screen.
        EXPECT_TRUE(w->cxPB->isVisibleTo(w.get()));
        EXPECT_FALSE(w->cxBtnPost->isEnabled());
        // A second start while the first runs is ignored, and asks nothing.
        const qsizetype asked = boxes.size();
        w->cxBtnPostClick();
        w->cxBtnVerifyClick();
        EXPECT_EQ(boxes.size(), asked);
        if (progressLines == 1)
            w->cancel(); // takes effect before the next row
    };
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    // The hook refers to this test's local variables, so it is cleared before they go out of
    // scope; the host outlives them.
    host.onLog = {};
    // One progress line for three rows: the first row is finished after the cancel, and the second
    // is never begun.
    EXPECT_EQ(progressLines, 1);
    EXPECT_FALSE(exists(QStringLiteral("SL_IV"), invoices[0]));
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), invoices[1]));
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), invoices[2]));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Batch delete cancelled.")));
    EXPECT_FALSE(w->running());
    // A cancelled run gives the button back, so the remaining rows can still be deleted.
    EXPECT_TRUE(w->cxBtnPost->isEnabled());
}

// Closing the window in the middle of a run must not free it under the loop that is still using
// it.
TEST_F(BatchDeleteTest, ClosingDuringARunStopsItAndClosesAfterwards)
{
    const QStringList invoices = {invoice(), invoice()};
    auto owned = window({QStringLiteral("DocNo")}, {{invoices[0]}, {invoices[1]}}, QStringLiteral("Sales Invoice"));
    owned->cxBtnVerifyClick();
    owned->setAttribute(Qt::WA_DeleteOnClose, true);
    // The window now frees itself on closing, so the unique_ptr gives it up. The QPointer turns
    // null when that happens, which makes the deletion visible to the test.
    QPointer<TfmBatchDel> w = owned.release();
    host.onLog = [&](const QString &, int kind) {
        if (kind == 1) {
            // The close is refused while the run is on, but it is remembered and also stops the
            // run.
            EXPECT_FALSE(w->close());
        }
    };
    answers = {QMessageBox::No, QMessageBox::Yes};
    w->cxBtnPostClick();
    host.onLog = {};
    // The window must outlive the call that ran the loop; it closes later, from the event loop.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(exists(QStringLiteral("SL_IV"), invoices[1]));
    QCoreApplication::processEvents();
    // Deferred deletes are not delivered by processEvents() when no event loop is running, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(host.windows.isEmpty());
}

TEST_F(BatchDeleteTest, SupplierDocumentsAreFoundByNumberAndCode)
{
    const QString supplier = Postings::supplier(host.server());
    const QString pi = Postings::document(host.server(), QStringLiteral("PH_PI"), supplier, {{item, 1, 50}});
    // Both rows have the same number and differ only in Code, so the second can fail only because
    // of its supplier.
    auto w = window({QStringLiteral("DocNo"), QStringLiteral("Code")}, {{pi, supplier}, {pi, QStringLiteral("OTHER")}}, QStringLiteral("Purchase Invoice"));
    w->cxBtnVerifyClick();
    EXPECT_EQ(cell(*w, 0, QStringLiteral("Status")), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*w, 1, QStringLiteral("Status")), QStringLiteral("Record Not Found"));

    // Without the supplier code the file is refused before any look-up.
    auto bare = window({QStringLiteral("DocNo")}, {{pi}}, QStringLiteral("Purchase Invoice"));
    boxes.clear();
    bare->cxBtnVerifyClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("Code")));
    // An empty Status shows that the row was never looked up; a look-up would have left "Ok" or
    // "Record Not Found".
    EXPECT_TRUE(cell(*bare, 0, QStringLiteral("Status")).isEmpty());
}

TEST_F(BatchDeleteTest, AsAnMdiChildItFillsTheClientAreaAndOffersTheOpenCommandOnce)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // The subwindow takes ownership of the window, so it is made with plain new and not through
    // window().
    auto *w = new TfmBatchDel(host);
    QMdiSubWindow *frame = area.addSubWindow(w);
    // The host reports this rectangle as the room for child windows, so it must be set before the
    // frame is maximized.
    host.clientRect = area.viewport()->rect();
    frame->show();
    // Hiding and showing again repeats the show event; a command added on each show would then
    // appear twice in the menu.
    frame->hide();
    frame->show();
    int openItems = 0;
    for (const QAction *action : frame->systemMenu()->actions())
        openItems += action->text() == QLatin1String("Open Selected File...") ? 1 : 0;
    EXPECT_EQ(openItems, 1);

    frame->showMaximized();
    QCoreApplication::processEvents();
    // Maximizing is turned into a normal window that fills the client area, so the state is
    // cleared while the geometry matches.
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), host.clientRect);

    frame->close(); // frees the window, which leaves the window list
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.windows.isEmpty());
}

} // namespace
