/*
 * Checks that codes are looked up in the company database correctly and with as few statements as
 * the rules allow. VerifyRecord answers from the verify cache where it can and otherwise sends a
 * query; PrefetchRecords asks many codes at once, and EndPrefetch ends the use of those answers.
 * The fixture records the statements sent through its CountingKestrix, so a test can tell a cached
 * answer from an asked one. Company rows are inserted once for the suite, while the connection,
 * cache and verifier are new for each test.
 */
#include "RecordVerifier.h"

#include "ServicesCompany.h"

#include "AppError.h"
#include "MemTable.h"

#include <gtest/gtest.h>

// Statements and cache keys readable in failure messages.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

// What the verify cache holds: table/key of every key Kestrix confirmed, sorted.
QStringList cachedKeys(MemTable &cache, const QString &table = QString())
{
    // An empty table name takes in the keys of all tables. The condition is left out, so a code
    // confirmed under two conditions appears twice.
    QStringList keys;
    for (int row = 0; row < cache.recordCount(); ++row) {
        const QString name = cache.cellText(row, cache.fieldIndex(QStringLiteral("ABizObj")));
        if (table.isEmpty() || name == table)
            keys << name + "/" + cache.cellText(row, cache.fieldIndex(QStringLiteral("AKeyValue")));
    }
    // Sets and single rows may confirm the same codes in a different order, so the keys are sorted
    // before they are compared.
    keys.sort();
    return keys;
}

class RecordVerifierTest : public testing::Test
{
protected:
    // These rows go in through the company and not through a fixture's connection, so they do not
    // count as asked. They supply a plain code, one with a quote, an empty one, and an item with
    // both a number key and a unit.
    static void SetUpTestSuite()
    {
        ServicesCompany &company = ServicesCompany::shared();
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES ('JOHN', 'John')"));
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES (?, 'Quoted')"), {QStringLiteral("O'Neil")});
        company.run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES ('', 'Empty code')"));
        company.run(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) VALUES (9001, 'PEN', 'Pen')"));
        company.run(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('PEN', 'BOX', 12, 0)"));
    }

    void SetUp() override
    {
        DefineVerifyCache(cache);
        // The return type is written out because a lambda would otherwise deduce a value and
        // return a copy. The verifier has to reach the fixture's own objects, whose contents the
        // tests inspect.
        context.bizApp = [this]() -> KxServer & { return kestrix; };
        context.verifyCache = [this]() -> MemTable & { return cache; };
        // Read at each call, so a test can switch the mode halfway by setting the member.
        context.isClrData = [this] { return isClrData; };
        context.resultTable = [this] { return &cdsData; };
    }

    int asked() const { return int(kestrix.statements.size()); }

    // Asks the codes in sets through the fixture's verifier and row by row through a verifier of
    // its own, expecting the same answers and the same cache; gives the statements the set sent,
    // then those the rows still sent.
    std::pair<QStringList, QStringList> compareWithRowByRow(const QString &table, const QString &keyField,
                                                            const QStringList &codes)
    {
        CountingKestrix oracleKestrix{ServicesCompany::shared().location};
        MemTable oracleCache;
        DefineVerifyCache(oracleCache);
        // The copy keeps the mode and the result table of the fixture but gets its own connection
        // and cache. The second verifier thus cannot profit from what the first one has confirmed.
        ServiceContext oracleContext = context;
        oracleContext.bizApp = [&]() -> KxServer & { return oracleKestrix; };
        oracleContext.verifyCache = [&]() -> MemTable & { return oracleCache; };
        RecordVerifier rowByRow{oracleContext};

        const int before = asked();
        verifier.PrefetchRecords(table, keyField, codes);
        // Marks the border in the statement list: what comes before it was sent by the sets, what
        // follows by the rows.
        const int inSets = asked();
        for (const QString &code : codes) {
            SCOPED_TRACE(code.left(60).toStdString());
            EXPECT_EQ(verifier.VerifyRecord(table, keyField, QString(), code), rowByRow.VerifyRecord(table, keyField, QString(), code));
        }
        // Ends the use of the set's answers, including those about missing codes, before the
        // caches are compared.
        verifier.EndPrefetch();
        // Limited to the one table because the fixture's cache may still hold keys of an earlier
        // case, while the other cache starts empty.
        EXPECT_EQ(cachedKeys(cache, table), cachedKeys(oracleCache, table));
        return {kestrix.statements.mid(before, inSets - before), kestrix.statements.mid(inSets)};
    }

    CountingKestrix kestrix{ServicesCompany::shared().location};
    MemTable cache;
    MemTable cdsData;
    int isClrData = 0;
    ServiceContext context;
    // Built before SetUp fills the context, so it depends on seeing that same object later; a copy
    // taken here would have empty callbacks.
    RecordVerifier verifier{context};
};

TEST_F(RecordVerifierTest, AnExistingCodeAskedTwiceCostsOneQuery)
{
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    // The second answer comes from the cache, which the first one filled.
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE Code='JOHN'");
    EXPECT_EQ(cache.recordCount(), 1);
    EXPECT_EQ(cdsData.recordCount(), 1) << "the query's rows land in the main window's table";
}

TEST_F(RecordVerifierTest, AMissingCodeIsAskedEveryTimeAndNeverCached)
{
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    // Only confirmed codes are kept, so a code that is added between two calls would be found by
    // the second.
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(cache.recordCount(), 0);
}

TEST_F(RecordVerifierTest, ClearedCacheDataAsksEveryTimeButStillAddsNothingTwice)
{
    // Fills the cache first. With the mode set to 1 the key is then not looked up for an answer,
    // which gives 1 + 2 statements, but it is still checked before adding, so one record remains.
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    isClrData = 1;
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_EQ(asked(), 3);
    EXPECT_EQ(cache.recordCount(), 1);
}

TEST_F(RecordVerifierTest, AConditionIsPartOfTheKey)
{
    const QString johnOnly = QStringLiteral("Code='JOHN' AND Description='John'");
    const QString wrongDescription = QStringLiteral("Code='JOHN' AND Description='Other'");
    // A condition replaces the usual comparison in the statement, and the key value then serves
    // only as part of the cache key.
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", johnOnly, QStringLiteral("JOHN")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", wrongDescription, QStringLiteral("JOHN")))
        << "a key confirmed under one condition is not confirmed under another";
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", johnOnly, QStringLiteral("JOHN")));
    // The third call repeats the first and is answered by the cache; the refused condition was
    // asked but not kept.
    EXPECT_EQ(asked(), 2);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_EQ(asked(), 3) << "no condition is another key again";
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE " + johnOnly);
}

