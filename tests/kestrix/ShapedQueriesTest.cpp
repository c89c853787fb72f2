/*
 * Checks two stages of running a filtered SELECT: turning its text into a shape, with plain string
 * literals of the filter replaced by typed parameters, and answering texts through a cache of
 * prepared shapes. The first half is pure text work and compares the shape and the lifted values
 * with tables of expected results. The second half runs against a table in a shared test company
 * and compares whole answers, errors included, byte for byte with those of the same text run as
 * written. The cache tests then count prepares: a shape is merely noted at its first sight and
 * prepared at its second, so the order and number of runs in them matter.
 */
#include "TestCompany.h"

#include "AppError.h"
#include "ReadOnlyQuery.h"
#include "SelectShape.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// The parameter a literal of up to 32 characters becomes.
const QString parameter = QStringLiteral("CAST(? AS VARCHAR(32) CHARACTER SET UTF8)");

// One text and what becomes of it. When nothing is lifted both the shape and the values are empty,
// which is how a caller learns that the text has to run as it stands.
struct ShapeCase
{
    // Ends up in the gtest name, so it must be unique in the table and hold nothing but letters,
    // digits and underscores.
    const char *name;
    // Keep '#' out of these texts and lifted literals within 32 characters: the test turns each
    // '#' of the shape into the one 32-character parameter.
    const char *sql;
    const char *shape; // '#' for each lifted literal; empty: the text runs as written
    // In the order of the markers and with doubled quotes undone: 'O''K''' is expected here as
    // O'K'.
    QStringList values;
};

