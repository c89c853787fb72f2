/*
 * Runs whole unattended imports and checks the imported rows, the moved files, the options, the
 * log and the exit code. A test ticks entries, puts files in the pending folder and calls
 * FormActivate, which works through the run before it returns. During the run AutoRun calls back
 * into the host for the login, the caption and kind, the window and the exit code, which the host
 * only records. A run that ends the program clears the automatic flag, so a test that starts
 * another one sets it again.
 */
#include "AutoRun.h"

#include "AutoPostList.h"
#include "AutoRunHost.h"
#include "../services/FtpTestServer.h"
#include "ImportTestHost.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "SmallDisk.h"
#include "StandInServer.h"
#include "TestPaths.h"
#include "TfmTableSingle.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The main window as the run sees it, with real single-table windows over the stand-in company
// and a real login with the stored settings.
class AutoRunTestHost : public AutoRunHost
{
public:
    // A test can move the run's options to another file with optionPath. The login and the service
    // context below still read the import host's file.
    QString sOptionPath() const override { return optionPath.isEmpty() ? import.sOptionPath() : optionPath; }
    void AddLog(const QString &text, int kind) override { import.AddLog(text, kind); }
    void ShowWait(const std::function<void()> &proc) override
    {
        ++busy;
        proc();
    }
    void processEvents() override { QCoreApplication::processEvents(); }
    void KillTask() override { ++kills; }
    void dropBizApp() override { m_login.reset(); }
    // A refused login becomes a log line and nothing is thrown, so the run has to ask loggedIn()
    // afterwards. The new server is kept only once Login has returned, so a failed attempt does
    // not count as a login.
    void CheckLogin() override
    {
        // Thrown outside the try block, so unlike a refused login it reaches the run.
        if (noServer)
            throw AppError(QStringLiteral("Kestrix.BizApp is not installed"));
        const QString option = import.sOptionPath();
        try {
            auto server = std::make_unique<StandInServer>();
            server->Login(ReadOption(option, QStringLiteral("UserName")),
                          UnscrambleOptionText(ReadOption(option, QStringLiteral("Password"))),
                          ReadOption(option, QStringLiteral("LastDCF")), ReadOption(option, QStringLiteral("LastDB")));
            m_login = std::move(server);
        } catch (const AppError &error) {
            AddLog(QStringLiteral("Error : ") + error.message(), 0);
        }
    }
    bool loggedIn() override { return m_login && m_login->IsLogin(); }
    // Closes the windows in three steps: close() queues the deletion, sending the DeferredDelete
    // events carries it out, and the QPointers that have become null are then dropped. A window
    // that refuses to close stays in the list.
    void closeChildWindows() override
    {
        for (const QPointer<QWidget> &w : std::as_const(windows))
            if (w)
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        windows.removeAll(nullptr);
        ++closeAlls;
    }
    bool settingsWindowOpen() const override { return settingsOpen; }
    // The import window takes its caption and kind from the import host, so they are set before
    // createWindow. The call is also noted as one string, for example "Third...-Auto|AREA|F".
    void setHandOver(const QString &caption, const QString &bizType, bool isMaster) override
    {
        import.caption = caption;
        import.bizType = bizType;
        handOvers << QStringLiteral("%1|%2|%3").arg(caption, bizType, isMaster ? QStringLiteral("T") : QStringLiteral("F"));
    }
    bool createWindow(int ftype) override
    {
        // False means there is no window for this type. The run then logs the entry as not
        // available and goes on.
        if (ftype != AutoPostList::TableSingle)
            return false;
        // Called in the middle of a run, before the window exists, so a test can stop or activate
        // the run from inside.
        if (onCreate)
            onCreate();
        // The kind FAIL stands for a window that cannot be opened, and the error leaves through
        // the run's own call.
        if (import.bizType == QLatin1String("FAIL"))
            throw AppError(QStringLiteral("The specified path was not found"));
        auto *window = new TfmTableSingle(import);
        // Closing the window also deletes it, which is why the host keeps a QPointer and not a
        // plain one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        windows << window;
        window->show();
        return true;
    }
    ServiceContext serviceContext() override
    {
        ServiceContext context;
        context.addLog = [this](const QString &text, int kind) { AddLog(text, kind); };
        context.optionPath = [this] { return import.sOptionPath(); };
        context.ftpConnectSeconds = 5;
        context.ftpStallSeconds = 5;
        return context;
    }
    bool AAuto() const override { return import.automatic; }
    void setAAuto(bool on) override { import.automatic = on; }
    // Only adds up the time, so a test can check the pause without waiting for it.
    void sleep(int milliseconds) override { slept += milliseconds; }
    // The program is not ended. The codes are collected in a list, so a test also sees a second
    // quit or none at all.
    void quit(int exitCode) override { exitCodes << exitCode; }