TEST_F(RecordVerifierTest, NamesAreKeysAsWrittenAndValuesCompareExactly)
{
    EXPECT_TRUE(verifier.VerifyRecord("ST_Item", "Code", QString(), QStringLiteral("PEN")));
    EXPECT_TRUE(verifier.VerifyRecord("ST_ITEM", "Code", QString(), QStringLiteral("PEN")));
    // Firebird treats both spellings of the unquoted name as one table, but the cache keeps them
    // apart and so asks twice. That costs a query and not a wrong answer.
    EXPECT_EQ(asked(), 2);
    EXPECT_FALSE(verifier.VerifyRecord("ST_ITEM", "Code", QString(), QStringLiteral("pen")));
    EXPECT_EQ(asked(), 3);
}

TEST_F(RecordVerifierTest, AQuoteInTheKeyReachesFirebirdIntact)
{
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("O'Neil")));
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE Code='O''Neil'");
    // With its quotes doubled the whole text is one literal, which equals no code; read as SQL it
    // would match every row.
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("x' OR '1'='1")));
}

TEST_F(RecordVerifierTest, NullAsksNothingAndTheEmptyTextIsAsked)
{
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QVariant()));
    // A null that carries the text type is still a null, unlike the empty text below, for which
    // the company holds an agent.
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QVariant(QMetaType(QMetaType::QString))));
    EXPECT_EQ(asked(), 0);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("")));
    EXPECT_EQ(asked(), 1);
}

TEST_F(RecordVerifierTest, KeysLongerThanTheColumnAreNotCut)
{
    // The key is 250 characters, more than the 200 that the cache column of a later test is
    // defined with.
    const QString longKey = QString(250, QLatin1Char('K'));
    const QString condition = QStringLiteral("Code='JOHN'");
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, longKey));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='NOBODY'"), longKey.left(200)));
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, longKey));
    // The third call must find the full key. If the cache held it cut to 200 characters, the
    // comparison would fail and a third statement would be sent.
    EXPECT_EQ(asked(), 2);
}

