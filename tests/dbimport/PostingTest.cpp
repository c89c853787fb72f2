/*
 * Runs DbPosting::post against real Firebird tables and checks what a run wrote, logged, asked and
 * refused. A test puts its cells into a LoadedRows, takes a DbPostContext from it, sets the
 * options it is about, posts, and reads the table again with readBack. The context points into its
 * LoadedRows, which must therefore outlive the call. DbPostingTest runs over both the embedded and
 * the served connection, DbPostingHeldRow over the embedded one alone. Connections are shared by
 * the whole program and posted rows are left in place, so tests are kept apart by unique codes and
 * not by cleaning up.
 */
#include "PostingFixture.h"

#include "AppError.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

// One posting run of a table and what the database holds afterwards. In the cells, queries and
// expected texts %1 stands for a code and %2 for a document key of this case alone.
struct RoutineCase {
    const char *name;
    QString bizType;
    // Goes into the context as it is and is expected back in TAGTYPE; only the two price cases
    // fill it, with "C" and "S".
    QString tagType;
    int buildNo;
    // These serve as file columns and target fields at once, because LoadedRows maps each column
    // onto the field of the same name.
    QStringList columns;
    // A row may be shorter than columns, since LoadedRows pads it with empty texts: the second
    // branch row gives three cells of sixteen.
    QList<QStringList> rows;
    QString endMessage;
    // A pair's query and expected text are both filled with the case's code and document key
    // before they are compared.
    QList<QPair<QString, QString>> readBacks; // query, expected rows
    QString before = {};                      // run before posting
};

// The whole return value of a run, compared for equality; runs that leave marked rows out add a
// line to it.
const QString kPosted = QStringLiteral("Record(s) successfully posted to database");
// Returned by the ST_ITEM_UOM and ST_ITEM_PRICE routines in place of kPosted.
const QString kUpdated = QStringLiteral("Record(s) successfully update");

