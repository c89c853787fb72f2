/*
 * Checks what callers can read through DBManager.Execute, Select and FindKeyByRef, and what those
 * calls must refuse. Rows, tables and generator values are prepared or inspected through
 * ownerScalar and ownerRun, which work on the company's own connection, and the result is then
 * read back through the interface. The tests cover refused texts, the exact packet produced for
 * each column kind, the transactions that reads use, and how CHAR and VARCHAR texts come out. They
 * share one company, so new agents and invoices get unique codes, and several tests rely on an
 * agent with the code '----'.
 */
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
    // The scope holds the transaction the statement runs in. It is not committed here, as a read
    // leaves nothing to keep.
    CompanyDatabase::Scope scope(server.database());
    return server.database().scalar(sql, values);
}

// The commit is what makes the change visible to the connections that read it afterwards, so a
// test can query the row as soon as this returns.
void ownerRun(StandInServer &server, const QString &sql, const QVariantList &values)
{
    CompanyDatabase::Scope scope(server.database());
    server.database().run(sql, values);
    scope.commit();
}

// GEN_ID with a step of 0 reads a generator without moving it. The two values are joined with a
// slash, so a single text comparison notices a move of either one.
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

// The texts place the call where a check of the first word would miss it: below a WITH clause,
// behind a comment, or inside a subquery of a harmless SELECT. The last one moves no generator but
// would lock each row it reads.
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
    // The exception alone would not be enough: a generator keeps its new value even when the
    // transaction is rolled back, so the values are compared as well.
    EXPECT_THROW(server->DBManager().Execute(QString::fromUtf8(GetParam().sql)), AppError);
    EXPECT_EQ(generators(*server), before);
}

INSTANTIATE_TEST_SUITE_P(Texts, ExecuteAttempts, ::testing::ValuesIn(attempts), [](const auto &info) { return std::string(info.param.name); });

// Select builds its statement from the caller's pieces, so both the field list and the filter can
// carry a generator call. Each is tried on its own, the first with a step of 1000 and the second
// with -50.
TEST(Select, FieldsAndFilterCannotMoveAGenerator)
{
    auto server = TestCompany::shared().server();
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    const QString before = generators(*server);
    EXPECT_THROW(agent->Select(QStringLiteral("GEN_ID(GEN_KESTRIX_KEY, 1000)"), {}, {}, {}, {}, {}), AppError);
    EXPECT_THROW(agent->Select(QStringLiteral("CODE"), QStringLiteral("GEN_ID(GEN_KESTRIX_KEY, -50) > 0"), {}, {}, {}, {}), AppError);
    EXPECT_EQ(generators(*server), before);
    // An ordinary field list, filter and sort order must still pass, which shows that the refusals
    // above are not simply a refusal of everything.
    EXPECT_NO_THROW(agent->Select(QStringLiteral("CODE"), QStringLiteral("CODE = '----'"), QStringLiteral("CODE"), {}, {}, {}));
}

TEST(Execute, ReadsTablesAddedAfterTheFirstQuery)
{
    auto server = TestCompany::shared().server();
    // This read comes before the table exists, so anything the server sets up at its first query
    // is already in place when KX_LATE is added.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '----'")), QStringLiteral("----"));
    {
        // The table is created and committed in a scope of its own, because Firebird does not let
        // a statement use a new table until the transaction that created it has committed.
        CompanyDatabase::Scope scope(server->database());
        QSqlQuery create(server->database().db());
        ASSERT_TRUE(create.exec(QStringLiteral("CREATE TABLE KX_LATE (CODE VARCHAR(10))"))) << create.lastError().text().toStdString();
        scope.commit();
    }
    ownerRun(*server, QStringLiteral("INSERT INTO KX_LATE (CODE) VALUES (?)"), {QStringLiteral("LATE")});
    // The new table is read through a second server object obtained after the insert, not through
    // the one that made the first query.
    auto later = TestCompany::shared().server();
    EXPECT_EQ(scalar(*later, QStringLiteral("SELECT CODE FROM KX_LATE")), QStringLiteral("LATE"));
}