// A code longer than any key Kestrix holds is not found, without a statement Firebird would refuse
// as a whole; trailing blanks do not count, as they do not in Firebird's comparison.
TEST_F(RecordVerifierTest, CodesLongerThanAnyKeyAreNotFoundUnasked)
{
    struct Case
    {
        const char *name;
        QString code;
        bool found;
        QString statementEnd; // empty: nothing asked
    };
    // The limit lies at 8191 characters: that many are asked, 8192 are not. It counts characters
    // and not UTF-16 units, since 8191 emoji take 16382 units and are still asked. The last case
    // falls back under the limit once its trailing blanks are dropped.
    const Case cases[] = {
        {"HugeCode", QString(300000, QLatin1Char('K')), false, {}},
        {"HugeQuotes", QString(40000, QLatin1Char('\'')), false, {}},
        {"LongerThanTheLongestColumn", QString(8192, QChar(0x20AC)), false, {}},
        {"LongestHoldable", QString(8191, QLatin1Char('K')), false, "Code='" + QString(8191, QLatin1Char('K')) + "'"},
        {"LongestHoldableInSurrogatePairs", QString(8191, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600")), false,
         QStringLiteral("\U0001F600'")},
        {"FoundCodeWithHugeTrailingBlanks", "JOHN" + QString(300000, QLatin1Char(' ')), true, "Code='JOHN'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the count afresh, so each case sees just its own statement.
        kestrix.statements.clear();
        EXPECT_EQ(verifier.VerifyRecord("AGENT", "Code", QString(), c.code), c.found);
        if (c.statementEnd.isEmpty())
            EXPECT_EQ(asked(), 0);
        else
            EXPECT_TRUE(asked() == 1 && kestrix.statements.first().endsWith(c.statementEnd));
    }
}

TEST_F(RecordVerifierTest, NamesThatAreNoPlainIdentifiersAreRefusedUnasked)
{
    struct Case
    {
        const char *name;
        QString table;
        QString keyField;
    };
    // Table and field names go into the statement as they are and cannot be quoted like a value,
    // so they have to be plain identifiers.
    const Case cases[] = {{"TableWithStatement", "AGENT; DELETE FROM AGENT", "Code"},
                          {"TableWithBlank", "AGENT A", "Code"},
                          {"FieldWithComparison", "AGENT", "Code=Code OR 1"},
                          {"EmptyField", "AGENT", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(verifier.VerifyRecord(c.table, c.keyField, QString(), QStringLiteral("JOHN")), AppError);
    }
    EXPECT_EQ(asked(), 0);
    try {
        verifier.VerifyRecord("AGENT", QString(5000, QLatin1Char('-')), QString(), QStringLiteral("JOHN"));
        ADD_FAILURE() << "a name of dashes was taken";
    } catch (const AppError &e) {
        // The message gives the length of the name instead of all 5000 characters.
        EXPECT_LT(e.message().size(), 300) << "the name is quoted cut";
        EXPECT_TRUE(e.message().contains(QLatin1String("5000"))) << e.message().toStdString();
    }
}

TEST_F(RecordVerifierTest, NamesAreCheckedAgainAfterOthersPassed)
{
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_THROW(verifier.VerifyRecord("AGENT; DELETE FROM AGENT", "Code", QString(), QStringLiteral("JOHN")), AppError);
    EXPECT_THROW(verifier.VerifyRecord("AGENT", "Code=Code OR 1", QString(), QStringLiteral("JOHN")), AppError);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    // A good pair of names must not make later checks be skipped. The last call is answered by the
    // cache, so one statement is all.
    EXPECT_EQ(asked(), 1);
}

// What a set answers under a condition never hides what the verify cache holds, nor what a later
// set found.
TEST_F(RecordVerifierTest, ASetsAnswerUnderAConditionKeepsTheCacheFirst)
{
    const QString condition = QStringLiteral("Code='JOHN' AND Description='John'");
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, QStringLiteral("JOHN")));
    // Reports the key as missing although the cache has it confirmed; the confirmation must win.
    verifier.PrefetchAnswer("AGENT", "Code", condition, QStringLiteral("JOHN"), false);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, QStringLiteral("JOHN"))) << "the cache confirmed it";

    const QString other = QStringLiteral("Code='JOHN' AND Description<>'Other'");
    verifier.PrefetchAnswer("AGENT", "Code", other, QStringLiteral("JOHN"), false);
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", other, QStringLiteral("JOHN")));
    // A later find replaces the earlier miss for the same key. Neither answer needs a statement,
    // so the count stays at the one from the start.
    verifier.PrefetchAnswer("AGENT", "Code", other, QStringLiteral("JOHN"), true);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", other, QStringLiteral("JOHN"))) << "found by the later set";
    EXPECT_EQ(asked(), 1);
}

