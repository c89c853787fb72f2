/*
 * Drives the auto import settings window as a user would, filling boxes, clicking and changing
 * pages, and checks the outcome in the option file, the log, the message texts and the host's
 * records. Stored options are written before the window opens, because it reads them while it is
 * being built. The fixture catches the message boxes and supplies the clock, so a schedule is
 * tested by moving a variable and calling the timer's handler instead of waiting. Some tests also
 * use a test company's server or a local FTP server, and several leave pictures of the window
 * under /tmp.
 */
#include "TfmAutoImp.h"

#include "AutoImpTestHost.h"
#include "AutoPostList.h"
#include "../services/FtpTestServer.h"
#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "TXMLDatabaseGroupType_Encrypt.h"
#include "DatabaseLookup.h"
#include "ListGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QCoreApplication>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Owns the host, the window and the clock for one test. Tests talk to the option file through
// opt() and set(), and call open() once the keys they need are in place; a key set after that is
// not what the window was built from.
class TfmAutoImpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Message boxes are answered with Ok straight away and their text is kept in boxes, so a
        // test can check both which messages came and that none did.
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        // The window goes before the presenter is taken away, because it still writes its list
        // while closing down and an error there would need somewhere to go. It also still uses the
        // clock and boxes of this fixture through captured pointers.
        window.reset();
        MessageLayer::setPresenter({});
    }

    QString opt(const char *key) const { return ReadOption(host.optionPath, QString::fromLatin1(key)); }
    void set(const char *key, const QString &value) { WriteOption(host.optionPath, QString::fromLatin1(key), value, QStringLiteral("Memo")); }

    TfmAutoImp &open()
    {
        // On a second call the new window is built before the old one is destroyed, since the
        // assignment releases the old one last. Whatever the old window writes on its way out
        // therefore lands after the new one has read its options. References from the earlier call
        // are dead afterwards.
        window = std::make_unique<TfmAutoImp>(host);
        // The unique_ptr owns the window. Without this, a close() in a test could delete it a
        // second time, and tests that go on using the window after closing it would touch freed
        // memory.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Reads the member at each call, so assigning to clock moves the window's time. It is set
        // after construction, so the constructor itself cannot see this clock.
        window->now = [this] { return clock; };
        window->resize(800, 600);
        return *window;
    }

    // A database-list file with one company; server empty means a stand-alone installation.
    QString dcf(const QString &server)
    {
        auto group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(QString());
        group->SetServer(server);
        group->SetFolder(QStringLiteral("C:\\Data"));
        auto item = group->Add();
        item->SetDatabase(QStringLiteral("ACC-0001.FDB"));
        item->SetCompanyName(QStringLiteral("Demo Company"));
        item->SetRemark(QStringLiteral("Live"));
        const QString file = host.path(server.isEmpty() ? QStringLiteral("Alone.DCF") : QStringLiteral("Server.DCF"));
        TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, file);
        return file;
    }

    // Declared before window so that it is destroyed after it: the window still writes options and
    // takes itself off the host's list of windows when it goes.
    AutoImpTestHost host;
    std::unique_ptr<TfmAutoImp> window;
    QStringList boxes;
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(10, 0)); // a Monday
};