// A column of every kind a company table can hold comes out of Execute with the field type, size
// and value callers have always read.
TEST(Execute, EveryColumnKindKeepsItsFieldAndValue)
{
    auto server = TestCompany::shared().server();
    {
        CompanyDatabase::Scope scope(server->database());
        QSqlQuery create(server->database().db());
        ASSERT_TRUE(create.exec(QStringLiteral(
            "CREATE TABLE KX_KINDS (S SMALLINT, I INTEGER, B BIGINT, N NUMERIC(18,2), M NUMERIC(9,3), D DECIMAL(4,1), "
            "DP DOUBLE PRECISION, F FLOAT, DT DATE, TM TIME, TS TIMESTAMP, C CHAR(3), V VARCHAR(10), "
            "T BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE 0, BO BOOLEAN)")))
            << create.lastError().text().toStdString();
        scope.commit();
    }
    // The values sit where a conversion would show. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold; the numerics include a negative fraction; the times have milliseconds; and 'x y
    // ' ends in a blank that a VARCHAR must keep.
    ownerRun(*server,
             QStringLiteral("INSERT INTO KX_KINDS VALUES (-7, 123456, 9007199254740993, 1234.56, -0.125, 12.5, 0.1, 2.5, "
                            "'2024-02-29', '13:45:07.250', '2024-02-29 23:59:58.5', 'ab', 'x y ', 'long text', 'AB', TRUE)"),
             {});
    // The second row is null in each table column, to show how missing values are written. NULLS
    // LAST in the query below puts it after the row with S = -7.
    ownerRun(*server, QStringLiteral("INSERT INTO KX_KINDS (S) VALUES (NULL)"), {});
    // The added columns cover computed values and repeated names: V comes again as "v", which
    // differs only in case, and C comes again unchanged.
    const QByteArray packet = server->DBManager().Execute(QStringLiteral(
        "SELECT S, I, B, N, M, D, DP, F, DT, TM, TS, C, V, T, BIN, BO, I * 2 AS DOUBLED, CAST(1.5 AS NUMERIC(9,2)) HALF, "
        "V AS \"v\", C FROM KX_KINDS ORDER BY S NULLS LAST"));
    // The slice runs from the opening FIELDS tag up to, but not including, the closing one, which
    // is why the expected text has no closing tag.
    const QByteArray fields = packet.mid(packet.indexOf("<FIELDS>"), packet.indexOf("</FIELDS>") - packet.indexOf("<FIELDS>"));
    // String widths count four bytes for each character: CHAR(3) gives 12 and VARCHAR(10) gives
    // 40. The product of an INTEGER and a literal is i8, wider than the column it comes from.
    // Repeated names get a suffix, also when only the case differs, so the extra columns are v_1
    // and C_1.
    EXPECT_EQ(fields.toStdString(),
              R"(<FIELDS><FIELD attrname="S" fieldtype="i4"/><FIELD attrname="I" fieldtype="i4"/><FIELD attrname="B" fieldtype="i8"/>)"
              R"(<FIELD attrname="N" fieldtype="fixedFMT" WIDTH="18"/><FIELD attrname="M" fieldtype="fixedFMT" WIDTH="18"/>)"
              R"(<FIELD attrname="D" fieldtype="fixedFMT" WIDTH="18"/><FIELD attrname="DP" fieldtype="r8"/><FIELD attrname="F" fieldtype="r8"/>)"
              R"(<FIELD attrname="DT" fieldtype="date"/><FIELD attrname="TM" fieldtype="time"/><FIELD attrname="TS" fieldtype="dateTime"/>)"
              R"(<FIELD attrname="C" fieldtype="string" WIDTH="12"/><FIELD attrname="V" fieldtype="string" WIDTH="40"/>)"
              R"(<FIELD attrname="T" fieldtype="bin.hex" SUBTYPE="Binary"/><FIELD attrname="BIN" fieldtype="bin.hex" SUBTYPE="Binary"/>)"
              R"(<FIELD attrname="BO" fieldtype="string" WIDTH="1"/><FIELD attrname="DOUBLED" fieldtype="i8"/>)"
              R"(<FIELD attrname="HALF" fieldtype="fixedFMT" WIDTH="18"/><FIELD attrname="v_1" fieldtype="string" WIDTH="40"/>)"
              R"(<FIELD attrname="C_1" fieldtype="string" WIDTH="12"/>)");
    const QByteArray rows = packet.mid(packet.indexOf("<ROWDATA>"));
    // Blobs are written as base64, so 'AB' becomes QUI=. Milliseconds follow the seconds with no
    // point: 13:45:07.250 is 13:45:07250. CHAR padding is dropped, so 'ab' in CHAR(3) stays "ab".
    // Null fields are left out of a row entirely, and the second row therefore has only HALF, a
    // constant that does not depend on the table.
    EXPECT_EQ(rows.toStdString(),
              R"(<ROWDATA><ROW S="-7" I="123456" B="9007199254740993" N="1234.56" M="-0.125" D="12.5" DP="0.1" F="2.5" DT="20240229" )"
              R"(TM="13:45:07250" TS="20240229T23:59:58500" C="ab" V="x y " T="bG9uZyB0ZXh0" BIN="QUI=" BO="True" DOUBLED="246912" )"
              R"(HALF="1.5" v_1="x y " C_1="ab"/><ROW HALF="1.5"/></ROWDATA></DATAPACKET>)");
}

