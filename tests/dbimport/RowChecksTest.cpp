/*
 * Feeds single rows to DbRowChecks over a seeded embedded database and compares the messages,
 * supplier codes and document keys that come back with fixed expectations. The fixture turns a
 * hash of target names and values into the context the checks read, so a case needs no window,
 * grid or import file. The tests share one connection and one company, so whatever a test writes
 * to the database stays there for the tests after it. The option file, in contrast, is made afresh
 * for each test. The last two tests call the static helpers for generators and catalogue columns
 * directly.
 */
#include "DbRowChecks.h"
#include "DbTestCompany.h"

#include "AppError.h"
#include "MemTable.h"
#include "OptionStore.h"
#include "TestCompany.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The embedded test company on the window's own connection, seeded once for the program.
class RowChecks : public ::testing::Test
{
protected:
    // Opens and seeds on the first call, through the initialiser of a local static, and hands out
    // the same connection afterwards. The object is never deleted, so it stays open until the
    // program ends and no test may close it.
    static DbConnection &connection()
    {
        static DbConnection *shared = [] {
            auto *opened = new DbConnection;
            TestCompany &company = TestCompany::shared();
            opened->open(QString(), company.location().path, QString());
            DbTest::seedLookups(*opened);
            return opened;
        }();
        return *shared;
    }

    // The checks of bizType over one row given as target -> value (what GetFieldValues gives;
    // the mapped cells are the same texts).
    DbRowChecks::Result check(const QString &bizType, const QHash<QString, QString> &row, int buildNo = 823,
                              const QString &tagType = QString(), const QStringList &targets = {})
    {
        // Filled completely before DbRowChecks is built from it. A test that leaves out the last
        // arguments runs as build 823 with no tag type and an empty list of targets.
        DbRowChecks::Context context;
        context.targets = targets;
        context.db = connection().db();
        context.bizType = bizType;
        context.tagType = tagType;
        context.buildNo = buildNo;
        context.optionPath = m_options;
        // Captures the row by value, so the copies kept in the context do not depend on the
        // caller's hash.
        const auto valueOf = [row](const QString &target) {
            // QHash looks keys up by exact case, while the tests write both "Code" and "CODE", so
            // the keys are walked and compared without case. Two keys that differ only in case
            // would make the result depend on the hash order.
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (it.key().compare(target, Qt::CaseInsensitive) == 0)
                    return it.value();
            }
            // A target the row does not mention reads as an empty text, which is not the marker. A
            // case can therefore leave out the columns it has no interest in.
            return QStringLiteral("");
        };
        context.fieldValue = valueOf;
        context.mappedCell = valueOf;
        DbRowChecks checks(context);
        return checks.check();
    }

    // Writes a new option file before each test. The table must be defined and saved first,
    // because WriteOption then adds its entry to that file.
    void SetUp() override
    {
        m_options = m_dir.filePath(QStringLiteral("ProjOptions"));
        MemTable options;
        DefineOptionTable(options);
        SaveOptionFile(options, m_options);
        // The bank list holds one code per line. With MBB and PBB in it the cases below accept
        // "pbb", so case does not matter, and refuse "XYZ".
        WriteOption(m_options, QStringLiteral("BankCode"), QStringLiteral("MBB\r\nPBB"), QStringLiteral("Memo"));
    }

    // Removes the directory, and the option file in it, when the fixture object of the test is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_options;
};

using Row = QHash<QString, QString>;
// Written out in full, so a change of the text in the checks shows up here as a failure.
const QString kMarker = QStringLiteral("Mapping Field can't be empty");

