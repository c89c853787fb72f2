#include "KxTestHelpers.h"
#include "TestCompany.h"

#include "AppError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// The company's own connection, which may do what callers' SELECT texts may not.
QVariant ownerScalar(StandInServer &server, const QString &sql, const QVariantList &values = {})
{
    CompanyDatabase::Scope scope(server.database());
    return server.database().scalar(sql, values);
}

void ownerRun(StandInServer &server, const QString &sql, const QVariantList &values)
{
    CompanyDatabase::Scope scope(server.database());
    server.database().run(sql, values);
    scope.commit();
}

QString generators(StandInServer &server)
{
    return ownerScalar(server, QStringLiteral("SELECT GEN_ID(GEN_KESTRIX_KEY, 0) || '/' || GEN_ID(AR_CUSTOMERBRANCH, 0) FROM RDB$DATABASE")).toString();
}

// SELECT texts that would move a generator or hold rows: generators stand outside transactions,
// so only the database's refusal keeps them where they are.
struct Attempt
{
    const char *name;
    const char *sql;
};

const Attempt attempts[] = {
    {"GeneratorForward", "SELECT GEN_ID(GEN_KESTRIX_KEY, 1000) FROM RDB$DATABASE"},
    {"GeneratorBackward", "SELECT GEN_ID(GEN_KESTRIX_KEY, -1000) FROM RDB$DATABASE"},
    {"NextValue", "SELECT NEXT VALUE FOR GEN_KESTRIX_KEY FROM RDB$DATABASE"},
    {"GeneratorInACommonTable", "WITH k AS (SELECT GEN_ID(GEN_KESTRIX_KEY, 5) G FROM RDB$DATABASE) SELECT G FROM k"},
    {"GeneratorBehindAComment", "/* read */ SELECT GEN_ID(AR_CUSTOMERBRANCH, 7) FROM RDB$DATABASE"},
    {"GeneratorInASubquery", "SELECT CODE FROM AGENT WHERE CODE <> (SELECT GEN_ID(AR_CUSTOMERBRANCH, 1) FROM RDB$DATABASE)"},
    {"RowsLocked", "SELECT CODE FROM AGENT WITH LOCK"},
};

class ExecuteAttempts : public ::testing::TestWithParam<Attempt>
{
};

TEST_P(ExecuteAttempts, AreRefusedAndChangeNothing)
{
    auto server = TestCompany::shared().server();
    const QString before = generators(*server);
    EXPECT_THROW(server->DBManager().Execute(QString::fromUtf8(GetParam().sql)), AppError);
    EXPECT_EQ(generators(*server), before);
}

INSTANTIATE_TEST_SUITE_P(Texts, ExecuteAttempts, ::testing::ValuesIn(attempts), [](const auto &info) { return std::string(info.param.name); });

TEST(Select, FieldsAndFilterCannotMoveAGenerator)
{
    auto server = TestCompany::shared().server();
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    const QString before = generators(*server);
    EXPECT_THROW(agent->Select(QStringLiteral("GEN_ID(GEN_KESTRIX_KEY, 1000)"), {}, {}, {}, {}, {}), AppError);
    EXPECT_THROW(agent->Select(QStringLiteral("CODE"), QStringLiteral("GEN_ID(GEN_KESTRIX_KEY, -50) > 0"), {}, {}, {}, {}), AppError);
    EXPECT_EQ(generators(*server), before);
    EXPECT_NO_THROW(agent->Select(QStringLiteral("CODE"), QStringLiteral("CODE = '----'"), QStringLiteral("CODE"), {}, {}, {}));
}

TEST(Execute, ReadsTablesAddedAfterTheFirstQuery)
{
    auto server = TestCompany::shared().server();
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '----'")), QStringLiteral("----"));
    {
        CompanyDatabase::Scope scope(server->database());
        QSqlQuery create(server->database().db());
        ASSERT_TRUE(create.exec(QStringLiteral("CREATE TABLE KX_LATE (CODE VARCHAR(10))"))) << create.lastError().text().toStdString();
        scope.commit();
    }
    ownerRun(*server, QStringLiteral("INSERT INTO KX_LATE (CODE) VALUES (?)"), {QStringLiteral("LATE")});
    auto later = TestCompany::shared().server();
    EXPECT_EQ(scalar(*later, QStringLiteral("SELECT CODE FROM KX_LATE")), QStringLiteral("LATE"));
}

