#include "RecordVerifier.h"

#include "ServicesCompany.h"

#include "AppError.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

class RecordVerifierTest : public testing::Test
{
protected:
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
        context.bizApp = [this]() -> KxServer & { return kestrix; };
        context.verifyCache = [this]() -> MemTable & { return cache; };
        context.isClrData = [this] { return isClrData; };
        context.resultTable = [this] { return &cdsData; };
    }

    int asked() const { return int(kestrix.statements.size()); }

    CountingKestrix kestrix{ServicesCompany::shared().location};
    MemTable cache;
    MemTable cdsData;
    int isClrData = 0;
    ServiceContext context;
    RecordVerifier verifier{context};
};

TEST_F(RecordVerifierTest, AnExistingCodeAskedTwiceCostsOneQuery)
{
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE Code='JOHN'");
    EXPECT_EQ(cache.recordCount(), 1);
    EXPECT_EQ(cdsData.recordCount(), 1) << "the query's rows land in the main window's table";
}

TEST_F(RecordVerifierTest, AMissingCodeIsAskedEveryTimeAndNeverCached)
{
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(cache.recordCount(), 0);
}

TEST_F(RecordVerifierTest, ClearedCacheDataAsksEveryTimeButStillAddsNothingTwice)
{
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
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", johnOnly, QStringLiteral("JOHN")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", wrongDescription, QStringLiteral("JOHN")))
        << "a key confirmed under one condition is not confirmed under another";
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", johnOnly, QStringLiteral("JOHN")));
    EXPECT_EQ(asked(), 2);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
    EXPECT_EQ(asked(), 3) << "no condition is another key again";
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE " + johnOnly);
}

TEST_F(RecordVerifierTest, NamesAreKeysAsWrittenAndValuesCompareExactly)
{
    EXPECT_TRUE(verifier.VerifyRecord("ST_Item", "Code", QString(), QStringLiteral("PEN")));
    EXPECT_TRUE(verifier.VerifyRecord("ST_ITEM", "Code", QString(), QStringLiteral("PEN")));
    EXPECT_EQ(asked(), 2);
    EXPECT_FALSE(verifier.VerifyRecord("ST_ITEM", "Code", QString(), QStringLiteral("pen")));
    EXPECT_EQ(asked(), 3);
}

TEST_F(RecordVerifierTest, AQuoteInTheKeyReachesFirebirdIntact)
{
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("O'Neil")));
    EXPECT_EQ(kestrix.statements.value(0), "SELECT Code FROM AGENT WHERE Code='O''Neil'");
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("x' OR '1'='1")));
}

TEST_F(RecordVerifierTest, NullAsksNothingAndTheEmptyTextIsAsked)
{
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QVariant()));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QVariant(QMetaType(QMetaType::QString))));
    EXPECT_EQ(asked(), 0);
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("")));
    EXPECT_EQ(asked(), 1);
}

TEST_F(RecordVerifierTest, KeysLongerThanTheColumnAreNotCut)
{
    const QString longKey = QString(250, QLatin1Char('K'));
    const QString condition = QStringLiteral("Code='JOHN'");
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, longKey));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='NOBODY'"), longKey.left(200)));
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", condition, longKey));
    EXPECT_EQ(asked(), 2);
}

TEST_F(RecordVerifierTest, NamesThatAreNoPlainIdentifiersAreRefusedUnasked)
{
    struct Case
    {
        const char *name;
        QString table;
        QString keyField;
    };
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
        EXPECT_LT(e.message().size(), 300) << "the name is quoted cut";
        EXPECT_TRUE(e.message().contains(QLatin1String("5000"))) << e.message().toStdString();
    }
}

TEST_F(RecordVerifierTest, ARefusedStatementReachesTheCallerAndCachesNothing)
{
    EXPECT_THROW(verifier.VerifyRecord("NO_SUCH_TABLE", "Code", QString(), QStringLiteral("JOHN")), AppError);
    EXPECT_EQ(cache.recordCount(), 0);
}