// Compares whole message lists, so the order of the messages counts as well as their wording. A
// row with several faults must report them all: the check may not stop at the first one.
TEST_F(RowChecks, MessagesOfEveryTable)
{
    struct Case
    {
        // Lets a case end after its messages; build 823 and an empty tag type are then filled in.
        // Only cases that turn on the build or the tag spell them out, such as the one for 822.
        Case(const char *n, const QString &t, const Row &r, const QStringList &m, int b = 823, const QString &tag = QString())
            : name(n), table(t), row(r), messages(m), buildNo(b), tagType(tag)
        {
        }
        const char *name;
        QString table;
        Row row;
        QStringList messages;
        int buildNo;
        QString tagType;
    };
    // 2 + 298 = 300 characters. Such a code must come back as an ordinary "Invalid Item Code", not
    // as a database error about the length of the value.
    const QString longCode = QStringLiteral("I1") + QString(298, QLatin1Char('X'));
    // Several cases work as pairs in which one value changes. SEQ 1 is a duplicate on build 823
    // but passes on 822, and C1 is a valid company under tag C but not under tag S. The unit BOX
    // passes for I1 and fails for I2, so a unit is looked up together with its item. I2 with
    // alternative I1 passes while I1 with I2 is a duplicate, so the direction of the pair matters.
    // A company of one blank counts as not given.
    const QList<Case> cases = {
        {"bom ok", QStringLiteral("ST_ITEM_BOM"), {{"Code", "I1"}, {"SubCode", "I2"}, {"UOM", "UNIT"}, {"SEQ", "2"}}, {}},
        {"bom all wrong", QStringLiteral("ST_ITEM_BOM"), {{"Code", "NOPE"}, {"SubCode", "I2"}, {"UOM", "BOX"}, {"SEQ", "2"}},
         {"Invalid BOM Item Code", "Invalid Sub Code/UOM"}},
        {"bom duplicate seq on 823", QStringLiteral("ST_ITEM_BOM"), {{"Code", "I1"}, {"SubCode", "I2"}, {"UOM", "UNIT"}, {"SEQ", "1"}},
         {"Duplicate Seq Number"}},
        {"bom seq not checked on 822", QStringLiteral("ST_ITEM_BOM"), {{"Code", "I1"}, {"SubCode", "I2"}, {"UOM", "UNIT"}, {"SEQ", "1"}}, {}, 822},
        {"bom seq that is text", QStringLiteral("ST_ITEM_BOM"), {{"Code", "I1"}, {"SubCode", "I2"}, {"UOM", "UNIT"}, {"SEQ", "one"}}, {}},
        {"bom unmapped sub code", QStringLiteral("ST_ITEM_BOM"), {{"Code", "I1"}, {"SubCode", kMarker}, {"UOM", "UNIT"}, {"SEQ", "3"}},
         {"Invalid Sub Code/UOM"}},
        {"alt ok", QStringLiteral("ST_ITEM_ALT"), {{"Code", "I2"}, {"AltCode", "I1"}, {"UOM", "UNIT"}}, {}},
        {"alt wrong unit and duplicate", QStringLiteral("ST_ITEM_ALT"), {{"Code", "I1"}, {"AltCode", "I2"}, {"UOM", "KG"}},
         {"Invalid Code/UOM", "Duplicate Alternative Code"}},
        {"giro ok by code", QStringLiteral("AP_SUPPLIERBANKACC"), {{"Code", "S1"}, {"Bank", "pbb"}, {"AccNo", "222"}}, {}},
        {"giro wrong", QStringLiteral("AP_SUPPLIERBANKACC"), {{"Code", "S9"}, {"Bank", "XYZ"}, {"AccNo", "111"}},
         {"InValid Supplier Code", "Invalid Bank Code", "Duplicate Bank Account No."}},
        {"giro blank bank", QStringLiteral("AP_SUPPLIERBANKACC"), {{"Code", "S1"}, {"Bank", kMarker}, {"AccNo", "333"}}, {"Invalid Bank Code"}},
        {"uom ok", QStringLiteral("ST_ITEM_UOM"), {{"Code", "I2"}}, {}},
        {"uom unknown item", QStringLiteral("ST_ITEM_UOM"), {{"Code", "I9"}}, {"Invalid Item Code"}},
        {"uom code longer than any key", QStringLiteral("ST_ITEM_UOM"), {{"Code", longCode}}, {"Invalid Item Code"}},
        {"price customer ok", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I1"}, {"UOM", "BOX"}, {"Company", "C1"}, {"PriceTag", "T1"}}, {}, 823, "C"},
        {"price supplier tag with customer", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I1"}, {"UOM", "BOX"}, {"Company", "C1"}}, {"Invalid Company Code"}, 823, "S"},
        {"price supplier ok", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I1"}, {"UOM", "UNIT"}, {"Company", "S1"}}, {}, 823, "S"},
        {"price blank company and tag", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I2"}, {"UOM", "BOX"}, {"Company", " "}}, {"Invalid Item Code"}, 823, "C"},
        {"price wrong tag", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I1"}, {"UOM", "UNIT"}, {"PriceTag", "T9"}}, {"Invalid Price Tag Code"}, 823, "C"},
        // dates by the rule posting reads them with: what posting would refuse is refused here
        {"price dates posting reads", QStringLiteral("ST_ITEM_PRICE"),
         {{"Code", "I1"}, {"UOM", "UNIT"}, {"DateFrom", "31/12/2024"}, {"DateTo", "1/2/2025 10:30"}}, {}, 823, "C"},
        {"price dates posting refuses", QStringLiteral("ST_ITEM_PRICE"),
         {{"Code", "I1"}, {"UOM", "UNIT"}, {"DateFrom", "2024-12-31"}, {"DateTo", "31/02/2024"}},
         {"Invalid DATEFROM '2024-12-31': a date is read as dd/mm/yyyy", "Invalid DATETO '31/02/2024': a date is read as dd/mm/yyyy"}, 823, "C"},
        {"price two-digit year", QStringLiteral("ST_ITEM_PRICE"), {{"Code", "I1"}, {"UOM", "UNIT"}, {"DateTo", "1/1/24"}},
         {"Invalid DATETO '1/1/24': a date is read as dd/mm/yyyy"}, 823, "C"},
        {"budget ok", QStringLiteral("GL_BUDGET"), {{"PROJECT", "P1"}, {"ACCOUNT", "500-000"}}, {}},
        {"budget wrong", QStringLiteral("GL_BUDGET"), {{"PROJECT", "P9"}, {"ACCOUNT", "999-999"}}, {"Invalid Project Code", "Invalid Account Code"}},
        {"branch ok", QStringLiteral("AR_CUSTOMERBRANCH"), {{"Code", "C1"}}, {}},
        {"branch wrong", QStringLiteral("AR_CUSTOMERBRANCH"), {{"Code", "S1"}}, {"Invalid Customer Code"}},
        {"category ok", QStringLiteral("ST_ITEM_CATEGORY"), {{"Code", "I1"}, {"CATEGORY", "K1"}}, {}},
        {"category wrong", QStringLiteral("ST_ITEM_CATEGORY"), {{"Code", "I9"}, {"CATEGORY", "K9"}}, {"Invalid Item Code", "Invalid Category Code"}},
        {"sst found", QStringLiteral("SST_TR"), {{"DocNo", "IV-1"}, {"FromDocType", " IV "}}, {}},
        {"sst unknown number", QStringLiteral("SST_TR"), {{"DocNo", "IV-2"}, {"FromDocType", "IV"}}, {"Doc No Not Found"}},
    };
    for (const Case &c : cases) {
        const DbRowChecks::Result result = check(c.table, c.row, c.buildNo, c.tagType);
        // The case name is printed on failure, since all cases share this one line.
        EXPECT_EQ(result.messages, c.messages) << c.name;
    }
}

// The supplier may be given by its code or by one of its numbers, and the build decides which
// numbers count. The change lies between 781 and 782: R-1 finds S1 on 781 and nothing on 782,
// while B-1 finds nothing on 781 but finds S1 on 823.
TEST_F(RowChecks, SupplierFoundByItsNumbersAsTheBuildHasThem)
{
    struct Case
    {
        QString value;
        int buildNo;
        QString code;
    };
    // An empty code means that no supplier may be found. The last value contains SQL and must be
    // compared as plain text; were it made part of the statement, its condition would be true for
    // every supplier.
    const QList<Case> cases = {
        {QStringLiteral("S1"), 823, QStringLiteral("S1")},  {QStringLiteral("B-1"), 823, QStringLiteral("S1")},
        {QStringLiteral("B-2"), 782, QStringLiteral("S1")}, {QStringLiteral("G-1"), 700, QStringLiteral("S1")},
        {QStringLiteral("R-1"), 781, QStringLiteral("S1")}, {QStringLiteral("R-1"), 782, QString()},
        {QStringLiteral("B-1"), 781, QString()},            {QStringLiteral("S1' OR '1'='1"), 823, QString()},
    };
    for (const Case &c : cases) {
        const DbRowChecks::Result result = check(QStringLiteral("AP_SUPPLIERBANKACC"), {{"Code", c.value}, {"Bank", "MBB"}, {"AccNo", "444"}}, c.buildNo);
        // Holds for the unknown suppliers too: the flag says that this table yields a supplier
        // code, and the empty code says that none was found.
        EXPECT_TRUE(result.hasSupplierCode);
        EXPECT_EQ(result.supplierCode, c.code) << c.value.toStdString() << " build " << c.buildNo;
    }
}

// Whatever the table, a target whose value is the must-map marker fails its row with a message
// naming it, after the table's own checks.
TEST_F(RowChecks, AValueThatIsTheMustMapMarkerFailsItsRow)
{
    // The marked names stand in the order of the targets, which is the order the messages must
    // follow. ADDRESS1 is a target without a value in the row; it reads as empty and must not be
    // reported.
    const struct
    {
        const char *table;
        QStringList targets;
        Row row;
        QStringList marked;
    } cases[] = {
        {"AR_CUSTOMERBRANCH", {"CODE", "BRANCHTYPE", "BRANCHNAME", "ADDRESS1"}, {{"CODE", "C1"}, {"BRANCHTYPE", "B"}, {"BRANCHNAME", kMarker}}, {"BRANCHNAME"}},
        {"AP_SUPPLIERBANKACC", {"CODE", "BANK", "ACCNO", "ACCNAME", "IDTYPE", "ID"},
         {{"CODE", "S1"}, {"BANK", "MBB"}, {"ACCNO", "777"}, {"ACCNAME", kMarker}, {"IDTYPE", kMarker}, {"ID", kMarker}}, {"ACCNAME", "IDTYPE", "ID"}},
        {"ST_ITEM_ALT", {"CODE", "ALTCODE", "UOM"}, {{"CODE", "I1"}, {"ALTCODE", kMarker}, {"UOM", "UNIT"}}, {"ALTCODE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QStringList messages = check(QLatin1String(c.table), c.row, 823, QString(), c.targets).messages;
        QStringList expected;
        // Builds texts such as "BRANCHNAME - Mapping Field can't be empty". Filtering the result
        // by the marker leaves the table's own messages out of the comparison, for instance those
        // about the alternative code that is not mapped.
        for (const QString &target : c.marked)
            expected << target + QStringLiteral(" - ") + kMarker;
        EXPECT_EQ(messages.filter(kMarker), expected);
        // Without the list of targets nothing is asked of the marker.
        EXPECT_TRUE(check(QLatin1String(c.table), c.row).messages.filter(kMarker).isEmpty());
    }
}

// Values with quotes, SQL or extreme lengths must end as the two normal messages, without an
// exception and without any effect on the tables.
TEST_F(RowChecks, HostileValuesAreOnlyData)
{
    // The last value is I1, 20000 blanks and an x. Cut to the width of the column it would be I1
    // followed by blanks, which SQL compares as equal to I1, so it shows whether a long value is
    // shortened before the lookup.
    const QStringList hostile = {
        QStringLiteral("I1' OR '1'='1"),
        QStringLiteral("I1'; DELETE FROM ST_ITEM; --"),
        QStringLiteral("O'Brien \"quoted\""),
        QString(40000, QLatin1Char('\'')),
        QStringLiteral("I1") + QString(20000, QLatin1Char(' ')) + QStringLiteral("x"),
    };
    for (const QString &value : hostile) {
        const DbRowChecks::Result result = check(QStringLiteral("ST_ITEM_CATEGORY"), {{"Code", value}, {"CATEGORY", value}});
        // Only the first 40 characters are printed, as a value can be 40000 characters long.
        EXPECT_EQ(result.messages, QStringList({QStringLiteral("Invalid Item Code"), QStringLiteral("Invalid Category Code")}))
            << value.left(40).toStdString();
    }
    // Both items must still be there after the value that contains a DELETE statement.
    EXPECT_EQ(DbTest::scalar(connection(), QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE IN ('I1', 'I2')")), QStringLiteral("2"));
}

// The document type becomes part of a table name, AR_ followed by the type, and a name cannot be
// passed as a parameter. A type must therefore have the right form and its table must exist before
// the number is looked up.
TEST_F(RowChecks, ServiceTaxDocumentTypesNameOnlyCustomerTables)
{
    struct Case
    {
        QString docType;
        bool found;
        qint64 docKey;
    };
    // Case is ignored, so "iv" finds key 501 like "IV". A blank or a hyphen inside the type makes
    // it invalid, though the blanks around " IV " in the table test above are accepted.
    const QList<Case> cases = {
        {QStringLiteral("IV"), true, 501},
        {QStringLiteral("iv"), true, 501},
        {QStringLiteral("I-V"), false, 0},
        {QStringLiteral("I V"), false, 0},
        {QStringLiteral("IV;DELETE FROM AR_IV"), false, 0},
        {QStringLiteral("IV WHERE 1=1 --"), false, 0},
        {QStringLiteral("ZZ"), false, 0},   // well formed, but the database has no AR_ZZ
        {QString(), false, 0},
    };
    for (const Case &c : cases) {
        const DbRowChecks::Result result = check(QStringLiteral("SST_TR"), {{"DocNo", "IV-1"}, {"FromDocType", c.docType}});
        // Set even when nothing is found, in which case the key is 0.
        EXPECT_TRUE(result.hasDocKey);
        EXPECT_EQ(result.docKey, c.docKey) << c.docType.toStdString();
        // A message and a found document exclude each other: exactly the cases without a document
        // must report something.
        EXPECT_EQ(result.messages.isEmpty(), c.found) << c.docType.toStdString();
    }
    EXPECT_EQ(DbTest::scalar(connection(), QStringLiteral("SELECT COUNT(*) FROM AR_IV WHERE DOCKEY = 501")), QStringLiteral("1"));
}

TEST_F(RowChecks, GeneratorCreatedOnceAndOnlyForTheWindowsTables)
{
    // Reads the Firebird system table of generators, where a name created without quotes stands in
    // upper case.
    const auto count = [] {
        return DbTest::scalar(connection(), QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GL_BUDGET'"));
    };
    // Needs a company in which nothing has made this generator yet. It stops the test otherwise,
    // since a final count of 1 would then prove nothing.
    ASSERT_EQ(count(), QStringLiteral("0"));
    DbRowChecks::CheckGenerator(connection().db(), QStringLiteral("GL_BUDGET"));
    // The lower-case name must be recognised as the same generator, so the second call creates
    // nothing and the count stays at 1.
    DbRowChecks::CheckGenerator(connection().db(), QStringLiteral("gl_budget"));
    EXPECT_EQ(count(), QStringLiteral("1"));
    DbRowChecks::CheckGenerator(connection().db(), QStringLiteral("ST_ITEM_BOM")); // made with the company
    // A generator name goes into the statement as an identifier, not as a parameter, so a text
    // that is not the name of a known table must raise an AppError.
    EXPECT_THROW(DbRowChecks::CheckGenerator(connection().db(), QStringLiteral("X\"; DROP TABLE ST_ITEM; --")), AppError);
}

// The table name is accepted in lower case, and the columns are compared in order. An unknown
// table, or a name with more text behind it, raises an AppError instead of returning an empty
// list.
TEST_F(RowChecks, TargetColumnsFromTheCatalogue)
{
    EXPECT_EQ(DbRowChecks::targetColumns(connection().db(), QStringLiteral("st_item_alt")),
              QStringList({QStringLiteral("CODE"), QStringLiteral("ALTCODE"), QStringLiteral("UOM")}));
    EXPECT_THROW(DbRowChecks::targetColumns(connection().db(), QStringLiteral("NO_SUCH_TABLE")), AppError);
    EXPECT_THROW(DbRowChecks::targetColumns(connection().db(), QStringLiteral("ST_ITEM_ALT WHERE 1=1")), AppError);
}

} // namespace