TEST_F(RecordVerifierTest, ARefusedStatementReachesTheCallerAndCachesNothing)
{
    EXPECT_THROW(verifier.VerifyRecord("NO_SUCH_TABLE", "Code", QString(), QStringLiteral("JOHN")), AppError);
    EXPECT_EQ(cache.recordCount(), 0);
}

TEST_F(RecordVerifierTest, AClosedCacheFailsAsTheTableDoes)
{
    // The error of the closed table must reach the caller and not be taken for a code that is
    // missing.
    cache.close();
    EXPECT_THROW(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")), AppError);
}

TEST_F(RecordVerifierTest, ACacheDefinedWithoutTheConditionIsDefinedAgain)
{
    // Builds the cache without the ACondition field. Left like that, the key confirmed by the
    // first call would also answer the second, which has another condition.
    cache.clear();
    cache.addField(QStringLiteral("ABizObj"), FieldType::String, 50);
    cache.addField(QStringLiteral("AKeyField"), FieldType::String, 50);
    cache.addField(QStringLiteral("AKeyValue"), FieldType::WideString, 200);
    cache.addField(QStringLiteral("Status"), FieldType::Boolean);
    cache.createDataSet();
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='JOHN'"), QStringLiteral("JOHN")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='NOBODY'"), QStringLiteral("JOHN")));
    EXPECT_GE(cache.fieldIndex(QStringLiteral("ACondition")), 0);
}

