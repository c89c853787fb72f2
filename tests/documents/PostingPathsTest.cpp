/*
 * Takes small tables of rows through mapping, loading, verification and posting, then reads the
 * database and the log back to see what was written. One fixture does this with CompanyPoster for
 * customers and suppliers, the other with StockValuePoster for amounts under a GL_STOCK record.
 * Both build a poster per call from the fixture's kind, tables and switches, so a switch changed
 * between two calls governs the next one. The order is fixed: the kind is mapped before rows are
 * loaded, and rows are verified before they are posted. The lookups by code and the row counts
 * need each code drawn from code() to be new.
 */
#include "CompanyPoster.h"
#include "DocumentPostingFixture.h"
#include "StockValuePoster.h"

namespace {

// --- customers and suppliers -------------------------------------------------------------------

class CompanyPostingTest : public DocumentPostingFixture
{
protected:
    // Goes as far as verification, so a test calls post() straight after it. Each row needs its
    // four cells in the column order given here. A second call in one test starts a new file.
    void customers(const QList<QStringList> &rows) // CODE, NAME, BTYPE, BNAME
    {
        isMasterFile(QStringLiteral("AR_CUSTOMER"));
        load({QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("BTYPE"), QStringLiteral("BNAME")}, rows);
        verify();
    }
    // Sets a kind up rather than answering a question: the code and name are mapped as header
    // fields, the two branch cells as line fields. That split is what lets several rows of one
    // code become one record with several branches.
    void isMasterFile(const QString &bizType)
    {
        // The documents of an earlier file go first: the test that loops over two kinds expects
        // exactly two statuses in each pass, which leftovers would upset.
        cdsDocNo.clear();
        mapKind(bizType, {{QStringLiteral("Code"), QStringLiteral("CODE")}, {QStringLiteral("CompanyName"), QStringLiteral("NAME")}},
                {{QStringLiteral("BranchType"), QStringLiteral("BTYPE")}, {QStringLiteral("BranchName"), QStringLiteral("BNAME")}});
    }
    // The poster lives for this call alone, so nothing is carried over from an earlier post except
    // what the fixture and the database hold.
    DocumentPostOutcome post()
    {
        CompanyPoster poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAccDRCR();
    }
    // The branch table's name is the company table's with BRANCH added, so AR_CUSTOMER is read
    // from AR_CUSTOMERBRANCH. Each branch comes back as one text such as "B Head office", ordered
    // by DTLKEY so that the order of the file's rows can be compared too.
    QStringList branches(const QString &customer, const QString &table = QStringLiteral("AR_CUSTOMER"))
    {
        return host.sql(QStringLiteral("SELECT BRANCHTYPE || ' ' || BRANCHNAME FROM %1BRANCH WHERE CODE = '%2' ORDER BY DTLKEY").arg(table, customer));
    }
};

// Customers and suppliers alike: one record per code with the first row's header and a branch per
// row in the rows' order; a placeholder code is numbered by Kestrix.
TEST_F(CompanyPostingTest, ARecordTakesItsHeaderFromTheFirstRowAndABranchPerRow)
{
    switches.automatic = true;
    for (const char *kindName : {"AR_CUSTOMER", "AP_SUPPLIER"}) {
        const QString bizType = QLatin1String(kindName);
        SCOPED_TRACE(kindName);
        const QString known = code(QStringLiteral("K"));
        const QString name = code(QStringLiteral("NEWNAME"));
        isMasterFile(bizType);
        // Four rows make two records: the first three share a code, the fourth has the placeholder
        // with spaces around it and in small letters. The second and third rows carry another name
        // and an empty one, and neither may disturb the header taken from the first.
        load({QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("BTYPE"), QStringLiteral("BNAME")},
             {{known, QStringLiteral("First Name"), QStringLiteral("B"), QStringLiteral("Head office")},
              {known, QStringLiteral("Other Name"), QStringLiteral("D"), QStringLiteral("Warehouse")},
              {known, QString(), QStringLiteral("D"), QStringLiteral("Shop")},
              {QStringLiteral(" <<new>> "), name, QStringLiteral("B"), QStringLiteral("Main")}});
        verify();
        // Taken after verification, so that the first line read back from here is the first one
        // posting writes.
        const int mark = host.log.size();
        const DocumentPostOutcome outcome = post();

        EXPECT_EQ(statuses(), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok")}));
        EXPECT_EQ(outcome.posted, 2);
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COMPANYNAME FROM %1 WHERE CODE = '%2'").arg(bizType, known)), QStringLiteral("First Name"));
        EXPECT_EQ(branches(known, bizType), QStringList({QStringLiteral("B Head office"), QStringLiteral("D Warehouse"), QStringLiteral("D Shop")}));
        // The number drawn for the placeholder isn't known beforehand, so the record is found by
        // its name, which is why that name is a drawn code as well.
        const QString numbered = host.sqlValue(QStringLiteral("SELECT CODE FROM %1 WHERE COMPANYNAME = '%2'").arg(bizType, name));
        EXPECT_FALSE(numbered.isEmpty());
        EXPECT_FALSE(numbered.contains(QLatin1Char('<')));
        EXPECT_EQ(branches(numbered, bizType), QStringList {QStringLiteral("B Main")});
        const QStringList log = logSince(mark);
        EXPECT_EQ(log.value(0), QStringLiteral("Function : PostToAccDRCR..."));
        EXPECT_TRUE(log.contains(QStringLiteral("Post %1 - Code : %2 - Ok").arg(bizType, known)));
    }
}

// A customer Kestrix holds already, replaced under auto replace: its header is updated, and its
// branches are replaced by the file's rows, or, with "No Branch Info..." ticked, kept.
TEST_F(CompanyPostingTest, AReplacedCustomerKeepsOrReplacesItsBranches)
{
    const QString id = code(QStringLiteral("C"));
    customers({{id, QStringLiteral("Old"), QStringLiteral("B"), QStringLiteral("Old branch")}});
    ASSERT_EQ(post().posted, 1);
    switches.autoReplace = true;

    // For company files this switch carries the "No Branch Info..." tick. The branch called
    // "Ignored" must leave no trace while the name in the same row is still taken.
    switches.isOpening = true;
    customers({{id, QStringLiteral("Renamed"), QStringLiteral("B"), QStringLiteral("Ignored")}});
    // The third part of a document's entry is its action, RR for a replacement and IM for a new
    // record. It is asserted before posting because the checks below mean nothing unless the
    // customer was recognised as one already held.
    ASSERT_EQ(documents().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("RR"));
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COMPANYNAME FROM AR_CUSTOMER WHERE CODE = '%1'").arg(id)), QStringLiteral("Renamed"));
    EXPECT_EQ(branches(id), QStringList {QStringLiteral("B Old branch")});

    switches.isOpening = false;
    // With the tick off, both rows' branches come in and "Old branch" must be gone. The second
    // row's empty name does no harm, as the header is read from the first.
    customers({{id, QStringLiteral("Renamed"), QStringLiteral("B"), QStringLiteral("New billing")},
               {id, QString(), QStringLiteral("D"), QStringLiteral("New delivery")}});
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(branches(id), QStringList({QStringLiteral("B New billing"), QStringLiteral("D New delivery")}));
    // A count of one shows that both replacements went into the same record instead of adding
    // others beside it.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER WHERE CODE = '%1'").arg(id)), QStringLiteral("1"));
}

// The must-map marker is no value: a customer whose mapped name cell is empty (the name's default
// being the marker) is not saved, and the next customer is.
TEST_F(CompanyPostingTest, TheMustMapMarkerNeverReachesKestrix)
{
    const QString empty = code(QStringLiteral("C")), named = code(QStringLiteral("C"));
    customers({{empty, QString(), QStringLiteral("B"), QStringLiteral("Branch")},
               {named, QStringLiteral("Named"), QStringLiteral("B"), QStringLiteral("Branch")}});
    const int mark = host.log.size();
    const DocumentPostOutcome outcome = post();

    EXPECT_EQ(statuses(), QStringList({QStringLiteral("Fail"), QStringLiteral("Ok")}));
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_TRUE(logSince(mark).contains(QStringLiteral("Error Post : Message AR_CUSTOMER - Code : %1 - COMPANYNAME - Mapping Field can't be empty").arg(empty)));
    // Quotes in the marker are doubled so that it can stand inside an SQL literal, on a temporary
    // copy because replace() changes the text in place. The two conditions cover both ways of
    // failing: the marker stored as a name, and the customer saved under its code with some other
    // name.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CUSTOMER WHERE COMPANYNAME = '%1' OR CODE = '%2'")
                                .arg(QString(DocumentFieldRules::MustMapMarker).replace(QStringLiteral("'"), QStringLiteral("''")), empty)),
              QStringLiteral("0"));
}