// Several expected rows differ from their cells on purpose. Dates are read day first, so
// 02/03/2025 is stored as 2025-03-02. An empty price SEQ takes the row's DTLKEY, while a given 5
// stays 5. A service tax row with an empty TAX loses its "6%" rate as well, and its link to the
// document is the DocKey, with DOCNO left NULL. In a bill of material, SEQ keeps the file's 7 and
// 8 at build 823, is replaced by AUTOKEY at 822 although the file says 99 and 98, and stays NULL
// at 821.
QList<RoutineCase> routineCases()
{
    // The queries cast amounts to text so that the database prints its own scale: 2.5 reads as
    // 2.5000 in a quantity and 50.5 as 50.50 in an amount. Ordering by AUTOKEY or DTLKEY gives the
    // order of insertion, because those keys come from a generator. Counting the distinct keys
    // shows that each row drew its own. Empty cells are not treated alike: an empty MINCOST or
    // COMPANY becomes NULL, an empty DISCOUNT or ADDRESS1 stays an empty text.
    return {
        {"SupplierBankAccounts", QStringLiteral("AP_SUPPLIERBANKACC"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("BANK"), QStringLiteral("ACCNO"), QStringLiteral("ACCNAME"), QStringLiteral("IDTYPE"), QStringLiteral("ID")},
         {{QStringLiteral("%1"), QStringLiteral("MBB"), QStringLiteral("%1-1"), QStringLiteral("Tan's Trading"), QStringLiteral("NRIC"), QStringLiteral("880101")},
          {QStringLiteral("%1"), QStringLiteral("PBB"), QStringLiteral("%1-2"), QStringLiteral("Second"), QStringLiteral("BRN"), QStringLiteral("200101")}},
         kPosted,
         {{QStringLiteral("SELECT CODE, BANK, ACCNO, ACCNAME, IDTYPE, ID, TRIM(ISACTIVE), GIRO FROM AP_SUPPLIERBANKACC WHERE CODE='%1' ORDER BY AUTOKEY"),
           QStringLiteral("%1|MBB|%1-1|Tan's Trading|NRIC|880101|T|<null>\n%1|PBB|%1-2|Second|BRN|200101|T|<null>")},
          {QStringLiteral("SELECT COUNT(DISTINCT AUTOKEY) FROM AP_SUPPLIERBANKACC WHERE CODE='%1' AND AUTOKEY IS NOT NULL"), QStringLiteral("2")}}},
        {"OpeningServiceTax", QStringLiteral("SST_TR"), {}, 823,
         {QStringLiteral("DOCNO"), QStringLiteral("DESCRIPTION"), QStringLiteral("TAX"), QStringLiteral("TAXRATE"), QStringLiteral("SEQ"), QStringLiteral("FROMDOCTYPE"),
          QStringLiteral("LOCALAMOUNT"), QStringLiteral("LOCALTAXAMT")},
         {{QStringLiteral("IV-%1"), QStringLiteral("Service"), QStringLiteral("SV6"), QStringLiteral("6%"), QStringLiteral("1"), QStringLiteral("IV"), QStringLiteral("100"), QStringLiteral("6")},
          {QStringLiteral("IV-%1"), QStringLiteral("No tax"), QString(), QStringLiteral("6%"), QStringLiteral("2"), QStringLiteral("IV"), QStringLiteral("50.5"), QStringLiteral("0")}},
         kPosted,
         {{QStringLiteral("SELECT DESCRIPTION, TAX, TAXRATE, SEQ, CURRENCYCODE, FROMTABLE, FROMDOCTYPE, FROMDOCKEY, CAST(AMOUNT AS VARCHAR(20)), "
                          "CAST(TAXAMT AS VARCHAR(20)), CAST(LOCALAMOUNT AS VARCHAR(20)), CAST(LOCALTAXAMT AS VARCHAR(20)), AUTOPOST, SSTATTR, ROWVER, PROCKEY, DOCNO "
                          "FROM SST_TR WHERE FROMDOCKEY=%2 ORDER BY SEQ"),
           QStringLiteral("Service|SV6|6%|1|----|AR_IV|IV|%2|100.00|6.00|100.00|6.00|0|1|0|<null>|<null>\n"
                          "No tax|||2|----|AR_IV|IV|%2|50.50|0.00|50.50|0.00|0|1|0|<null>|<null>")}}},
        {"BillOfMaterialAboveBuild822", QStringLiteral("ST_ITEM_BOM"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("LOCATION"), QStringLiteral("BATCH"), QStringLiteral("BOMPACKAGE"), QStringLiteral("QTY"),
          QStringLiteral("UOM"), QStringLiteral("OVERHEADCOST"), QStringLiteral("ISWASTAGE"), QStringLiteral("SEQ")},
         {{QStringLiteral("%1"), QStringLiteral("%1-S1"), QStringLiteral("----"), QStringLiteral("B1"), QStringLiteral("PK1"), QStringLiteral("2.5"), QStringLiteral("UNIT"),
           QStringLiteral("1.25"), QStringLiteral("F"), QStringLiteral("7")},
          {QStringLiteral("%1"), QStringLiteral("%1-S2"), QString(), QString(), QString(), QStringLiteral("1"), QStringLiteral("PCS"), QStringLiteral("0"), QStringLiteral("T"),
           QStringLiteral("8")}},
         kPosted,
         {{QStringLiteral("SELECT SEQ, CODE, SUBCODE, LOCATION, BATCH, BOMPACKAGE, CAST(QTY AS VARCHAR(30)), UOM, CAST(OVERHEADCOST AS VARCHAR(30)), TRIM(ISWASTAGE) "
                          "FROM ST_ITEM_BOM WHERE CODE='%1' ORDER BY AUTOKEY"),
           QStringLiteral("7|%1|%1-S1|----|B1|PK1|2.5000|UNIT|1.25|F\n8|%1|%1-S2|||<null>|1.0000|PCS|0.00|T")},
          {QStringLiteral("SELECT ITEMTYPE FROM ST_ITEM WHERE CODE='%1'"), QStringLiteral("B")}},
         QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, ITEMTYPE) VALUES (%2, '%1', 'S')")},
        {"BillOfMaterialAtBuild822", QStringLiteral("ST_ITEM_BOM"), {}, 822,
         {QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("QTY"), QStringLiteral("UOM"), QStringLiteral("OVERHEADCOST"), QStringLiteral("ISWASTAGE"),
          QStringLiteral("SEQ")},
         {{QStringLiteral("%1"), QStringLiteral("%1-S1"), QStringLiteral("1"), QStringLiteral("UNIT"), QStringLiteral("0"), QStringLiteral("F"), QStringLiteral("99")},
          {QStringLiteral("%1"), QStringLiteral("%1-S2"), QStringLiteral("1"), QStringLiteral("UNIT"), QStringLiteral("0"), QStringLiteral("F"), QStringLiteral("98")}},
         kPosted,
         {{QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_BOM WHERE CODE='%1' AND SEQ=AUTOKEY"), QStringLiteral("2")}}},
        {"BillOfMaterialBelowBuild822", QStringLiteral("ST_ITEM_BOM"), {}, 821,
         {QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("QTY"), QStringLiteral("UOM"), QStringLiteral("OVERHEADCOST"), QStringLiteral("ISWASTAGE")},
         {{QStringLiteral("%1"), QStringLiteral("%1-S1"), QStringLiteral("1"), QStringLiteral("UNIT"), QStringLiteral("0"), QStringLiteral("F")}},
         kPosted,
         {{QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_BOM WHERE CODE='%1' AND SEQ IS NULL"), QStringLiteral("1")},
          // Columns without a mapping take the empty text, never NULL (but for the text-or-NULL ones).
          {QStringLiteral("SELECT LOCATION, BATCH, BOMPACKAGE FROM ST_ITEM_BOM WHERE CODE='%1'"), QStringLiteral("||<null>")}}},
        {"UnitsOfMeasure", QStringLiteral("ST_ITEM_UOM"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("RATE"), QStringLiteral("REFCOST"), QStringLiteral("REFPRICE"), QStringLiteral("MINCOST"),
          QStringLiteral("MAXCOST"), QStringLiteral("MINPRICE"), QStringLiteral("MAXPRICE"), QStringLiteral("ISBASE")},
         {{QStringLiteral("%1"), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("4"), QString(), QString(), QStringLiteral("3"), QString(),
           QStringLiteral("1")},
          {QStringLiteral("%1"), QStringLiteral("BOX"), QStringLiteral("12"), QStringLiteral("30"), QStringLiteral("48"), QStringLiteral("28"), QStringLiteral("32"), QString(),
           QStringLiteral("50"), QStringLiteral("0")}},
         kUpdated,
         {{QStringLiteral("SELECT CODE, UOM, CAST(RATE AS VARCHAR(30)), CAST(REFCOST AS VARCHAR(30)), CAST(REFPRICE AS VARCHAR(30)), CAST(MINCOST AS VARCHAR(30)), "
                          "CAST(MAXCOST AS VARCHAR(30)), CAST(MINPRICE AS VARCHAR(30)), CAST(MAXPRICE AS VARCHAR(30)), ISBASE FROM ST_ITEM_UOM WHERE CODE='%1' ORDER BY RATE"),
           QStringLiteral("%1|UNIT|1.0000|2.5000|4.0000|<null>|<null>|3.0000|<null>|1\n%1|BOX|12.0000|30.0000|48.0000|28.0000|32.0000|<null>|50.0000|0")}}},
        {"CustomerPriceTags", QStringLiteral("ST_ITEM_PRICE"), QStringLiteral("C"), 823,
         {QStringLiteral("CODE"), QStringLiteral("COMPANY"), QStringLiteral("SEQ"), QStringLiteral("PRICETAG"), QStringLiteral("UOM"), QStringLiteral("QTY"),
          QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT"), QStringLiteral("DATEFROM"), QStringLiteral("DATETO"), QStringLiteral("NOTE")},
         {{QStringLiteral("%1"), QString(), QString(), QString(), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("9.5"), QStringLiteral("5%"),
           QStringLiteral("31/12/2024"), QString(), QStringLiteral("Année «spéciale»")},
          {QStringLiteral("%1"), QStringLiteral("300-A001"), QStringLiteral("5"), QStringLiteral("RETAIL"), QStringLiteral("UNIT"), QStringLiteral("10"), QStringLiteral("9"),
           QString(), QStringLiteral("1/1/2025 10:30:00"), QStringLiteral("02/03/2025"), QString()}},
         kUpdated,
         {{QStringLiteral("SELECT CODE, TAGTYPE, COMPANY, TRIM(IIF(SEQ=DTLKEY, 'DTLKEY', CAST(SEQ AS VARCHAR(10)))), PRICETAG, UOM, CAST(QTY AS VARCHAR(30)), "
                          "CAST(STOCKVALUE AS VARCHAR(30)), DISCOUNT, CAST(DATEFROM AS VARCHAR(12)), CAST(DATETO AS VARCHAR(12)), NOTE FROM ST_ITEM_PRICE WHERE CODE='%1' ORDER BY DTLKEY"),
           QStringLiteral("%1|C|<null>|DTLKEY|<null>|UNIT|1.0000|9.5000|5%|2024-12-31|<null>|Année «spéciale»\n"
                          "%1|C|300-A001|5|RETAIL|UNIT|10.0000|9.0000||2025-01-01|2025-03-02|<null>")}}},
        {"SupplierPriceTags", QStringLiteral("ST_ITEM_PRICE"), QStringLiteral("S"), 823,
         {QStringLiteral("CODE"), QStringLiteral("COMPANY"), QStringLiteral("UOM"), QStringLiteral("QTY"), QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT")},
         {{QStringLiteral("%1"), QStringLiteral("400-S001"), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("7"), QString()}},
         kUpdated,
         {{QStringLiteral("SELECT TAGTYPE, COMPANY, TRIM(IIF(SEQ=DTLKEY, 'DTLKEY', 'other')) FROM ST_ITEM_PRICE WHERE CODE='%1'"), QStringLiteral("S|400-S001|DTLKEY")}}},
        {"Budgets", QStringLiteral("GL_BUDGET"), {}, 823,
         {QStringLiteral("PROJECT"), QStringLiteral("BYEAR"), QStringLiteral("BMONTH"), QStringLiteral("ACCOUNT"), QStringLiteral("DR"), QStringLiteral("CR")},
         {{QStringLiteral("%1"), QStringLiteral("2025"), QStringLiteral("1"), QStringLiteral("500-000"), QStringLiteral("100"), QStringLiteral("0")},
          {QStringLiteral("%1"), QStringLiteral("2025"), QStringLiteral("2"), QStringLiteral("500-000"), QStringLiteral("0"), QStringLiteral("50.5")}},
         kPosted,
         {{QStringLiteral("SELECT PROJECT, BYEAR, BMONTH, ACCOUNT, CAST(DR AS VARCHAR(30)), CAST(CR AS VARCHAR(30)) FROM GL_BUDGET WHERE PROJECT='%1' ORDER BY BMONTH"),
           QStringLiteral("%1|2025|1|500-000|100.00|0.00\n%1|2025|2|500-000|0.00|50.50")}}},
        {"CustomerBranches", QStringLiteral("AR_CUSTOMERBRANCH"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME"), QStringLiteral("ADDRESS1"), QStringLiteral("ADDRESS2"), QStringLiteral("ADDRESS3"),
          QStringLiteral("ADDRESS4"), QStringLiteral("GEOLAT"), QStringLiteral("GEOLONG"), QStringLiteral("ATTENTION"), QStringLiteral("PHONE1"), QStringLiteral("PHONE2"),
          QStringLiteral("MOBILE"), QStringLiteral("FAX1"), QStringLiteral("FAX2"), QStringLiteral("EMAIL")},
         {{QStringLiteral("%1"), QStringLiteral("B"), QStringLiteral("HQ"), QStringLiteral("1 Jalan"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
           QStringLiteral("3.139"), QStringLiteral("101.68"), QStringLiteral("Ms Lee"), QStringLiteral("03-1"), QStringLiteral("03-2"), QStringLiteral("012"), QStringLiteral("03-3"),
           QStringLiteral("03-4"), QStringLiteral("a@b.c")},
          {QStringLiteral("%1"), QStringLiteral("D"), QStringLiteral("Store")}},
         kPosted,
         {{QStringLiteral("SELECT CODE, BRANCHTYPE, BRANCHNAME, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, GEOLAT, GEOLONG, ATTENTION, PHONE1, PHONE2, MOBILE, FAX1, FAX2, "
                          "EMAIL FROM AR_CUSTOMERBRANCH WHERE CODE='%1' ORDER BY DTLKEY"),
           QStringLiteral("%1|B|HQ|1 Jalan|2|3|4|3.139|101.68|Ms Lee|03-1|03-2|012|03-3|03-4|a@b.c\n%1|D|Store|||||<null>|<null>|||||||")},
          {QStringLiteral("SELECT COUNT(DISTINCT DTLKEY) FROM AR_CUSTOMERBRANCH WHERE CODE='%1'"), QStringLiteral("2")}}},
        {"AlternativeItems", QStringLiteral("ST_ITEM_ALT"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("ALTCODE"), QStringLiteral("UOM")},
         {{QStringLiteral("%1"), QStringLiteral("%1-A"), QStringLiteral("UNIT")}, {QStringLiteral("%1"), QStringLiteral("%1-B"), QString()}},
         kPosted,
         {{QStringLiteral("SELECT CODE, ALTCODE, UOM FROM ST_ITEM_ALT WHERE CODE='%1' ORDER BY ALTCODE"), QStringLiteral("%1|%1-A|UNIT\n%1|%1-B|")}}},
        {"ItemCategories", QStringLiteral("ST_ITEM_CATEGORY"), {}, 823,
         {QStringLiteral("CODE"), QStringLiteral("CATEGORY")},
         {{QStringLiteral("%1"), QStringLiteral("FOOD")}, {QStringLiteral("%1"), QStringLiteral("DRINK")}},
         kPosted,
         {{QStringLiteral("SELECT CODE, CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE='%1' ORDER BY CATEGORY"), QStringLiteral("%1|DRINK\n%1|FOOD")}}},
    };
}

// The first key handed out is 900001. The counter is static, so cases, tests and both connections
// never receive the same key within one program run.
int nextDocKey()
{
    static int key = 900000;
    return ++key;
}

// Puts the code into the cells with replace and not with arg(), because most cells hold no %1:
// replace leaves those alone, where arg() would warn about a missing placeholder.
QList<QStringList> filled(const QList<QStringList> &rows, const QString &code)
{
    QList<QStringList> result;
    // Each row is taken by value, so the case's own template stays unfilled.
    for (QStringList row : rows) {
        for (QString &cell : row)
            cell.replace(QStringLiteral("%1"), code);
        result << row;
    }
    return result;
}

// The fixture already has a base class for the Firebird server, so the parameter is added through
// WithParamInterface instead of deriving from TestWithParam.
class DbPostingTest : public FirebirdServer, public ::testing::WithParamInterface<Connection>
{
protected:
    void SetUp() override
    {
        // The first call for a connection opens it, and later tests get the same one back.
        db = openCompany(GetParam());
        // Only the served connection can come back invalid for want of a server. Skipping in SetUp
        // also keeps the test body from running, so the bodies use db without checking it.
        if (!db.isValid())
            GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050";
    }

    // A handle, not a connection of its own: copies of a QSqlDatabase share one connection, so a
    // transaction left open here would still be open in the next test.
    QSqlDatabase db;
};

TEST_P(DbPostingTest, EachRoutineWritesItsTable)
{
    for (const RoutineCase &routine : routineCases()) {
        SCOPED_TRACE(routine.name);
        // A new code for each case, because the price, unit and bill of material tables are each
        // used by more than one case and the queries select by code.
        const QString code = TestCompany::uniqueCode(QStringLiteral("P"));
        const QString docKey = QString::number(nextDocKey());
        // Takes the text by value, since replace changes it in place. Repeated placeholders are
        // all filled, and a text without any passes through unchanged.
        auto fill = [&](QString text) { return text.replace(QStringLiteral("%1"), code).replace(QStringLiteral("%2"), docKey); };
        if (!routine.before.isEmpty())
            exec(db, fill(routine.before));
        LoadedRows loaded(routine.columns, filled(routine.rows, code));
        // LoadedRows leaves DocKey empty, so the key is set here on each row. OpeningServiceTax
        // needs it: its query finds the rows by FROMDOCKEY=%2.
        for (int row = 0; row < loaded.rows.recordCount(); ++row)
            loaded.setCell(row, QStringLiteral("DocKey"), docKey.toInt());
        DbPostContext context = loaded.context(db);
        context.tagType = routine.tagType;
        context.buildNo = routine.buildNo;
        // An AppError is not caught here: a refused case ends the test, and the trace names the
        // routine.
        EXPECT_EQ(DbPosting::post(routine.bizType, context), routine.endMessage);
        for (const auto &[query, expected] : routine.readBacks)
            EXPECT_EQ(readBack(db, fill(query)), fill(expected)) << fill(query).toStdString();
        // No case sets deleteExisting, so the delete question must not have been put.
        EXPECT_EQ(loaded.questions, 0);
    }
}

TEST_P(DbPostingTest, RoutineIsFoundWithoutRegardToCase)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("P"));
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("CATEGORY")}, {{code, QStringLiteral("FOOD")}});
    DbPostContext context = loaded.context(db);
    EXPECT_EQ(DbPosting::post(QStringLiteral("st_item_Category"), context), kPosted);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE='%1'").arg(code)), QStringLiteral("FOOD"));
    // A table without a routine is not an error: post returns an empty text, which can be told
    // from both end messages.
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM"), context), QString());
}

// A value is data whatever it holds: quotes and SQL stay text, and a value the column cannot take
// is refused by the database on its row, ending the run with nothing of it written.
TEST_P(DbPostingTest, HostileValuesAreBoundAsData)
{
    // One value to place in one column of an otherwise ordinary bank account row.
    struct Hostile {
        const char *name;
        QString column;
        QString value;
        QString refusal; // "" when the value is stored as it is
    };
    // If the value were pasted into the statement, its quote and bracket would end the INSERT, the
    // DELETE would follow, and the dashes would turn the rest into a comment.
    const QString injection = QStringLiteral("O'Neil'); DELETE FROM AP_SUPPLIERBANKACC; --");
    // The placeholder stays open here and takes the length of each case. The row number is fixed
    // at 2 because the value is put into the second of three rows.
    const QString tooLong = QStringLiteral("Row 2: the value of ACCNAME is %1 characters long; the column AP_SUPPLIERBANKACC.ACCNAME holds at most 100.");
    // The cases sit on both sides of the limit of 100 characters: 100 are stored and 101 refused.
    // A character outside the basic plane takes two QChars, so the last text has a size() of 200
    // and must still fit, while 101 of them are reported as 101 and not 202.
    const QList<Hostile> cases = {
        {"QuotesAndStatements", QStringLiteral("ACCNAME"), injection, {}},
        {"DoubleQuotesAndPlaceholders", QStringLiteral("ACCNAME"), QStringLiteral("\"x\" ? :p {CODE} %1"), {}},
        {"LongestTextTheColumnHolds", QStringLiteral("ACCNAME"), QString(100, QLatin1Char('x')), {}},
        // The refusal names the row, the column and the column's own width, not the statement's cast.
        {"TextLongerThanTheColumn", QStringLiteral("ACCNAME"), QString(101, QLatin1Char('x')), tooLong.arg(101)},
        {"HugeText", QStringLiteral("ACCNAME"), QString(40000, QLatin1Char('y')), tooLong.arg(40000)},
        // Characters are counted, not the two halves of a character outside the basic plane.
        {"WideCharactersLongerThanTheColumn", QStringLiteral("ACCNAME"), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(101), tooLong.arg(101)},
        {"WideCharactersTheColumnHolds", QStringLiteral("ACCNAME"), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100), {}},
    };
    const QStringList columns{QStringLiteral("CODE"), QStringLiteral("BANK"), QStringLiteral("ACCNO"), QStringLiteral("ACCNAME"), QStringLiteral("IDTYPE"), QStringLiteral("ID")};
    for (const Hostile &hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const QString code = TestCompany::uniqueCode(QStringLiteral("H"));
        QList<QStringList> rows;
        for (int i = 0; i < 3; ++i)
            rows << QStringList{code, QStringLiteral("MBB"), QString::number(i), QStringLiteral("fine"), QStringLiteral("NRIC"), QStringLiteral("1")};
        // Index 1 is the middle row, so a good row has already gone in when the refusal comes, and
        // the run has something to take back.
        rows[1][columns.indexOf(hostile.column)] = hostile.value;
        LoadedRows loaded(columns, rows);
        DbPostContext context = loaded.context(db);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM AP_SUPPLIERBANKACC WHERE CODE='%1'").arg(code);
        if (hostile.refusal.isEmpty()) {
            EXPECT_EQ(DbPosting::post(QStringLiteral("AP_SUPPLIERBANKACC"), context), kPosted);
            // ACCNO holds the loop index, so '1' picks the row with the tested value. The value
            // itself never passes through arg(), so the %1 inside one of them is compared as it
            // stands.
            EXPECT_EQ(readBack(db, QStringLiteral("SELECT ACCNAME FROM AP_SUPPLIERBANKACC WHERE CODE='%1' AND ACCNO='1'").arg(code)), hostile.value);
            EXPECT_EQ(readBack(db, count), QStringLiteral("3"));
            continue;
        }
        try {
            DbPosting::post(QStringLiteral("AP_SUPPLIERBANKACC"), context);
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test; the
            // count below and the remaining cases are still checked.
            ADD_FAILURE() << "posted";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(hostile.refusal)) << error.message().toStdString();
            // The error must also tell the user that the good rows were not kept.
            EXPECT_TRUE(error.message().endsWith(QStringLiteral("Nothing of this posting was written to the database."))) << error.message().toStdString();
        }
        // Zero and not one: the good first row went back together with the refused one.
        EXPECT_EQ(readBack(db, count), QStringLiteral("0"));
    }
    // Looks at the whole table, whatever the code: had the DELETE inside the tested value been run
    // as a statement, nothing would be left here.
    EXPECT_NE(readBack(db, QStringLiteral("SELECT COUNT(*) FROM AP_SUPPLIERBANKACC")), QStringLiteral("0"));
}

// A number column takes only what the database reads as a number: a text (or an empty cell) is
// refused rather than written as 0.
TEST_P(DbPostingTest, TextInNumberColumnsIsRefused)
{
    // A good row is posted first and a bad one after it, so each case shows both that the value is
    // refused and that the row before it is taken back.
    struct NumberCase {
        const char *name;
        QString bizType;
        QStringList columns;
        QStringList good; // %1 the code
        QStringList bad;
        QString count; // counts the rows of the code
    };
    const QStringList unitColumns{QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("RATE"), QStringLiteral("REFCOST"), QStringLiteral("REFPRICE"), QStringLiteral("ISBASE")};
    const QString units = QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_UOM WHERE CODE='%1'");
    // "12abc" must not pass as 12, nor "one" as 0. The empty REFCOST is refused, unlike an empty
    // MINCOST or MAXCOST, which the UnitsOfMeasure case expects as NULL. The year with a statement
    // behind it is refused as a whole and not cut down to 2025.
    const QList<NumberCase> cases = {
        {"LettersInRate", QStringLiteral("ST_ITEM_UOM"), unitColumns,
         {QStringLiteral("%1"), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
         {QStringLiteral("%1"), QStringLiteral("BOX"), QStringLiteral("12abc"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}, units},
        {"EmptyCost", QStringLiteral("ST_ITEM_UOM"), unitColumns,
         {QStringLiteral("%1"), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")},
         {QStringLiteral("%1"), QStringLiteral("BOX"), QStringLiteral("1"), QString(), QStringLiteral("1"), QStringLiteral("0")}, units},
        {"StatementInYear", QStringLiteral("GL_BUDGET"),
         {QStringLiteral("PROJECT"), QStringLiteral("BYEAR"), QStringLiteral("BMONTH"), QStringLiteral("ACCOUNT"), QStringLiteral("DR"), QStringLiteral("CR")},
         {QStringLiteral("%1"), QStringLiteral("2025"), QStringLiteral("1"), QStringLiteral("500-000"), QStringLiteral("0"), QStringLiteral("0")},
         {QStringLiteral("%1"), QStringLiteral("2025; DELETE FROM GL_BUDGET"), QStringLiteral("3"), QStringLiteral("500-000"), QStringLiteral("0"), QStringLiteral("0")},
         QStringLiteral("SELECT COUNT(*) FROM GL_BUDGET WHERE PROJECT='%1'")},
        {"WordInQuantity", QStringLiteral("ST_ITEM_BOM"),
         {QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("QTY"), QStringLiteral("UOM"), QStringLiteral("OVERHEADCOST"), QStringLiteral("ISWASTAGE"), QStringLiteral("SEQ")},
         {QStringLiteral("%1"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("UNIT"), QStringLiteral("0"), QStringLiteral("F"), QStringLiteral("1")},
         {QStringLiteral("%1"), QStringLiteral("S2"), QStringLiteral("one"), QStringLiteral("UNIT"), QStringLiteral("0"), QStringLiteral("F"), QStringLiteral("2")},
         QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_BOM WHERE CODE='%1'")},
    };
    for (const NumberCase &number : cases) {
        SCOPED_TRACE(number.name);
        const QString code = TestCompany::uniqueCode(QStringLiteral("N"));
        LoadedRows loaded(number.columns, filled({number.good, number.bad}, code));
        DbPostContext context = loaded.context(db);
        try {
            DbPosting::post(number.bizType, context);
            ADD_FAILURE() << "posted";
        } catch (const AppError &error) {
            // These are the words of Firebird's own error, so the value did reach the database and
            // was turned down there.
            EXPECT_TRUE(error.message().contains(QStringLiteral("conversion error from string"))) << error.message().toStdString();
        }
        // The count is 0 although the first row was valid, since a run is written whole or not at
        // all.
        EXPECT_EQ(readBack(db, number.count.arg(code)), QStringLiteral("0"));
    }
}

// Delete Existing Data... deletes what each key held before the run, once per key, and never the
// rows of the run itself, also when a key comes back after another.
TEST_P(DbPostingTest, DeleteExistingDataAsTheQuestionIsAnswered)
{
    // The same four rows are posted once with each answer, under new codes each time, so the
    // second round does not meet the rows of the first.
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "No to All: delete" : "Yes to All: keep");
        const QString a = TestCompany::uniqueCode(QStringLiteral("D"));
        const QString b = TestCompany::uniqueCode(QStringLiteral("D"));
        // Each of the two codes starts with one committed row named "old", the only data a delete
        // may remove.
        for (const QString &code : {a, b})
            exec(db, QStringLiteral("INSERT INTO AR_CUSTOMERBRANCH (DTLKEY, CODE, BRANCHTYPE, BRANCHNAME) VALUES (gen_id(AR_CUSTOMERBRANCH, 1), '%1', 'B', 'old')").arg(code));
        // The keys come in the order a, a, b, a. The last row is the one that matters: it returns
        // to a key whose old rows were already dealt with, after another key came between.
        LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")},
                          {{a, QStringLiteral("B"), QStringLiteral("new 1")},
                           {a, QStringLiteral("D"), QStringLiteral("new 2")},
                           {b, QStringLiteral("D"), QStringLiteral("new 3")},
                           {a, QStringLiteral("D"), QStringLiteral("new 4")}});
        loaded.deleteAnswer = answer;
        DbPostContext context = loaded.context(db);
        context.deleteExisting = true;
        EXPECT_EQ(DbPosting::post(QStringLiteral("AR_CUSTOMERBRANCH"), context), kPosted);
        // One question covers the run, although two keys have rows to delete.
        EXPECT_EQ(loaded.questions, 1);
        const QString names = QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE='%1' ORDER BY DTLKEY");
        // Deleting again when a returns in the fourth row would take "new 1" and "new 2" away and
        // leave "new 4" alone. With the other answer, "old" comes first because its DTLKEY was
        // drawn before the run.
        EXPECT_EQ(readBack(db, names.arg(a)), answer ? QStringLiteral("new 1\nnew 2\nnew 4") : QStringLiteral("old\nnew 1\nnew 2\nnew 4"));
        EXPECT_EQ(readBack(db, names.arg(b)), answer ? QStringLiteral("new 3") : QStringLiteral("old\nnew 3"));
        // The delete statement is logged each time it is built, whatever the answer: once per key.
        EXPECT_EQ(loaded.logLines.filter(QStringLiteral("DELETE FROM")),
                  QStringList({QStringLiteral("DELETE FROM AR_CUSTOMERBRANCH WHERE Code = '%1'").arg(a), QStringLiteral("DELETE FROM AR_CUSTOMERBRANCH WHERE Code = '%1'").arg(b)}));
    }
}

TEST_P(DbPostingTest, WithoutDeleteExistingNothingIsAskedOrDeleted)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("D"));
    exec(db, QStringLiteral("INSERT INTO AR_CUSTOMERBRANCH (DTLKEY, CODE, BRANCHTYPE, BRANCHNAME) VALUES (gen_id(AR_CUSTOMERBRANCH, 1), '%1', 'B', 'old')").arg(code));
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")}, {{code, QStringLiteral("B"), QStringLiteral("new")}});
    // The answer is set to delete, so that a question put by mistake would also show in the table:
    // "old" would be gone.
    loaded.deleteAnswer = true;
    DbPostContext context = loaded.context(db);
    EXPECT_EQ(DbPosting::post(QStringLiteral("AR_CUSTOMERBRANCH"), context), kPosted);
    EXPECT_EQ(loaded.questions, 0);
    EXPECT_TRUE(loaded.logLines.filter(QStringLiteral("DELETE")).isEmpty());
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE='%1' ORDER BY DTLKEY").arg(code)), QStringLiteral("old\nnew"));
}

// Price tags and units of measure delete without asking; a price run deletes only its own tag type.
TEST_P(DbPostingTest, PriceTagsAndUnitsDeleteWithoutAsking)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("D"));
    // One old price for each tag type under the same code; the run below is for type C and must
    // leave the S row where it is.
    for (const QString &tag : {QStringLiteral("C"), QStringLiteral("S")})
        exec(db, QStringLiteral("INSERT INTO ST_ITEM_PRICE (DTLKEY, CODE, TAGTYPE, UOM, STOCKVALUE) VALUES (gen_id(ST_ITEM_PRICE, 1), '%1', '%2', 'OLD', 1)").arg(code, tag));
    exec(db, QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE) VALUES ('%1', 'OLD', 1)").arg(code));

    // Two new rows for one code also show that the delete comes once, before the first of them: a
    // second delete would take NEW1 away.
    LoadedRows prices({QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("QTY"), QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT")},
                      {{code, QStringLiteral("NEW1"), QStringLiteral("1"), QStringLiteral("2"), QString()}, {code, QStringLiteral("NEW2"), QStringLiteral("1"), QStringLiteral("3"), QString()}});
    DbPostContext priceContext = prices.context(db);
    priceContext.tagType = QStringLiteral("C");
    // deleteAnswer stays false in prices and units, so the old rows can only go if the routine
    // deletes without looking at the answer.
    priceContext.deleteExisting = true;
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM_PRICE"), priceContext), kUpdated);
    // Sorting by TAGTYPE first puts the new C rows ahead of the untouched S row.
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT TAGTYPE, UOM FROM ST_ITEM_PRICE WHERE CODE='%1' ORDER BY TAGTYPE, DTLKEY").arg(code)),
              QStringLiteral("C|NEW1\nC|NEW2\nS|OLD"));

    LoadedRows units({QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("RATE"), QStringLiteral("REFCOST"), QStringLiteral("REFPRICE"), QStringLiteral("ISBASE")},
                     {{code, QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}});
    DbPostContext unitContext = units.context(db);
    unitContext.deleteExisting = true;
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM_UOM"), unitContext), kUpdated);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE CODE='%1'").arg(code)), QStringLiteral("UNIT"));
    // Adds the counters of both runs, so a question from either one fails the test.
    EXPECT_EQ(prices.questions + units.questions, 0);
}

