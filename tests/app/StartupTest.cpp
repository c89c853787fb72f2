/*
 * Opens the main window against a temporary program tree and checks what its start-up has settled:
 * the option file and folders in use, whether the run counts as unattended, the texts shown and
 * the log lines written. Each test prepares the tree or a StartupContext first, because the
 * choices are made while the window opens, and then reads the window's members. Message texts are
 * compared through boxes. Tests that open several windows call main.reset() at the end of each
 * round.
 */
#include "MainWindowFixture.h"

#include "AppTitle.h"
#include "OptionStore.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

namespace {

class StartupTest : public MainWindowFixture
{
};

} // namespace

TEST_F(StartupTest, WritableSharedFolderIsUsedAndGetsItsIconRow)
{
    TfmMain &w = open();
    EXPECT_EQ(w.sOptionPath, QDir::cleanPath(tree.sharedOptionPath()));
    EXPECT_EQ(w.sOthersPath, QDir::cleanPath(tree.root() + QStringLiteral("/Others")));
    EXPECT_FALSE(QDir(tree.documentsDir() + QStringLiteral("/Tessavin")).exists());
    // The start may not leave chk.tmp behind: the next test shows that one already there sends a
    // start to the per-user tree.
    EXPECT_FALSE(QFile::exists(tree.commonDir() + QStringLiteral("/chk.tmp")));
    EXPECT_EQ(ReadOption(w.sOptionPath, QStringLiteral("Icon")), QStringLiteral("0"));
}

