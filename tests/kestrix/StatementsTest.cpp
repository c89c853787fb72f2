/*
 * Runs the SQL that client programs send against a newly made test company and checks that it is
 * accepted and answers with the expected columns and, where given, row counts. Part of it goes
 * through the server's query path; the rest opens a second connection with Qt's QIBASE driver, as
 * a client with direct access does. The tests share one company and expect its tables as they were
 * created, so a test that writes has to undo its changes. The direct tests also have to let go of
 * their connection objects before the connection's name is removed.
 */
#include "KxTestHelpers.h"
#include "TestCompany.h"

#include "Catalog.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// Statements the program sends through DBManager.Execute, filled in as the program fills them,
// with the columns the program reads from the answer.
struct Statement
{
    // Shown as the gtest name, so letters, digits and underscores, with no repeats.
    const char *name;
    const char *sql;
    const char *columns; // ";"-separated, as Firebird reports them
    int rows;            // -1: any number
};

// Spacing and letter case are part of what is tested, as in the doubled blanks and the trailing
// one of ProfileWithBlank. Firebird folds unquoted names to upper case, so DocNo is reported as
// DOCNO and the alias ItemDesc as ITEMDESC. Most counts are 0, which means that an answer without
// rows must still describe its columns. PostableAccount joins each account to its children and
// keeps those without any, so its one row also says that 500-000 has no account below it.
const Statement statements[] = {
    {"Profile", "SELECT * FROM SY_PROFILE", "COMPANYNAME;REMARK", 1},
    {"ProfileWithBlank", "SELECT * FROM SY_PROFILE ", "COMPANYNAME;REMARK", 1},
    {"CashBookDocNo", "SELECT DocNO FROM GL_CB WHERE DocNo='X''1' AND DocType='PM'", "DOCNO", 0},
    {"AccountKey", "SELECT Dockey FROM GL_ACC WHERE CODE='300-000'", "DOCKEY", 1},
    {"PostableAccount", "SELECT A.Dockey, A.Parent, A.Code, A.Description, A.SpecialAccType FROM GL_ACC A  LEFT OUTER JOIN GL_ACC B ON (A.Dockey=B.Parent) WHERE A.Parent<>-1 AND B.Dockey IS NULL AND A.SpecialAccType NOT IN('DC', 'CC', 'DR', 'CR', 'BS', 'OS', 'CS') AND A.CODE='500-000'",
     "DOCKEY;PARENT;CODE;DESCRIPTION;SPECIALACCTYPE", 1},
    {"ItemUnit", "SELECT UOM FROM ST_ITEM_UOM WHERE CODE='X' AND UOM='UNIT'", "UOM", 0},
    {"ItemUnits", "SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = 'X'", "CODE;UOM", 0},
    {"BaseUnit", "SELECT UOM FROM ST_ITEM_UOM WHERE RATE=1 AND ISBASE=1 AND CODE = 'X'", "UOM", 0},
    {"GeneratorPresent", "SELECT * FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG is NULL) AND RDB$GENERATOR_NAME = 'ST_ITEM_BOM'", "RDB$GENERATOR_NAME", 1},
    {"GeneratorLeftToCheckGenerator", "SELECT * FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG <> 1 OR RDB$SYSTEM_FLAG is NULL) AND RDB$GENERATOR_NAME = 'ST_ITEM_UOM'", "RDB$GENERATOR_NAME", 0},
    {"PaymentMethodByName", "SELECT A.Code FROM PMMETHOD A INNER JOIN GL_ACC B ON (A.CODE=B.CODE) WHERE A.JOURNAL IN ('CASH', 'BANK')  AND DESCRIPTION2 CONTAINING 'x'", "CODE", 0},
    {"PaymentMethodByCode", "SELECT A.Code FROM PMMETHOD A INNER JOIN GL_ACC B ON (A.CODE=B.CODE) WHERE A.JOURNAL IN ('CASH', 'BANK')  AND A.CODE='320-000'", "CODE", 1},
    {"CustomerItem", "SELECT Code FROM ST_ITEM_COMPANY  WHERE CompanyItemCode='X'", "CODE", 0},
    {"ItemTexts", "SELECT Code, Description2, Remark1, Remark2, Shelf FROM ST_ITEM  WHERE CODE='X'", "CODE;DESCRIPTION2;REMARK1;REMARK2;SHELF", 0},
    {"ItemByNote", "SELECT Code, Note FROM ST_ITEM WHERE NOTE CONTAINING 'x'", "CODE;NOTE", 0},
    {"AlternativeItem", "SELECT Code, UOM FROM ST_ITEM_ALT  WHERE AltCode='X'", "CODE;UOM", 0},
    {"Barcode", "SELECT Code, UOM FROM ST_ITEM_BARCODE  WHERE BarCode='X'", "CODE;UOM", 0},
    {"StockValueJournal", "SELECT Dockey FROM GL_STOCK  WHERE OPENINGSTOCK='X'", "DOCKEY", 0},
    {"VerifyWithCondition", "SELECT Code FROM AGENT WHERE Code='----'", "CODE", 1},
    {"SupplierDocKey", "SELECT DOCKEY FROM AP_PI WHERE DOCNO='X'  AND Code='Y'", "DOCKEY", 0},
    {"TransferSource",
     "SELECT Dockey, DocNo,Code, CompanyName, NSeq, Seq, DtlKey, ItemCode, ItemDesc, Qty, UOM, UnitPrice, Disc, Amount, COALESCE(Sum(XFQty),0) XFQty, "
     "COALESCE((Qty-Sum(XFQty)), Qty) OSQty FROM ( SELECT * FROM ( WITH DOC_SEQ AS (SELECT row_number() OVER (PARTITION BY Dockey ORDER BY Dockey, Seq) AS SEQ,"
     "                  DTLKEY FROM PH_PODTL) SELECT A.Dockey, A.DocNo, A.Code, A.CompanyName, B.DtlKey, D.Seq NSeq, B.Seq, B.ItemCode, B.Description ItemDesc, "
     "B.Qty, B.UOM, B.UnitPrice, B.Disc, B.Amount, C.Qty XFQty FROM PH_PO A INNER JOIN PH_PODTL B ON (A.DOCKEY=B.DOCKEY) INNER JOIN DOC_SEQ D ON (B.DTLKEY=D.DTLKEY) "
     "LEFT JOIN ST_XTRANS C ON (A.DOCKEY=C.FROMDOCKEY AND B.DTLKEY=C.FROMDTLKEY                           AND C.FROMDOCTYPE='PO') WHERE A.DOCNO='X'"
     "AND A.CANCELLED='F' AND B.TRANSFERABLE='T' AND D.SEQ=1) ) GROUP BY Dockey, DocNo, Code, CompanyName, NSeq, Seq, Dtlkey, ItemCode, ItemDesc, Qty, UOM, "
     "UnitPrice, Disc, Amount HAVING COALESCE((Qty-Sum(XFQty)), Qty) >0 ",
     "DOCKEY;DOCNO;CODE;COMPANYNAME;NSEQ;SEQ;DTLKEY;ITEMCODE;ITEMDESC;QTY;UOM;UNITPRICE;DISC;AMOUNT;XFQTY;OSQTY", 0},
};