// The cases mark where the filter starts and ends and which literals inside it are left alone. In
// UnionEnds 'A' is lifted, but 'B' and 'C' stay because the first filter is over at UNION. In
// StartingWithIsNoEnd the word WITH must not be taken for WITH LOCK, so 'T' after it is still
// lifted. Patterns stay in the text while a plain literal beside them is lifted, as 'T' is in
// LikePatternExpressionStays. A text with a ? of its own is left whole, even though its 'T' alone
// would qualify.
const ShapeCase shapeCases[] = {
    {"InList", "SELECT CODE FROM AGENT WHERE CODE IN ('X1', 'X2')", "SELECT CODE FROM AGENT WHERE CODE IN (#, #)", {"X1", "X2"}},
    {"DoubledQuoteIsOneQuote", "SELECT CODE FROM AGENT WHERE CODE = 'O''K'''", "SELECT CODE FROM AGENT WHERE CODE = #", {"O'K'"}},
    {"EmptyLiteral", "SELECT CODE FROM AGENT WHERE CODE <> ''", "SELECT CODE FROM AGENT WHERE CODE <> #", {""}},
    {"NumbersStay", "SELECT CODE FROM AGENT WHERE ID = 5 AND CODE = 'A'", "SELECT CODE FROM AGENT WHERE ID = 5 AND CODE = #", {"A"}},
    {"SelectListLiteralStays", "SELECT 'x' || CODE, CAST('y' AS CHAR(3)) FROM AGENT WHERE CODE = 'A'",
     "SELECT 'x' || CODE, CAST('y' AS CHAR(3)) FROM AGENT WHERE CODE = #", {"A"}},
    {"JoinConditionStays", "SELECT A.CODE FROM AGENT A JOIN AREA B ON B.CODE = 'J' WHERE A.CODE = 'A'",
     "SELECT A.CODE FROM AGENT A JOIN AREA B ON B.CODE = 'J' WHERE A.CODE = #", {"A"}},
    {"SubqueryInFilterLifted", "SELECT CODE FROM AGENT WHERE CODE IN (SELECT CODE FROM AREA WHERE DESCRIPTION = 'd')",
     "SELECT CODE FROM AGENT WHERE CODE IN (SELECT CODE FROM AREA WHERE DESCRIPTION = #)", {"d"}},
    {"WhereOfADerivedTableIsNotTheFilter", "SELECT CODE FROM (SELECT CODE FROM AGENT WHERE CODE = 'A') WHERE CODE <> 'B'",
     "SELECT CODE FROM (SELECT CODE FROM AGENT WHERE CODE = 'A') WHERE CODE <> #", {"B"}},
    {"UnionEnds", "SELECT CODE FROM AGENT WHERE CODE = 'A' UNION SELECT 'B' FROM AREA WHERE CODE = 'C'",
     "SELECT CODE FROM AGENT WHERE CODE = # UNION SELECT 'B' FROM AREA WHERE CODE = 'C'", {"A"}},
    {"OrderByEnds", "SELECT CODE FROM AGENT WHERE CODE > 'A' ORDER BY IIF(CODE = 'B', 0, 1)",
     "SELECT CODE FROM AGENT WHERE CODE > # ORDER BY IIF(CODE = 'B', 0, 1)", {"A"}},
    {"GroupByEnds", "SELECT COUNT(*) FROM AGENT WHERE CODE > 'A' GROUP BY ISACTIVE HAVING MAX(CODE) <> 'B'",
     "SELECT COUNT(*) FROM AGENT WHERE CODE > # GROUP BY ISACTIVE HAVING MAX(CODE) <> 'B'", {"A"}},
    {"WithLockEnds", "SELECT CODE FROM AGENT WHERE CODE = 'A' WITH LOCK", "SELECT CODE FROM AGENT WHERE CODE = # WITH LOCK", {"A"}},
    {"StartingWithIsNoEnd", "SELECT CODE FROM AGENT WHERE CODE STARTING WITH 'A' AND ISACTIVE = 'T'",
     "SELECT CODE FROM AGENT WHERE CODE STARTING WITH # AND ISACTIVE = #", {"A", "T"}},
    {"LikeStays", "SELECT CODE FROM AGENT WHERE CODE LIKE 'A%'", "", {}},
    {"LikePatternExpressionStays", "SELECT CODE FROM AGENT WHERE CODE LIKE 'A' || '%' AND ISACTIVE = 'T'",
     "SELECT CODE FROM AGENT WHERE CODE LIKE 'A' || '%' AND ISACTIVE = #", {"T"}},
    {"LikeInParenthesesStays", "SELECT CODE FROM AGENT WHERE (CODE NOT LIKE 'A%') OR CODE = 'B'",
     "SELECT CODE FROM AGENT WHERE (CODE NOT LIKE 'A%') OR CODE = #", {"B"}},
    {"EscapeStays", "SELECT CODE FROM AGENT WHERE CODE LIKE 'A!%' ESCAPE '!' AND CODE <> 'B'",
     "SELECT CODE FROM AGENT WHERE CODE LIKE 'A!%' ESCAPE '!' AND CODE <> #", {"B"}},
    {"SimilarToStays", "SELECT CODE FROM AGENT WHERE CODE SIMILAR TO 'A[0-9]*' OR CODE = 'B'",
     "SELECT CODE FROM AGENT WHERE CODE SIMILAR TO 'A[0-9]*' OR CODE = #", {"B"}},
    {"ContainingStays", "SELECT CODE FROM AGENT WHERE DESCRIPTION CONTAINING 'x'", "", {}},
    {"TypedLiteralsStay",
     "SELECT CODE FROM AGENT WHERE D = DATE '2024-01-01' AND T > TIMESTAMP '2024-01-01 00:00' AND C = _UTF8 'a' AND "
     "E = _WIN1252'b' AND B = X'41' AND Q = q'{it's}' AND CODE = 'A'",
     "SELECT CODE FROM AGENT WHERE D = DATE '2024-01-01' AND T > TIMESTAMP '2024-01-01 00:00' AND C = _UTF8 'a' AND "
     "E = _WIN1252'b' AND B = X'41' AND Q = q'{it's}' AND CODE = #",
     {"A"}},
    {"CommentsHoldingQuotes", "SELECT CODE /* it's */ FROM AGENT -- don't\nWHERE CODE = 'A' /* 'B' */",
     "SELECT CODE /* it's */ FROM AGENT -- don't\nWHERE CODE = # /* 'B' */", {"A"}},
    {"QuotedNameHoldingQuotes", "SELECT \"it's \"\"x\"\" WHERE\" FROM AGENT WHERE \"a'b\" = 'A'",
     "SELECT \"it's \"\"x\"\" WHERE\" FROM AGENT WHERE \"a'b\" = #", {"A"}},
    {"CommentBeforeSelect", "/* first */ SELECT CODE FROM AGENT WHERE CODE = 'A'", "/* first */ SELECT CODE FROM AGENT WHERE CODE = #",
     {"A"}},
    {"ParameterMarker", "SELECT CODE FROM AGENT WHERE CODE = ? AND ISACTIVE = 'T'", "", {}},
    {"QuestionMarkInLiteral", "SELECT CODE FROM AGENT WHERE CODE = '?'", "SELECT CODE FROM AGENT WHERE CODE = #", {"?"}},
    {"NotASelect", "UPDATE AGENT SET DESCRIPTION = 'd' WHERE CODE = 'A'", "", {}},
    {"CommonTableExpression", "WITH A AS (SELECT CODE FROM AGENT) SELECT CODE FROM A WHERE CODE = 'A'", "", {}},
    {"UnterminatedLiteral", "SELECT CODE FROM AGENT WHERE CODE = 'A", "", {}},
    {"UnterminatedComment", "SELECT CODE FROM AGENT WHERE CODE = 'A' /* no end", "", {}},
    {"NoFilter", "SELECT 'A' FROM AGENT", "", {}},
    {"KeywordsInAnyCase", "select code from agent Where code Like 'A%' or code = 'B' order by iif(code = 'C', 0, 1)",
     "select code from agent Where code Like 'A%' or code = # order by iif(code = 'C', 0, 1)", {"B"}},
    // a dotless i is an I in upper case: "lıke" reads as LIKE, as the database's own upper case would
    {"KeywordWithALetterOfAnotherScript", "SELECT CODE FROM AGENT WHERE CODE lıke 'A%' OR CODE = 'B'",
     "SELECT CODE FROM AGENT WHERE CODE lıke 'A%' OR CODE = #", {"B"}},
    {"WordsThatOnlyBeginWithAKeyword", "SELECT CODE FROM AGENT WHERE CONTAININGS = 'A' AND ORDERS = 'B' AND LIKELY = 'C'",
     "SELECT CODE FROM AGENT WHERE CONTAININGS = # AND ORDERS = # AND LIKELY = #", {"A", "B", "C"}},
};

