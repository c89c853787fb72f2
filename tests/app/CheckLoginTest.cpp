/*
 * Checks how the main window gets its Kestrix login and what it reads after it. With -Auto, open()
 * logs in from the options that storeLogin() wrote; without it, the window only takes over the
 * login of a running Kestrix program, which startLogin() provides. A successful login leads to the
 * caption from the company profile, the build number and an empty cache table. Failures go to the
 * log in an unattended start, while an interactive start without a login shows a message box. The
 * fixture's company is shared between tests, so a test that alters the database must make its own.
 */
#include "MainWindowFixture.h"

#include "DemoCompany.h"
#include "KxServer.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TfmTableSingle.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace {

class CheckLoginTest : public MainWindowFixture
{
protected:
    void storeLogin(const QString &password) { storeLogin(company, password); }
    // Writes the options that an unattended start logs in with. The password is stored scrambled,
    // so a test passes it in plain form, right or wrong.
    void storeLogin(const DemoCompany &target, const QString &password)
    {
        const QString opt = tree.sharedOptionPath();
        WriteOption(opt, QStringLiteral("LastDCF"), target.dcfPath());
        WriteOption(opt, QStringLiteral("LastDB"), target.dbName());
        WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(password), QStringLiteral("Memo"));
    }
    bool logHas(const QString &text) const { return main->log().text().contains(text); }

    // Making a company takes seconds: the tests that leave it as it was share one.
    static DemoCompany &sharedCompany()
    {
        // A function's static is built at the first call and lives until the program ends, so the
        // company outlasts each single fixture.
        static DemoCompany shared;
        return shared;
    }
    DemoCompany &company = sharedCompany();

    // A `kestrix login` of the company by the given program, once its session is published.
    void startLogin(QProcess &kestrix, const QString &program)
    {
        // The password travels in an environment variable and the command line names only that
        // variable. The sessions folder is the fixture's own, so the main window under test finds
        // this login there.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX_KESTRIX_SESSIONS"), sessionsFolder());
        env.insert(QStringLiteral("KX_TEST_KESTRIX_PASSWORD"), company.password);
        kestrix.setProcessEnvironment(env);
        kestrix.start(program, {QStringLiteral("login"), QStringLiteral("--dcf"), company.dcfPath(), QStringLiteral("--db"),
                                company.dbName(), QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--password-env"),
                                QStringLiteral("KX_TEST_KESTRIX_PASSWORD")});
        ASSERT_TRUE(kestrix.waitForStarted(5000));
        // The first output is the sign that the login is done. Opening the main window earlier
        // could miss the session.
        ASSERT_TRUE(kestrix.waitForReadyRead(30000)) << kestrix.readAllStandardError().toStdString();
        ASSERT_TRUE(kestrix.readAllStandardOutput().startsWith("Logged in")) << kestrix.readAllStandardError().toStdString();
    }
};

} // namespace

TEST_F(CheckLoginTest, UnattendedStartLogsInAndReadsProfileBuildAndCache)
{
    storeLogin(company.password);
    // The whole login happens inside open(); the checks below only read what it left behind.
    TfmMain &w = open({QStringLiteral("-Auto")});
    ASSERT_NE(w.BizApp(), nullptr);
    EXPECT_TRUE(w.BizApp()->IsLogin());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Drovalenk V5 - Demo Trading Sdn Bhd [Remark: ]"));
    EXPECT_EQ(w.lBuildNo(), 823);
    EXPECT_TRUE(logHas(QStringLiteral("] Kestrix Build : 823 ")));
    EXPECT_TRUE(logHas(QStringLiteral("] User ID : ADMIN ")));
    EXPECT_TRUE(logHas(QStringLiteral("] Company : Demo Trading Sdn Bhd (DEMO) "))); // the one posted into
    EXPECT_FALSE(logHas(company.password)); // the password never reaches the log
    EXPECT_FALSE(logHas(QStringLiteral("Error : "))) << w.log().text().toStdString();
    EXPECT_TRUE(boxes.isEmpty());

    MemTable &cache = w.cdsCData();
    ASSERT_TRUE(cache.active());
    // The layout of the cache table. Size 0 stands for a field whose size is not checked, here the
    // Boolean.
    const struct {
        const char *name;
        FieldType type;
        int size;
    } fields[] = {{"ABizObj", FieldType::String, 50}, {"AKeyField", FieldType::String, 50},
                  {"AKeyValue", FieldType::WideString, 200}, {"Status", FieldType::Boolean, 0}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.name);
        const int index = cache.fieldIndex(QString::fromLatin1(f.name));
        ASSERT_GE(index, 0);
        EXPECT_EQ(cache.fieldDef(index).type, f.type);
        if (f.size > 0) {
            EXPECT_EQ(cache.fieldDef(index).size, f.size);
        }
    }
}

