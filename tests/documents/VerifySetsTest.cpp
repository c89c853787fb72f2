/*
 * Runs document verification against a server that records the SQL statements it is sent, and
 * checks that asking for many keys in one statement gives the same answers as asking key by key.
 * The tests fill tables, map and load the rows to verify, then mostly call run(), which verifies
 * once and returns an Outcome made of plain text. Statuses, documents and log lines are compared
 * between the two ways of asking, while statements are counted by how they begin. The datasets and
 * the verify cache live in the fixture and outlast a run, so the order of runs matters wherever a
 * test keeps the cache.
 */
#include "DocumentCheckFixture.h"

#include "CountingServer.h"
#include "RecordVerifier.h"
#include "SqlText.h"

#include <algorithm>

namespace {

// The whole Status text of a row that got no message; it is compared for equality, so a row with
// even one message fails the comparison.
const QString Ok = QStringLiteral("Ok");

// Keeps the first occurrence of each line and drops later ones, so the two ways of asking may
// repeat a line a different number of times and still compare equal. The order of first appearance
// does count.
QStringList distinctLines(const QStringList &lines)
{
    QStringList list;
    for (const QString &line : lines) {
        if (!list.contains(line))
            list << line;
    }
    return list;
}

// Verification in sets against one statement per key: with IsClrData 1 every lookup asks on its
// own, as verification did before the sets, so the two runs of one file must end alike.
class DocumentVerifySetsTest : public DocumentCheckFixture
{
protected:
    // A copy of the results as text, taken before the next run writes over the same datasets. This
    // lets a test hold two outcomes side by side and compare them after both runs are over.
    struct Outcome
    {
        QStringList rows;      // Status, Checked, _CoCode, _ItemCode, _UOM of each row
        QStringList documents; // as DocumentCheckFixture::documents gives them
        QStringList log;       // each line once, in the order first written
        // Statements recorded during this run alone. They differ between the two ways of asking by
        // design, so tests count or filter them and never compare the two lists.
        QStringList statements;
    };