// Holds no state, as the shape is worked out from the text alone and needs no server.
class Shapes : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(Shapes, LiftOnlyTheFiltersPlainLiterals)
{
    // Read as UTF-8 because one case holds a dotless i, which would come out as two wrong
    // characters if read as Latin-1.
    const SelectShape shape = SelectShape::of(QString::fromUtf8(GetParam().sql));
    // An empty expected shape has no '#' to replace and stays empty, so this line also checks that
    // a text is left alone.
    EXPECT_EQ(shape.text.toStdString(), QString::fromUtf8(GetParam().shape).replace(QLatin1Char('#'), parameter).toStdString());
    QStringList values;
    for (const QVariant &value : shape.values)
        values << value.toString();
    // The order counts as well as the content: parameters are bound by position, so two swapped
    // values would filter by the wrong texts.
    EXPECT_EQ(values, GetParam().values);
}

// The prefix names this suite Texts/Shapes, which keeps it apart from the plain Shapes suite of
// the next test, so the two may have different fixture classes.
INSTANTIATE_TEST_SUITE_P(Texts, Shapes, ::testing::ValuesIn(shapeCases), [](const auto &info) { return std::string(info.param.name); });

// The parameter is as long as the literal, counted in characters, rounded up, up to the longest
// text a parameter can hold; a longer literal stays.
TEST(Shapes, ParameterLengthFollowsTheLiteralsCharacters)
{
    // The pairs sit on both sides of the limits: 32 characters fit the smallest parameter and 33
    // need the next, 64. Twenty é are 40 bytes in UTF-8 and still get 32, so bytes are not what is
    // counted. At the top, UTF8 needs up to four bytes a character, and 8191 × 4 = 32764 just fits
    // Firebird's limit of 32765 bytes for a VARCHAR.
    const struct
    {
        QString literal;
        const char *length; // empty: the literal stays
    } cases[] = {
        {QString(32, QLatin1Char('a')), "32"},
        {QString(33, QLatin1Char('a')), "64"},
        {QString(20, QChar(0x00E9)), "32"},
        {QString::fromUtf8("\xF0\x9F\x98\x80").repeated(32), "32"}, // outside the basic plane: two UTF-16 units each
        {QString(8191, QLatin1Char('a')), "8191"},
        {QString(8192, QLatin1Char('a')), ""},
    };
    for (const auto &c : cases) {
        // Counts UTF-16 units, so the case outside the basic plane shows as 64, not 32.
        SCOPED_TRACE(c.literal.size());
        const SelectShape shape = SelectShape::of(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = '%1'").arg(c.literal));
        // The long literal is the one candidate in the text, so nothing is lifted and the shape is
        // empty rather than a copy of the text.
        if (*c.length == 0) {
            EXPECT_TRUE(shape.text.isEmpty());
            continue;
        }
        EXPECT_EQ(shape.text, QStringLiteral("SELECT CODE FROM AGENT WHERE CODE = CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)").arg(QLatin1String(c.length)));
        // The value is the whole literal, neither cut nor padded to the length of its parameter.
        EXPECT_EQ(shape.values, QVariantList{c.literal});
    }
}

// Texts through Execute against the same texts prepared as written, on a table of every kind a
// filter compares texts with.
class ShapedQueries : public ::testing::Test
{
protected:
    // Made once for the program: both suites below share it.
    static void SetUpTestSuite()
    {
        // Googletest calls this once for each suite built on the fixture, and a second CREATE
        // TABLE of the same name would fail.
        static bool made = false;
        if (made)
            return;
        // Set before the work, so a failed attempt is not repeated by the next suite.
        made = true;
        auto server = TestCompany::shared().server();
        CompanyDatabase::Scope scope(server->database());
        QSqlQuery query(server->database().db());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE KX_SHAPES (CODE VARCHAR(10), FIXED CHAR(6), DT DATE, N NUMERIC(18,2), "
                                              "I INTEGER, \"it's \"\"odd\"\"\" VARCHAR(5))")))
            << query.lastError().text().toStdString();
        // Firebird makes a new table usable at commit, so the inserts need the table committed
        // first and a scope of their own.
        scope.commit();
        // The rows are chosen for what a comparison could get wrong: blanks inside a CHAR value, a
        // row of NULLs with a quote in its code, letters of two bytes, and values that fill CODE
        // and FIXED to the last character. The full ones would match an overlong literal if it
        // were cut to the column's length.
        const char *rows[] = {
            "INSERT INTO KX_SHAPES VALUES ('S1', 'ab', '2024-02-29', 12.5, 7, 'one')",
            "INSERT INTO KX_SHAPES VALUES ('S2', 'cd  e', '2024-03-01', -3, 8, 'two')",
            "INSERT INTO KX_SHAPES VALUES ('O''K', NULL, NULL, NULL, NULL, NULL)",
            "INSERT INTO KX_SHAPES VALUES ('\xc3\xa9t\xc3\xa9', '\xc3\xa9', '2023-12-31', 0, 0, 'three')",
            "INSERT INTO KX_SHAPES VALUES ('ABCDEFGHIJ', 'ABCDEF', '2024-01-01', 1, 1, 'four')",
        };
        CompanyDatabase::Scope insert(server->database());
        for (const char *row : rows)
            server->database().run(QString::fromUtf8(row));
        insert.commit();
    }

    // Each test gets a server of its own on the shared company.
    void SetUp() override { server = TestCompany::shared().server(); }

    // Belongs to the database of this test's server, so its counters reflect the texts sent
    // through that same server.
    ShapeCache &cache() { return server->database().readerShapes(); }

    // The text's answer through the kept statements and as written; an error answers its text.
    QByteArray answer(const QString &sql, bool asWritten)
    {
        // Errors become bytes too, so a failing text can be compared between the two ways like any
        // other answer. Exceptions other than AppError are not caught and fail the test.
        try {
            return asWritten ? ReadOnlyQuery::packetAsWritten(server->database(), sql) : server->DBManager().Execute(sql);
        } catch (const AppError &error) {
            return "error: " + error.message().toUtf8();
        }
    }

    std::unique_ptr<StandInServer> server;
};