// A refused row ends the run with the database's message and takes back everything the run did,
// its deletes included, so the database holds what it held before.
TEST_P(DbPostingTest, RefusedRowRollsTheRunBack)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("R"));
    exec(db, QStringLiteral("INSERT INTO ST_ITEM_CATEGORY (CODE, CATEGORY) VALUES ('%1', 'OLD')").arg(code));
    // The second row repeats the first, so the primary key refuses it. By then the run has deleted
    // OLD and inserted FOOD, and both have to be undone; the third row is never reached.
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("CATEGORY")},
                      {{code, QStringLiteral("FOOD")}, {code, QStringLiteral("FOOD")}, {code, QStringLiteral("DRINK")}});
    // Agreeing to the delete is what gives the rollback a deletion to undo. With false, OLD would
    // be kept anyway and its presence at the end would prove less.
    loaded.deleteAnswer = true;
    DbPostContext context = loaded.context(db);
    context.deleteExisting = true;
    try {
        DbPosting::post(QStringLiteral("ST_ITEM_CATEGORY"), context);
        ADD_FAILURE() << "posted";
    } catch (const AppError &error) {
        // The name of the violated constraint shows that the database's own message reaches the
        // user.
        EXPECT_TRUE(error.message().contains(QStringLiteral("PK_ST_ITEM_CATEGORY"))) << error.message().toStdString();
    }
    // The result has to be OLD alone: no FOOD from the first row, and OLD back after its deletion.
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT CATEGORY FROM ST_ITEM_CATEGORY WHERE CODE='%1'").arg(code)), QStringLiteral("OLD"));
    // A new transaction cannot begin on this connection while one is still open, so success here
    // shows that the failed run closed its own.
    ASSERT_TRUE(db.transaction()) << "the run left its transaction open";
    // Ends the transaction opened by the check, because the connection is shared with the tests
    // that follow.
    db.rollback();
}