TEST_F(CheckLoginTest, ASecondCheckLoginKeepsTheCacheAndMakesANewServerWhenCleared)
{
    storeLogin(company.password);
    TfmMain &w = open({QStringLiteral("-Auto")});
    MemTable &cache = w.cdsCData();
    cache.append();
    cache.setValue(QStringLiteral("ABizObj"), QStringLiteral("AGENT"));
    cache.setValue(QStringLiteral("AKeyField"), QStringLiteral("CODE"));
    cache.setValue(QStringLiteral("AKeyValue"), QStringLiteral("A01"));
    cache.setValue(QStringLiteral("Status"), true);
    cache.post();
    const int fieldCount = cache.fieldCount();
    // A weak pointer watches the server without keeping it alive. That it expires after the reset
    // shows that the window's pointer was the only owner.
    const std::weak_ptr<KxServer> first = w.BizApp();
    w.BizApp().reset(); // what the unattended run does before it connects afresh
    EXPECT_TRUE(first.expired());
    w.CheckLogin();
    ASSERT_NE(w.BizApp(), nullptr); // a new object: the old one is gone (its address may be reused)
    EXPECT_TRUE(w.BizApp()->IsLogin());
    // The record posted before the new connection is still there and no field was added twice, so
    // CheckLogin leaves a cache that is already active as it is.
    EXPECT_EQ(w.cdsCData().recordCount(), 1);
    EXPECT_EQ(w.cdsCData().fieldCount(), fieldCount);
    EXPECT_FALSE(logHas(QStringLiteral("Error : ")));
    // The same stored login is logged once, not again at each connection.
    const QStringList lines = w.log().lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.contains(QStringLiteral("] User ID : ")); }), 1)
        << w.log().text().toStdString();
}

TEST_F(CheckLoginTest, RefusedUnattendedLoginIsLoggedNotBoxed)
{
    storeLogin(QStringLiteral("wrong"));
    TfmMain &w = open({QStringLiteral("-Auto")});
    // The bracket in the search text ties the match to the start of a message, right after its
    // stamp.
    EXPECT_TRUE(logHas(QStringLiteral("] Error : "))) << w.log().text().toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrix Text Import"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(w.cdsCData().active());
}

TEST_F(CheckLoginTest, InteractiveStartNeverLogsInItself)
{
    // A valid login is stored on purpose: an interactive start must leave it unused and ask the
    // user to log in.
    storeLogin(company.password);
    TfmMain &w = open();
    EXPECT_FALSE(w.BizApp()->IsLogin());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please Login the Kestrix First")});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrix Text Import"));
    EXPECT_FALSE(w.cdsCData().active());

    // Clear Cache before any login leaves IsClrData alone.
    boxes.clear();
    w.dxbb_ClrCacheClick();
    EXPECT_EQ(w.IsClrData, 0);
}