// Reads run in transactions kept open for them: starting and ending a transaction writes pages,
// which a read has no need of.
TEST(Reads, StartNoTransactionOfTheirOwn)
{
    auto server = TestCompany::shared().server();
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    // One pass goes through four ways to read: Execute, Select, FindKeyByRef and BuildNo. A read
    // path added to the interface is covered only if it is called here too.
    const auto read = [&] {
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '----'")), QStringLiteral("----"));
        EXPECT_FALSE(agent->Select(QStringLiteral("CODE"), QStringLiteral("CODE = '----'"), {}, {}, {}, {}).isEmpty());
        EXPECT_EQ(agent->FindKeyByRef(QStringLiteral("Code"), QStringLiteral("----")).toString(), QStringLiteral("----"));
        EXPECT_GT(server->BuildNo(), 0);
    };
    // The first pass is not counted, because the transactions that are kept open may be started by
    // it.
    read();
    const QString next = QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
    // The counter belongs to the whole database, so a transaction started by another connection
    // between the two looks would raise it as well. Ten passes with four reads each must add
    // nothing.
    const qint64 before = ownerScalar(*server, next).toLongLong();
    for (int i = 0; i < 10; ++i)
        read();
    // The one transaction between is the owner's own second look.
    EXPECT_EQ(ownerScalar(*server, next).toLongLong(), before + 1);
}

// A read sees what the company's own connection and other connections committed before it.
TEST(Reads, SeeWhatWasCommittedBeforeThem)
{
    auto server = TestCompany::shared().server();
    // The second server object lets the row be written from outside the first one, so that the
    // reads on both sides can be compared.
    auto other = TestCompany::shared().server();
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    const QString code = TestCompany::uniqueCode(QStringLiteral("RD"));
    const QString sql = QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE = '%1'").arg(code);
    // Reading before the row exists matters: if the transaction kept for reads held on to the
    // state it saw here, the insert that follows would stay invisible and the next checks would
    // fail.
    EXPECT_EQ(scalar(*server, sql), QString());
    EXPECT_TRUE(agent->FindKeyByRef(QStringLiteral("Code"), code).isNull());
    ownerRun(*other, QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES (?, 'first')"), {code});
    EXPECT_EQ(scalar(*server, sql), QStringLiteral("first"));
    EXPECT_EQ(agent->FindKeyByRef(QStringLiteral("Code"), code).toString(), code);
    // This change comes from the first server's own connection, the earlier one from the other
    // server's. Both servers must then read 'second'.
    ownerRun(*server, QStringLiteral("UPDATE AGENT SET DESCRIPTION = 'second' WHERE CODE = ?"), {code});
    EXPECT_EQ(scalar(*server, sql), QStringLiteral("second"));
    EXPECT_EQ(scalar(*other, sql), QStringLiteral("second"));
}

// A text that does not prepare is refused with Firebird's message, and the reads go on.
TEST(Reads, GoOnAfterATextThatDoesNotPrepare)
{
    auto server = TestCompany::shared().server();
    // The failure is repeated with a good read after each round, so a statement or transaction
    // left broken by a refused text would show up in the next query.
    for (int i = 0; i < 3; ++i) {
        try {
            server->DBManager().Execute(QStringLiteral("SELECT NOSUCHCOLUMN FROM AGENT"));
            ADD_FAILURE() << "an unknown column was accepted";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String("NOSUCHCOLUMN"))) << error.message().toStdString();
        }
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '----'")), QStringLiteral("----"));
    }
}