TEST_P(DbPostingTest, UnreadableDateEndsTheRunBeforeItsRow)
{
    // One code serves all five dates: each run has to leave nothing behind, so the count for the
    // next date starts from 0 again.
    const QString code = TestCompany::uniqueCode(QStringLiteral("R"));
    const QStringList columns{QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("QTY"), QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT"), QStringLiteral("DATEFROM")};
    // Each text fails in its own way: a day February does not have, year first, month and day
    // swapped so that the month would be 31, a year of two digits, and a time that is no time.
    for (const QString &date : {QStringLiteral("31/02/2024"), QStringLiteral("2024-12-31"), QStringLiteral("12/31/2024"), QStringLiteral("1/1/24"), QStringLiteral("1/1/2024 noon")}) {
        SCOPED_TRACE(date.toStdString());
        // The first row has a readable date and is inserted, so the error of the second row comes
        // in the middle of a run.
        LoadedRows loaded(columns, {{code, QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("1/1/2024")},
                                    {code, QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("1"), QString(), date}});
        DbPostContext context = loaded.context(db);
        context.tagType = QStringLiteral("C");
        try {
            DbPosting::post(QStringLiteral("ST_ITEM_PRICE"), context);
            ADD_FAILURE() << "posted";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("'%1' is not a valid date").arg(date))) << error.message().toStdString();
        }
        // An assertion, because the next lines index the list. Two lines are expected: the INSERT
        // of the first row, then the error. The second row adds no INSERT, since its date fails
        // before its statement is logged.
        ASSERT_EQ(loaded.logLines.size(), 2);
        EXPECT_TRUE(loaded.logLines.at(0).startsWith(QStringLiteral("INSERT INTO")));
        EXPECT_TRUE(loaded.logLines.at(1).endsWith(QStringLiteral("\nNothing of this posting was written to the database.")));
        // The first row's INSERT was logged and executed but must not have survived the error.
        EXPECT_EQ(readBack(db, QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_PRICE WHERE CODE='%1'").arg(code)), QStringLiteral("0"));
    }
}

// Only marked rows of the rows in view are posted; every row in view moves the progress.
TEST_P(DbPostingTest, PostsTheMarkedRowsInView)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("M"));
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("ALTCODE"), QStringLiteral("UOM")},
                      {{code, QStringLiteral("A1"), QStringLiteral("U")}, {code, QStringLiteral("A2"), QStringLiteral("U")}, {code, QStringLiteral("A3"), QStringLiteral("U")}});
    // Rows count from 0 here, so this unmarks A2, the middle one.
    loaded.setCell(1, QStringLiteral("Checked"), QStringLiteral("F"));
    QList<QPair<int, int>> progress;
    DbPostContext context = loaded.context(db);
    // Collects each call as a pair of position and maximum, so the order and number of calls can
    // be compared as well.
    context.progress = [&](int position, int maximum) { progress << qMakePair(position, maximum); };
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM_ALT"), context), kPosted);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT ALTCODE FROM ST_ITEM_ALT WHERE CODE='%1' ORDER BY ALTCODE").arg(code)), QStringLiteral("A1\nA3"));
    // The unmarked second row still gives its step (2, 3), so the progress ends at its maximum.
    // The extra brackets around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    // "Show UnChecked Only": the one unmarked row is all there is to walk, so nothing is posted.
    const QString other = TestCompany::uniqueCode(QStringLiteral("M"));
    LoadedRows unchecked({QStringLiteral("CODE"), QStringLiteral("ALTCODE"), QStringLiteral("UOM")}, {{other, QStringLiteral("A1"), QStringLiteral("U")}});
    unchecked.setCell(0, QStringLiteral("Checked"), QStringLiteral("F"));
    // The filter is first described and then switched on; post walks only the rows that remain in
    // view.
    unchecked.rows.setFilterText(QStringLiteral("Checked = 'F'"));
    unchecked.rows.setFiltered(true);
    DbPostContext uncheckedContext = unchecked.context(db);
    // Posting nothing is not an error and gives the same end message as a full run.
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM_ALT"), uncheckedContext), kPosted);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_ALT WHERE CODE='%1'").arg(other)), QStringLiteral("0"));
}

