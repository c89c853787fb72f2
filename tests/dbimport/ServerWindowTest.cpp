/*
 * Drives the import window against a company that a Firebird server on this machine holds, where
 * access depends on the password in the list entry or on the stored default. The first test that
 * finds a server creates the database user, the company and two list files; the later tests reuse
 * them through served(). Each test opens its own window, and the company is dropped after the last
 * one. Without a server the tests are skipped.
 */
#include "DbWindowFixture.h"

#include "CompanyCreator.h"
#include "FirebirdServer.h"
#include "OptionStore.h"
#include "SampleFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A company on the machine's Firebird server, listed twice: in one list file with its database
// password and in another without one.
struct ServedCompany
{
    // Holds the databases and both list files, and is removed when the company object is deleted.
    QTemporaryDir dir {QStringLiteral("/tmp/kx-dbwin-server-XXXXXX")};
    QString password = FirebirdServer::usersPassword();
    QString path;
    QString dcf;
    QString dcfWithoutPassword;
    // What createUsers reported; empty means success.
    QString errors;
};

class ServerWindow : public DbWindowTestOn<FirebirdServer>
{
protected:
    // Returns a reference to the pointer, so SetUp can set it and TearDownTestSuite can clear it.
    static ServedCompany *&served()
    {
        static ServedCompany *company = nullptr;
        return company;
    }

    void SetUp() override
    {
        DbWindowTestOn<FirebirdServer>::SetUp();
        if (!available())
            GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (firebird3.0-server)";
        // The company is already there, so later tests need only the base fixture's own
        // preparation.
        if (served())
            return;
        auto *company = new ServedCompany;
        // Stored before the steps that can fail, so TearDownTestSuite still reaches the object
        // when one of them stops SetUp.
        served() = company;
        // QTemporaryDir creates a directory for its owner alone, but the server creates the
        // database files under its own account. This must therefore come before the first
        // database.
        openToServer(company->dir.path());
        // The user and its password are set up through a scratch database, ahead of the company
        // that is created with the same password.
        company->errors = createUsers(company->dir.filePath(QStringLiteral("SCRATCH.FDB")), DbConnection::userName, company->password);
        ASSERT_TRUE(company->errors.isEmpty()) << company->errors.toStdString();
        DatabaseLocation location;
        location.server = QStringLiteral("127.0.0.1");
        location.path = company->dir.filePath(QStringLiteral("SERVED.FDB"));
        location.password = company->password;
        company->path = location.path;
        NewCompany newCompany;
        newCompany.companyName = QStringLiteral("Served Company");
        newCompany.remark = QStringLiteral("On the server");
        // The company's own password, set apart from the database password in the location.
        newCompany.password = QStringLiteral("secret");
        CompanyCreator::create(location, newCompany);
        company->dcf = company->dir.filePath(QStringLiteral("Served.DCF"));
        CompanyCreator::listInDcf(company->dcf, company->dir.path(), location.server, QStringLiteral("SERVED.FDB"), newCompany, location);
        // Only the copy loses its password, so the two lists name the same database and differ in
        // nothing else the tests use.
        DatabaseLocation withoutPassword = location;
        withoutPassword.password.clear();
        company->dcfWithoutPassword = company->dir.filePath(QStringLiteral("NoPassword.DCF"));
        CompanyCreator::listInDcf(company->dcfWithoutPassword, company->dir.path(), location.server, QStringLiteral("SERVED.FDB"), newCompany,
                                  withoutPassword);
    }

    // Hides the function of the base class, which is why that one is called explicitly at the end.
    // The database is dropped first, as its path is kept in the object deleted next.
    static void TearDownTestSuite()
    {
        if (served()) {
            dropDatabase(served()->path);
            delete served();
            served() = nullptr;
        }
        FirebirdServer::TearDownTestSuite();
    }
};