    // One verification through a counting Kestrix; freshCache empties the verify cache first.
    Outcome run(int clearedData, bool freshCache = true)
    {
        // With 1 the lookups ask one key at a time; with 0 they ask in sets and may answer from
        // the verify cache.
        host.clrData = clearedData;
        // With freshCache false, the keys found by earlier runs stay in host.cdsCData, which is
        // how a test sees what the cache carries over to the next verification.
        if (freshCache)
            DefineVerifyCache(host.cdsCData);
        // A test that maps no detail columns gets an empty mapping here; a mapping the test has
        // already made is left alone. The document list below is likewise defined only when it is
        // not yet active.
        if (!cdsTarget2.active())
            map(cdsTarget2, {});
        if (!cdsDocNo.active())
            DocumentList::define(cdsDocNo);
        // Declared before the services because the bizApp callback refers to it; locals are
        // destroyed in reverse order, so the counter outlives the services and the verifier that
        // reach it. Being new for each run, it starts its statement list afresh.
        CountingServer counting(host.server());
        ServiceContext context = host.services().context();
        // Only this context is redirected to the counting server. The tests' own inserts and
        // deletes go through the fixture, so they do not show up in the counts.
        context.bizApp = [&]() -> KxServer & { return counting; };
        ImportServices services(context);
        DocumentLookups runLookups(services, host.bizType, host.buildNo);
        // Taken just before verifying, so that the outcome holds this run's log lines and not
        // those of an earlier run in the same test.
        const int mark = host.log.size();
        DocumentVerifier verifier(services, runLookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        verifier.VerifyV1();
        Outcome outcome;
        // The row text is built in the fixed order Status, Checked, _CoCode, _ItemCode, _UOM,
        // joined with bars. The tests pick fields by position, so 0 is the status and 3 and 4 are
        // the item and its unit; a new column belongs at the end.
        for (int row = 0; row < cdsData.recordCount(); ++row) {
            QStringList values;
            for (const char *column : {"Status", "Checked", "_CoCode", "_ItemCode", "_UOM"})
                values << cell(row, QLatin1String(column));
            outcome.rows << values.join(QLatin1Char('|'));
            // Checked is recorded first and only then set back to T, so the next run over the same
            // rows starts with all of them ticked, whatever this run made of them.
            cdsData.setCell(row, cdsData.fieldIndex(QStringLiteral("Checked")), QStringLiteral("T"));
        }
        outcome.documents = documents();
        outcome.log = distinctLines(logSince(mark));
        outcome.statements = counting.statements;
        return outcome;
    }

    // Matches the start of the statement, with case. The operator at the end of the prefix
    // therefore separates the two ways of asking: "WHERE Code=" counts single lookups and "WHERE
    // Code IN (" counts sets.
    static int count(const QStringList &statements, const QString &start)
    {
        return int(std::count_if(statements.begin(), statements.end(), [&](const QString &s) { return s.startsWith(start); }));
    }

    // Customers written in one transaction, each row (code, further columns' values).
    void customers(const QList<QStringList> &rows, const QString &extraColumns = {})
    {
        CompanyDatabase &db = host.server().database();
        CompanyDatabase::Scope scope(db);
        // extraColumns starts with its own comma and must name as many columns as each row has
        // values after the code. A row of two values with ", BRN" gives (CODE, BRN, COMPANYNAME)
        // VALUES (?, ?, 'Customer').
        for (const QStringList &row : rows) {
            QVariantList values;
            QString marks;
            for (const QString &value : row) {
                values << value;
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            }
            db.run(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE%1, COMPANYNAME) VALUES (%2, 'Customer')").arg(extraColumns, marks),
                   values);
        }
        // One commit after the last row covers them all, so the verification that follows finds
        // the complete set.
        scope.commit();
    }
};

TEST_F(DocumentVerifySetsTest, SetsGiveEveryRowTheAnswersOfOneStatementPerKey)
{
    // 260 customer keys, so the sets of 200 split them: held codes, codes Kestrix lacks, a code
    // with a quote, a held code with a trailing blank, a key Kestrix holds as a BRN or a note line.
    QList<QStringList> held;
    QStringList keys;
    // Keys 0, 2, 3, 5 and so on are stored, while 1, 4, 7 are not. Key 0 is thus also the first
    // entry of held, which the trailing blank case and the taken document numbers rely on.
    for (int i = 0; i < 260; ++i) {
        const QString key = code(QStringLiteral("S"));
        keys << key;
        if (i % 3 != 1)
            held << QStringList {key};
    }
    const QString quoted = QStringLiteral("O'") + code(QStringLiteral("Q")).left(7);
    held << QStringList {quoted};
    // customers() passes values as parameters, so the quote in this code needs no doubling. The
    // item and document inserts further down put their text inside the SQL and must double it.
    customers(held);
    const QString byBrn = code(QStringLiteral("BRN"));
    const QString brnHolder = code(QStringLiteral("C"));
    customers({{brnHolder, byBrn}}, QStringLiteral(", BRN"));
    const QString byNote = code(QStringLiteral("NOTE"));
    const QString noteHolder = code(QStringLiteral("C"));
    // The wanted key is the second line of the note, so it is found only by a lookup that looks at
    // the lines within the note, not by comparing the whole text.
    customers({{noteHolder, QStringLiteral("First\r\n%1\r\n").arg(byNote)}}, QStringLiteral(", NOTE"));
    // These four take positions 260 to 263, and the checks near the end reach them as last - 3 to
    // last. A key appended after them would shift those checks.
    keys << quoted << held.first().first() + QStringLiteral(" ") << byBrn << byNote;

    // Items: held with their unit, held with a unit they lack, named by a second description or a
    // barcode, unknown, with a quote.
    const QString pcs = item(QStringLiteral("PCS"));
    const QString byDescription = QStringLiteral("Desc ") + code();
    const QString described = item(QStringLiteral("BOX"), QStringLiteral(", DESCRIPTION2"), QStringLiteral(", '%1'").arg(byDescription));
    const QString barcoded = item(QStringLiteral("PCS"));
    const QString barcode = code(QStringLiteral("BAR"));
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '%2', 'CTN', '%3')").arg(key()).arg(barcoded, barcode));
    const QString quotedItem = QStringLiteral("I'Q") + code().right(6);
    exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) VALUES (%1, '%2', 'Quoted')")
             .arg(key())
             .arg(QString(quotedItem).replace(QLatin1Char('\''), QStringLiteral("''"))));
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'UNIT', 1, 1)")
             .arg(QString(quotedItem).replace(QLatin1Char('\''), QStringLiteral("''"))));
    // Row i takes case i % 10, so the order of this list decides what rows 1, 3, 4 and 8 are
    // expected to give below. Put new cases at the end and check which later rows they move.
    const QList<QStringList> itemCases {{pcs, QStringLiteral("PCS")},  {pcs, QStringLiteral("CTN")},       {pcs, QString()},
                                        {byDescription, QString()},   {barcode, QString()},               {barcode, QStringLiteral("CTN")},
                                        {QStringLiteral("NOITEM"), QString()}, {QStringLiteral("NOITEM"), QStringLiteral("PCS")},
                                        {quotedItem, QStringLiteral("UNIT")}, {pcs, QStringLiteral("PCS ")}};

    // Document numbers: new ones, one Kestrix holds, one with a quote Kestrix holds.
    const QString takenCustomer = held.first().first();
    const QString taken = code(QStringLiteral("IV"));
    const QString takenQuoted = QStringLiteral("IV'") + code().right(6);
    const int takenKey = key();
    const int takenQuotedKey = key();
    // Each number is stored in both SL_IV and AR_IV for the same customer. The SL_IV key is kept
    // in a variable because the document list is later searched for it; the AR_IV row gets a key
    // of its own.
    for (const auto &[number, dockey] : {std::pair {taken, takenKey}, std::pair {takenQuoted, takenQuotedKey}}) {
        const QString literal = QString(number).replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(dockey).arg(literal, takenCustomer));
        exec(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(literal, takenCustomer));
    }

    QList<QStringList> rows;
    for (int i = 0; i < keys.size(); ++i) {
        const QStringList &itemCase = itemCases[i % itemCases.size()];
        // Three rows share a number, so rows 0 to 2 are SET-0 and form one document with several
        // lines. Rows 5 and 6 step out of this and take the stored numbers, together with the
        // customer that holds them.
        const QString number = i == 5 ? taken : i == 6 ? takenQuoted : QStringLiteral("SET-%1").arg(i / 3);
        const QString customerKey = i == 5 || i == 6 ? takenCustomer : keys[i];
        // The bad account falls on rows 4, 21, 38 and the bad tax code on rows 2, 15, 28. With the
        // steps 17, 13, 10 and 3 the errors meet in changing combinations. Rows 0 and 1 get
        // neither, which their exact statuses below depend on.
        rows << QStringList {number, customerKey, i % 17 == 4 ? QStringLiteral("999-999") : QStringLiteral("500-000"),
                             i % 13 == 2 ? QStringLiteral("NOTAX") : QStringLiteral("SR"), itemCase[0], itemCase[1]};
    }
    setKind(QStringLiteral("SL_IV"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("Account"), QStringLiteral("ACC")}, {QStringLiteral("Tax"), QStringLiteral("TAX")},
                     {QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("UOM"), QStringLiteral("UNIT")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("ACC"), QStringLiteral("TAX"), QStringLiteral("ITEM"),
          QStringLiteral("UNIT")},
         rows);

    // Both runs empty the cache first, so neither can borrow an answer from the other, and the row
    // by row outcome serves as the reference.
    const Outcome rowByRow = run(1);
    const Outcome inSets = run(0);
    EXPECT_EQ(inSets.rows, rowByRow.rows);
    EXPECT_EQ(inSets.documents, rowByRow.documents);
    EXPECT_EQ(inSets.log, rowByRow.log);

    // The file holds what it was made with.
    const auto rowOf = [&](int row) { return inSets.rows.value(row).split(QLatin1Char('|')); };
    // Row 1 has customer key 1, which is not stored, and the PCS item with unit CTN, which it
    // lacks. Both messages must appear, in this order, so the first error does not end the checks
    // of a row.
    EXPECT_EQ(rowOf(1).value(0), QStringLiteral("Invalid Company Code\r\nInvalid UOM : %1 - CTN \r\n").arg(pcs));
    EXPECT_EQ(rowOf(0).value(0), Ok);
    EXPECT_EQ(rowOf(0).value(2), keys[0]);
    EXPECT_EQ(rowOf(3).value(3), described);
    // The row names only the barcode and leaves the unit empty; both the item code and the unit
    // CTN must come from the barcode's own record.
    EXPECT_EQ(rowOf(4).mid(3, 2), (QStringList {barcoded, QStringLiteral("CTN")}));
    EXPECT_TRUE(rowOf(5).value(0).contains(QStringLiteral("Duplicate Doc No")));
    EXPECT_TRUE(rowOf(6).value(0).contains(QStringLiteral("Duplicate Doc No")));
    EXPECT_EQ(rowOf(8).mid(3, 2), (QStringList {quotedItem, QStringLiteral("UNIT")}));
    const int last = int(keys.size()) - 1;
    EXPECT_EQ(rowOf(last - 3).value(2), quoted);
    EXPECT_EQ(rowOf(last - 2).value(2), keys[0]) << "a trailing blank Kestrix does not count";
    EXPECT_EQ(rowOf(last - 1).value(2), brnHolder);
    EXPECT_EQ(rowOf(last).value(2), noteHolder);
    // Exactly one document line may carry the quoted number with its customer and the DOCKEY
    // stored in SL_IV, which shows that the set lookup matched the number with its quote and
    // brought back the right record.
    EXPECT_EQ(inSets.documents.filter(QStringLiteral("|F|IM|%1|%2|%3|").arg(takenQuoted, takenCustomer).arg(takenQuotedKey)).size(), 1)
        << inSets.documents.join('\n').toStdString();

    // Row by row asks a statement per key; the sets ask a few hundred keys at a time and leave to
    // single statements only the note lines and the item attempts after the item's own texts.
    EXPECT_GT(count(rowByRow.statements, QStringLiteral("SELECT Code FROM AR_CUSTOMER WHERE Code=")), 250);
    EXPECT_EQ(count(inSets.statements, QStringLiteral("SELECT Code FROM AR_CUSTOMER WHERE Code=")), 0);
    // Rows 5 and 6 reuse the first customer, which still leaves more than 260 different keys: one
    // full set of 200 and one with the remainder.
    EXPECT_EQ(count(inSets.statements, QStringLiteral("SELECT Code FROM AR_CUSTOMER WHERE Code IN (")), 2);
    EXPECT_EQ(count(inSets.statements, QStringLiteral("SELECT Dockey FROM SL_IV")), 0);
    EXPECT_EQ(count(inSets.statements, QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE =")), 0);
    // A ceiling for all the checks of the 264 rows together. A check that falls back to one
    // statement per row would go far beyond it.
    EXPECT_LE(inSets.statements.size(), 40) << inSets.statements.join('\n').left(4000).toStdString();
}

TEST_F(DocumentVerifySetsTest, TheVerifyCacheKeepsWhatTheSetsFoundAndAsksAgainForTheRest)
{
    // Payments set against invoices: 230 numbers, so the sets of 200 split them, every other
    // one held by Kestrix.
    const QString c = customer();
    QStringList invoices;
    for (int i = 0; i < 230; ++i)
        invoices << code(QStringLiteral("KO"));
    {
        CompanyDatabase &db = host.server().database();
        CompanyDatabase::Scope scope(db);
        // Even positions are stored and odd ones are not, and the expectations below use i % 2 for
        // the same split. The commit comes before any verification.
        for (int i = 0; i < invoices.size(); i += 2)
            db.run(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (?, ?, ?)"), {key(), invoices[i], c});
        scope.commit();
    }
    const QString missingCustomer = code(QStringLiteral("C"));
    setKind(QStringLiteral("AR_PM"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("DOCNO"), QStringLiteral("KODOC")}, {QStringLiteral("DOCTYPE"), QStringLiteral("KOTYPE")}});
    QList<QStringList> rows;
    // Row 3 is the only one with the missing customer, and its invoice is missing as well, so it
    // is the row that must show two messages at once.
    for (int i = 0; i < invoices.size(); ++i)
        rows << QStringList {code(QStringLiteral("OR")), i == 3 ? missingCustomer : c, invoices[i], QStringLiteral("IV")};
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("KODOC"), QStringLiteral("KOTYPE")}, rows);
    const QString invalid = QStringLiteral("Invalid Knock Off Doc. No.\r\n");
    const auto statusOf = [](const Outcome &outcome, int row) { return outcome.rows.value(row).section(QLatin1Char('|'), 0, 0); };

    const Outcome first = run(0);
    const auto inCache = [&](const QString &number) {
        // Looks for a remembered key by table, field and value. It reads the live cache, so the
        // answer belongs to whichever run came last.
        return host.cdsCData.locate(QStringLiteral("ABizObj;AKeyField;AKeyValue"),
                                    QVariantList {QStringLiteral("AR_IV"), QStringLiteral("DocNo"), number});
    };
    for (int i = 0; i < invoices.size(); ++i) {
        SCOPED_TRACE(i);
        // Row 2 expects Ok, row 1 only the knock off message, and row 3 the company message
        // followed by the knock off message.
        const QString expected = (i == 3 ? QStringLiteral("Invalid Company Code\r\n") : QString()) + (i % 2 ? invalid : QString());
        EXPECT_EQ(statusOf(first, i), expected.isEmpty() ? Ok : expected);
        EXPECT_EQ(inCache(invoices[i]), i % 2 == 0) << "only found keys are kept";
    }
    // 230 numbers make one set of 200 and one of 30.
    EXPECT_EQ(count(first.statements, QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo IN (")), 2);
    EXPECT_EQ(count(first.statements, QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo=")), 0);

    // What Kestrix lacked is asked again by the next verification; what it held comes from the
    // cache, even when Kestrix has lost it since.
    const QString gained = invoices[1];
    const QString lost = invoices[0];
    exec(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(gained, c));
    exec(QStringLiteral("DELETE FROM AR_IV WHERE DOCNO='%1'").arg(lost));
    customers({{missingCustomer}});
    // The cache is kept here, so the changes just made can be seen only for keys that the first
    // run did not find.
    const Outcome second = run(0, false);
    EXPECT_EQ(statusOf(second, 1), Ok);
    EXPECT_EQ(statusOf(second, 0), Ok);
    // The customer of row 3 now exists but its invoice still does not, so one of its two messages
    // goes away and the other stays. This shows that a customer not found earlier is asked for
    // again too.
    EXPECT_EQ(statusOf(second, 3), invalid);
    EXPECT_EQ(second.rows.value(3).section(QLatin1Char('|'), 2, 2), missingCustomer);
    EXPECT_TRUE(inCache(gained));
    const QStringList asked = second.statements.filter(QStringLiteral("FROM AR_IV"));
    // The first run left 115 numbers unfound, which fit in a single set.
    EXPECT_EQ(asked.size(), 1) << "the held numbers come from the cache, the rest in one set";
    EXPECT_FALSE(asked.value(0).contains(QStringLiteral("'%1'").arg(invoices[2])));

    // After "Clear Cache Data..." answers no longer come from the cache: the lost invoice is asked
    // for, row by row, and is missing.
    const Outcome cleared = run(1, false);
    EXPECT_EQ(statusOf(cleared, 0), invalid);
    EXPECT_EQ(statusOf(cleared, 2), Ok);
    // All 230 numbers are different, so this is one statement for each row, including those the
    // cache already held.
    EXPECT_EQ(count(cleared.statements, QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo=")), int(invoices.size()));
}

// Lines that follow one another name the same project: a run confirms it once, and the next run
// of the same verifier asks again, as Kestrix may have lost it since.
TEST_F(DocumentVerifySetsTest, ACodeConfirmedForEarlierRowsHoldsForItsRunOnly)
{
    const QString c = customer();
    const QString project = code(QStringLiteral("P"));
    exec(QStringLiteral("INSERT INTO PROJECT (CODE, DESCRIPTION) VALUES ('%1', 'Project')").arg(project));
    setKind(QStringLiteral("SL_IV"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("Project"), QStringLiteral("PRJ")}});
    const QString number = code(QStringLiteral("IV"));
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("PRJ")},
         {{number, c, project}, {number, c, project}, {number, c, project}});
    // This test does not use run(), because that builds a new verifier each time and the point
    // here is what one verifier remembers. The document list and the cache therefore have to be
    // prepared by hand.
    DocumentList::define(cdsDocNo);
    DefineVerifyCache(host.cdsCData);
    DocumentVerifier verifier(host.services(), *lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
    verifier.VerifyV1();
    for (int row = 0; row < cdsData.recordCount(); ++row)
        EXPECT_EQ(status(row), Ok) << "row " << row;

    exec(QStringLiteral("DELETE FROM PROJECT WHERE CODE='%1'").arg(project));
    // The cache is emptied so that it cannot supply the deleted project. If a row still passed,
    // the answer could only have been carried over inside the verifier or its lookups.
    DefineVerifyCache(host.cdsCData);
    verifier.VerifyV1();
    for (int row = 0; row < cdsData.recordCount(); ++row)
        EXPECT_EQ(status(row), QStringLiteral("Invalid Detail Project Code - %1\r\n").arg(project)) << "row " << row;
}

TEST_F(DocumentVerifySetsTest, ChecksUnderAConditionAreAskedInSetsToo)
{
    // Purchase invoices are duplicates only for the supplier that holds the number.
    const QString holder = supplier();
    const QString other = supplier();
    QStringList numbers;
    for (int i = 0; i < 6; ++i)
        numbers << code(QStringLiteral("PI"));
    numbers << QStringLiteral("PI'") + code().right(6);
    // Numbers 0, 2, 4 and 6 are stored for holder. The last of them is the one with a quote, so
    // the quoted number takes part as a real duplicate.
    for (int i = 0; i < numbers.size(); i += 2) {
        const QString literal = QString(numbers[i]).replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("INSERT INTO AP_PI (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(literal, holder));
    }
    setKind(QStringLiteral("PH_PI"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("SUPPLIER")}});
    QList<QStringList> rows;
    // Number i fills rows 3 * i to 3 * i + 2: the supplier that holds it, another one, and one
    // that does not exist. The third is checked only by comparing the two runs.
    for (const QString &number : std::as_const(numbers))
        rows << QStringList {number, holder} << QStringList {number, other} << QStringList {number, QStringLiteral("NOBODY")};
    load({QStringLiteral("DOCNO"), QStringLiteral("SUPPLIER")}, rows);
    const QString duplicateAsked = QStringLiteral("SELECT DocNo FROM AP_PI WHERE Code=");
    {
        const Outcome rowByRow = run(1);
        const Outcome inSets = run(0);
        EXPECT_EQ(inSets.rows, rowByRow.rows);
        EXPECT_EQ(inSets.documents, rowByRow.documents);
        for (int i = 0; i < numbers.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(inSets.rows[3 * i].section(QLatin1Char('|'), 0, 0), i % 2 ? Ok : QStringLiteral("Duplicate Doc No\r\n"));
            EXPECT_EQ(inSets.rows[3 * i + 1].section(QLatin1Char('|'), 0, 0), Ok);
            // The run in sets came last and started with an empty cache, so the entry found here
            // is its own. The condition text is part of the key and must match exactly, including
            // the quoting, for a single lookup to find what a set has stored.
            EXPECT_EQ(host.cdsCData.locate(QStringLiteral("ABizObj;AKeyField;AKeyValue;ACondition"),
                                           QVariantList {QStringLiteral("AP_PI"), QStringLiteral("DocNo"), numbers[i],
                                                         QStringLiteral("Code=%1 AND DocNo=%2")
                                                             .arg(SqlText::QuotedStr(holder), SqlText::QuotedStr(numbers[i]))}),
                      i % 2 == 0);
        }
        // Seven numbers on three rows each give 21 single statements, as the duplicate check runs
        // for each supplier on its own.
        EXPECT_EQ(count(rowByRow.statements, duplicateAsked), 3 * int(numbers.size()));
        EXPECT_EQ(count(inSets.statements, duplicateAsked), 0);
        // The set asks by number alone and fetches Code with it, so one statement covers the seven
        // numbers and the supplier is compared on the rows that come back.
        EXPECT_EQ(count(inSets.statements, QStringLiteral("SELECT DocNo, Code FROM AP_PI WHERE DocNo IN (")), 1);
    }

    // Control accounts of new customers: a debtors' control account, another account, a quote.
    setKind(QStringLiteral("AR_CUSTOMER"));
    map(cdsTarget, {{QStringLiteral("Code"), QStringLiteral("CODE")}, {QStringLiteral("ControlAccount"), QStringLiteral("ACC")}});
    map(cdsTarget2, {});
    // Five rows carry three different accounts. The repeats show that an answer found once in a
    // set is given to each row that has the same account, whether it is valid or not.
    load({QStringLiteral("CODE"), QStringLiteral("ACC")},
         {{code(QStringLiteral("C")), QStringLiteral("300-000")}, {code(QStringLiteral("C")), QStringLiteral("400-000")},
          {code(QStringLiteral("C")), QStringLiteral("3'00")}, {code(QStringLiteral("C")), QStringLiteral("300-000")},
          {code(QStringLiteral("C")), QStringLiteral("400-000")}});
    const Outcome rowByRow = run(1);
    const Outcome inSets = run(0);
    EXPECT_EQ(inSets.rows, rowByRow.rows);
    const QString invalid = QStringLiteral("Invalid Control Account Code\r\n");
    QStringList statuses;
    for (const QString &row : inSets.rows)
        statuses << row.section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(statuses, (QStringList {Ok, invalid, invalid, Ok, invalid}));
    // Stops right before the operator, so adding "=" or " IN (" counts single lookups or sets
    // under the same account condition.
    const QString accountAsked = QStringLiteral("SELECT Code FROM GL_Acc WHERE SPECIALACCTYPE='DC' AND CODE");
    // One statement for each of the five rows, even for the repeated accounts, against a single
    // set in the other mode.
    EXPECT_EQ(count(rowByRow.statements, accountAsked + QLatin1Char('=')), 5);
    EXPECT_EQ(count(inSets.statements, accountAsked + QLatin1Char('=')), 0);
    EXPECT_EQ(count(inSets.statements, accountAsked + QStringLiteral(" IN (")), 1);
}

} // namespace
