/*
 * Posts a workbook of agents from the agent window, kills the database server part of the way
 * through, and posts again after a restart. The main window runs inside the test process, so the
 * kill is tied to the progress bar instead of a timer and falls at a known row. The first post is
 * judged by its message boxes and log, the second by its box and the number of rows in the
 * company.
 */
#include "MainWindowFixture.h"

#include "DataPacket.h"
#include "MemTable.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "PrivateFirebirdServer.h"
#include "TfmTableSingle.h"

#include "xlsxwriter.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kRows = 400;
// Must lie well inside kRows, so that rows are still waiting when the server goes down.
constexpr int kKilledAtRow = 20;

// A workbook of agents OUT00000, OUT00001, ...
void writeAgents(const QString &path)
{
    lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "CODE", nullptr);
    worksheet_write_string(sheet, 0, 1, "DESCRIPTION", nullptr);
    for (int i = 0; i < kRows; ++i) {
        // Row 0 holds the headings, so agent i goes to row i + 1. The number is padded to five
        // digits: 7 becomes OUT00007.
        worksheet_write_string(sheet, lxw_row_t(i + 1), 0, QStringLiteral("OUT%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(sheet, lxw_row_t(i + 1), 1, "from the window", nullptr);
    }
    workbook_close(workbook);
}

class InteractiveOutageTest : public MainWindowFixture
{
};

} // namespace

// The company's server is killed while the agent window posts: the step stops at that row and
// says why once; posting again once the server is back connects afresh and posts the rest.
TEST_F(InteractiveOutageTest, APostStopsAtTheLostConnectionAndTheNextPostConnectsAgain)
{
    PrivateFirebirdServer firebird;
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    qputenv("KX_DCF_PASSPHRASE", "interactive outage phrase");
    const QString opt = tree.sharedOptionPath();
    WriteOption(opt, QStringLiteral("LastDCF"), firebird.makeCompany());
    WriteOption(opt, QStringLiteral("LastDB"), QStringLiteral("SERVED.FDB"));
    WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
    WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(QStringLiteral("secret")), QStringLiteral("Memo"));
    const QString workbook = QDir(firebird.folder()).filePath(QStringLiteral("agents.xlsx"));
    writeAgents(workbook);

    // Logged in with the stored login as an unattended start is, then worked in by hand.
    TfmMain &w = open({QStringLiteral("-Auto")});
    w.setAAuto(false);
    w.findChild<QAction *>(QStringLiteral("dxbb_Agent"))->trigger();
    auto *window = qobject_cast<TfmTableSingle *>(w.mdiArea->subWindowList().last()->widget());
    ASSERT_NE(window, nullptr);
    window->openFile(workbook);
    window->cxBtnVerify->click();
    // Runs inside the posting step whenever the bar moves, so the server is gone before the step
    // goes on.
    const auto killer = QObject::connect(window->cxPB, &QProgressBar::valueChanged, window, [&firebird](int row) {
        if (row == kKilledAtRow)
            firebird.kill();
    });
    window->cxBtnPost->click();
    // Otherwise the second post would kill the server again on reaching the same row.
    QObject::disconnect(killer);
    QCoreApplication::processEvents();

    const QString lost = QStringLiteral("The connection to the company was lost");
    // Just one box and one log entry, although hundreds of rows were still to come: the step stops
    // instead of failing row by row.
    EXPECT_EQ(boxes.filter(lost).size(), 1) << boxes.join(QLatin1String("\n---\n")).toStdString();
    EXPECT_EQ(w.log().text().count(lost), 1) << w.log().text().toStdString();

    firebird.start();
    // Leaves only the second post's messages for the exact comparison below.
    boxes.clear();
    window->cxBtnPost->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Record(s) successfully posted to database")});
    MemTable posted;
    DataPacket::read(posted, w.BizApp()->DBManager().Execute(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH 'OUT'")));
    posted.first();
    // Counts the rows of both posts together, so none may be missing after the break.
    EXPECT_EQ(posted.asString(0), QString::number(kRows));
}