// --- stock values ------------------------------------------------------------------------------

class StockValueTest : public DocumentPostingFixture
{
protected:
    // The mapping and the seeded rows are the same for each stock test, so they are laid down
    // here. The three stock codes are header fields, while project, period and amount belong to
    // the lines.
    void SetUp() override
    {
        DocumentPostingFixture::SetUp();
        mapKind(QStringLiteral("GL_STOCK"),
                {{QStringLiteral("OPENINGSTOCK"), QStringLiteral("OPEN")}, {QStringLiteral("CLOSINGSTOCK"), QStringLiteral("CLOSE")},
                 {QStringLiteral("BALANCESTOCK"), QStringLiteral("BAL")}},
                {{QStringLiteral("Project"), QStringLiteral("PROJECT")}, {QStringLiteral("SYear"), QStringLiteral("YEAR")},
                 {QStringLiteral("SMonth"), QStringLiteral("MONTH")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}});
        // A stock-value record of its own, so that tests do not meet each other's rows.
        opening = code(QStringLiteral("OS"));
        closing = code(QStringLiteral("CS"));
        balance = code(QStringLiteral("BS"));
        record = key();
        // The key is put in first and takes %1; the next arg() call then fills the three
        // placeholders left, in order, with the stock codes.
        exec(QStringLiteral("INSERT INTO GL_STOCK (DOCKEY, OPENINGSTOCK, CLOSINGSTOCK, BALANCESTOCK) VALUES (%1, '%2', '%3', '%4')")
                 .arg(record)
                 .arg(opening, closing, balance));
        project = code(QStringLiteral("P"));
        exec(QStringLiteral("INSERT INTO PROJECT (CODE, DESCRIPTION) VALUES ('%1', 'Project')").arg(project));
        // The row that duplicates are measured against: project "----", January 2026, amount 10. A
        // test that expects 10 afterwards shows that it was left alone, 99 that it was
        // overwritten.
        exec(QStringLiteral("INSERT INTO GL_STOCKDTL (DTLKEY, DOCKEY, PROJECT, SYEAR, SMONTH, AMOUNT) VALUES (%1, %2, '----', 2026, 1, 10)")
                 .arg(key())
                 .arg(record));
    }
    // Rows of OPEN, CLOSE, BAL, PROJECT, YEAR, MONTH, AMOUNT; verified.
    void values(const QList<QStringList> &rows)
    {
        load({QStringLiteral("OPEN"), QStringLiteral("CLOSE"), QStringLiteral("BAL"), QStringLiteral("PROJECT"), QStringLiteral("YEAR"),
              QStringLiteral("MONTH"), QStringLiteral("AMOUNT")},
             rows);
        // This poster verifies and is then dropped; post() makes another. Its answer about refused
        // rows must therefore be kept in the fixture before the function ends.
        StockValuePoster poster(host.services(), host.server(), *kind, tables(), switches);
        poster.VerifyGLStk();
        refused = poster.rowsRefused();
    }
    // Needs a values() call first, since it posts the rows that call loaded and verified.
    DocumentPostOutcome post()
    {
        StockValuePoster poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAccGLStk();
    }
    // Reads only this test's record, one text per row such as "---- 2026/1 10". Sorting by period
    // and then project makes the expected lists independent of the order in which rows were
    // written.
    QStringList details()
    {
        return host.sql(QStringLiteral("SELECT PROJECT || ' ' || SYEAR || '/' || SMONTH || ' ' || CAST(AMOUNT AS INTEGER) FROM GL_STOCKDTL "
                                       "WHERE DOCKEY = %1 ORDER BY SYEAR, SMONTH, PROJECT")
                            .arg(record));
    }