// A caller's text has no values to bind: a parameter marker in it is refused, while a question
// mark inside a literal is only a character of the literal.
TEST(Reads, AParameterMarkerIsRefusedAndAQuestionMarkInALiteralIsText)
{
    auto server = TestCompany::shared().server();
    try {
        server->DBManager().Execute(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = ?"));
        ADD_FAILURE() << "a text with a parameter ran";
    } catch (const AppError &error) {
        // The message is compared as well as the type, since an AppError for some other reason
        // would otherwise pass as the refusal of the marker.
        EXPECT_TRUE(error.message().contains(QLatin1String("takes 1 values"))) << error.message().toStdString();
    }
    // The literal must come through unchanged: '?' joined to the code '----' reads "?----". The
    // second text compares with a literal question mark and so finds no agent, where a marker
    // would have been refused.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT '?' || CODE FROM AGENT WHERE CODE = '----'")), QStringLiteral("?----"));
    EXPECT_EQ(query(*server, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '?'"))->recordCount(), 0);
}

// Every text reads as it was stored, whatever the column's kind and nullability.
struct Text
{
    const char *name;
    const char *sql; // %1: the code of an agent stored with ISACTIVE 'T', %2: one with ISACTIVE Null
    const char *expected;
    // A null reads as an empty text through asString, so this flag is what tells a stored null
    // from an empty string.
    bool null;
};

// Firebird pads CHAR values with blanks up to the declared length, so CAST('AB' AS CHAR(5))
// carries three that must not reach the caller. Leading blanks, and trailing ones in a VARCHAR,
// belong to the value and stay. The aggregate reads one 'T' and one null; MAX skips the null and
// gives "T".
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
    // This runs once for each suite that uses the fixture: for Kinds/Texts and again for the plain
    // Texts test below. Each run stores two new agents, and the codes are static because the
    // set-up happens before any fixture object exists.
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
    // Texts without a marker pass through unchanged, which replace allows and QString::arg would
    // warn about.
    sql.replace(QLatin1String("%1"), active).replace(QLatin1String("%2"), blank);
    auto rows = query(*server, sql);
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->isNull(0), GetParam().null);
    EXPECT_EQ(rows->asString(0), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Texts, ::testing::ValuesIn(texts), [](const auto &info) { return std::string(info.param.name); });

// TEST_F supplies no parameter, so GetParam must not be called here; only the stored codes of the
// fixture are used.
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
    // The higher key is inserted first, so a search that merely took the first row in storage
    // order would be likely to answer 2100000002 and fail.
    ownerRun(*server, sql, {2100000002, docNo, QStringLiteral("400-B002")});
    ownerRun(*server, sql, {2100000001, docNo, QStringLiteral("400-A001")});
    auto invoice = server->BizObjects().Find(QStringLiteral("AP_PI"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(invoice->FindKeyByRef(QStringLiteral("DocNo"), docNo).toLongLong(), 2100000001);
    // A number that no invoice has gives a null key, not zero or an exception.
    EXPECT_TRUE(invoice->FindKeyByRef(QStringLiteral("DocNo"), docNo + QStringLiteral("-NONE")).isNull());
}

} // namespace