// After the last row the bill of material's follow-up runs whether or not any row was posted:
// items with rows become type B and, from build 822, rows without SEQ take their AUTOKEY.
TEST_P(DbPostingTest, BillOfMaterialFollowUpRunsWithoutMarkedRows)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("F"));
    // The item starts as type S, so the B read at the end can only come from the follow-up.
    exec(db, QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, ITEMTYPE) VALUES (%1, '%2', 'S')").arg(nextDocKey()).arg(code));
    // SEQ is left out and therefore NULL, which is the state the follow-up looks for. This row was
    // there before the run and is not part of it.
    exec(db, QStringLiteral("INSERT INTO ST_ITEM_BOM (AUTOKEY, CODE, SUBCODE) VALUES (gen_id(ST_ITEM_BOM, 1), '%1', 'S')").arg(code));
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("SUBCODE")}, {{code, QStringLiteral("S2")}});
    // With its one row unmarked, the run has nothing to insert, and whatever changes below is the
    // work of the follow-up.
    loaded.setCell(0, QStringLiteral("Checked"), QStringLiteral("F"));
    DbPostContext context = loaded.context(db);
    // 822 is the lowest build at which SEQ is filled in; the BillOfMaterialBelowBuild822 case
    // shows it staying NULL at 821.
    context.buildNo = 822;
    EXPECT_EQ(DbPosting::post(QStringLiteral("ST_ITEM_BOM"), context), kPosted);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT ITEMTYPE FROM ST_ITEM WHERE CODE='%1'").arg(code)), QStringLiteral("B"));
    // A single line is expected, for the older row S. A second line would mean that the unmarked
    // S2 had been written.
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT TRIM(IIF(SEQ=AUTOKEY, 'AUTOKEY', 'other')), SUBCODE FROM ST_ITEM_BOM WHERE CODE='%1'").arg(code)), QStringLiteral("AUTOKEY|S"));
}