    QString opening, closing, balance, project;
    // DOCKEY of the seeded GL_STOCK row, under which posted amounts are looked for.
    int record = 0;
    // Holds the answer from the latest values() call; posting doesn't change it.
    bool refused = false;
};

// Five of the six rows have one fault each, so that each reason can be told apart. Rows group by
// opening stock, and the row with an empty one joins no document, which is why two documents come
// out and its amount of 8 appears nowhere in the result.
TEST_F(StockValueTest, AmountsGoIntoTheRecordOfTheirOpeningStockByProjectAndPeriod)
{
    const QString year = QStringLiteral("2026");
    values({{opening, closing, balance, QString(), year, QStringLiteral("1"), QStringLiteral("99")},        // duplicate of "----"
            {opening, closing, balance, project, year, QStringLiteral("2"), QStringLiteral("50")},
            {QStringLiteral("NOSUCH"), closing, balance, project, year, QStringLiteral("2"), QStringLiteral("1")},
            {opening, QStringLiteral("BAD"), balance, QString(), year, QStringLiteral("3"), QStringLiteral("7")},
            {QString(), closing, balance, project, year, QStringLiteral("4"), QStringLiteral("8")},
            {opening, closing, QStringLiteral("BAD"), project, year, QStringLiteral("5"), QStringLiteral("9")}});

    EXPECT_EQ(rowStatuses(), QStringList({QStringLiteral("Duplicate GL Stock Detail..."), QStringLiteral("Ok"),
                                           QStringLiteral("Invalid Opening Stock Code"), QStringLiteral("Invalid Closing Stock Code"),
                                           QStringLiteral("Empty Opening Stock Code"), QStringLiteral("Invalid B/S Stock Code")})
                                  .join(QLatin1Char('|')));
    // The first document has found its record and carries the key; for the unknown code that place
    // stays empty.
    EXPECT_EQ(documents(), QStringList({QStringLiteral("1|T|IM||%1|%2|").arg(opening).arg(record), QStringLiteral("2|T|IM||NOSUCH||")}));
    EXPECT_TRUE(refused);

    const DocumentPostOutcome outcome = post();

    EXPECT_EQ(statuses(), QStringList({QStringLiteral("Ok"), QStringLiteral("Fail")}));
    EXPECT_EQ(outcome.unticked, 1);
    // The entry's rows are all taken, unticked ones too; the duplicate is passed over.
    EXPECT_EQ(details(), QStringList({QStringLiteral("---- 2026/1 10"), QStringLiteral("%1 2026/2 50").arg(project),
                                      QStringLiteral("---- 2026/3 7"), QStringLiteral("%1 2026/5 9").arg(project)}));
}