    ImportTestHost import;
    QString optionPath; // empty: the import host's
    std::function<void()> onCreate;
    QList<QPointer<QWidget>> windows;
    QStringList handOvers;
    QList<int> exitCodes;
    bool settingsOpen = false;
    bool noServer = false; // creating the automation object fails
    int kills = 0, closeAlls = 0, busy = 0, slept = 0;

private:
    std::unique_ptr<StandInServer> m_login;
};

QString code()
{
    // The test company is shared, so each test needs codes of its own, or a row left by another
    // test could satisfy its query.
    return ImportTestCompany::uniqueCode(QStringLiteral("AR"));
}

} // namespace

class AutoRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the message boxes: the text is collected and the answer is OK, so nothing waits
        // for a click. The function refers to this fixture and therefore has to be taken out in
        // TearDown.
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes << request.text;
            return QMessageBox::Ok;
        });
        QDir(host.import.folder()).mkpath(QStringLiteral("pending"));
        // Both folders have to exist before a run, since their paths are stored as options just
        // below.
        QDir(host.import.folder()).mkpath(QStringLiteral("done"));
        set("PendingFolder", pending(QString()));
        set("DoneFolder", done(QString()));
        set("InclSubFolder", QStringLiteral("F"));
        set("UserName", QStringLiteral("ADMIN"));
        set("Password", ScrambleOptionText(QStringLiteral("secret")));
        set("LastDCF", QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")));
        set("LastDB", QStringLiteral("TEST.FDB"));
        set("LastDate", QStringLiteral("100"));
        saveTemplate(QStringLiteral("AGENT"));
        saveTemplate(QStringLiteral("AREA"));
        // Switched on last, because the two templates above are saved as in an interactive import.
        host.import.automatic = true;
    }
    void TearDown() override
    {
        // The windows are closed before the presenter is removed, so a message raised on closing
        // still ends up in boxes.
        host.closeChildWindows();
        MessageLayer::setPresenter({});
    }

    void set(const char *key, const QString &value)
    {
        WriteOption(host.sOptionPath(), QString::fromLatin1(key), value, QStringLiteral("Memo"));
    }
    QString opt(const char *key) const { return ReadOption(host.sOptionPath(), QString::fromLatin1(key)); }
    // An empty name gives the folder itself, which is how SetUp stores PendingFolder.
    QString pending(const QString &name) const { return QDir(host.import.folder() + QStringLiteral("/pending")).filePath(name); }
    QString done(const QString &name) const { return QDir(host.import.folder() + QStringLiteral("/done")).filePath(name); }

    // The mapping template an unattended run loads, saved by a first interactive import.
    void saveTemplate(const QString &bizType)
    {
        const QString file = QDir(host.import.folder()).filePath(QStringLiteral("template-source.csv"));
        SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("T1"), QStringLiteral("template row")}});
        // Set before the window is built, because the window takes its kind from the host and the
        // template is saved for that kind.
        host.import.bizType = bizType;
        TfmTableSingle window(host.import);
        window.openFile(file);
        window.SaveSettingClick();
    }

    // The default list with the named entries ticked, stored as "Reset List..." stores it.
    void tick(const QStringList &descriptions, int version = 1)
    {
        // The version is stored after the list, so the argument decides it whatever the reset has
        // written.
        AutoPostList::resetTicked(host.sOptionPath(), descriptions);
        set("AutoPostListVersion", QString::number(version));
    }

    QString sql(const QString &statement) { return host.import.sqlValue(statement); }

    AutoRunTestHost host;
    QStringList boxes;
};