// The row count is checked on the text as written, so that two equally wrong answers do not pass
// for a match.
struct SameCase
{
    const char *name;
    const char *sql;
    int rows; // -1: an error
};

// The cases lean on conversions that a typed parameter could change. In DateAsText '1.3.2024' is
// day first, the 1st of March: no row is later, so the first condition alone gives the one row;
// read as the 3rd of January it would let in S2 as well. In NumberAsText '12.50' finds S1 by its
// 12.5 and '8' finds S2, making two. In EmptyText the row of NULLs is the one that COALESCE turns
// into an empty text.
const SameCase sameCases[] = {
    {"InList", "SELECT CODE, FIXED, DT, N FROM KX_SHAPES WHERE CODE IN ('S1', 'S2', 'none') ORDER BY CODE", 2},
    {"TrailingBlanksOnVarchar", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'S1   '", 1},
    {"TrailingBlanksOnChar", "SELECT CODE FROM KX_SHAPES WHERE FIXED = 'cd  e ' OR FIXED = 'ab'", 2},
    {"DoubledQuote", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'O''K'", 1},
    {"WideCharacters", "SELECT CODE, FIXED FROM KX_SHAPES WHERE CODE = '\xc3\xa9t\xc3\xa9' AND FIXED = '\xc3\xa9'", 1},
    {"LongerThanTheColumn", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ'", 0},
    {"LongerThanTheColumnsBytes", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'ABCDEFGHIJ\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9'", 0},
    // Cut to the column's 40 bytes, the text would be the code and blanks.
    {"LongerThanTheColumnAfterBlanks", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'ABCDEFGHIJ                              X'", 0},
    {"LongerThanTheCharColumn", "SELECT CODE FROM KX_SHAPES WHERE FIXED = 'ABCDEFG'", 0},
    {"DateAsText", "SELECT CODE FROM KX_SHAPES WHERE DT = '2024-02-29' OR DT > '1.3.2024'", 1},
    {"NumberAsText", "SELECT CODE FROM KX_SHAPES WHERE N = '12.50' OR I = '8'", 2},
    {"TextExpressions", "SELECT CODE FROM KX_SHAPES WHERE CODE || '-' || FIXED = 'S1-ab' OR SUBSTRING(CODE FROM 1 FOR 1) = 'A'", 2},
    {"EmptyText", "SELECT CODE FROM KX_SHAPES WHERE COALESCE(FIXED, '') = ''", 1},
    {"Like", "SELECT CODE FROM KX_SHAPES WHERE CODE LIKE 'S%' AND FIXED <> 'x' ORDER BY CODE", 2},
    {"StartingWith", "SELECT CODE FROM KX_SHAPES WHERE CODE STARTING WITH 'S' ORDER BY CODE", 2},
    {"LiteralInTheSelectList", "SELECT 'x' AS K, CODE || 'y' FROM KX_SHAPES WHERE CODE = 'S1'", 1},
    {"Union", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'S1' UNION SELECT 'ZZ' FROM RDB$DATABASE", 2},
    {"CommentHoldingAQuote", "SELECT CODE FROM KX_SHAPES /* it's */ WHERE CODE = 'S2' -- don't\n", 1},
    {"QuotedName", "SELECT \"it's \"\"odd\"\"\" FROM KX_SHAPES WHERE \"it's \"\"odd\"\"\" = 'two'", 1},
    {"SubqueryInTheFilter", "SELECT CODE FROM KX_SHAPES WHERE CODE IN (SELECT CODE FROM KX_SHAPES WHERE FIXED = 'ab')", 1},
    {"CaseInTheFilter", "SELECT CODE FROM KX_SHAPES WHERE CASE WHEN CODE = 'S1' THEN 'yes' ELSE 'no' END = 'yes'", 1},
    {"NotADate", "SELECT CODE FROM KX_SHAPES WHERE DT = 'not a date'", -1},
    {"NotANumber", "SELECT CODE FROM KX_SHAPES WHERE I = 'seven'", -1},
    {"TooLargeANumber", "SELECT CODE FROM KX_SHAPES WHERE I = '99999999999'", 0},
    {"UnknownColumnAfterALiteral", "SELECT CODE FROM KX_SHAPES WHERE CODE = 'x' AND NOSUCH = 'y'", -1},
};

// Takes the table and server from ShapedQueries and adds the parameter through the interface
// class, since a second full test base would clash.
class SameAnswers : public ShapedQueries, public ::testing::WithParamInterface<SameCase>
{
};

TEST_P(SameAnswers, AsTheTextAsWritten)
{
    const QString sql = QString::fromUtf8(GetParam().sql);
    // Taken first, as the yardstick for the three runs through the cache below.
    const QByteArray written = answer(sql, true);
    if (GetParam().rows < 0) {
        EXPECT_TRUE(written.startsWith("error: ")) << written.toStdString();
    } else {
        // The blank after ROW keeps longer element names that begin the same way out of the count.
        EXPECT_EQ(written.count("<ROW "), GetParam().rows) << written.toStdString();
    }
    // The shape is seen, then prepared, then its statement is the one kept.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answer(sql, false).toStdString(), written.toStdString()) << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, SameAnswers, ::testing::ValuesIn(sameCases), [](const auto &info) { return std::string(info.param.name); });

// One prepared statement must serve changing values without leaving anything behind from the run
// before.
TEST_F(ShapedQueries, ATextOfAKeptShapeAnswersItsOwnValues)
{
    const QString sql = QStringLiteral("SELECT CODE, N FROM KX_SHAPES WHERE CODE IN ('%1', '%2') ORDER BY CODE");
    // The tests compare counts with a starting value instead of zero, so they don't depend on what
    // was prepared earlier.
    const int prepares = cache().prepares();
    ASSERT_EQ(answer(sql.arg(QStringLiteral("S1"), QStringLiteral("none")), false).count("<ROW "), 1);
    EXPECT_EQ(cache().prepares(), prepares); // seen once: run as written
    // The first pair is the second sight of the shape and causes the prepare; the other three
    // reuse it. They go from two rows to one, to none and back to one, so rows or values left over
    // from an earlier run would show.
    for (const auto &[a, b] : {std::pair{"S2", "S1"}, std::pair{"O'K", "none"}, std::pair{"x", "y"}, std::pair{"S1", "none"}}) {
        SCOPED_TRACE(a);
        // The quote is doubled again to make valid SQL, so O'K travels as 'O''K' and has to be
        // bound as O'K.
        const QString text = sql.arg(QString::fromUtf8(a).replace(QLatin1String("'"), QLatin1String("''")), QLatin1String(b));
        EXPECT_EQ(answer(text, false), answer(text, true));
    }
    // Four texts cost one prepare, and the runs as written add none to the count.
    EXPECT_EQ(cache().prepares(), prepares + 1);
}

// A shape whose text does not prepare is tried once; its texts run as written and answer with
// their own errors (the position an error names is the one in the caller's text).
TEST_F(ShapedQueries, AShapeThatDoesNotPrepareIsTriedOnce)
{
    // NOSUCH is compared with a number, which is not lifted, so texts with different codes share
    // one shape.
    const QString sql = QStringLiteral("SELECT CODE FROM KX_SHAPES WHERE CODE = '%1' AND NOSUCH = 1");
    const QString first = sql.arg(QStringLiteral("S1"));
    const QByteArray error = answer(first, true);
    // In the caller's text NOSUCH starts at column 50. In the shape the 4 characters of 'S1'
    // become a parameter of 41, which would move it to column 87, so the number tells which text
    // the error came from.
    ASSERT_TRUE(error.contains("NOSUCH") && error.contains("column 50")) << error.constData();
    const int prepares = cache().prepares();
    // First sight: no prepare is tried yet.
    EXPECT_EQ(answer(first, false), error);
    // Second sight: the prepare fails, is counted all the same, and the text then runs as written
    // with the same error.
    EXPECT_EQ(answer(first, false), error);
    EXPECT_EQ(cache().prepares(), prepares + 1);
    const QString second = sql.arg(QStringLiteral("S2"));
    EXPECT_EQ(answer(second, false), answer(second, true));
    // Another text of the failed shape does not lead to a new try.
    EXPECT_EQ(cache().prepares(), prepares + 1);
}

// The least recently used shape goes first; the cache holds no more than its capacity.
TEST_F(ShapedQueries, KeepsTheMostRecentlyUsedShapes)
{
    // The number stays in the text while 'S1' is lifted, so each number gives a shape of its own.
    const auto run = [&](int shape) {
        return answer(QStringLiteral("SELECT CODE FROM KX_SHAPES WHERE CODE = 'S1' AND I <> %1").arg(shape), false);
    };
    // Two runs for each shape, one to note it and one to prepare it, fill the cache with
    // statements that are ready.
    for (int i = 0; i < ShapeCache::capacity; ++i) {
        run(i);
        run(i);
    }
    const int prepares = cache().prepares();
    run(0); // used again: now the most recent
    // A shape takes a place as soon as it is seen, before any prepare. Shape 0 was just used, so
    // shape 1 is now the oldest and makes room.
    run(ShapeCache::capacity); // seen: the least recent goes
    EXPECT_EQ(cache().size(), ShapeCache::capacity);
    // Two runs are needed for proof: had shape 0 been dropped, the first would merely note it
    // again and the second would raise the count.
    run(0);
    run(0);
    EXPECT_EQ(cache().prepares(), prepares);
    // The first run notes the shape anew and the second prepares it, hence the one prepare more.
    run(1); // the one that went is new again
    run(1);
    EXPECT_EQ(cache().prepares(), prepares + 1);
}

} // namespace