// Both rows aim at the seeded amount of 10, the second with "----" written out where the first
// leaves the project empty. The result must be 99: 10 would mean no replacement, 5 that the faulty
// row had won.
TEST_F(StockValueTest, UnderAutoReplaceADuplicateOverwritesTheRowItMatches)
{
    switches.autoReplace = true;
    values({{opening, closing, balance, QString(), QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("99")},
            {opening, QStringLiteral("BAD"), balance, QStringLiteral("----"), QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("5")}});
    EXPECT_EQ(cell(0, QStringLiteral("Checked")), QStringLiteral("T"));
    // A duplicate that has another fault is not turned into a replacement.
    EXPECT_EQ(cell(1, QStringLiteral("Checked")), QStringLiteral("F"));
    EXPECT_EQ(documents().value(0).section(QLatin1Char('|'), 0, 2), QStringLiteral("1|T|RR"));

    EXPECT_EQ(post().posted, 1);
    // Both rows match the same detail row: the later one repeats the first and is passed over.
    EXPECT_EQ(details(), QStringList {QStringLiteral("---- 2026/1 99")});
}

// A period the file gives twice for one record is refused with its reason, under auto replace as
// well, and the first row's amount stands; an unattended run logs every refused row's reason.
TEST_F(StockValueTest, APeriodRepeatedInTheFileIsRefusedAndEveryRefusalIsLogged)
{
    for (const bool autoReplace : {false, true}) {
        SCOPED_TRACE(autoReplace ? "auto replace" : "no replace");
        switches.autoReplace = autoReplace;
        switches.automatic = true;
        // The passes share one record, so each has its own months. With the same month, the amount
        // stored by the first pass would make the second pass's rows duplicates of the database as
        // well as of each other.
        const QString month = autoReplace ? QStringLiteral("8") : QStringLiteral("7");
        const QString other = autoReplace ? QStringLiteral("10") : QStringLiteral("9");
        // Taken before values(), because the lines looked for are written by verification and not
        // by posting.
        const int mark = host.log.size();
        values({{opening, closing, balance, project, QStringLiteral("2026"), month, QStringLiteral("5")},
                {opening, closing, balance, project, QStringLiteral("2026"), month, QStringLiteral("6")},
                {opening, QStringLiteral("BAD"), balance, project, QStringLiteral("2026"), other, QStringLiteral("1")}});
        EXPECT_EQ(rowStatuses().toStdString(), "Ok|Repeats row 1: the same project, year and month|Invalid Closing Stock Code");
        EXPECT_EQ(cell(1, QStringLiteral("Checked")), QStringLiteral("F"));
        EXPECT_TRUE(refused);
        const QStringList log = logSince(mark);
        EXPECT_TRUE(log.contains(QStringLiteral("Verify - GL_STOCK : Error - Repeats row 1: the same project, year and month"))) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Verify - GL_STOCK : Error - Invalid Closing Stock Code"))) << log.join(QLatin1Char('\n')).toStdString();
        post();
        // LIST joins the month's amounts with commas, so a second row would show up as two
        // numbers. A plain "5" proves both that the first amount stands and that nothing was added
        // beside it.
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT LIST(CAST(AMOUNT AS INTEGER)) FROM GL_STOCKDTL WHERE DOCKEY = %1 AND SMONTH = %2").arg(record).arg(month)),
                  QStringLiteral("5"));
    }
}

} // namespace