TEST_F(AutoRunTest, ARunImportsTheTickedKindsStoresLastDateAndQuitsWithZero)
{
    tick({QStringLiteral("Maintain Agent"), QStringLiteral("Maintain Area"), QStringLiteral("Maintain Stock Item")});
    const QString agent = code(), area = code();
    SampleFiles::workbook(pending(QStringLiteral("agent-new.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Agent from a run")}});
    SampleFiles::text(pending(QStringLiteral("area-new.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{area, QStringLiteral("Area from a run")}});
    // Plain text under a workbook's name. The file must stay in the pending folder and be logged,
    // but one unreadable file does not turn the run into a failed one.
    QFile faulty(pending(QStringLiteral("agent-faulty.xlsx")));
    ASSERT_TRUE(faulty.open(QIODevice::WriteOnly));
    faulty.write("this is no workbook");
    faulty.close();
    // Taken in whole seconds, as LastDate is. SetUp stored 100, so a value not below this one
    // proves that the run wrote it.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    AutoRun run(host);
    run.FormActivate();

    const QStringList &log = host.import.log;
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Completed});
    EXPECT_FALSE(host.AAuto());
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Agent from a run"));
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AREA WHERE CODE='%1'").arg(area)), QStringLiteral("Area from a run"));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent-new.xlsx"))));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("area-new.csv"))));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-faulty.xlsx"))));
    EXPECT_GE(opt("LastDate").toLongLong(), before);

    const int banner = log.indexOf(AutoRun::kBanner);
    ASSERT_GE(banner, 0);
    EXPECT_EQ(log.value(banner + 1), QStringLiteral("Import Program Started..."));
    // The entries are logged in the order of their SEQ, and the agent comes before the area in the
    // default list.
    const int agentLine = log.indexOf(QStringLiteral("Begin Posting Maintain Agent - AGENT..."));
    const int areaLine = log.indexOf(QStringLiteral("Begin Posting Maintain Area - AREA..."));
    EXPECT_GT(agentLine, banner);
    EXPECT_GT(areaLine, agentLine);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith(QLatin1String("Error Import : Message AGENT - ")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Not available : Maintain Stock Item - ST_ITEM (window type 2) is skipped")));
    // indexOf finds the first match, so a match on the line before the last also shows that the
    // text occurs only once.
    EXPECT_EQ(log.indexOf(QStringLiteral("Import Done...")), log.size() - 2);
    EXPECT_EQ(log.last(), QStringLiteral("Unattended run ended : completed, exit code 0"));
    EXPECT_TRUE(run.exitReason().isEmpty());
    EXPECT_EQ(host.closeAlls, 63); // every entry, ticked or not
    EXPECT_EQ(host.kills, 2);      // before the login and at the end
    EXPECT_EQ(host.slept, 5000);
    EXPECT_EQ(host.handOvers.first(), QStringLiteral("Maintain Agent...-Auto|AGENT|F"));
    // The stored password is scrambled and is turned back for the login. Its plain form must not
    // reach the log.
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AutoRunTest, AWrongPasswordEndsWithOneAndPostsNothing)
{
    tick({QStringLiteral("Maintain Agent")});
    set("Password", ScrambleOptionText(QStringLiteral("not-it")));
    const QString agent = code();
    SampleFiles::text(pending(QStringLiteral("agent.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{agent, QStringLiteral("x")}});

    AutoRun run(host);
    run.FormActivate();

    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_TRUE(sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(agent)).isEmpty());
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent.csv"))));
    // Without a login the run ends early and leaves the value from SetUp.
    EXPECT_EQ(opt("LastDate"), QStringLiteral("100"));
    // The host logs the refused login first, and the run then adds its own line because loggedIn()
    // is false.
    EXPECT_TRUE(host.import.log.first().startsWith(QStringLiteral("Error : ")));
    EXPECT_TRUE(host.import.log.contains(AutoRun::kNotLoggedInLine));
    EXPECT_FALSE(host.AAuto());
    EXPECT_FALSE(host.import.log.join(QLatin1Char('\n')).contains(QStringLiteral("not-it")));
    EXPECT_TRUE(run.exitReason().contains(host.sOptionPath())) << run.exitReason().toStdString();
}

TEST_F(AutoRunTest, AMissingOrCorruptOptionFileEndsWithOneNamingTheFile)
{
    const struct {
        const char *label;
        QByteArray content; // empty: no file at all
    } cases[] = {
        {"missing", QByteArray()},
        {"corrupt", QByteArrayLiteral("<DATAPACKET><METADATA>cut off")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The path is the same in both rounds, so the file of SetUp or of the round before has to
        // go first. In the missing case nothing is written in its place.
        QFile::remove(host.sOptionPath());
        if (!c.content.isEmpty()) {
            QFile file(host.sOptionPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // The round before has left a code in the list and cleared the automatic flag. Both are
        // put back, or the second round would not start and would still show the first one's code.
        host.exitCodes.clear();
        host.setAAuto(true);
        AutoRun run(host);
        run.FormActivate();
        EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed}) << "not a list to reset";
        EXPECT_TRUE(run.exitReason().contains(host.sOptionPath())) << run.exitReason().toStdString();
        // A file that cannot be read says nothing about the list's version, so the result is
        // Failed and not ListOutdated.
        EXPECT_FALSE(host.import.log.contains(AutoRun::kListOutdatedLine));
    }
}

TEST_F(AutoRunTest, AStopRequestTakesNoFurtherEntryAndEndsWithItsCode)
{
    tick({QStringLiteral("Maintain Agent"), QStringLiteral("Maintain Area")});
    const QString area = code();
    SampleFiles::text(pending(QStringLiteral("area.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{area, QStringLiteral("x")}});
    AutoRun run(host);
    // The stop arrives while the agent entry is being handled. That entry is finished, and the
    // request is noticed before the area entry begins. 143 is the usual code for SIGTERM, 128 plus
    // 15, and must come out unchanged.
    host.onCreate = [&] { run.requestStop(QStringLiteral("SIGTERM"), 143); }; // while the agent window works

    run.FormActivate();

    EXPECT_EQ(host.exitCodes, QList<int>{143});
    // One hand-over means the area entry was not even prepared.
    EXPECT_EQ(host.handOvers.size(), 1);
    EXPECT_TRUE(sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE='%1'").arg(area)).isEmpty());
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("area.csv"))));
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Error : SIGTERM stopped the run before Maintain Area - AREA")));
    EXPECT_FALSE(host.import.log.contains(QStringLiteral("Import Done...")));
    EXPECT_EQ(host.import.log.last(), QStringLiteral("Unattended run ended : stopped by a signal, exit code 143"));
    EXPECT_EQ(host.slept, 0) << "whoever stopped it is waiting";
    EXPECT_TRUE(run.exitReason().startsWith(QStringLiteral("SIGTERM stopped the run")));
}

TEST_F(AutoRunTest, AnOutdatedListEndsWithTwoUnlessTheSettingsWindowIsOpen)
{
    // An empty list of codes means that quit was not called. With the settings window open the
    // program stays, and so does the automatic flag, so that the run can still start later.
    struct Case { const char *name; QString version; bool settingsOpen; QList<int> codes; bool stillAuto; };
    const Case cases[] = {
        {"old version", QStringLiteral("0"), false, {AutoRun::ListOutdated}, false},
        {"no version", QString(), false, {AutoRun::ListOutdated}, false},
        {"settings window open", QStringLiteral("0"), true, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // tick stores version 1, so the version of the case is written after it.
        tick({QStringLiteral("Maintain Agent")});
        set("AutoPostListVersion", c.version);
        host.exitCodes.clear();
        host.import.log.clear();
        host.settingsOpen = c.settingsOpen;
        host.setAAuto(true);
        AutoRun run(host);
        run.FormActivate();
        EXPECT_EQ(host.exitCodes, c.codes);
        EXPECT_EQ(host.AAuto(), c.stillAuto);
        EXPECT_FALSE(host.import.log.contains(QStringLiteral("Import Program Started...")));
        EXPECT_EQ(opt("LastDate"), QStringLiteral("100"));
    }
    // The log is cleared for each case, so this line comes from the last one: the outdated list is
    // reported even when the settings window is open.
    EXPECT_TRUE(host.import.log.contains(AutoRun::kListOutdatedLine));

    // after "Reset List..." the next activation runs
    tick({});
    // The last case has left the settings window open and the automatic flag on, so this
    // activation starts a run without setting either.
    AutoRun run(host);
    run.FormActivate();
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Import Done...")));
    EXPECT_TRUE(host.exitCodes.isEmpty()); // the settings window keeps the program open
    EXPECT_FALSE(host.AAuto());
}

TEST_F(AutoRunTest, EntriesRunBySeqAndAnEscapingErrorIsLoggedAndTheRunGoesOn)
{
    MemTable list;
    AutoPostList::define(list);
    // Without index fields the list is stored in the order 3, 1, 2, 4, so the run has to sort it
    // by SEQ.
    list.setIndexFieldNames(QString());
    struct Row { int seq; const char *checked; const char *description; const char *biz; int ftype; };
    // Each row covers one path: 3 is a normal import with a kind in lower case, 1 throws when its
    // window is created, 2 has a type without a window, and 4 is not ticked and must not be handed
    // over.
    for (const Row &r : {Row{3, "T", "Third", "area", 0}, Row{1, "T", "Maintain Customer - New", "FAIL", 0},
                         Row{2, "T", "Unknown type", "AGENT", 7}, Row{4, "F", "Unticked", "AGENT", 0}}) {
        list.append();
        list.setValue(QStringLiteral("SEQ"), r.seq);
        list.setValue(QStringLiteral("CHECKED"), QString::fromLatin1(r.checked));
        list.setValue(QStringLiteral("DESCRIPTION"), QString::fromLatin1(r.description));
        list.setValue(QStringLiteral("BIZOBJ"), QString::fromLatin1(r.biz));
        list.setValue(QStringLiteral("FTYPE"), r.ftype);
        list.post();
    }
    AutoPostList::save(host.sOptionPath(), list);
    set("AutoPostListVersion", QStringLiteral("1"));

    AutoRun run(host);
    run.FormActivate();

    // The order is 1, 2, 3, and the failure of the first does not keep the others from running.
    // The kind is handed over in upper case, AREA, while the log line keeps it as stored.
    EXPECT_EQ(host.handOvers, (QStringList{QStringLiteral("Maintain Customer - New...-Auto|FAIL|T"),
                                           QStringLiteral("Unknown type...-Auto|AGENT|F"),
                                           QStringLiteral("Third...-Auto|AREA|F")}));
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Error : The specified path was not found")));
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Begin Posting Third - area...")));
    // Child windows are closed once for each of the four entries, the failed and the unticked ones
    // included.
    EXPECT_EQ(host.closeAlls, 4);
    // the error box a user would have seen: the run went on, but it failed
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_TRUE(run.exitReason().startsWith(QStringLiteral("The specified path was not found")));
    EXPECT_TRUE(run.exitReason().contains(host.sOptionPath()));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AutoRunTest, AnUnloadableListEndsTheRunWithOneAndKeepsLastDate)
{
    set("AutoPostList", QStringLiteral("<not a list"));
    set("AutoPostListVersion", QStringLiteral("1"));
    // The version is current, so the run passes that check and fails on reading the list itself.
    AutoRun run(host);
    run.FormActivate();
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_EQ(opt("LastDate"), QStringLiteral("100"));
    EXPECT_TRUE(std::any_of(host.import.log.begin(), host.import.log.end(),
                            [](const QString &l) { return l.startsWith(QLatin1String("Error : ")); }));
    EXPECT_FALSE(host.AAuto());
}

TEST_F(AutoRunTest, ASecondActivationDuringARunStartsNothing)
{
    tick({QStringLiteral("Maintain Agent")});
    AutoRun run(host);
    int inner = 0;
    // The inner call comes while the outer one is still at work and has to return without a run.
    // If it started one, the window would be created again and inner would go past 1.
    host.onCreate = [&] { // an activation delivered while the window posts
        ++inner;
        run.FormActivate();
    };
    run.FormActivate();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(host.import.log.count(AutoRun::kBanner), 1);
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Completed});
}

TEST_F(AutoRunTest, FtpFilesAreFetchedFirstAndAFailedFetchEndsWithOne)
{
    FtpServer server;
    // Port 0 means the server did not start, and going on would only give misleading errors.
    ASSERT_GT(server.port, 0) << "python3 with pyftpdlib is needed";
    QDir().mkpath(server.path(QStringLiteral("In")));
    const QString agent = code();
    SampleFiles::text(server.path(QStringLiteral("In/agent-ftp.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{agent, QStringLiteral("Over FTP")}});
    tick({QStringLiteral("Maintain Agent")});
    set("UsingFTP", QStringLiteral("T"));
    set("FTPHost", QStringLiteral("127.0.0.1"));
    set("FTPPortNo", QString::number(server.port));
    set("FTPUser", kFtpUser);
    set("FTPPass", ScrambleOptionText(kFtpPassword));
    set("FTPPath", QStringLiteral("In"));
    set("FTPAction", QStringLiteral("0"));

    AutoRun run(host);
    run.FormActivate();
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Completed});
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Over FTP"));
    // The file came from the server but ends up in the done folder like a local one, so it passed
    // through the normal import.
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent-ftp.csv"))));
    // With FTPAction 0 a fetched file no longer exists on the server.
    EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("In/agent-ftp.csv"))));

    // a wrong FTP password: logged, the run goes on with the pending folder, the code says so
    const QString local = code();
    SampleFiles::text(pending(QStringLiteral("agent-local.csv")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                      {{local, QStringLiteral("Local")}});
    set("FTPPass", ScrambleOptionText(QStringLiteral("wrong")));
    // The same run object is used a second time, so only the recorded codes and the automatic flag
    // are put back. The failed fetch must change the exit code but not stop the import of local
    // files.
    host.exitCodes.clear();
    host.setAAuto(true);
    run.FormActivate();
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(local)), QStringLiteral("Local"));
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Import Done...")));
    EXPECT_FALSE(host.import.log.join(QLatin1Char('\n')).contains(kFtpPassword));
}