TEST_F(StartupTest, UnusableSharedFolderSelectsThePerUserTree)
{
    const struct {
        const char *label;
        // Damages the shared folder of one tree; it runs before the window opens, as the folder is
        // judged during the start.
        std::function<void(const ProgramTree &)> spoil;
        bool needsNonRoot;
    } cases[] = {
        {"chk.tmp already there",
         [](const ProgramTree &t) {
             // The file object closes at the end of the lambda, so an empty chk.tmp is on disk
             // when the window opens.
             QFile f(t.commonDir() + QStringLiteral("/chk.tmp"));
             f.open(QIODevice::WriteOnly);
         },
         false},
        {"option file not readable as one",
         [](const ProgramTree &t) {
             QFile f(t.sharedOptionPath());
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("not a data packet");
         },
         false},
        {"read-only folder",
         [](const ProgramTree &t) { QFile::setPermissions(t.commonDir(), QFile::ReadOwner | QFile::ExeOwner); },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsNonRoot && geteuid() == 0)
            continue; // the super-user writes into read-only folders
        // A tree for each round, so that the damage of one case does not reach the next. The
        // context has to name its folders, or the window would use the fixture's tree.
        ProgramTree fresh;
        c.spoil(fresh);
        StartupContext ctx = context();
        ctx.programDir = fresh.programDir();
        ctx.documentsDir = fresh.documentsDir();
        TfmMain &w = openWith(ctx);
        EXPECT_EQ(w.sOptionPath, fresh.perUserOptionPath());
        EXPECT_EQ(w.sOthersPath, fresh.perUserBase() + QStringLiteral("/Others"));
        EXPECT_TRUE(QDir(fresh.perUserBase() + QStringLiteral("/Others")).exists());
        EXPECT_TRUE(QFile::exists(fresh.perUserOptionPath()));
        // Entries of a folder without write permission cannot be removed, so the permission is
        // given back before fresh goes out of scope.
        QFile::setPermissions(fresh.commonDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        main.reset();
    }
}

TEST_F(StartupTest, ExistingPerUserOptionFileIsNotOverwritten)
{
    QDir().mkpath(tree.perUserBase() + QStringLiteral("/Common"));
    QFile::copy(tree.sharedOptionPath(), tree.perUserOptionPath());
    // A value the shared file does not have: reading it back later proves that the per-user file
    // was kept and not copied over again.
    WriteOption(tree.perUserOptionPath(), QStringLiteral("UserName"), QStringLiteral("PERUSER"), QStringLiteral("String"));
    QFile spoil(tree.commonDir() + QStringLiteral("/chk.tmp"));
    spoil.open(QIODevice::WriteOnly);
    spoil.close();

    TfmMain &w = open();
    EXPECT_EQ(w.sOptionPath, tree.perUserOptionPath());
    EXPECT_EQ(ReadOption(w.sOptionPath, QStringLiteral("UserName")), QStringLiteral("PERUSER"));
    // "Common" was there, so "Others" is not made at start-up.
    EXPECT_FALSE(QDir(tree.perUserBase() + QStringLiteral("/Others")).exists());
}

TEST_F(StartupTest, OnlyExactlyDashAutoMakesAnUnattendedStart)
{
    const struct {
        const char *label;
        QStringList args;
        bool unattended;
    } cases[] = {
        {"-Auto", {QStringLiteral("-Auto")}, true},
        {"-auto", {QStringLiteral("-auto")}, false},
        {"-AUTO", {QStringLiteral("-AUTO")}, false},
        {"no argument", {}, false},
        {"-Auto second", {QStringLiteral("x"), QStringLiteral("-Auto")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Texts from an earlier round would otherwise still be in the list and fail the comparison
        // below.
        boxes.clear();
        TfmMain &w = open(c.args);
        EXPECT_EQ(w.AAuto(), c.unattended);
        EXPECT_EQ(w.edLog->isVisibleTo(&w), c.unattended);
        EXPECT_EQ(MessageLayer::unattended(), c.unattended);
        // Interactively nobody is logged in: the box. Unattended, the login with the stored
        // (empty) settings is refused: a log line, no box.
        if (c.unattended) {
            EXPECT_TRUE(boxes.isEmpty());
            // Index 1, because the log has its newest line first and the refused login is not the
            // last thing logged.
            EXPECT_TRUE(w.log().lines().at(1).contains(QStringLiteral("] Error : "))) << w.log().lines().at(1).toStdString();
        } else {
            EXPECT_EQ(boxes, QStringList{QStringLiteral("Please Login the Kestrix First")});
        }
        main.reset();
    }
}

TEST_F(StartupTest, DecorateDressesTheWindow)
{
    TfmMain &w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrix Text Import"));
    EXPECT_EQ(w.edApplicationMessage->text(), AppTitle::title());
    EXPECT_TRUE(w.dxbs_Version->text().startsWith(QStringLiteral("Version "))) << w.dxbs_Version->text().toStdString();
    EXPECT_TRUE(w.dxbs_Version->text().endsWith(QStringLiteral(") x64")));
    EXPECT_EQ(w.dxbb_About->text(), QStringLiteral("&About Drovalenk V5..."));
    EXPECT_EQ(w.IsClrData, 0);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please Login the Kestrix First")});

    // The previous run's lines, then this start-up's: the login lines and the elapsed line on top.
    const QStringList lines = w.log().lines();
    // Asserted, because the lines below index up to 4.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("]  [Elapsed Time: "))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("] User ID : ADMIN ")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("] DB : DEMO ")));
    EXPECT_TRUE(lines.at(3).endsWith(QStringLiteral("] DCF :  ")));
    EXPECT_EQ(lines.at(4), QStringLiteral("[16/12/2026 18:00:00] Previous run ended "));
    EXPECT_EQ(w.dxbb_Status->text(), lines.at(0));
    EXPECT_EQ(w.edLog->toPlainText(), w.log().text());
}

TEST_F(StartupTest, WarningLabelBlinksSixtyTicksThenStays)
{
    TfmMain &w = open();
    // Stopped so that ticks come only from the direct calls below and the count stays exact.
    w.Timer1->stop();
    w.lbWarning->setVisible(true);
    // isVisibleTo(&w) gives the label's own state even while the window itself is not on screen.
    bool shown = w.lbWarning->isVisibleTo(&w);
    // Each tick flips the label: from shown, tick 1 hides it, tick 2 shows it, and tick 60, being
    // even, leaves it shown again.
    for (int i = 1; i <= 60; ++i) {
        w.Timer1Timer();
        EXPECT_NE(w.lbWarning->isVisibleTo(&w), shown) << "tick " << i;
        shown = w.lbWarning->isVisibleTo(&w);
    }
    // Running again, so that the inactive timer found below is the work of tick 61.
    w.Timer1->start();
    w.Timer1Timer();
    EXPECT_TRUE(w.lbWarning->isVisibleTo(&w));
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(w.lbPlsBackup->isVisibleTo(&w));
}

TEST_F(StartupTest, AFailingServerCreationIsShownAndTheWindowStillOpens)
{
    StartupContext c = context();
    c.serverFactory = [](const QString &) -> std::unique_ptr<KxServer> { throw AppError(QStringLiteral("Invalid class string")); };
    TfmMain &w = openWith(c);
    // The only box: the request to log in, which an interactive start shows elsewhere, does not
    // follow.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Invalid class string")});
    EXPECT_EQ(w.BizApp(), nullptr);
    // The elapsed-time line on top shows that the start-up ran on to its end.
    EXPECT_TRUE(w.log().lines().first().contains(QStringLiteral("[Elapsed Time: ")));
}