// Verification in sets gives the answers and the cache that asking row by row gives, for every
// kind of code: found, missing, repeated, quoted, blank, spelt in a way Firebird takes as equal
// (trailing blanks) or a collation might (case, accents), too long for the column, hostile; and
// for a number key, which Firebird compares after converting the code.
TEST_F(RecordVerifierTest, CodesAskedInSetsGetTheAnswersOfRowByRow)
{
    // With the codes added below this makes 462 entries, 459 of them different, so three
    // statements of up to 200 codes are needed.
    QStringList agents{"JOHN", "O'Neil", "", "JOHN ", "john", QStringLiteral("J\u00D6HN"), "x') OR ('1'='1",
                       QString(40, QLatin1Char('Z')), "JOHN", "NOBODY"};
    for (int i = 0; i < 450; ++i)
        agents << QStringLiteral("NEW%1").arg(i);
    agents << "NEW7" << "O'Neil";
    struct Case
    {
        const char *name;
        QString table;
        QString keyField;
        QStringList codes;
        int sets;
        QStringList rowsStillAsk;
    };
    const Case cases[] = {
        {"TextKey", "AGENT", "Code", agents, 3,
         {"SELECT Code FROM AGENT WHERE Code='JOHN '", "SELECT Code FROM AGENT WHERE Code='john'",
          QStringLiteral("SELECT Code FROM AGENT WHERE Code='J\u00D6HN'")}},
        {"NumberKey", "ST_ITEM", "DocKey", {"9001", "09001", "1", "9001"}, 1,
         {"SELECT DocKey FROM ST_ITEM WHERE DocKey='09001'", "SELECT DocKey FROM ST_ITEM WHERE DocKey='1'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kestrix.statements.clear();
        // Both cases run on one fixture, but on different tables, so the first leaves no answers
        // for the second.
        const auto [sets, rows] = compareWithRowByRow(c.table, c.keyField, c.codes);
        EXPECT_EQ(sets.size(), c.sets) << "200 codes a statement";
        EXPECT_TRUE(sets.value(0).startsWith(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN ('%3', ").arg(c.keyField, c.table, c.codes.first())))
            << sets.value(0).left(200).toStdString();
        EXPECT_EQ(rows, c.rowsStillAsk) << "only codes the set cannot answer for certain are asked again";
    }
    // The added blank stays in the cached key, so the code is stored as it was written.
    EXPECT_TRUE(cachedKeys(cache).contains("AGENT/JOHN ")) << "Firebird ignores trailing blanks";
    EXPECT_TRUE(cachedKeys(cache).contains("ST_ITEM/09001"));
}

TEST_F(RecordVerifierTest, AMissingCodeIsAskedAgainInTheNextVerificationAndAFoundOneNever)
{
    // One statement covers both codes: JOHN goes to the cache, and NOBODY is remembered as missing
    // until EndPrefetch.
    verifier.PrefetchRecords("AGENT", "Code", {"JOHN", "NOBODY"});
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='NOBODY'"), QStringLiteral("NOBODY")))
        << "a condition is asked as it always was";
    // The set and the call with the condition; the plain call for NOBODY was answered from the
    // set.
    EXPECT_EQ(asked(), 2);
    verifier.EndPrefetch();

    // The missing answer is gone after EndPrefetch, so this asks again.
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_EQ(asked(), 3);
    verifier.PrefetchRecords("AGENT", "Code", {"JOHN", "NOBODY"});
    EXPECT_EQ(kestrix.statements.value(3), "SELECT Code FROM AGENT WHERE Code IN ('NOBODY')") << "JOHN is confirmed";
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    // The new set is the fourth statement, and JOHN needs none.
    EXPECT_EQ(asked(), 4);
    EXPECT_FALSE(verifier.VerifyRecord("ST_ITEM", "Code", QString(), QStringLiteral("NOBODY")))
        << "a code is missing only for the table it was asked of";
    EXPECT_EQ(asked(), 5);
}

// Where the set cannot stand for the rows, it asks nothing and the rows go on as before: with
// IsClrData 1, names that are no identifiers, a statement Kestrix refuses, codes too long to list.
TEST_F(RecordVerifierTest, ASetThatCannotBeAskedLeavesTheRowsToAskAsBefore)
{
    isClrData = 1;
    verifier.PrefetchRecords("AGENT", "Code", {"JOHN", "NOBODY"});
    EXPECT_EQ(asked(), 0);
    // In this mode a set could not replace the single questions, since each row is asked anyway.
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_EQ(asked(), 1);
    isClrData = 0;

    EXPECT_NO_THROW(verifier.PrefetchRecords("AGENT; DELETE FROM AGENT", "Code", {"JOHN"}));
    EXPECT_EQ(asked(), 1);
    // The refusal is swallowed here because a set is only a shortcut; the row below raises it to
    // the caller.
    EXPECT_NO_THROW(verifier.PrefetchRecords("NO_SUCH_TABLE", "Code", {"JOHN"}));
    EXPECT_THROW(verifier.VerifyRecord("NO_SUCH_TABLE", "Code", QString(), QStringLiteral("JOHN")), AppError)
        << "the rows meet Kestrix's error where they always did";

    // Too long for a set but well below the limit for a single question, so the row is still
    // asked.
    const QString longCode = QString(2000, QLatin1Char('K'));
    // Taken afresh because the refused table may have added statements, whose number is not fixed
    // here.
    const int before = asked();
    verifier.PrefetchRecords("AGENT", "Code", {longCode});
    EXPECT_EQ(asked(), before);
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), longCode));
    EXPECT_EQ(asked(), before + 1);
}

TEST_F(RecordVerifierTest, VerifyStockAsksEveryTime)
{
    EXPECT_TRUE(verifier.VerifyStock(QStringLiteral("PEN"), QStringLiteral("BOX")));
    EXPECT_TRUE(verifier.VerifyStock(QStringLiteral("PEN"), QStringLiteral("BOX")));
    EXPECT_FALSE(verifier.VerifyStock(QStringLiteral("PEN"), QStringLiteral("CTN")));
    EXPECT_FALSE(verifier.VerifyStock(QStringLiteral("O'PEN"), QStringLiteral("BOX")));
    // Even the repeated pair is asked again, as stock checks do not use the cache. Quotes in a
    // code are handled here too, so O'PEN is merely not found.
    EXPECT_EQ(asked(), 4);
    EXPECT_EQ(cdsData.recordCount(), 0) << "not the main window's table";
}

TEST_F(RecordVerifierTest, VerifyGLAccTakesOnlyPostableAccounts)
{
    struct Case
    {
        const char *name;
        QString code;
        bool postable;
    };
    // The code alone is not enough: control accounts and the root account exist but cannot take
    // postings, so they fail like an unknown code. The quoted text must not turn into a condition
    // that is true for every account.
    const Case cases[] = {{"SalesAccount", "500-000", true},
                          {"DebtorControl", "300-000", false},
                          {"CreditorControl", "400-000", false},
                          {"RootAccount", "_SA_", false},
                          {"Unknown", "999-999", false},
                          {"Empty", "", false},
                          {"Quote", "500-000' OR 'x'='x", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verifier.VerifyGLAcc(c.code), c.postable);
    }
}

} // namespace