TEST_F(AutoRunTest, AMissingPendingFolderIsLoggedForEachEntryAndTheRunGoesOnButFails)
{
    tick({QStringLiteral("Maintain Agent"), QStringLiteral("Maintain Area")});
    set("PendingFolder", QDir(host.import.folder()).filePath(QStringLiteral("no-such-folder")));
    AutoRun run(host);
    // From here on a message is passed to the log sink and not shown, which is why boxes stays
    // empty.
    MessageLayer::setUnattended(true); // what the main window's AAuto switches on
    // the main window's sink: an error box of the run is a log line and a failed run
    MessageLayer::setLogSink([&](const QString &line) {
        // Only lines that begin with "Error : " mark the run as failed. Other messages are just
        // logged.
        host.AddLog(line, 0);
        if (line.startsWith(QLatin1String("Error : ")))
            run.noteFailure(line);
    });
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    run.FormActivate();
    // Both settings are global and the sink refers to the local run. They are reset before the
    // checks, because a failing ASSERT leaves the function at once and would carry them into the
    // next test.
    MessageLayer::setUnattended(false);
    MessageLayer::setLogSink({});

    EXPECT_TRUE(boxes.isEmpty()); // nothing waited for a click
    const int agent = host.import.log.indexOf(QStringLiteral("Begin Posting Maintain Agent - AGENT..."));
    const int area = host.import.log.indexOf(QStringLiteral("Begin Posting Maintain Area - AREA..."));
    ASSERT_GE(agent, 0);
    ASSERT_GT(area, agent);
    EXPECT_GT(area - agent, 1) << "the agent window's error line sits between the two entries";
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Import Done...")));
    // LastDate is stored although the run counts as failed, because it went through all its
    // entries.
    EXPECT_GE(opt("LastDate").toLongLong(), before);
    // One error for each of the two ticked entries: the missing folder is found again by each
    // window.
    EXPECT_EQ(std::count_if(host.import.log.begin(), host.import.log.end(),
                            [](const QString &l) { return l.startsWith(QLatin1String("Error : ")); }),
              2);
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_EQ(host.import.log.last(), QStringLiteral("Unattended run ended : failed, exit code 1"));
    EXPECT_TRUE(run.exitReason().contains(host.sOptionPath()));
}