TEST_F(ServerWindow, EntryWithItsPasswordConnectsThroughTheServer)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    // The list chosen without a company: only the labels change.
    w->chooseDcf(served()->dcf);
    EXPECT_EQ(w->lbServer->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->lbDBFolder->text(), served()->dir.path());
    EXPECT_FALSE(w->connected());
    EXPECT_FALSE(w->btnNext->isEnabled());

    connectTo(*w, served()->dcf, QStringLiteral("SERVED.FDB"));
    ASSERT_TRUE(w->connected());
    EXPECT_EQ(w->lbServer->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->lbInfo->text(), QStringLiteral("Served Company [Remark: On the server]"));
    EXPECT_TRUE(w->btnNext->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();

    // Verification on the served company: the generator is made there once, rows are looked up.
    w->nextPage();
    const QString file = path(QStringLiteral("budget.csv"));
    // The first row uses known values. The second has an unknown project and an account with SQL
    // in it, and both faults must be reported for the one row.
    SampleFiles::text(file, {QStringLiteral("Project"), QStringLiteral("BYear"), QStringLiteral("BMonth"), QStringLiteral("Account")},
                      {{QStringLiteral("----"), QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("500-000")},
                       {QStringLiteral("NOPE"), QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("500-000' OR '1'='1")}});
    w->openSourceFile(file);
    w->cxBtnVerifyClick();
    // Verifies a second time so that the generator is asked for again; the count of 1 below shows
    // that it was not created twice.
    w->cxBtnVerifyClick();
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(cell(*w, QStringLiteral("Status"), 1), QStringLiteral("Invalid Project Code\nInvalid Account Code"));
    EXPECT_EQ(DbTest::scalar(w->FDConn_FB, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GL_BUDGET'")),
              QStringLiteral("1"));
}

TEST_F(ServerWindow, EntryWithoutPasswordTakesTheStoredDefaultOrIsRefused)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    // No default stored: the server refuses the empty password and the test reports it.
    EXPECT_THROW(connectTo(*w, served()->dcfWithoutPassword, QStringLiteral("SERVED.FDB")), AppError);
    EXPECT_FALSE(w->connected());
    EXPECT_FALSE(w->btnNext->isEnabled());
    // The list is remembered only after a successful connection, so the refused attempt leaves the
    // option empty.
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("LastDCF")), QString());

    // Takes the place of the password dialog and answers with the real password of the database
    // user.
    w->passwordPrompt = [] { return std::optional<QString>(served()->password); };
    w->btnDefaultPasswordClick();
    const QString stored = ReadOption(host.sOptionPath(), QStringLiteral("FBDefaultPassword"));
    EXPECT_FALSE(stored.isEmpty());
    // The default password is not stored as typed, and the check of the raw bytes below extends
    // this to the whole option file.
    EXPECT_NE(stored, served()->password);
    QFile options(host.sOptionPath());
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_FALSE(options.readAll().contains(served()->password.toUtf8()));

    // The refused attempt left the list and the database chosen, so the test can simply be
    // repeated, now with the stored default.
    w->btnSQLTestClick();
    EXPECT_TRUE(w->connected());
    EXPECT_TRUE(w->btnNext->isEnabled());
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("LastDB")), QStringLiteral("SERVED.FDB"));
}

TEST_F(ServerWindow, WrongPasswordIsReportedAndKeepsTheLastConnection)
{
    auto w = window(QStringLiteral("GL_BUDGET"), QStringLiteral("Maintain Budget..."));
    // Puts a text into the option that btnDefaultPasswordClick did not write, so no valid password
    // can be read back from it.
    WriteOption(host.sOptionPath(), QStringLiteral("FBDefaultPassword"), QStringLiteral("not scrambled at all"), QStringLiteral("String"));
    // Caught by hand instead of with EXPECT_THROW, because the message must also name the database
    // that was refused.
    try {
        connectTo(*w, served()->dcfWithoutPassword, QStringLiteral("SERVED.FDB"));
        ADD_FAILURE() << "a wrong password connected";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("SERVED.FDB"))) << error.message().toStdString();
    }
    EXPECT_FALSE(w->connected());
    EXPECT_FALSE(w->btnNext->isEnabled());
}

} // namespace