TEST_F(TfmAutoImpTest, OpeningShowsTheStoredSettingsButNoPassword)
{
    set("UserName", QStringLiteral("ADMIN"));
    set("Password", ScrambleOptionText(QStringLiteral("pw")));
    set("UsingFTP", QStringLiteral("T"));
    set("FTPHost", QStringLiteral("ftp.example"));
    set("FTPPass", ScrambleOptionText(QStringLiteral("ftp-pw")));
    set("FTPPortNo", QStringLiteral("2121"));
    set("FTPAction", QStringLiteral("1"));
    set("PendingFolder", QStringLiteral("/in"));
    set("InclSubFolder", QStringLiteral("T"));
    set("LogCount", QStringLiteral("100"));
    set("LastDate", QString::number(QDateTime(QDate(2026, 1, 15), QTime(8, 0)).toSecsSinceEpoch()));

    TfmAutoImp &w = open();

    EXPECT_EQ(host.windows, QStringList{QStringLiteral("Auto Import Settings...")});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Auto Import Settings..."));
    EXPECT_EQ(w.edUserName->text(), QStringLiteral("ADMIN"));
    // Passwords are not shown, although both are stored. An empty box therefore has to mean "keep
    // the stored one", which the tests on clearing a box rely on.
    EXPECT_TRUE(w.edPW->text().isEmpty());
    EXPECT_TRUE(w.edFTPPass->text().isEmpty());
    EXPECT_EQ(w.edFTPHost->text(), QStringLiteral("ftp.example"));
    EXPECT_EQ(w.seFTPPort->value(), 2121);
    EXPECT_EQ(w.rgFTPAction->checkedId(), 1);
    EXPECT_EQ(w.edPending->text(), QStringLiteral("/in"));
    // Including sub folders switches the done folder off.
    EXPECT_FALSE(w.edDone->isEnabled());
    EXPECT_EQ(w.seLogCount->value(), 100);
    // The stored value is seconds since the epoch and carries 08:00, but the box shows just the
    // day. Changing the day stores midnight instead.
    EXPECT_EQ(w.deLastDate->date(), QDate(2026, 1, 15));
    // The schedule and export pages are absent because neither UsingScheduler nor UsingExp was
    // set, while UsingFTP brings in the FTP page.
    EXPECT_EQ(w.shownPages(), (QList<int>{TfmAutoImp::PageServer, TfmAutoImp::PageFTP, TfmAutoImp::PageBizObjects,
                                          TfmAutoImp::PageOthers}));
    // opening wrote nothing back
    EXPECT_EQ(opt("Password"), ScrambleOptionText(QStringLiteral("pw")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TfmAutoImpTest, EachControlWritesItsKeyAtOnce)
{
    TfmAutoImp &w = open();
    struct Case { const char *name; std::function<void()> change; const char *key; QString expected; };
    // The rows run in order on one window and build on each other, so they cannot be reordered
    // freely. The cleared password expects the "s3cret" typed one row earlier, and the SSL/TLS
    // port row changes nothing itself: it reads the 465 that choosing the security mode stored as
    // a side effect.
    const Case cases[] = {
        {"user name", [&] { w.edUserName->setText(QStringLiteral("BOSS")); }, "UserName", QStringLiteral("BOSS")},
        {"password scrambled", [&] { w.edPW->setText(QStringLiteral("s3cret")); }, "Password", ScrambleOptionText(QStringLiteral("s3cret"))},
        {"cleared password keeps the old", [&] { w.edPW->clear(); }, "Password", ScrambleOptionText(QStringLiteral("s3cret"))},
        {"FTP box alone stores nothing", [&] { w.edFTPPass->setText(QStringLiteral("x")); }, "FTPPass", QString()},
        {"using FTP", [&] { w.cbUsingFTP->click(); }, "UsingFTP", QStringLiteral("T")},
        {"FTP folder", [&] { w.edFTPPath->setText(QStringLiteral("In")); }, "FTPPath", QStringLiteral("In")},
        {"FTP port", [&] { w.seFTPPort->setValue(2100); }, "FTPPortNo", QStringLiteral("2100")},
        {"FTP action", [&] { w.rgFTPAction->button(2)->click(); }, "FTPAction", QStringLiteral("2")},
        {"include sub folders", [&] { w.cbInclSubFolder->click(); }, "InclSubFolder", QStringLiteral("T")},
        {"done folder", [&] { w.edDone->setText(QStringLiteral("/done")); }, "DoneFolder", QStringLiteral("/done")},
        {"export log", [&] { w.cbExpLog->click(); }, "ExpLog", QStringLiteral("T")},
        {"log lines", [&] { w.seLogCount->setValue(300); }, "LogCount", QStringLiteral("300")},
        {"last date at midnight", [&] { w.deLastDate->setDate(QDate(2026, 2, 1)); }, "LastDate",
         QString::number(QDate(2026, 2, 1).startOfDay().toSecsSinceEpoch())},
        {"SSL/TLS security", [&] { w.cbSMTPSec->setCurrentIndex(2); }, "SMTPSec", QStringLiteral("2")},
        {"SSL/TLS port", [] {}, "SMTPPort", QStringLiteral("465")},
        {"None port", [&] { w.cbSMTPSec->setCurrentIndex(0); }, "SMTPPort", QStringLiteral("25")},
        {"SMTP host", [&] { w.edSMTPHost->setText(QStringLiteral("mail")); }, "SMTPHost", QStringLiteral("mail")},
        {"cleared SMTP host keeps the old", [&] { w.edSMTPHost->clear(); }, "SMTPHost", QStringLiteral("mail")},
        {"SMTP password scrambled", [&] { w.edSMTPPW->setText(QStringLiteral("m")); }, "SMTPPW", ScrambleOptionText(QStringLiteral("m"))},
        {"schedule days", [&] { w.clbSchDay->item(0)->setCheckState(Qt::Checked); w.clbSchDay->item(4)->setCheckState(Qt::Checked); },
         "SchDay", QStringLiteral("0\n4")},
        {"schedule time", [&] { w.edSchTime->setTime(QTime(12, 0)); }, "SchTime", QStringLiteral("0.5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(opt(c.key), c.expected);
    }
    // These states follow from clicks made in the rows above: sub folders disabled the done
    // folder, the export log enabled its folder, and using FTP added its page.
    EXPECT_FALSE(w.edDone->isEnabled());
    EXPECT_TRUE(w.edExpLogFolder->isEnabled());
    EXPECT_TRUE(w.pageShown(TfmAutoImp::PageFTP));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TfmAutoImpTest, FailedFtpTestStoresNothingAndShowsTheErrorInRed)
{
    set("FTPHost", QStringLiteral("old-host"));
    TfmAutoImp &w = open();
    w.edFTPHost->setText(QStringLiteral("127.0.0.1"));
    w.seFTPPort->setValue(1); // nothing listens there
    w.edFTPUser->setText(QStringLiteral("someone"));
    w.edFTPPass->setText(QStringLiteral("pw"));
    w.btnFTPTestClick();
    // Host, user and password are held back until a test connects, unlike the FTP folder and port,
    // which are stored as they change. A failed try therefore leaves the earlier host in place and
    // the two unset keys empty.
    EXPECT_EQ(opt("FTPHost"), QStringLiteral("old-host"));
    EXPECT_TRUE(opt("FTPUser").isEmpty());
    EXPECT_TRUE(opt("FTPPass").isEmpty());
    EXPECT_TRUE(w.lbFTPStatus->text().startsWith(QStringLiteral("Error : ")));
    EXPECT_TRUE(w.lbFTPStatus->styleSheet().contains(QStringLiteral("red")));
    // The error text comes to the screen, so it must not carry the password that was typed.
    EXPECT_FALSE(w.lbFTPStatus->text().contains(QStringLiteral("pw")));
}

TEST_F(TfmAutoImpTest, ResetListBuildsTheDefaultsAndTicksAreSavedLeavingTheList)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("0"));
    TfmAutoImp &w = open();
    // An outdated version number alone does not rebuild the list on opening; that waits for the
    // schedule page.
    EXPECT_EQ(w.cdsData.recordCount(), 0);

    w.showPage(TfmAutoImp::PageSchedule); // an old list is rebuilt when the schedule page shows
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Auto Post List Updated")});
    EXPECT_EQ(opt("AutoPostListVersion"), QStringLiteral("1"));
    EXPECT_EQ(w.cdsData.recordCount(), 63);

    w.showPage(TfmAutoImp::PageBizObjects);
    auto *model = w.cxGrid->model();
    const int checked = w.cdsData.fieldIndex(QStringLiteral("CHECKED"));
    // The description is fixed text. The tick column is the one changed here, through the model
    // with the check state role, as a click on the box would do.
    EXPECT_FALSE(model->flags(model->index(0, w.cdsData.fieldIndex(QStringLiteral("DESCRIPTION")))) & Qt::ItemIsEditable);
    EXPECT_TRUE(w.cxGrid->isColumnHidden(w.cdsData.fieldIndex(QStringLiteral("FTYPE"))));
    ASSERT_TRUE(model->setData(model->index(1, checked), Qt::Checked, Qt::CheckStateRole));
    w.grab().save(QStringLiteral("/tmp/autoimp-list.png"));
    w.showPage(TfmAutoImp::PageOthers);
    // Reads the list back from the option file and not from the window, which proves that leaving
    // the page saved it. The size is asserted first because the lines below index into the result.
    auto list = AutoPostList::read(host.optionPath);
    ASSERT_EQ(list.size(), 63u);
    EXPECT_TRUE(list[1].checked);
    EXPECT_FALSE(list[0].checked);

    // Reset builds the defaults afresh and writes them at once, with no change of page, so the
    // tick on row 1 is gone from the file too.
    w.btnResetClick(); // ticks made before are gone
    list = AutoPostList::read(host.optionPath);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const AutoPostEntry &e) { return e.checked; }));

    // the list is written once more when the window goes
    model->setData(model->index(62, checked), Qt::Checked, Qt::CheckStateRole);
    // From here on w and model are dangling, so the checks below go through the option file and
    // the host.
    window.reset();
    EXPECT_TRUE(AutoPostList::read(host.optionPath)[62].checked);
    EXPECT_TRUE(host.windows.isEmpty());
}