// Carries no state; the server is made inside the test.
class Statements : public ::testing::TestWithParam<Statement>
{
};

TEST_P(Statements, RunAndAnswerWithTheColumnsTheProgramReads)
{
    const Statement s = GetParam();
    auto server = TestCompany::shared().server();
    // The helper sends the text through the server and returns the answer as a record set, which
    // stays valid for the checks below.
    auto rows = query(*server, QString::fromUtf8(s.sql));
    const QStringList expected = QString::fromUtf8(s.columns).split(QLatin1Char(';'));
    // Extra columns are fine, as SELECT * may bring more than the ones listed; a negative index
    // means that a listed one is absent.
    for (const QString &column : expected)
        EXPECT_GE(rows->fieldIndex(column), 0) << column.toStdString();
    // Counts hold for the shared company as it is created, so a test that leaves rows behind in
    // these tables would break them.
    if (s.rows >= 0) {
        EXPECT_EQ(rows->recordCount(), s.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Quoted, Statements, ::testing::ValuesIn(statements),
                         [](const auto &info) { return std::string(info.param.name); });

// Company lookups by every field the windows try, for customers and suppliers, at every build.
TEST(CompanyLookups, EveryFieldAndTheNoteSearchRun)
{
    auto server = TestCompany::shared().server();
    // Two tables by eight fields make 16 lookups, with one note search for each table on top.
    for (const char *table : {"AR_CUSTOMER", "AP_SUPPLIER"}) {
        for (const char *field : {"Code", "COMPANYNAME2", "REGISTERNO", "BRN", "BRN2", "GSTNO", "BIZNATURE", "REMARK"}) {
            SCOPED_TRACE(std::string(table) + "." + field);
            // No row has to match: a field missing from the table makes the statement itself fail,
            // and that is what the lookup is for.
            auto rows = query(*server, QStringLiteral("SELECT Code FROM %1 WHERE %2='X'").arg(QLatin1String(table), QLatin1String(field)));
            EXPECT_GE(rows->fieldIndex(QStringLiteral("CODE")), 0);
        }
        // CONTAINING looks for a part of the text regardless of case, so it is tried apart from
        // the equality lookups, with Note in the select list too.
        auto notes = query(*server, QStringLiteral("SELECT Code, Note FROM %1 WHERE NOTE CONTAINING 'x'").arg(QLatin1String(table)));
        EXPECT_GE(notes->fieldIndex(QStringLiteral("NOTE")), 0);
    }
}

// FindExistingDocKey and the batch delete ask every document table for a key by number.
TEST(DocumentKeys, EveryDocumentTableAnswersByNumber)
{
    auto server = TestCompany::shared().server();
    const Catalog &catalog = Catalog::builtIn();
    // Goes by the catalog instead of a fixed list, so a document type added there is covered
    // without a change here.
    for (const QString &name : catalog.bizObjectNames()) {
        const BizObjectDef *def = catalog.bizObject(name);
        // The name is used as the table name in the statement, so objects whose main table is
        // called something else are passed over.
        if (!def->isDocument() || def->mainTable != name)
            continue;
        SCOPED_TRACE(name.toStdString());
        QString sql = QStringLiteral("SELECT Dockey FROM %1 WHERE DocNo='X'").arg(name);
        // For these prefixes the lookup is narrowed by Code as well, the same form as
        // SupplierDocKey in the table above.
        if (name.startsWith(QLatin1String("AP")) || name.startsWith(QLatin1String("PH")))
            sql += QStringLiteral("  AND Code='Y'");
        // It is enough that the statement runs: an unknown table or column would throw, while the
        // answer itself is not looked at.
        EXPECT_NO_THROW(query(*server, sql));
    }
}

// The direct window connects as PWJFAN with statements of its own: the company belongs to that
// user, so it may write the tables and create the generators it finds missing.
TEST(DirectConnection, OwnerMayWriteAndCreateGenerators)
{
    // The company is kept by reference, as its path is needed for a connection made beside the
    // server's own.
    TestCompany &company = TestCompany::shared();
    {
        // The connection has its own name so that it does not replace another one in Qt's
        // registry. The braces around it end the lives of db and query before the name is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("direct-window"));
        db.setDatabaseName(company.location().path);
        db.setUserName(QStringLiteral("PWJFAN"));
        db.setPassword(QStringLiteral("any"));
        // Makes the client side speak UTF-8, so texts are converted between it and the columns'
        // character sets.
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Hides the helper of the same name within this block; statements here go straight to the
        // driver.
        QSqlQuery query(db);
        // Firebird keeps generators and tables apart, so the generator may have the name of the
        // table. The statement fails if the generator exists already, so this also shows that a
        // new company comes without it.
        EXPECT_TRUE(query.exec(QStringLiteral("CREATE GENERATOR ST_ITEM_ALT"))) << query.lastError().text().toStdString();
        // No transaction is opened, so each statement commits by itself and the next one sees its
        // effect. The quoted name finds the same table as the unquoted one below because it is in
        // upper case.
        EXPECT_TRUE(query.exec(QStringLiteral("INSERT INTO \"ST_ITEM_ALT\" (CODE, ALTCODE) VALUES ('X', 'Y')"))) << query.lastError().text().toStdString();
        // The company is shared, so the row must go again: other tests expect no items in it.
        EXPECT_TRUE(query.exec(QStringLiteral("DELETE FROM ST_ITEM_ALT WHERE CODE='X'")));
        // Without the drop a repeated run in the same process would fail at CREATE GENERATOR.
        EXPECT_TRUE(query.exec(QStringLiteral("DROP GENERATOR ST_ITEM_ALT")));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection left when its name is removed;
    // otherwise it warns and those objects stop working.
    QSqlDatabase::removeDatabase(QStringLiteral("direct-window"));
}

// The column lists of the direct window's statements all name columns of the company's tables.
TEST(DirectConnection, StatementsOfTheNineTablesPrepare)
{
    // These are prepared and not executed, so no row is written and no generator moves. Preparing
    // is enough to have Firebird look up the tables, columns and generators. Quoted names are
    // matched exactly, so the columns must be stored in upper case. In the second ST_ITEM_BOM
    // insert, gen_id with a step of 0 reads the generator without advancing it, while the step of
    // 1 before it draws a new key.
    const char *const statements[] = {
        R"(INSERT INTO "AP_SUPPLIERBANKACC" ("AUTOKEY", "CODE", "BANK", "ACCNO", "ACCNAME", "IDTYPE", "ID", "ISACTIVE") VALUES (Gen_id(AP_SUPPLIERBANKACC, 1), ?, ?, ?, ?, ?, ?,'T'))",
        R"(INSERT INTO "SST_TR" ("AUTOKEY", "DESCRIPTION", "TAX", "TAXRATE", "SEQ", "CURRENCYCODE", "FROMTABLE", "FROMDOCTYPE", "FROMDOCKEY", "AMOUNT", "TAXAMT", "LOCALAMOUNT", "LOCALTAXAMT", "AUTOPOST", "SSTATTR", "ROWVER") VALUES (gen_id(SST_TR, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "ST_ITEM_BOM" ("AUTOKEY", "CODE", "SUBCODE", "LOCATION", "BATCH", "BOMPACKAGE", "QTY", "UOM", "OVERHEADCOST", "ISWASTAGE") VALUES (gen_id(ST_ITEM_BOM, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "ST_ITEM_BOM" ("AUTOKEY", "SEQ", "CODE", "SUBCODE", "LOCATION", "BATCH", "BOMPACKAGE", "QTY", "UOM", "OVERHEADCOST", "ISWASTAGE") VALUES (gen_id(ST_ITEM_BOM, 1), gen_id(ST_ITEM_BOM, 0), ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "ST_ITEM_UOM" ("CODE", "UOM", "RATE", "REFCOST", "REFPRICE", "MINCOST", "MAXCOST", "MINPRICE", "MAXPRICE", "ISBASE") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "ST_ITEM_PRICE" ("DTLKEY", "CODE", "TAGTYPE", "COMPANY", "SEQ", "PRICETAG", "UOM", "QTY", "STOCKVALUE", "DISCOUNT", "DATEFROM", "DATETO", "NOTE") VALUES (gen_id(ST_ITEM_PRICE, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, '1 Jan 2025', '31 Dec 2024', ?))",
        R"(INSERT INTO "GL_BUDGET" ("PROJECT", "BYEAR", "BMONTH", "ACCOUNT", "DR", "CR") VALUES (?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "AR_CUSTOMERBRANCH" ("DTLKEY", "CODE", "BRANCHTYPE", "BRANCHNAME", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "GEOLAT", "GEOLONG", "ATTENTION", "PHONE1", "PHONE2", "MOBILE", "FAX1", "FAX2", "EMAIL") VALUES (gen_id(AR_CUSTOMERBRANCH, 1), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
        R"(INSERT INTO "ST_ITEM_ALT" ("CODE", "ALTCODE", "UOM") VALUES ( ?, ?, ?) )",
        R"(INSERT INTO "ST_ITEM_CATEGORY" ("CODE", "CATEGORY") VALUES ( ?, ?) )",
        "DELETE FROM  AP_SUPPLIERBANKACC WHERE CODE=?",
        "DELETE FROM  ST_ITEM_BOM WHERE CODE=?",
        "DELETE FROM AR_CUSTOMERBRANCH WHERE Code = ?",
        "DELETE FROM GL_BUDGET WHERE Project = ?",
        "DELETE FROM SST_TR WHERE PROCKEY IS NULL  AND FROMDOCKEY=?",
        "DELETE FROM ST_ITEM_ALT WHERE CODE=?",
        "DELETE FROM ST_ITEM_CATEGORY WHERE CODE=?",
        "DELETE FROM ST_ITEM_PRICE WHERE CODE=?",
        "DELETE FROM ST_ITEM_UOM WHERE CODE=?",
        "UPDATE ST_ITEM SET ITEMTYPE='B' WHERE CODE IN (SELECT DISTINCT CODE FROM ST_ITEM_BOM) ",
        "UPDATE ST_ITEM_BOM SET SEQ=AUTOKEY WHERE SEQ IS NULL ",
    };
    TestCompany &company = TestCompany::shared();
    {
        // A different name from the other direct test, so neither connection can displace the
        // other.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("direct-statements"));
        db.setDatabaseName(company.location().path);
        db.setUserName(QStringLiteral("PWJFAN"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const char *statement : statements) {
            SCOPED_TRACE(statement);
            // A new query for each statement ends with its turn of the loop, so no prepared handle
            // is still open when the database is closed.
            QSqlQuery query(db);
            // An expectation rather than an assertion, so one bad statement does not hide the
            // others; the trace says which it was.
            EXPECT_TRUE(query.prepare(QString::fromUtf8(statement))) << query.lastError().text().toStdString();
        }
        db.close();
    }
    // Comes after the block for the same reason as in the test above.
    QSqlDatabase::removeDatabase(QStringLiteral("direct-statements"));
}

// The rows the import windows' default values name exist in a new company.
TEST(DefaultRows, ExistInANewCompany)
{
    auto server = TestCompany::shared().server();
    // Pairs of a table and a code in it. Several tables have a row with the code ----, so a
    // default can name it where no real choice was made.
    const char *const rows[][2] = {{"TERMS", "30 Days"}, {"GL_ACC", "300-000"}, {"GL_ACC", "400-000"}, {"GL_ACC", "500-000"},
                                   {"GL_ACC", "510-000"}, {"GL_ACC", "610-000"}, {"GL_ACC", "612-000"}, {"AREA", "----"},
                                   {"AGENT", "----"}, {"PROJECT", "----"}, {"ST_LOCATION", "----"}, {"CURRENCY", "----"},
                                   {"SHIPPER", "----"}, {"COMPANYCATEGORY", "----"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row[0]) + " " + row[1]);
        // Exactly one: 0 means that the default would point nowhere, and more than one that the
        // code does not identify a row.
        EXPECT_EQ(query(*server, QStringLiteral("SELECT CODE FROM %1 WHERE CODE='%2'").arg(QLatin1String(row[0]), QLatin1String(row[1])))->recordCount(), 1);
    }
}

// The nine tables of the direct window and the generators its inserts draw from.
TEST(DirectTables, ExistWithTheirGenerators)
{
    auto server = TestCompany::shared().server();
    // GL_BUDGET and the item tables for units, alternatives and categories appear here but not
    // among the generators below, as their inserts above draw no key.
    for (const char *table : {"AP_SUPPLIERBANKACC", "AR_CUSTOMERBRANCH", "ST_ITEM_BOM", "ST_ITEM_UOM", "ST_ITEM_PRICE", "ST_ITEM_ALT",
                              "ST_ITEM_CATEGORY", "GL_BUDGET", "SST_TR"}) {
        SCOPED_TRACE(table);
        // The quotes make Firebird match the name as written, so this fails if the table is
        // missing or stored in another letter case.
        EXPECT_NO_THROW(query(*server, QStringLiteral("SELECT * FROM \"%1\"").arg(QLatin1String(table))));
    }
    // These five are the generators named in the gen_id calls of the prepared inserts; without one
    // of them its insert would not prepare.
    for (const char *generator : {"AP_SUPPLIERBANKACC", "SST_TR", "ST_ITEM_BOM", "ST_ITEM_PRICE", "AR_CUSTOMERBRANCH"}) {
        SCOPED_TRACE(generator);
        // Generator names are kept in upper case and may be padded with blanks, which SQL ignores
        // when it compares with =, so the plain name finds its row.
        EXPECT_EQ(query(*server, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'").arg(QLatin1String(generator)))->recordCount(), 1);
    }
}

} // namespace