// The log shows each statement as its text reads, values quoted with their quotes doubled, long
// ones cut, dates with English month names whatever the user's locale.
TEST_P(DbPostingTest, LogShowsStatementsAsTheyRead)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be restored at
    // the end.
    const QLocale before;
    // In German the short name of December is not "Dec", so the expected '31 Dec 2024' fails if
    // the log follows the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // An empty list of lines means that the run must log nothing at all.
    struct Logged {
        const char *name;
        QString bizType;
        QStringList columns;
        QStringList row; // %1 the code
        QStringList lines;
    };
    // Longer than the 200 characters the log shows of a value: the expected line has the first
    // 200, then "... (250 characters)" with the full length.
    const QString longNote(250, QLatin1Char('n'));
    // An empty SEQ is logged as gen_id(ST_ITEM_PRICE, 0), which reads the generator without
    // advancing it and so gives the number just drawn for DTLKEY; a given 5 appears as '5'. O'Neil
    // appears as 'O''Neil'. Columns without a value show as NULL or as '', depending on the
    // column. The blanks before and after the closing brackets belong to the expected text. The
    // bank account case expects no line, although its row is posted.
    const QList<Logged> cases = {
        {"PriceTag", QStringLiteral("ST_ITEM_PRICE"),
         {QStringLiteral("CODE"), QStringLiteral("SEQ"), QStringLiteral("UOM"), QStringLiteral("QTY"), QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT"),
          QStringLiteral("DATEFROM"), QStringLiteral("DATETO"), QStringLiteral("NOTE")},
         {QStringLiteral("%1"), QString(), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("9.5"), QString(), QStringLiteral("31/12/2024"), QString(), longNote},
         {QStringLiteral(R"(INSERT INTO "ST_ITEM_PRICE" ("DTLKEY", "CODE", "TAGTYPE", "COMPANY", "SEQ", "PRICETAG", "UOM", "QTY", "STOCKVALUE", "DISCOUNT", "DATEFROM", )"
                         R"("DATETO", "NOTE") VALUES (gen_id(ST_ITEM_PRICE, 1),'%1', 'C', NULL, gen_id(ST_ITEM_PRICE, 0), NULL, 'UNIT','1','9.5','','31 Dec 2024',NULL,')")
              + QString(200, QLatin1Char('n')) + QStringLiteral("... (250 characters)') ")}},
        {"PriceTagWithSeq", QStringLiteral("ST_ITEM_PRICE"),
         {QStringLiteral("CODE"), QStringLiteral("SEQ"), QStringLiteral("UOM"), QStringLiteral("QTY"), QStringLiteral("STOCKVALUE"), QStringLiteral("DISCOUNT")},
         {QStringLiteral("%1"), QStringLiteral("5"), QStringLiteral("O'Neil"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
         {QStringLiteral(R"(INSERT INTO "ST_ITEM_PRICE" ("DTLKEY", "CODE", "TAGTYPE", "COMPANY", "SEQ", "PRICETAG", "UOM", "QTY", "STOCKVALUE", "DISCOUNT", "DATEFROM", )"
                         R"("DATETO", "NOTE") VALUES (gen_id(ST_ITEM_PRICE, 1),'%1', 'C', NULL, '5', NULL, 'O''Neil','1','2','3',NULL,NULL,NULL) )")}},
        {"Unit", QStringLiteral("ST_ITEM_UOM"),
         {QStringLiteral("CODE"), QStringLiteral("UOM"), QStringLiteral("RATE"), QStringLiteral("REFCOST"), QStringLiteral("REFPRICE"), QStringLiteral("MAXCOST"),
          QStringLiteral("ISBASE")},
         {QStringLiteral("%1"), QStringLiteral("UNIT"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("1")},
         {QStringLiteral(R"(INSERT INTO "ST_ITEM_UOM" ("CODE", "UOM", "RATE", "REFCOST", "REFPRICE", "MINCOST", "MAXCOST", "MINPRICE", "MAXPRICE", "ISBASE") )"
                         R"(VALUES ('%1', 'UNIT', '1', '2', '3', NULL,'4',NULL,NULL,'1') )")}},
        {"Budget", QStringLiteral("GL_BUDGET"),
         {QStringLiteral("PROJECT"), QStringLiteral("BYEAR"), QStringLiteral("BMONTH"), QStringLiteral("ACCOUNT"), QStringLiteral("DR"), QStringLiteral("CR")},
         {QStringLiteral("%1"), QStringLiteral("2025"), QStringLiteral("1"), QStringLiteral("500-000"), QStringLiteral("1"), QStringLiteral("0")},
         {QStringLiteral(R"(INSERT INTO "GL_BUDGET" ("PROJECT", "BYEAR", "BMONTH", "ACCOUNT", "DR", "CR") VALUES ('%1', '2025', '1', '500-000', '1', '0'))")}},
        {"Branch", QStringLiteral("AR_CUSTOMERBRANCH"), {QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME"), QStringLiteral("GEOLONG")},
         {QStringLiteral("%1"), QStringLiteral("B"), QStringLiteral("HQ"), QStringLiteral("101.5")},
         {QStringLiteral(R"(INSERT INTO "AR_CUSTOMERBRANCH" ("DTLKEY", "CODE", "BRANCHTYPE", "BRANCHNAME", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "GEOLAT", )"
                         R"("GEOLONG", "ATTENTION", "PHONE1", "PHONE2", "MOBILE", "FAX1", "FAX2", "EMAIL") VALUES (gen_id(AR_CUSTOMERBRANCH, 1), '%1', 'B', 'HQ', '', '', '', '', )"
                         R"(NULL, '101.5', '', '', '', '', '', '', ''))")}},
        {"SupplierBankAccountIsNotLogged", QStringLiteral("AP_SUPPLIERBANKACC"),
         {QStringLiteral("CODE"), QStringLiteral("BANK"), QStringLiteral("ACCNO"), QStringLiteral("ACCNAME"), QStringLiteral("IDTYPE"), QStringLiteral("ID")},
         {QStringLiteral("%1"), QStringLiteral("MBB"), QStringLiteral("1"), QStringLiteral("N"), QStringLiteral("NRIC"), QStringLiteral("1")}, {}},
    };
    for (const Logged &logged : cases) {
        SCOPED_TRACE(logged.name);
        const QString code = TestCompany::uniqueCode(QStringLiteral("L"));
        LoadedRows loaded(logged.columns, filled({logged.row}, code));
        DbPostContext context = loaded.context(db);
        // Set for all the cases, but only the price lines show it, as the 'C' after the code.
        context.tagType = QStringLiteral("C");
        DbPosting::post(logged.bizType, context);
        QStringList expected;
        // Copies the line first, because replace would otherwise have to change the constant case.
        for (const QString &line : logged.lines)
            expected << QString(line).replace(QStringLiteral("%1"), code);
        // The lists are compared whole, so an extra line fails the test as much as a wrong one.
        EXPECT_EQ(loaded.logLines, expected);
    }
    // The default locale belongs to the whole program, and later tests must not run under the
    // German one.
    QLocale::setDefault(before);
}

// A marked row holding the must-map marker as a value is not written, whichever column holds it
// (one too short for it would refuse the whole run); the others are. The log names the row, and
// the end message says that not every marked row was posted.
TEST_P(DbPostingTest, TheMustMapMarkerIsNeverWritten)
{
    const QString marker = QStringLiteral("Mapping Field can't be empty");
    const QString code = TestCompany::uniqueCode(QStringLiteral("P"));
    // The marker stands in BRANCHNAME in the first row and in BRANCHTYPE in the second; the third
    // row is in order and must be the only one written.
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")},
                      {{code, QStringLiteral("B"), marker}, {code, marker, QStringLiteral("Type")}, {code, QStringLiteral("B"), QStringLiteral("Main")}});
    DbPostContext context = loaded.context(db);
    // Rows left out do not turn the run into an error. The usual message comes first, followed by
    // a line that counts them, here 2.
    EXPECT_EQ(DbPosting::post(QStringLiteral("AR_CUSTOMERBRANCH"), context), kPosted + QStringLiteral("\n2 marked row(s) not posted: see the log."));
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE='%1'").arg(code)), QStringLiteral("Main"));
    // Each skipped row gets one log line with its number counted from 1, the column holding the
    // marker, and the marker itself.
    EXPECT_EQ(loaded.logLines.filter(QStringLiteral("Not posted")),
              QStringList({QStringLiteral("Not posted : row 1 - BRANCHNAME - ") + marker, QStringLiteral("Not posted : row 2 - BRANCHTYPE - ") + marker}));

    const QString item = TestCompany::uniqueCode(QStringLiteral("P"));
    // The same rule in another table, this time with no good row beside the marked one, so nothing
    // may be written.
    LoadedRows alternatives({QStringLiteral("CODE"), QStringLiteral("ALTCODE"), QStringLiteral("UOM")}, {{item, marker, QStringLiteral("UNIT")}});
    DbPostContext altContext = alternatives.context(db);
    DbPosting::post(QStringLiteral("ST_ITEM_ALT"), altContext);
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_ALT WHERE CODE='%1'").arg(item)), QStringLiteral("0"));
}

// A bank account belongs to the supplier verification found, also when the row named it by its
// registration number: it is inserted, and its old accounts deleted, under the supplier's code.
// A row whose supplier was not found is not written.
TEST_P(DbPostingTest, ABankAccountIsStoredUnderTheSupplierVerificationFound)
{
    // Two codes for one supplier: supplier is the code its accounts are stored under, brn is what
    // the loaded rows give in CODE.
    const QString supplier = TestCompany::uniqueCode(QStringLiteral("S"));
    const QString brn = TestCompany::uniqueCode(QStringLiteral("BRN"));
    // The account that Delete Existing Data... has to remove. It is stored under the supplier's
    // code, so a delete by the row's own CODE would miss it.
    exec(db, QStringLiteral("INSERT INTO AP_SUPPLIERBANKACC (AUTOKEY, CODE, BANK, ACCNO, ACCNAME, IDTYPE, ID, ISACTIVE) "
                            "VALUES (GEN_ID(AP_SUPPLIERBANKACC, 1), '%1', 'MBB', '%1-0', 'Old', 'BRN', '1', 'T')").arg(supplier));
    const QStringList columns {QStringLiteral("CODE"), QStringLiteral("BANK"), QStringLiteral("ACCNO"), QStringLiteral("ACCNAME"), QStringLiteral("IDTYPE"),
                               QStringLiteral("ID")};
    // Both rows name the supplier by brn, so CODE cannot tell them apart; only ARAPCoCode, set
    // below, decides what becomes of each.
    LoadedRows loaded(columns, {{brn, QStringLiteral("PBB"), supplier + QStringLiteral("-1"), QStringLiteral("New"), QStringLiteral("BRN"), QStringLiteral("2")},
                                {brn, QStringLiteral("PBB"), supplier + QStringLiteral("-2"), QStringLiteral("Lost"), QStringLiteral("BRN"), QStringLiteral("3")}});
    // LoadedRows has copied CODE into ARAPCoCode. It is replaced here with what verification would
    // have found: the supplier for the first row and nothing for the second.
    loaded.setCell(0, QStringLiteral("ARAPCoCode"), supplier);
    loaded.setCell(1, QStringLiteral("ARAPCoCode"), QString());
    DbPostContext context = loaded.context(db);
    context.deleteExisting = true;
    loaded.deleteAnswer = true;
    EXPECT_EQ(DbPosting::post(QStringLiteral("AP_SUPPLIERBANKACC"), context), kPosted + QStringLiteral("\n1 marked row(s) not posted: see the log."));
    // The query covers both codes, so one answer settles four points: "Old" is deleted, "New" is
    // stored under the supplier's code, "Lost" is absent, and nothing was stored under brn.
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT CODE, ACCNAME FROM AP_SUPPLIERBANKACC WHERE CODE IN ('%1', '%2') ORDER BY AUTOKEY").arg(supplier, brn)),
              supplier + QStringLiteral("|New"));
    // The line names the row, counted from 1, and the reason; no column is given, unlike the lines
    // for the must-map marker.
    EXPECT_EQ(loaded.logLines.filter(QStringLiteral("Not posted")), QStringList {QStringLiteral("Not posted : row 2 - InValid Supplier Code")});
}

// Runs each TEST_P of DbPostingTest twice, with connectionName giving the ending of the test's
// name; without a server, the served half is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Connections, DbPostingTest, ::testing::Values(Connection::Embedded, Connection::Server), connectionName);

// How a run that waits for a row another user holds ends: at the installation's lock timeout with
// the stand-in's message, or at once when the user cancels while it waits.
struct HeldRowEnd {
    const char *name;
    // Given in seconds, as text, because it goes into the environment as it is: "1" returns as "1
    // s" in the expected message.
    const char *lockTimeout; // KX_LOCK_TIMEOUT
    int cancelAfterMs;       // -1: never cancelled
    // Only the beginning is compared; the closing sentence about nothing being written is checked
    // separately.
    const char *message;     // how the run's error begins
};

// The second case allows 60 seconds for the lock, far beyond the 5 seconds the test accepts, so
// only the cancel at 300 ms can end it in time. In the first case nobody cancels, and the limit of
// 1 second has to do it.
const HeldRowEnd heldRowEnds[] = {
    {"AtTheLockTimeout", "1", -1, "The record is locked by another user: no answer within 1 s\n"},
    {"AtCancel", "60", 300, "Posting was stopped by the user at row 1 of 1.\n"},
};

// Separate from DbPostingTest because its parameter is the way the wait ends and not the
// connection.
class DbPostingHeldRow : public ::testing::TestWithParam<HeldRowEnd>
{
};

TEST_P(DbPostingHeldRow, EndsTheRunWithNothingWritten)
{
    QSqlDatabase db = openCompany(Connection::Embedded);
    const QString code = TestCompany::uniqueCode(QStringLiteral("H"));
    // Runs outside a transaction and is committed at once, which the second connection needs in
    // order to see the row and change it.
    exec(db, QStringLiteral("INSERT INTO AR_CUSTOMERBRANCH (DTLKEY, CODE, BRANCHTYPE, BRANCHNAME) VALUES (gen_id(AR_CUSTOMERBRANCH, 1), '%1', 'B', 'old')").arg(code));
    // Another user changes the row the run's Delete Existing Data... must delete, and does not commit.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("held-row-holder"));
    // A named connection of its own to the same database file, so Firebird treats it as another
    // user's session.
    other.setDatabaseName(TestCompany::shared().location().path);
    other.setUserName(TestCompany::shared().location().user);
    ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
    // Without an explicit transaction the update would be committed as soon as it ran, and there
    // would be no held row to wait for.
    other.transaction();
    QSqlQuery(other).exec(QStringLiteral("UPDATE AR_CUSTOMERBRANCH SET BRANCHNAME = 'held' WHERE CODE = '%1'").arg(code));

    // Set before the run starts and removed after it, so the limit applies to this posting alone.
    qputenv("KX_LOCK_TIMEOUT", GetParam().lockTimeout);
    LoadedRows loaded({QStringLiteral("CODE"), QStringLiteral("BRANCHTYPE"), QStringLiteral("BRANCHNAME")}, {{code, QStringLiteral("D"), QStringLiteral("new")}});
    // Agreeing to the delete is what leads the run to the held row. The new row by itself has its
    // own key and would not have to wait.
    loaded.deleteAnswer = true;
    DbPostContext context = loaded.context(db);
    context.deleteExisting = true;
    QElapsedTimer waited;
    int waitingCalls = 0;
    // Called while the statement waits. Throwing from here is how a cancel ends the run: the error
    // passes through post, which adds its closing sentence. With cancelAfterMs at -1 it never
    // throws and only counts its calls.
    context.waiting = [&] {
        ++waitingCalls;
        if (GetParam().cancelAfterMs >= 0 && waited.hasExpired(GetParam().cancelAfterMs))
            throw AppError(QStringLiteral("Posting was stopped by the user at row 1 of 1."));
    };
    // Started right before post, because the callback reads this timer and the 300 ms are meant to
    // run from the start of the posting.
    waited.start();
    try {
        DbPosting::post(QStringLiteral("AR_CUSTOMERBRANCH"), context);
        ADD_FAILURE() << "the run went through a row another user holds";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(GetParam().message))) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("Nothing of this posting was written to the database."))) << error.message().toStdString();
    }
    // Well above the expected 1 second or 300 ms, to leave room for a slow machine, and far below
    // the 60 seconds a cancel without effect would take.
    EXPECT_LT(waited.elapsed(), 5000);
    // At least one call has to come during the wait, even in the case where nobody cancels;
    // otherwise a user would have no moment in which to stop the run.
    EXPECT_GT(waitingCalls, 0) << "the window was not let answer while the statement waited";
    // The environment belongs to the whole program, so tests that run later would inherit the
    // short or long limit.
    qunsetenv("KX_LOCK_TIMEOUT");

    // Gives up the uncommitted 'held', so the row is "old" again and free for the final check.
    other.rollback();
    other.close();
    // The last handle has to go before removeDatabase, or Qt warns that the connection is still in
    // use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("held-row-holder"));
    // One row is left, with its first name: the run neither deleted it nor added "new", and the
    // other user's change was rolled back.
    EXPECT_EQ(readBack(db, QStringLiteral("SELECT BRANCHNAME FROM AR_CUSTOMERBRANCH WHERE CODE='%1' ORDER BY DTLKEY").arg(code)), QStringLiteral("old"));
}

// Takes the ending of each test's name from the case, so a failure reads AtTheLockTimeout or
// AtCancel instead of an index.
INSTANTIATE_TEST_SUITE_P(Ends, DbPostingHeldRow, ::testing::ValuesIn(heldRowEnds), [](const auto &info) { return std::string(info.param.name); });

} // namespace