TEST_F(CheckLoginTest, InteractiveStartUsesARunningKestrixLogin)
{
    // Kestrix itself holds the login: the stand-in's program, logged in and kept running.
    qputenv("KX_KESTRIX_PROCESS", "kestrix");
    QProcess kestrix;
    // The login must be running before open(), because the window looks for it while it starts.
    startLogin(kestrix, TestPaths::binaryDir() + QStringLiteral("/bin/kestrix"));

    TfmMain &w = open();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Drovalenk V5 - Demo Trading Sdn Bhd [Remark: ]"));
    EXPECT_TRUE(w.cdsCData().active());

    // One record is posted so that clearing has something to remove. With a login, the click
    // empties the table, sets IsClrData to 1 and reports with a box.
    w.cdsCData().append();
    w.cdsCData().setValue(QStringLiteral("ABizObj"), QStringLiteral("AREA"));
    w.cdsCData().setValue(QStringLiteral("Status"), true);
    w.cdsCData().post();
    w.dxbb_ClrCacheClick();
    EXPECT_EQ(w.cdsCData().recordCount(), 0);
    EXPECT_EQ(w.IsClrData, 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Done...")});
    // The window goes first, while the program whose login it uses is still running.
    main.reset();
    kestrix.kill();
    kestrix.waitForFinished(10000);
}

// The installation names the Kestrix program for KillTask; a login is Kestrix's by the same name,
// also one longer than the 15 characters the process list's short name keeps.
TEST_F(CheckLoginTest, ALoginCountsWhenItsProgramBearsTheConfiguredName)
{
    QTemporaryDir programs;
    const QString renamed = programs.filePath(QStringLiteral("Kestrix-Accounting-Renamed"));
    ASSERT_TRUE(QFile::copy(TestPaths::binaryDir() + QStringLiteral("/bin/kestrix"), renamed));
    // The copy must be executable by its owner, or QProcess could not start it.
    QFile::setPermissions(renamed, QFile::permissions(renamed) | QFileDevice::ExeOwner);
    QProcess kestrix;
    startLogin(kestrix, renamed);
    // The session file carries the process id in its name, which ties it to this one running
    // program.
    const QString sessionFile = QDir(sessionsFolder()).filePath(QStringLiteral("login-%1.json").arg(kestrix.processId()));

    // The whole name is compared, without regard to case or a closing .exe. The running program
    // has a name of 26 characters; kestrix matches only its beginning, so the first case finds no
    // login.
    const struct {
        const char *configured;
        bool loggedIn;
    } cases[] = {
        {"kestrix", false},
        {"KESTRIX-ACCOUNTING-RENAMED.exe", true},
        {"Kestrix-Accounting-Renamed", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.configured);
        qputenv("KX_KESTRIX_PROCESS", c.configured);
        boxes.clear();
        TfmMain &w = open();
        EXPECT_EQ(w.BizApp()->IsLogin(), c.loggedIn);
        // The reminder box and the login exclude each other: a box appears exactly when the name
        // did not match.
        EXPECT_EQ(boxes.isEmpty(), c.loggedIn) << boxes.join(QLatin1Char('|')).toStdString();
        // A start that does not recognise the login must still not remove its session file, since
        // the process is alive and the next case needs it.
        EXPECT_TRUE(QFile::exists(sessionFile)) << "the live login's session stays";
        main.reset();
    }
    kestrix.kill();
    kestrix.waitForFinished(10000);
}

TEST_F(CheckLoginTest, ProfileFallsBackToProfileViewAndReportsWhenBothFail)
{
    DemoCompany own; // this test changes its company
    storeLogin(own, own.password);
    {
        // Replaces the SY_PROFILE table with a view called PROFILE that has the two columns the
        // caption needs. Each step is committed before the next one builds on it, and the block
        // closes the connection before the window opens its own.
        CompanyDatabase db(own.location);
        db.begin();
        db.run(QStringLiteral("DROP TABLE SY_PROFILE"));
        db.commit();
        db.begin();
        db.run(QStringLiteral("CREATE TABLE OLD_PROFILE (COMPANYNAME VARCHAR(100), REMARK VARCHAR(200))"));
        db.run(QStringLiteral("CREATE VIEW PROFILE AS SELECT COMPANYNAME, REMARK FROM OLD_PROFILE"));
        db.commit();
        db.begin();
        db.run(QStringLiteral("INSERT INTO OLD_PROFILE (COMPANYNAME, REMARK) VALUES ('Old Style Co', 'HQ')"));
        db.commit();
    }
    TfmMain &w = open({QStringLiteral("-Auto")});
    // The caption comes from the view. Falling back is not a failure, so no error is logged.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Drovalenk V5 - Old Style Co [Remark: HQ]")) << w.log().text().toStdString();
    EXPECT_FALSE(logHas(QStringLiteral("Error : ")));
    // The first window and its connection are released before the view is dropped.
    main.reset();

    {
        CompanyDatabase db(own.location);
        db.begin();
        db.run(QStringLiteral("DROP VIEW PROFILE"));
        db.commit();
    }
    TfmMain &again = open({QStringLiteral("-Auto")});
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Kestrix Text Import"));
    // This start-up's lines, newest first: elapsed time, the error, then the login lines.
    const QStringList lines = again.log().lines();
    ASSERT_GE(lines.size(), 3);
    // The error stands directly above the user line, so nothing was logged between the login and
    // the failed profile. The caption keeps its default text and the cache stays closed.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("] Error : "))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("PROFILE")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral("] User ID : ADMIN ")));
    EXPECT_FALSE(again.cdsCData().active());
}

TEST(CompanyCaption, EmptyOrMissingColumnsShowEmpty)
{
    // A missing column, an empty value and a missing row all give an empty part, and the frame of
    // the caption stays. Without a row there are two blanks after the dash, one on each side of
    // the empty name.
    const struct {
        const char *label;
        QStringList fields;
        QVariantList row;
        QString caption;
    } cases[] = {
        {"both", {QStringLiteral("COMPANYNAME"), QStringLiteral("REMARK")}, {QStringLiteral("ACME"), QStringLiteral("Branch")},
         QStringLiteral("T - ACME [Remark: Branch]")},
        {"empty remark", {QStringLiteral("COMPANYNAME"), QStringLiteral("REMARK")}, {QStringLiteral("ACME"), QString()},
         QStringLiteral("T - ACME [Remark: ]")},
        {"no remark column", {QStringLiteral("COMPANYNAME")}, {QStringLiteral("ACME")}, QStringLiteral("T - ACME [Remark: ]")},
        {"no row", {QStringLiteral("COMPANYNAME"), QStringLiteral("REMARK")}, {}, QStringLiteral("T -  [Remark: ]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        MemTable profile;
        for (const QString &f : c.fields)
            profile.addField(f, FieldType::String, 100);
        profile.createDataSet();
        // With no row to add, the table stays open and empty, which is the case of a profile
        // without records.
        if (!c.row.isEmpty())
            profile.appendRecord(c.row);
        EXPECT_EQ(KestrixConnection::companyCaption(QStringLiteral("T"), profile), c.caption);
    }
}

TEST_F(CheckLoginTest, AMenuItemOpensItsImportWindowListedUnderItsCaption)
{
    storeLogin(company.password);
    TfmMain &w = open({QStringLiteral("-Auto")});
    // The -Auto start served to get a logged-in connection. AAuto is switched off before the menu
    // items are used.
    w.setAAuto(false);
    const struct {
        const char *item;
        const char *caption;
        const char *bizType;
    } cases[] = {{"dxbb_Agent", "Maintain Agent...", "AGENT"},
                 {"dxbb_Terms", "Maintain Term...", "TERMS"},
                 {"dxb_ARDPForfeit", "Customer Deposit - Forfeit...", "AR_DPDTL_FORFEIT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        auto *action = w.findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(w.lBizType, QString::fromLatin1(c.bizType));
        ASSERT_FALSE(w.mdiArea->subWindowList().isEmpty());
        // subWindowList() gives the windows in order of creation by default, so the last one
        // belongs to the item just triggered, although those of earlier rounds are still open.
        QMdiSubWindow *sub = w.mdiArea->subWindowList().last();
        auto *window = qobject_cast<TfmTableSingle *>(sub->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowTitle().startsWith(QString::fromLatin1(c.caption)));
        EXPECT_GE(w.windowList().indexOf(window), 0);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    w.actCloseAllExecute();
    // The closed windows are deleted only when these events are delivered; after that the window
    // list must be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.windowList().count(), 0);
}