// Every text reads as it was stored, whatever the column's kind and nullability.
struct Text
{
    const char *name;
    const char *sql; // %1: the code of an agent stored with ISACTIVE 'T', %2: one with ISACTIVE Null
    const char *expected;
    bool null;
};

const Text texts[] = {
    {"NullableCharColumn", "SELECT ISACTIVE FROM AGENT WHERE CODE = '%1'", "T", false},
    {"NullableCharColumnHoldingNull", "SELECT ISACTIVE FROM AGENT WHERE CODE = '%2'", "", true},
    {"NotNullCharExpression", "SELECT CAST('AB' AS CHAR(5)) FROM RDB$DATABASE", "AB", false},
    {"NullableCharExpression", "SELECT CAST(ISACTIVE AS CHAR(3)) FROM AGENT WHERE CODE = '%1'", "T", false},
    {"NullableCharAggregate", "SELECT MAX(ISACTIVE) FROM AGENT WHERE CODE IN ('%1', '%2')", "T", false},
    {"LeadingBlanksKept", "SELECT CAST(' A' AS CHAR(4)) FROM RDB$DATABASE", " A", false},
    {"WideCharacter", "SELECT CAST('\xc3\xa9' AS CHAR(2)) FROM RDB$DATABASE", "\xc3\xa9", false},
    {"VarcharTrailingBlankKept", "SELECT CAST('A ' AS VARCHAR(5)) FROM RDB$DATABASE", "A ", false},
};

class Texts : public ::testing::TestWithParam<Text>
{
protected:
    static void SetUpTestSuite()
    {
        auto server = TestCompany::shared().server();
        active = TestCompany::uniqueCode(QStringLiteral("CH"));
        blank = TestCompany::uniqueCode(QStringLiteral("CH"));
        ownerRun(*server, QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, 'char test', 'T')"), {active});
        ownerRun(*server, QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, 'char test', NULL)"), {blank});
    }

    static inline QString active;
    static inline QString blank;
};

TEST_P(Texts, ReadAsStoredThroughExecute)
{
    auto server = TestCompany::shared().server();
    QString sql = QString::fromUtf8(GetParam().sql);
    sql.replace(QLatin1String("%1"), active).replace(QLatin1String("%2"), blank);
    auto rows = query(*server, sql);
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->isNull(0), GetParam().null);
    EXPECT_EQ(rows->asString(0), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Texts, ::testing::ValuesIn(texts), [](const auto &info) { return std::string(info.param.name); });

TEST_F(Texts, NullableCharReadsAsStoredThroughSelect)
{
    auto server = TestCompany::shared().server();
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    MemTable rows;
    DataPacket::read(rows, agent->Select(QStringLiteral("CODE, ISACTIVE"), QStringLiteral("CODE = '%1'").arg(active), {}, {}, {}, {}));
    rows.first();
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.asString(QStringLiteral("ISACTIVE")), QStringLiteral("T"));
}

// Two suppliers' invoices with one number: the key found is the lowest, however the rows lie.
TEST(FindKeyByRef, ANumberTwoSuppliersShareAnswersTheLowestKey)
{
    auto server = TestCompany::shared().server();
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PI-SHARED-"));
    const QString sql = QStringLiteral("INSERT INTO AP_PI (DOCKEY, DOCNO, CODE, CANCELLED) VALUES (?, ?, ?, 'F')");
    ownerRun(*server, sql, {2100000002, docNo, QStringLiteral("400-B002")});
    ownerRun(*server, sql, {2100000001, docNo, QStringLiteral("400-A001")});
    auto invoice = server->BizObjects().Find(QStringLiteral("AP_PI"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(invoice->FindKeyByRef(QStringLiteral("DocNo"), docNo).toLongLong(), 2100000001);
    EXPECT_TRUE(invoice->FindKeyByRef(QStringLiteral("DocNo"), docNo + QStringLiteral("-NONE")).isNull());
}

} // namespace