TEST_F(RecordVerifierTest, AClosedCacheFailsAsTheTableDoes)
{
    cache.close();
    EXPECT_THROW(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")), AppError);
}

TEST_F(RecordVerifierTest, ACacheDefinedWithoutTheConditionIsDefinedAgain)
{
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

// What the verify cache holds, in its order: the keys Kestrix confirmed.
QStringList cachedKeys(MemTable &cache)
{
    QStringList keys;
    for (int row = 0; row < cache.recordCount(); ++row)
        keys << cache.cellText(row, cache.fieldIndex(QStringLiteral("ABizObj"))) + "/"
                    + cache.cellText(row, cache.fieldIndex(QStringLiteral("AKeyValue")));
    keys.sort();
    return keys;
}

// Verification in sets gives the answers and the cache that asking row by row gives, for every
// kind of code: found, missing, repeated, quoted, blank, spelt in a way Firebird takes as equal
// (trailing blanks) or a collation might (case, accents), too long for the column, hostile.
TEST_F(RecordVerifierTest, CodesAskedInSetsGetTheAnswersOfRowByRow)
{
    QStringList codes{"JOHN", "O'Neil", "", "JOHN ", "john", QStringLiteral("J\u00D6HN"), "x') OR ('1'='1",
                      QString(40, QLatin1Char('Z')), "JOHN", "NOBODY"};
    for (int i = 0; i < 450; ++i)
        codes << QStringLiteral("NEW%1").arg(i);
    codes << "NEW7" << "O'Neil";

    CountingKestrix oracleKestrix{ServicesCompany::shared().location};
    MemTable oracleCache;
    DefineVerifyCache(oracleCache);
    ServiceContext oracleContext = context;
    oracleContext.bizApp = [&]() -> KxServer & { return oracleKestrix; };
    oracleContext.verifyCache = [&]() -> MemTable & { return oracleCache; };
    RecordVerifier rowByRow{oracleContext};

    verifier.PrefetchRecords("AGENT", "Code", codes);
    const int inSets = asked();
    EXPECT_EQ(inSets, 3) << "459 distinct codes, 200 a statement";
    EXPECT_TRUE(kestrix.statements.value(0).startsWith("SELECT Code FROM AGENT WHERE Code IN ('JOHN', 'O''Neil', '', "));
    for (const QString &code : std::as_const(codes)) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(verifier.VerifyRecord("AGENT", "Code", QString(), code),
                  rowByRow.VerifyRecord("AGENT", "Code", QString(), code));
    }
    EXPECT_EQ(cachedKeys(cache), cachedKeys(oracleCache));
    EXPECT_TRUE(cachedKeys(cache).contains("AGENT/JOHN "));
    const QStringList perRow = kestrix.statements.mid(inSets);
    EXPECT_EQ(perRow, QStringList({"SELECT Code FROM AGENT WHERE Code='JOHN '", "SELECT Code FROM AGENT WHERE Code='john'",
                                   QStringLiteral("SELECT Code FROM AGENT WHERE Code='J\u00D6HN'")}))
        << "only spellings the set cannot answer for certain are asked again";
}

TEST_F(RecordVerifierTest, AMissingCodeIsAskedAgainInTheNextVerificationAndAFoundOneNever)
{
    verifier.PrefetchRecords("AGENT", "Code", {"JOHN", "NOBODY"});
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QStringLiteral("Code='NOBODY'"), QStringLiteral("NOBODY")))
        << "a condition is asked as it always was";
    EXPECT_EQ(asked(), 2);
    verifier.EndPrefetch();

    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_EQ(asked(), 3);
    verifier.PrefetchRecords("AGENT", "Code", {"JOHN", "NOBODY"});
    EXPECT_EQ(kestrix.statements.value(3), "SELECT Code FROM AGENT WHERE Code IN ('NOBODY')") << "JOHN is confirmed";
    EXPECT_TRUE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("JOHN")));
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
    EXPECT_FALSE(verifier.VerifyRecord("AGENT", "Code", QString(), QStringLiteral("NOBODY")));
    EXPECT_EQ(asked(), 1);
    isClrData = 0;

    EXPECT_NO_THROW(verifier.PrefetchRecords("AGENT; DELETE FROM AGENT", "Code", {"JOHN"}));
    EXPECT_EQ(asked(), 1);
    EXPECT_NO_THROW(verifier.PrefetchRecords("NO_SUCH_TABLE", "Code", {"JOHN"}));
    EXPECT_THROW(verifier.VerifyRecord("NO_SUCH_TABLE", "Code", QString(), QStringLiteral("JOHN")), AppError)
        << "the rows meet Kestrix's error where they always did";

    const QString longCode = QString(2000, QLatin1Char('K'));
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