TEST_F(AutoRunTest, NoAutomationServerIsLoggedAndEndsWithOne)
{
    tick({QStringLiteral("Maintain Agent")});
    // The login then throws where a wrong password would only be logged. The run has to catch it
    // and end in the same way.
    host.noServer = true;
    AutoRun run(host);
    run.FormActivate();
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Error : Kestrix.BizApp is not installed")));
    EXPECT_TRUE(host.import.log.contains(AutoRun::kNotLoggedInLine));
    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    // An early end must also leave the running state, which otherwise marks a run still at work.
    EXPECT_FALSE(run.running());
}

TEST_F(AutoRunTest, AFullDiskEndsWithOneNamingTheOptionFile)
{
    // The size is in bytes, 262144, small enough to fill. Where such a disk cannot be mounted the
    // test is skipped and not failed.
    SmallDisk disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // The list has to be written before optionPath is changed, because tick writes to whatever
    // file the host names.
    tick({});
    host.optionPath = disk.filePath(QStringLiteral("ProjOptions"));
    // The copy is made while there is still room. After fill() the options can be read but no
    // longer written.
    ASSERT_TRUE(QFile::copy(host.import.sOptionPath(), host.optionPath));
    disk.fill();

    AutoRun run(host);
    run.FormActivate();

    EXPECT_EQ(host.exitCodes, QList<int>{AutoRun::Failed});
    EXPECT_TRUE(run.exitReason().contains(host.optionPath)) << run.exitReason().toStdString();
    // With no entry ticked the run still gets to its end, so the lack of space shows in the exit
    // code and the reason.
    EXPECT_TRUE(host.import.log.contains(QStringLiteral("Import Done...")));
    EXPECT_EQ(host.import.log.last(), QStringLiteral("Unattended run ended : failed, exit code 1"));
}
