/*
 * Checks that a save which meets a row held by another transaction ends with an AppError once the
 * lock timeout is over, and that the same server connection can go on saving. OtherConnection
 * keeps an uncommitted change open while saveAgent tries the same agent code through the business
 * object; the change is then rolled back and the save repeated. One parameterised test covers both
 * an insert and an update. A separate test checks how the default timeout is read from the
 * environment.
 */
#include "KxTestHelpers.h"
#include "TestCompany.h"

#include "AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// Another program's connection to the company, holding a change it has not committed.
class OtherConnection
{
public:
    OtherConnection()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("other-connection"));
        m_db.setDatabaseName(TestCompany::shared().location().path);
        m_db.setUserName(QStringLiteral("PWJFAN"));
        m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        EXPECT_TRUE(m_db.open()) << m_db.lastError().text().toStdString();
        // Without an explicit transaction Qt would commit the statement run by hold at once, and
        // no row would stay held.
        m_db.transaction();
    }
    ~OtherConnection()
    {
        m_db.rollback();
        m_db.close();
        // removeDatabase expects every handle to the connection to be gone, so the member is
        // replaced with an empty one first; otherwise Qt warns that the connection is still in
        // use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other-connection"));
    }
    void hold(const QString &sql)
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    void giveUp() { m_db.rollback(); }

private:
    QSqlDatabase m_db;
};

// An existing agent is opened by its code, a new one has the code written into it. Both end with
// the same description, which the tests read back to tell a finished save from the text 'held'.
void saveAgent(StandInServer &server, const QString &code, bool existing)
{
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    if (existing) {
        agent->Params().Find(QStringLiteral("Code")).SetValue(code);
        agent->Open();
        agent->Edit();
    } else {
        agent->New();
        set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    }
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Description"), QStringLiteral("from the run"));
    agent->Save();
}

struct Held
{
    const char *name;
    const char *sql; // %1: the agent's code
    bool existing;   // the run edits the agent rather than adding it
};

const Held held[] = {
    {"InsertOfTheSameCode", "INSERT INTO AGENT (CODE, DESCRIPTION) VALUES ('%1', 'held')", false},
    {"UpdateOfTheSameRecord", "UPDATE AGENT SET DESCRIPTION = 'held' WHERE CODE = '%1'", true},
};

class LockWait : public ::testing::TestWithParam<Held>
{
};

TEST_P(LockWait, EndsWithARowErrorAndTheRunGoesOn)
{
    auto server = TestCompany::shared().server();
    server->database().setLockTimeout(2);
    const QString code = TestCompany::uniqueCode(QStringLiteral("LK"));
    // The update case needs the agent committed beforehand: an UPDATE that matches no row holds
    // nothing, so the save would have nothing to wait for.
    if (GetParam().existing)
        saveAgent(*server, code, false);

    OtherConnection other;
    other.hold(QString::fromUtf8(GetParam().sql).arg(code));
    try {
        saveAgent(*server, code, GetParam().existing);
        ADD_FAILURE() << "the save went through a row another transaction holds";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The record is locked by another user: no answer within 2 s"));
    }
    // The next row of the run is posted on the same connection.
    const QString next = TestCompany::uniqueCode(QStringLiteral("LK"));
    EXPECT_NO_THROW(saveAgent(*server, next, false));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE = '%1'").arg(next)), QStringLiteral("from the run"));

    // After the rollback the insert case finds the code free and the update case finds the row
    // unlocked, so the save that failed must now succeed.
    other.giveUp();
    EXPECT_NO_THROW(saveAgent(*server, code, GetParam().existing));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE = '%1'").arg(code)), QStringLiteral("from the run"));
}

INSTANTIATE_TEST_SUITE_P(Rows, LockWait, ::testing::ValuesIn(held), [](const auto &info) { return std::string(info.param.name); });

TEST(LockTimeout, ComesFromTheInstallationWithThirtySecondsByDefault)
{
    const struct
    {
        const char *value; // nullptr: unset
        int seconds;
    } cases[] = {{nullptr, 30}, {"5", 5}, {" 12 ", 12}, {"0", 30}, {"-3", 30}, {"soon", 30}};
    // Blanks around a number are ignored, so " 12 " gives 12, while zero, negative and non-numeric
    // texts fall back to 30.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            qputenv("KX_LOCK_TIMEOUT", c.value);
        else
            qunsetenv("KX_LOCK_TIMEOUT");
        EXPECT_EQ(CompanyDatabase::defaultLockTimeout(), c.seconds);
    }
    qunsetenv("KX_LOCK_TIMEOUT");
}

} // namespace