// The auto post list's grid: a filter row, columns the user may hide and a count of what shows.
TEST_F(TfmAutoImpTest, ListGridFiltersCustomisesAndCounts)
{
    set("UsingScheduler", QStringLiteral("T"));
    TfmAutoImp &w = open();
    w.showPage(TfmAutoImp::PageSchedule); // builds the default list
    w.showPage(TfmAutoImp::PageBizObjects);
    ListGrid &grid = *w.grdList;
    // This is the model the view shows, after filtering, so its row numbers shift when a filter is
    // set. The data set's record numbers do not. Rows 32 and 36 below match the full list only
    // because no filter is on yet.
    QAbstractItemModel *shown = w.cxGrid->model();
    const int checked = w.cdsData.fieldIndex(QStringLiteral("CHECKED"));
    const int description = w.cdsData.fieldIndex(QStringLiteral("DESCRIPTION"));
    const int bizobj = w.cdsData.fieldIndex(QStringLiteral("BIZOBJ"));
    const int ftype = w.cdsData.fieldIndex(QStringLiteral("FTYPE"));
    EXPECT_EQ(grid.countLabel()->text(), QStringLiteral("Count = 63"));
    ASSERT_TRUE(shown->setData(shown->index(32, checked), Qt::Checked, Qt::CheckStateRole)); // Sales Invoice
    ASSERT_TRUE(shown->setData(shown->index(36, checked), Qt::Checked, Qt::CheckStateRole)); // Customer Invoice

    const auto shownDescriptions = [&] {
        QStringList list;
        for (int r = 0; r < shown->rowCount(); ++r)
            list << shown->index(r, description).data().toString();
        return list;
    };
    // A half-checked tick filter lets ticked and unticked rows through, while a checked one keeps
    // just the ticked. With "invoice" that cuts four rows to the two ticked above.
    const struct
    {
        const char *name;
        int column;
        const char *text;
        Qt::CheckState tick;
        QStringList expected;
    } cases[] = {
        {"description contains, any case", description, "invoice", Qt::PartiallyChecked,
         {QStringLiteral("Sales Invoice"), QStringLiteral("Customer Invoice"), QStringLiteral("Purchase Invoice"),
          QStringLiteral("Supplier Invoice")}},
        {"and ticked only", description, "invoice", Qt::Checked, {QStringLiteral("Sales Invoice"), QStringLiteral("Customer Invoice")}},
        {"BizType", bizobj, "ar_cn", Qt::PartiallyChecked,
         {QStringLiteral("Customer Credit Note"), QStringLiteral("Customer Credit Note - Knock Off")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both text filters are emptied first, because filters on different columns apply together
        // and the previous case would narrow this one.
        for (int column : {description, bizobj})
            grid.filterBox(column)->clear();
        grid.filterBox(c.column)->setText(QString::fromLatin1(c.text));
        grid.tickFilter(checked)->setCheckState(c.tick);
        EXPECT_EQ(shownDescriptions(), c.expected);
        EXPECT_EQ(grid.countLabel()->text(), QStringLiteral("Count = %1").arg(c.expected.size()));
    }
    // A tick given through the filtered grid lands on the right entry of the list.
    grid.tickFilter(checked)->setCheckState(Qt::PartiallyChecked);
    // The "ar_cn" filter of the last case is still set, so row 1 is the second of its two rows. It
    // belongs to source row 39, counted from 0, which is record 40, counted from 1. Using the
    // shown row number directly would have ticked the second entry of the whole list.
    ASSERT_TRUE(shown->setData(shown->index(1, checked), Qt::Checked, Qt::CheckStateRole));
    w.cdsData.setRecNo(40);
    EXPECT_EQ(w.cdsData.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Customer Credit Note - Knock Off"));
    EXPECT_EQ(w.cdsData.asString(QStringLiteral("CHECKED")), QStringLiteral("T"));
    w.cxGrid->setCurrentIndex(shown->index(1, description));
    EXPECT_EQ(grid.currentSourceRow(), 39);
    grid.filterBox(bizobj)->clear();
    EXPECT_EQ(grid.countLabel()->text(), QStringLiteral("Count = 63"));

    // Customisation offers every column but the hidden window kind; unticking hides a column.
    QMenu *menu = grid.customisationMenu();
    const QList<QAction *> actions = menu->actions();
    QStringList offered;
    for (QAction *action : actions)
        offered << action->text();
    // One less than the number of fields, because FTYPE is kept out of the menu.
    EXPECT_EQ(offered.size(), w.cdsData.fieldCount() - 1);
    EXPECT_FALSE(offered.contains(QStringLiteral("FTYPE")));
    const auto bizAction = std::find_if(actions.begin(), actions.end(),
                                        [](QAction *a) { return a->text() == QLatin1String("BIZOBJ"); });
    ASSERT_NE(bizAction, actions.end());
    (*bizAction)->setChecked(false);
    EXPECT_TRUE(w.cxGrid->isColumnHidden(bizobj));
    EXPECT_FALSE(grid.filterBox(bizobj)->isVisible());
    // Asking for the hidden column by its index must not reveal it either, so the rule holds in
    // the grid and not just in the menu.
    grid.setColumnShown(ftype, true);
    EXPECT_TRUE(w.cxGrid->isColumnHidden(ftype));
    delete menu;
    w.grab().save(QStringLiteral("/tmp/autoimp-listgrid.png"));
}

// The export list's navigator moves, appends, deletes (after a yes) and edits.
TEST_F(TfmAutoImpTest, ExportNavigatorMovesAppendsDeletesAndEdits)
{
    set("UsingExp", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    TfmAutoImp &w = open();
    w.show();
    w.showPage(TfmAutoImp::PageExport);
    ListGrid &grid = *w.grdExp;
    // Each append moves to the row it adds, so after three of them the current row is 2, counted
    // from 0, and there is no next one.
    for (int i = 0; i < 3; ++i)
        grid.navigate(ListGrid::Append);
    EXPECT_EQ(w.cdsDataExp.recordCount(), 3);
    EXPECT_EQ(grid.currentSourceRow(), 2);
    EXPECT_EQ(grid.countLabel()->text(), QStringLiteral("Count = 3"));
    EXPECT_FALSE(grid.navigatorButton(ListGrid::Next)->isEnabled());

    // The steps depend on where the one before ended. Starting on row 2 they go to 0, 1, 2 and
    // back to 1, which leaves a row with neighbours on both sides.
    const struct
    {
        ListGrid::Navigate move;
        int row;
    } moves[] = {{ListGrid::First, 0}, {ListGrid::Next, 1}, {ListGrid::Last, 2}, {ListGrid::Prior, 1}};
    for (const auto &m : moves) {
        grid.navigatorButton(m.move)->click();
        EXPECT_EQ(grid.currentSourceRow(), m.row) << m.move;
    }
    EXPECT_TRUE(grid.navigatorButton(ListGrid::First)->isEnabled());

    const int description = w.cdsDataExp.fieldIndex(QStringLiteral("DESCRIPTION"));
    // Edit opens the editor in the current cell, so the column has to be set as well as the row.
    grid.setCurrentSourceRow(1, description);
    grid.navigate(ListGrid::Edit);
    // The open editor is fetched from the view by its cell. It is looked up again after the second
    // Edit, because the first one ended with Post and its pointer must not be reused.
    auto *editor = qobject_cast<QLineEdit *>(w.cxGridExp->indexWidget(w.cxGridExp->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Agents"));
    grid.navigate(ListGrid::Post);
    // Record numbers start at 1, so record 2 is the row 1 edited above.
    w.cdsDataExp.setRecNo(2);
    EXPECT_EQ(w.cdsDataExp.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Agents"));
    grid.navigate(ListGrid::Edit);
    editor = qobject_cast<QLineEdit *>(w.cxGridExp->indexWidget(w.cxGridExp->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("thrown away"));
    // Cancel must drop the text still sitting in the editor, leaving the posted "Agents".
    grid.navigate(ListGrid::Cancel);
    w.cdsDataExp.setRecNo(2);
    EXPECT_EQ(w.cdsDataExp.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Agents"));

    // The fixture's presenter answers Ok, but the delete question is about yes or no, so it is
    // replaced here, first with a No that has to keep all three records. TearDown clears whichever
    // presenter is set last.
    MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
        boxes << request.text;
        return QMessageBox::No;
    });
    grid.navigate(ListGrid::Delete);
    EXPECT_EQ(w.cdsDataExp.recordCount(), 3);
    MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
        boxes << request.text;
        return QMessageBox::Yes;
    });
    grid.navigate(ListGrid::Delete);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Delete record?"), QStringLiteral("Delete record?")}));
    ASSERT_EQ(w.cdsDataExp.recordCount(), 2);
    QStringList seqs;
    for (w.cdsDataExp.first(); !w.cdsDataExp.eof(); w.cdsDataExp.next())
        seqs << w.cdsDataExp.asString(QStringLiteral("SEQ"));
    // The current row held number 2. Deleting it leaves a gap, as the remaining rows keep their
    // numbers.
    EXPECT_EQ(seqs, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    grid.navigate(ListGrid::Append); // takes the free number again
    EXPECT_EQ(w.cdsDataExp.asString(QStringLiteral("SEQ")), QStringLiteral("2"));
    w.grab().save(QStringLiteral("/tmp/autoimp-navigator.png"));
}

// Inside the main window, Finish closes the frame too: no empty frame stays behind.
TEST_F(TfmAutoImpTest, FinishClosesTheWindowWithItsFrame)
{
    QMdiArea area;
    area.resize(900, 700);
    // Created with plain new instead of open(), because the frame takes ownership of it as its
    // child; the fixture's unique_ptr would delete it a second time.
    auto *w = new TfmAutoImp(host);
    QMdiSubWindow *frame = area.addSubWindow(w);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    area.show();
    ASSERT_EQ(host.windows.size(), 1);
    w->btnFinish->click();
    // Deletion on close is only queued, and no event loop runs in the test. Without sending the
    // queued deletions by hand, the frame would still exist when the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(host.windows.isEmpty());
}

TEST_F(TfmAutoImpTest, ScheduleCountsDownOnTheInjectedClockAndActsWhenDue)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    set("SchType", QStringLiteral("1"));
    set("SchMinutes", QStringLiteral("30"));
    set("SchDay", QStringLiteral("0"));
    TfmAutoImp &w = open();
    // Type 1 counts minutes, so the minutes box is usable and the time box is not.
    EXPECT_FALSE(w.edSchTime->isEnabled());
    EXPECT_TRUE(w.seSchMinutes->isEnabled());

    w.btnSchTaskClick();
    EXPECT_TRUE(w.SchTimer->isActive());
    EXPECT_EQ(w.btnSchTask->text(), QStringLiteral("Schedule Runing..."));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
    // The log has its newest line first, so index 1 is the line written just before the latest.
    EXPECT_TRUE(w.logLines().value(1).endsWith(QStringLiteral("Next Schedule...02/03/2026 10:30:00 ")));

    clock = QDateTime(QDate(2026, 3, 2), QTime(10, 29, 55));
    // Calls the timer's handler directly. The clock stands 5 seconds before 10:30, so the button
    // shows the count-down text, whose leading space comes from padding the hour.
    w.SchTimerTimer();
    EXPECT_EQ(w.btnSchTask->text(), QStringLiteral(" 0:00:05"));
    w.showPage(TfmAutoImp::PageSchedule);
    w.grab().save(QStringLiteral("/tmp/autoimp-schedule.png"));
    EXPECT_TRUE(w.logLines().first().endsWith(QStringLiteral("Count Down... 0:00:05 ")));

    // The counter is compared with its earlier value, so what happened before the due moment does
    // not matter. One due tick on a ticked Monday must raise it by one and then plan the next run
    // 30 minutes on, at 11:00.
    const int busyBefore = host.busy;
    clock = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
    w.SchTimerTimer();
    EXPECT_TRUE(w.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Yes...is running....")));
    EXPECT_EQ(host.busy, busyBefore + 1);
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 2), QTime(11, 0)));
    EXPECT_TRUE(w.SchTimer->isActive());

    // a due tick on a day that is not ticked skips and starts again
    clock = QDateTime(QDate(2026, 3, 3), QTime(9, 0));
    w.btnSchTaskClick();
    // Jumps straight to the due time. 3 March is a Tuesday and only Monday is ticked, so the start
    // at 09:00 falls due at 09:30, is skipped, and plans again for 10:00. The timer goes on even
    // though nothing ran.
    clock = w.FDateTimeTo;
    w.SchTimerTimer();
    EXPECT_TRUE(w.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Skip Running Task...")));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 3), QTime(10, 0)));
}

TEST_F(TfmAutoImpTest, ByTimeMovesToTomorrowAndShowsTheMinutes)
{
    set("UsingScheduler", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    set("SchType", QStringLiteral("0"));
    set("SchTime", QStringLiteral("0.375")); // 09:00
    TfmAutoImp &w = open();
    EXPECT_TRUE(w.edSchTime->isEnabled());
    w.btnSchTaskClick();
    // At 10:00 today's 09:00 has passed, so the wait is 23 hours, or 1380 minutes. Starting by
    // time overwrites the minutes box and its stored key as well.
    EXPECT_EQ(w.seSchMinutes->value(), 1380);
    EXPECT_EQ(opt("SchMinutes"), QStringLiteral("1380"));
    EXPECT_EQ(w.FDateTimeTo, QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
}

TEST_F(TfmAutoImpTest, SavedLogKeepsTheNewestLines)
{
    set("LogCount", QStringLiteral("100"));
    TfmAutoImp &w = open();
    for (int i = 1; i <= 250; ++i)
        w.AddLog(QStringLiteral("line %1").arg(i));
    const QStringList saved = opt("PostLog").split(QLatin1Char('\n'));
    ASSERT_EQ(saved.size(), 100);
    EXPECT_TRUE(saved.first().endsWith(QStringLiteral("line 250 ")));
    EXPECT_TRUE(saved.last().endsWith(QStringLiteral("line 151 ")));
    // A limit of 0 stores no lines at all; the next entry empties what was saved before.
    w.seLogCount->setValue(0);
    w.AddLog(QStringLiteral("one more"));
    EXPECT_TRUE(opt("PostLog").isEmpty());
}

// A list without a server names embedded companies, as `kestrix create` and the demo make them:
// the default installation must be able to set up its unattended run here.
TEST_F(TfmAutoImpTest, DatabaseCheckAcceptsAnEmbeddedListAndAServerOne)
{
    const struct
    {
        const char *name;
        QString file;
        QString server;
        QString database;
        QString company;
        QString remark;
    } cases[] = {
        {"embedded, made by kestrix create", QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")),
         QStringLiteral("Embedded (this computer)"), QStringLiteral("TEST.FDB"), QStringLiteral("Import Test Sdn Bhd"), QString()},
        {"on a server", dcf(QStringLiteral("srv01")), QStringLiteral("srv01"), QStringLiteral("ACC-0001.FDB"),
         QStringLiteral("Demo Company"), QStringLiteral("Live")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("LastDCF", QString());
        set("LastDB", QString());
        // Opens a fresh window for each case, after the stored file and database are cleared, so
        // the second case cannot pass on what the first one chose.
        TfmAutoImp &w = open();
        w.btnDCFChosen(c.file);
        EXPECT_EQ(w.lbServer->text(), c.server);
        EXPECT_TRUE(w.lbServer->styleSheet().contains(QStringLiteral("blue")));
        EXPECT_TRUE(w.btnNext->isEnabled());
        // Choosing a list file that can be read stores it at once and frees the Next button,
        // before a company is picked.
        EXPECT_EQ(opt("LastDCF"), c.file);
        ASSERT_GE(w.edDatabase->count(), 1);

        w.edDatabase->showPopup();
        ASSERT_TRUE(w.edDatabase->isListShown());
        // The entry is found by company name, but what gets stored is the database file name.
        w.edDatabase->choose(w.edDatabase->findText(c.company));
        EXPECT_FALSE(w.edDatabase->isListShown());
        EXPECT_EQ(opt("LastDB"), c.database);
        EXPECT_EQ(w.lbDBFile->text(), c.database);
        EXPECT_EQ(w.lbRemark->text(), c.remark);
        EXPECT_FALSE(w.lbRemark->text().contains(QStringLiteral("NOT SUPPORT")));
        // The first three letters, "Emb" or "srv", keep the two pictures apart.
        w.grab().save(QStringLiteral("/tmp/autoimp-server-%1.png").arg(c.server.left(3)));
        w.showPage(TfmAutoImp::PageServer);
        w.nextPage();
        EXPECT_NE(w.currentPage(), TfmAutoImp::PageServer);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    }
}

// The drop-down lists every column of the entries, counts them and filters by "contains".
TEST_F(TfmAutoImpTest, DatabaseListShowsItsColumnsCountsAndFiltersAsTheUserTypes)
{
    auto group = TXMLDatabaseGroupType_Encrypt::NewDatabaseGroup(QString());
    const QStringList companies = {QStringLiteral("Alpha Trading"), QStringLiteral("Beta Holdings"), QStringLiteral("Alphabet Soup")};
    for (int i = 0; i < companies.size(); ++i) {
        auto item = group->Add();
        item->SetDatabase(QStringLiteral("ACC-000%1.FDB").arg(i + 1));
        item->SetCompanyName(companies[i]);
        item->SetRemark(QStringLiteral("Remark %1").arg(i + 1));
        item->SetVersion(820 + i);
    }
    const QString file = host.path(QStringLiteral("Three.DCF"));
    TXMLDatabaseGroupType_Encrypt::SaveDatabaseGroup(*group, file);
    set("LastDCF", file);
    TfmAutoImp &w = open();
    w.edDatabase->showPopup();
    QAbstractItemModel *list = w.edDatabase->listView()->model();
    // This model belongs to the list view and is already filtered, so its row count shrinks as
    // text is typed below.
    ASSERT_EQ(list->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << list->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Database"), QStringLiteral("Company Name"), QStringLiteral("Remark"),
                                    QStringLiteral("Version")}));
    EXPECT_EQ(list->index(1, 0).data().toString(), QStringLiteral("ACC-0002.FDB"));
    EXPECT_EQ(list->index(1, 2).data().toString(), QStringLiteral("Remark 2"));
    EXPECT_EQ(list->index(1, 3).data().toString(), QStringLiteral("821"));
    EXPECT_EQ(w.edDatabase->countLabel()->text(), QStringLiteral("Count = 3"));
    w.edDatabase->window()->grab().save(QStringLiteral("/tmp/autoimp-dblist.png"));
    w.edDatabase->listView()->window()->grab().save(QStringLiteral("/tmp/autoimp-dblist-popup.png"));

    // A row stays if the text occurs in one of its columns, whatever the case: "HOLD" finds a
    // company, while "0003" finds a database name. The empty text at the end proves that the
    // filter can be taken back.
    const struct
    {
        const char *typed;
        QStringList shown;
    } cases[] = {
        {"alpha", {QStringLiteral("Alpha Trading"), QStringLiteral("Alphabet Soup")}},
        {"HOLD", {QStringLiteral("Beta Holdings")}},
        {"0003", {QStringLiteral("Alphabet Soup")}},
        {"nothing like it", {}},
        {"", companies},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w.edDatabase->filterBox()->setText(QString::fromLatin1(c.typed));
        QStringList shown;
        for (int r = 0; r < list->rowCount(); ++r)
            shown << list->index(r, 1).data().toString();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(w.edDatabase->countLabel()->text(), QStringLiteral("Count = %1").arg(c.shown.size()));
    }
    w.edDatabase->filterBox()->setText(QStringLiteral("soup"));
    // The number is a row of the filtered list. With "soup" typed, row 0 is the third company, so
    // its database and remark must follow and not those of the first.
    w.edDatabase->choose(0);
    EXPECT_EQ(w.edDatabase->currentText(), QStringLiteral("Alphabet Soup"));
    EXPECT_EQ(opt("LastDB"), QStringLiteral("ACC-0003.FDB"));
    EXPECT_EQ(w.lbRemark->text(), QStringLiteral("Remark 3"));

    // A choice made with the list closed is checked and stored too.
    QTest::keyClick(w.edDatabase, Qt::Key_Up);
    EXPECT_EQ(w.edDatabase->currentText(), QStringLiteral("Beta Holdings"));
    EXPECT_EQ(opt("LastDB"), QStringLiteral("ACC-0002.FDB"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

// A list file that cannot be read: closing the list says why.
TEST_F(TfmAutoImpTest, ClosingTheDatabaseListOfABadFileShowsTheError)
{
    TfmAutoImp &w = open();
    // Setting the path by code does not yet report the missing file. The message comes once the
    // drop-down is closed, and the bad path must not be stored.
    w.edDCF->setText(host.path(QStringLiteral("missing.DCF")));
    w.edDatabase->showPopup();
    w.edDatabase->hidePopup();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("missing.DCF"))) << boxes.last().toStdString();
    EXPECT_TRUE(opt("LastDCF").isEmpty());
}

TEST_F(TfmAutoImpTest, ABadStoredNumberStopsTheOpeningWithTheErrorBox)
{
    set("LogCount", QStringLiteral("many"));
    set("FTPPortNo", QStringLiteral("2121"));
    // The failure ends in a message box and not in an exception out of the constructor, so the
    // window still exists, with the keys read before the error applied and the later ones at their
    // defaults.
    TfmAutoImp &w = open();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("many")));
    EXPECT_EQ(w.seFTPPort->value(), 21); // read after the failing key
}

TEST_F(TfmAutoImpTest, AStoredListThatCannotBeReadIsNotWrittenOverByAnEmptyOne)
{
    set("AutoPostList", QStringLiteral("<broken"));
    set("AutoExpList", QStringLiteral("<broken too"));
    TfmAutoImp &w = open();
    // Both lists are broken, yet a single box is shown.
    EXPECT_EQ(boxes.size(), 1);
    // Changing the page, closing and destroying the window are all moments at which lists may be
    // written. None of them may replace text that could not be read, or the user's list would be
    // lost for good.
    w.showPage(TfmAutoImp::PageOthers);
    w.close();
    window.reset();
    EXPECT_EQ(opt("AutoPostList"), QStringLiteral("<broken"));
    EXPECT_EQ(opt("AutoExpList"), QStringLiteral("<broken too"));
}

TEST_F(TfmAutoImpTest, ExportRowsAndTheWindowPicture)
{
    set("UsingExp", QStringLiteral("T"));
    set("UsingFTP", QStringLiteral("T"));
    set("AutoPostListVersion", QStringLiteral("1"));
    TfmAutoImp &w = open();
    w.cdsDataExpNewRecord();
    w.cdsDataExpNewRecord();
    EXPECT_EQ(w.cdsDataExp.recordCount(), 2);
    // A field is changed between edit() and post(), on the record the data set stands on, hence
    // the move to the first row.
    w.cdsDataExp.first();
    w.cdsDataExp.edit();
    w.cdsDataExp.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("Agents"));
    w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("SELECT CODE FROM AGENT"));
    w.cdsDataExp.post();
    // Closing writes the export list. The window outlives it, so the pages can still be drawn
    // below.
    w.close();
    EXPECT_TRUE(opt("AutoExpList").contains(QStringLiteral("SELECT CODE FROM AGENT")));

    for (int page : {TfmAutoImp::PageServer, TfmAutoImp::PageFTP, TfmAutoImp::PageBizObjects, TfmAutoImp::PageOthers,
                     TfmAutoImp::PageExport}) {
        w.showPage(page);
        w.grab().save(QStringLiteral("/tmp/autoimp-page%1.png").arg(page));
    }
}

TEST_F(TfmAutoImpTest, TestExportWritesTheCurrentRowsQueryAndSaysDone)
{
    auto kestrix = ImportTestCompany::shared().server();
    // The host gets a plain pointer while the local variable keeps the server, so it has to stay
    // in scope for the exports below.
    host.kestrix = kestrix.get();
    const QString folder = host.path(QStringLiteral("Export"));
    QDir().mkpath(folder);
    set("UsingExp", QStringLiteral("T"));
    set("ExportFolder", folder);
    set("LastDateExp", QString::number(QDate(2026, 1, 1).startOfDay().toSecsSinceEpoch()));
    TfmAutoImp &w = open();
    EXPECT_EQ(w.deLastDateExp->date(), QDate(2026, 1, 1));
    // The order matters: the row added last stays current, and the export button works on the
    // current row alone.
    for (const char *description : {"Unticked first", "Agents"}) {
        w.cdsDataExpNewRecord();
        w.cdsDataExp.edit();
        w.cdsDataExp.setValue(QStringLiteral("DESCRIPTION"), QString::fromLatin1(description));
        w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("SELECT COUNT(*) AS N FROM AGENT"));
        w.cdsDataExp.setValue(QStringLiteral("FNPath"), QStringLiteral("agents"));
        w.cdsDataExp.post();
    }
    w.btnExpClick(); // the current row: the one just added

    EXPECT_TRUE(host.log.contains(QStringLiteral("Exporting CSV -Agents")));
    EXPECT_FALSE(host.log.contains(QStringLiteral("Exporting CSV -Unticked first")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Export Done...")});
    const QStringList files = QDir(folder).entryList({QStringLiteral("agents.*.csv")});
    // Both rows share the same file name, so the log lines above tell which was exported; the
    // pattern leaves room for the part put between name and extension.
    ASSERT_EQ(files.size(), 1);

    // a bad query reaches the error box and "Export Done..." is not shown
    boxes.clear();
    w.cdsDataExp.edit();
    // Export accepts a query that reads, not one that changes data. Exactly one box is expected,
    // so the error must replace the closing message and not come before it.
    w.cdsDataExp.setValue(QStringLiteral("ASQL"), QStringLiteral("DELETE FROM AGENT"));
    w.cdsDataExp.post();
    w.btnExp->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_NE(boxes.first(), QStringLiteral("Export Done..."));
}

TEST_F(TfmAutoImpTest, FtpTestStoresTheWorkingSettingsAndTestDownloadFetches)
{
    FtpServer server;
    // Without a running server there is no port, and the test stops here instead of failing later
    // with misleading connection errors.
    ASSERT_GT(server.port, 0) << "python3 with pyftpdlib is needed";
    QDir().mkpath(server.path(QStringLiteral("In")));
    QFile remote(server.path(QStringLiteral("In/agent.csv")));
    ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
    remote.write("CODE\r\nA1\r\n");
    remote.close();
    QDir().mkpath(host.path(QStringLiteral("pending")));
    set("UsingFTP", QStringLiteral("T"));
    set("PendingFolder", host.path(QStringLiteral("pending")));
    TfmAutoImp &w = open();
    w.edFTPHost->setText(QStringLiteral("127.0.0.1"));
    w.seFTPPort->setValue(server.port);
    w.edFTPUser->setText(kFtpUser);
    w.edFTPPass->setText(kFtpPassword);
    w.edFTPPath->setText(QStringLiteral("In"));
    w.rgFTPAction->button(2)->click();
    w.btnFTPTest->click();

    EXPECT_EQ(w.lbFTPStatus->text(), QStringLiteral("Connected..."));
    // The mirror of the failed test: once the connection works, the host, user and scrambled
    // password held back until now are stored.
    EXPECT_EQ(opt("FTPHost"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(opt("FTPUser"), kFtpUser);
    EXPECT_EQ(opt("FTPPass"), ScrambleOptionText(kFtpPassword));
    const QString log = w.logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Connected to FTP...- Testing")));
    EXPECT_TRUE(log.contains(QStringLiteral("DisConnected From FTP...- Testing")));
    // The log is kept in the option file, so the password must not appear in it in plain text.
    EXPECT_FALSE(log.contains(kFtpPassword));

    // a blank box tests with the stored password
    w.edFTPPass->clear();
    w.btnFTPTestClick();
    EXPECT_EQ(w.lbFTPStatus->text(), QStringLiteral("Connected..."));
    EXPECT_EQ(opt("FTPPass"), ScrambleOptionText(kFtpPassword));

    w.TestFTPDLClick();
    // The file travels from the server's "In" folder, set through the FTP path box, to the pending
    // folder set before opening.
    EXPECT_TRUE(QFile::exists(host.path(QStringLiteral("pending/agent.csv"))));
    EXPECT_TRUE(host.log.contains(QStringLiteral("Download File : agent.csv")));
    EXPECT_TRUE(w.logLines().first().endsWith(QStringLiteral("Done... ")));
}
