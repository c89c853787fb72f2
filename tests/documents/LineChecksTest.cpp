/*
 * Runs the document verifier over loaded rows whose detail columns are mapped onto target fields,
 * and checks the messages, the control columns and the SQL log it leaves behind. The tests share
 * one path: choose a document kind, map header and detail columns, load rows, verify, then read
 * status and cells by row index. Many use a case table in which the position of a case is also its
 * row number, so one run covers all its cases. Records such as items, barcodes and source
 * documents have to be inserted before the run that looks them up.
 */
#include "DocumentCheckFixture.h"

namespace {

const QString Ok = QStringLiteral("Ok");

// Builds the status text of a refused line: each message ends with a line break, the last one
// included. For two messages A and B the result is "A\r\nB\r\n", whereas an accepted line holds a
// bare Ok.
QString lines(const QStringList &messages)
{
    return messages.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Adds a loader that gives each line a document number of its own, so that the message of one line
// cannot end up with another line of the same document.
class DocumentLineChecksTest : public DocumentCheckFixture
{
protected:
    // Lines of the kind, each its own document of a known customer: the detail columns given,
    // mapped onto the targets of the same name.
    void linesOf(const QString &bizType, const QStringList &targets, const QList<QStringList> &rows, const Mapping &defaults = {})
    {
        setKind(bizType);
        // Purchase kinds start with PH and need a supplier in the header; other kinds get a
        // customer.
        const QString c = bizType.startsWith(QLatin1String("PH")) ? supplier() : customer();
        map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("COMPANY")}});
        Mapping detail;
        for (const QString &target : targets)
            detail << qMakePair(target, QStringLiteral("L_") + target.toUpper());
        // Source columns take the target name in upper case behind L_, so FromSeqNo is read from
        // L_FROMSEQNO. The prefix keeps a detail target called DOCNO apart from the header column
        // DOCNO.
        map(cdsTarget2, detail, defaults);
        QStringList columns {QStringLiteral("DOCNO"), QStringLiteral("COMPANY")};
        for (const QString &target : targets)
            columns << QStringLiteral("L_") + target.toUpper();
        // Document number and company go in front of the given values. A row may be shorter than
        // the target list; its remaining columns then stay empty.
        QList<QStringList> loaded;
        for (const QStringList &row : rows)
            loaded << (QStringList {code(QStringLiteral("D")), c} + row);
        load(columns, loaded);
    }
};

TEST_F(DocumentLineChecksTest, EachLineValueIsCheckedAgainstKestrix)
{
    const QString pcs = item(QStringLiteral("PCS"));
    const QString tag = code(QStringLiteral("B"));
    // The item now has two units, its own PCS and a carton, so a valid unit can still be the wrong
    // one for a barcode.
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'CTN', 12, 0)").arg(pcs));
    // The key fills %1 first; the two-string arg then fills the two lowest markers left, %2 with
    // the item and %3 with the tag.
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '%2', 'CTN', 'Bar %3')")
             .arg(key())
             .arg(pcs, tag));
    const QString d = QStringLiteral("----");
    const QString sales = QStringLiteral("500-000");
    // Besides the status, each case states the item and unit the verifier settled on. These are
    // empty when no item was found, which explains the double blank in "Invalid UOM :  - PCS ".
    // When the unit in the row is refused, the settled one is still written to _UOM.
    const struct
    {
        QStringList row; // Account, Project, Tax, ItemCode, UOM, Batch, Location
        QString status;
        QString itemCode;
        QString uom;
    } cases[] = {
        {{sales, d, QStringLiteral("SR"), pcs, QStringLiteral("PCS"), {}, d}, Ok, pcs, QStringLiteral("PCS")},
        {{sales, {}, {}, pcs, QStringLiteral("CTN")}, Ok, pcs, QStringLiteral("CTN")},
        {{{}, {}, {}, {}, {}}, lines({QStringLiteral("Invalid Account Code")}), {}, {}},
        // A control account cannot take a line.
        {{QStringLiteral("300-000")}, lines({QStringLiteral("Invalid Account Code")}), {}, {}},
        {{sales, QStringLiteral("NOPRJ")}, lines({QStringLiteral("Invalid Detail Project Code - NOPRJ")}), {}, {}},
        {{sales, {}, QStringLiteral("NOTAX")}, lines({QStringLiteral("Invalid Tax Code")}), {}, {}},
        {{sales, {}, {}, QStringLiteral("NOITEM")}, lines({QStringLiteral("Invalid Item Code : NOITEM ")}), {}, {}},
        {{sales, {}, {}, QStringLiteral("NOITEM"), QStringLiteral("PCS")},
         lines({QStringLiteral("Invalid Item Code : NOITEM "), QStringLiteral("Invalid UOM :  - PCS ")}), {}, {}},
        // The barcode names the carton; the row's unit must be the one Kestrix settled on.
        {{sales, {}, {}, QStringLiteral("Bar ") + tag, QStringLiteral("PCS")},
         lines({QStringLiteral("Invalid UOM : %1 - PCS ").arg(pcs)}), pcs, QStringLiteral("CTN")},
        // A mapped unit column left empty names no unit, which is not the one settled on.
        {{sales, {}, {}, QStringLiteral("Bar ") + tag}, lines({QStringLiteral("Invalid UOM : %1 -  ").arg(pcs)}), pcs,
         QStringLiteral("CTN")},
        {{sales, {}, {}, pcs, QStringLiteral("PCS ")}, lines({QStringLiteral("Invalid UOM : %1 - PCS  ").arg(pcs)}), pcs,
         QStringLiteral("PCS")},
        // The unit is compared as the item holds it: letter case and leading blanks count too.
        {{sales, {}, {}, pcs, QStringLiteral("pcs")}, lines({QStringLiteral("Invalid UOM : %1 - pcs ").arg(pcs)}), pcs,
         QStringLiteral("PCS")},
        {{sales, {}, {}, pcs, QStringLiteral(" PCS")}, lines({QStringLiteral("Invalid UOM : %1 -  PCS ").arg(pcs)}), pcs,
         QStringLiteral("PCS")},
        {{sales, {}, {}, {}, {}, QStringLiteral("NOBATCH"), QStringLiteral("NOLOC")},
         lines({QStringLiteral("Invalid Stock Batch"), QStringLiteral("Invalid Stock Location")}), {}, {}},
    };
    // Rows are taken in case order, so the same index serves the loaded row and its expectations
    // below.
    QList<QStringList> rows;
    for (const auto &c : cases)
        rows << c.row;
    linesOf(QStringLiteral("SL_IV"),
            {QStringLiteral("Account"), QStringLiteral("Project"), QStringLiteral("Tax"), QStringLiteral("ItemCode"),
             QStringLiteral("UOM"), QStringLiteral("Batch"), QStringLiteral("Location")},
            rows);
    verify();
    for (int row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(status(row), cases[row].status) << "row " << row;
        EXPECT_EQ(cell(row, QStringLiteral("_ItemCode")), cases[row].itemCode) << "row " << row;
        EXPECT_EQ(cell(row, QStringLiteral("_UOM")), cases[row].uom) << "row " << row;
    }
}

// A column gives each row the text the table gives, whatever the row before it held: texts that
// differ in one letter or only beyond ASCII, empty and Null cells, a column that is no text, and a
// row being edited.
TEST_F(DocumentLineChecksTest, AColumnReadsEachRowAsTheTableGivesIt)
{
    cdsData.clear();
    cdsData.addField(QStringLiteral("CODE"), FieldType::WideString, 20);
    cdsData.addField(QStringLiteral("QTY"), FieldType::Integer);
    cdsData.createDataSet();
    // Equal texts follow each other, recur after a null, and differ by a trailing blank or by one
    // letter. A column that reuses an earlier text on a partial comparison would fail on one of
    // these rows.
    const QVariantList codes {QStringLiteral("AB1"), QStringLiteral("AB2"), QStringLiteral("AB2"), QStringLiteral(""), QVariant(),
                              QStringLiteral("AB2"), QStringLiteral("\u00DC1"), QStringLiteral("\u00DC2"), QStringLiteral("\u00DC2"),
                              QStringLiteral("AB2 "), QStringLiteral("AB2")};
    for (int row = 0; row < codes.size(); ++row)
        cdsData.appendRecord({codes[row], row % 3});
    // UOM is left out of the mapping, so the third column below has no source; it must report that
    // and give null for each row.
    map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("CODE")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}});
    DocumentCells cells(host.services(), cdsTarget2, cdsData);
    DocumentCells::Column code(cells, QStringLiteral("ItemCode"));
    DocumentCells::Column quantity(cells, QStringLiteral("Qty"));
    DocumentCells::Column unit(cells, QStringLiteral("UOM"));
    EXPECT_FALSE(unit.mapped());
    const int rows = cdsData.recordCount();
    // Reading in both directions gives a row two different predecessors: the null in row 4 is read
    // once after the empty text and once after AB2.
    for (const bool backwards : {false, true}) {
        for (int i = 0; i < rows; ++i) {
            const int row = backwards ? rows - 1 - i : i;
            SCOPED_TRACE(row);
            EXPECT_EQ(code.cell(row), cdsData.cellText(row, 0));
            // Equality of QString does not tell null from empty, so rows 3 and 4 would look alike
            // without this check.
            EXPECT_EQ(code.cell(row).isNull(), cdsData.cellText(row, 0).isNull());
            EXPECT_EQ(quantity.cell(row), cdsData.cellText(row, 1));
            EXPECT_TRUE(unit.cell(row).isNull());
        }
    }
    // Record numbers start at 1, so record 3 is row 2 in the calls below.
    cdsData.setRecNo(3);
    cdsData.edit();
    cdsData.setValue(0, QStringLiteral("AB3"));
    // Row 1 is read first because its text equals the stored text of row 2. A column that carried
    // this text over would answer AB2 for the edited row instead of AB3.
    EXPECT_EQ(code.cell(1), QStringLiteral("AB2"));
    EXPECT_EQ(code.cell(2), QStringLiteral("AB3")) << "the row being edited reads its new text";
    cdsData.cancel();
    EXPECT_EQ(code.cell(2), QStringLiteral("AB2"));
}

TEST_F(DocumentLineChecksTest, AnItemAndUnitOfEarlierLinesIsAskedAgainInTheNextRunAndOnEveryLineUnderClearCache)
{
    const QString id = item(QStringLiteral("PCS"));
    const QString sales = QStringLiteral("500-000");
    const QStringList line {sales, id, QStringLiteral("PCS")};
    // Three identical lines make repeated questions countable: one statement means the answer was
    // reused, three mean that each line asked.
    linesOf(QStringLiteral("SL_IV"), {QStringLiteral("Account"), QStringLiteral("ItemCode"), QStringLiteral("UOM")}, {line, line, line});
    DocumentList::define(cdsDocNo);
    // The verifier is built here because the same object has to serve several runs; what is under
    // test is whether it carries answers from one run into the next.
    DocumentVerifier verifier(host.services(), *lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
    const QString asked = QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = '%1' AND UOM='PCS'").arg(id);
    // Verifies once and returns how many log entries of this run equal the unit query exactly. The
    // mark leaves out what was logged earlier.
    const auto run = [&] {
        const int mark = host.log.size();
        verifier.VerifyV1();
        return int(logSince(mark).count(asked));
    };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(status(2), Ok);
    // The unit is gone from Kestrix: the same verifier's next run asks again and refuses the lines.
    exec(QStringLiteral("UPDATE ST_ITEM_UOM SET UOM = 'DOZ' WHERE CODE = '%1'").arg(id));
    EXPECT_EQ(run(), 1);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_NE(status(row), Ok);
        EXPECT_EQ(cell(row, QStringLiteral("_UOM")), QStringLiteral("DOZ"));
    }
    // With "Clear Cache Data..." in force every line asks.
    exec(QStringLiteral("UPDATE ST_ITEM_UOM SET UOM = 'PCS' WHERE CODE = '%1'").arg(id));
    // From here on no answer may be reused between lines, so the count rises from one to three.
    host.clrData = 1;
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(status(2), Ok);
}

TEST_F(DocumentLineChecksTest, AKeyFoundOnlyAsABarcodeWithoutItemGivesItsUnitToTheFirstLineAlone)
{
    const QString tag = code(QStringLiteral("B"));
    // The barcode belongs to an empty item code, so the key is found as a barcode but leads to no
    // item.
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '', 'CTN', '%2')").arg(key()).arg(tag));
    const QStringList line {QStringLiteral("500-000"), tag};
    // No unit column is mapped, so the status expected below holds the item message alone.
    linesOf(QStringLiteral("SL_IV"), {QStringLiteral("Account"), QStringLiteral("ItemCode")}, {line, line, line});
    verify();
    // Only the unit of the first line is checked here. The later lines repeat the same key, yet
    // must get an empty unit and the item message.
    EXPECT_EQ(cell(0, QStringLiteral("_UOM")), QStringLiteral("CTN"));
    for (int row = 1; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(row, QStringLiteral("_UOM")), QString());
        EXPECT_EQ(status(row), lines({QStringLiteral("Invalid Item Code : %1 ").arg(tag)}));
    }
}

TEST_F(DocumentLineChecksTest, OpeningTransactionsSkipAccountsProjectsAndTaxesOnly)
{
    // The line has no account, and its project, tax and item are unknown. With the opening switch
    // on, only the item may still be reported.
    linesOf(QStringLiteral("SL_IV"),
            {QStringLiteral("Account"), QStringLiteral("Project"), QStringLiteral("Tax"), QStringLiteral("ItemCode")},
            {{{}, QStringLiteral("NOPRJ"), QStringLiteral("NOTAX"), QStringLiteral("NOITEM")}});
    switches.isOpening = true;
    verify();
    EXPECT_EQ(status(0), lines({QStringLiteral("Invalid Item Code : NOITEM ")}));
}

TEST_F(DocumentLineChecksTest, JournalLinesNameTheirAccountInCode)
{
    // For this kind the detail target Code holds the account, whereas the header maps no Code at
    // all.
    setKind(QStringLiteral("GL_JE"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}});
    map(cdsTarget2, {{QStringLiteral("Code"), QStringLiteral("ACC")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("ACC")}, {{code(QStringLiteral("JE")), QStringLiteral("500-000")},
                                                            {code(QStringLiteral("JE")), QStringLiteral("_CA_")}});
    verify();
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(1), lines({QStringLiteral("Invalid Account Code")}));
}

TEST_F(DocumentLineChecksTest, AStockTransferChecksBothLocations)
{
    setKind(QStringLiteral("ST_XF"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}});
    map(cdsTarget2, {{QStringLiteral("FromLocation"), QStringLiteral("FROMLOC")}, {QStringLiteral("ToLocation"), QStringLiteral("TOLOC")}});
    // The second line has an unknown location on both sides, so the expected status also fixes the
    // order of the messages: from before to.
    load({QStringLiteral("DOCNO"), QStringLiteral("FROMLOC"), QStringLiteral("TOLOC")},
         {{code(QStringLiteral("XF")), QStringLiteral("----"), QStringLiteral("----")},
          {code(QStringLiteral("XF")), QStringLiteral("NOLOC"), QStringLiteral("NOLOC")}});
    verify();
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(1), lines({QStringLiteral("Invalid Stock From Location"), QStringLiteral("Invalid Stock To Location")}));
}

TEST_F(DocumentLineChecksTest, AnUnknownItemWithADefaultUnitIsNotedAndLeavesReplacementOpen)
{
    setKind(QStringLiteral("SL_IV"));
    const QString c = customer();
    const QString taken = code(QStringLiteral("IV"));
    const int dockey = key();
    // The same number and customer already exist in SL_IV and AR_IV. The two records have
    // different keys, so the key expected at the end can only come from SL_IV.
    exec(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(dockey).arg(taken, c));
    exec(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(taken, c));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("COMPANY")}});
    // UOM has both a column and a default. The row loaded below has no value for UNIT, so the
    // default BOX appears in the message.
    map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("UOM"), QStringLiteral("UNIT")}},
        {{QStringLiteral("UOM"), QStringLiteral("BOX")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("COMPANY"), QStringLiteral("ITEM"), QStringLiteral("UNIT")}, {{taken, c, QStringLiteral("NOITEM")}});
    switches.autoReplace = true;
    EXPECT_FALSE(verify());
    // The unknown item and its unit share one message here, and no separate unit message follows,
    // unlike the rows in the first test where the unit comes from the file.
    EXPECT_EQ(status(0), lines({QStringLiteral("Duplicate Doc No"), QStringLiteral("Invalid Item Code : NOITEM / UOM : BOX")}));
    // Although verify returned false, the document is listed with T and RR and with the key of the
    // stored invoice.
    EXPECT_EQ(documents(), QStringList {QStringLiteral("1|T|RR|%1|%2|%3|").arg(taken, c).arg(dockey)});
}

// Adds source documents and earlier transfers to the line checks. The members hold the keys of the
// latest source only, so transfers and expected texts for one document have to be made before the
// next call of source.
class TransferTest : public DocumentLineChecksTest
{
protected:
    // A source document of the table (SL_DO, PH_PO...) with lines of these quantities, each
    // transferable or not; its number. lineKeys receives the line keys in order.
    QString source(const QString &table, const QList<QPair<int, bool>> &quantities, bool cancelled = false)
    {
        const QString number = code(QStringLiteral("SRC"));
        sourceKey = key();
        // The arguments are filled step by step: table, key, then number and cancelled flag
        // together.
        exec(QStringLiteral("INSERT INTO %1 (DOCKEY, DOCNO, CANCELLED) VALUES (%2, '%3', '%4')")
                 .arg(table)
                 .arg(sourceKey)
                 .arg(number, cancelled ? QStringLiteral("T") : QStringLiteral("F")));
        lineKeys.clear();
        int seq = 0;
        for (const auto &[quantity, transferable] : quantities) {
            lineKeys << key();
            seq += 10;
            // The detail table is named after its header table, so SL_DO leads to SL_DODTL.
            exec(QStringLiteral("INSERT INTO %1DTL (DTLKEY, DOCKEY, SEQ, QTY, TRANSFERABLE) VALUES (%2, %3, %4, %5, '%6')")
                     .arg(table)
                     .arg(lineKeys.last())
                     .arg(sourceKey)
                     .arg(seq)
                     .arg(quantity)
                     .arg(transferable ? QStringLiteral("T") : QStringLiteral("F")));
        }
        return number;
    }
    // Records a quantity as already taken from a line of the latest source. The line index starts
    // at 0, so index 0 is the line that the rows call 1.
    void transferred(const QString &type, int line, int quantity)
    {
        exec(QStringLiteral("INSERT INTO ST_XTRANS (AUTOKEY, FROMDOCTYPE, FROMDOCKEY, FROMDTLKEY, QTY) VALUES (%1, '%2', %3, %4, %5)")
                 .arg(key())
                 .arg(type)
                 .arg(sourceKey)
                 .arg(lineKeys.at(line))
                 .arg(quantity));
    }
    // _FromDocKey, _FromDtlKey, _OSQty of the row, with "|" between.
    QString transferColumns(int row)
    {
        // Brings numbers to one form, so that 4 and 4.0000 both read as 4. Empty text stays empty
        // and is not turned into 0, which keeps a column without a value recognisable.
        const auto number = [&](const char *column) {
            const QString text = cell(row, QLatin1String(column));
            return text.isEmpty() ? text : QString::number(text.toDouble(), 'g', 12);
        };
        return number("_FromDocKey") + QLatin1Char('|') + number("_FromDtlKey") + QLatin1Char('|') + number("_OSQty");
    }
    // Rows in the transfer tests give their values in this order.
    const QStringList transferTargets {QStringLiteral("FROMDOCTYPE"), QStringLiteral("FROMDOCNO"), QStringLiteral("FromSeqNo"),
                                       QStringLiteral("Qty")};
    int sourceKey = 0;
    QList<int> lineKeys;
};

TEST_F(TransferTest, AnInvoiceTakesWhatIsLeftOnADeliveryOrderLine)
{
    const QString order = source(QStringLiteral("SL_DO"), {{10, true}, {5, false}});
    // Of the ten on the first line six are gone, so four are left.
    transferred(QStringLiteral("DO"), 0, 6);
    transferred(QStringLiteral("SO"), 0, 3); // taken under another source type: does not count
    // This has to be built now, because the next call of source overwrites the keys it uses.
    const QString left = QStringLiteral("%1|%2|4").arg(sourceKey).arg(lineKeys.value(0));
    const QString cancelled = source(QStringLiteral("SL_DO"), {{10, true}}, true);
    // Expected in all three columns when no transferable line was found for the row.
    const QString none = QStringLiteral("-1|-1|-1");
    const QString beyond = QStringLiteral("Outstanding Qty > Transfer Qty...FromDocNo %1 Seq : %2");
    // Null in columns means that the row must show what is left on the order. Taking exactly 4
    // passes and 5 is refused. A type in lower case, a line not transferable, a cancelled order or
    // a sequence that is no number finds nothing. A quantity that is no number is refused, yet the
    // columns are filled. Without a sequence number no transfer is checked, so even 99 passes and
    // the columns stay empty.
    const struct
    {
        QStringList row; // FROMDOCTYPE, FROMDOCNO, FromSeqNo, Qty
        QString status;
        QString columns;
    } cases[] = {
        {{QStringLiteral("DO"), order, QStringLiteral("1"), QStringLiteral("4")}, Ok, QString()},
        {{QStringLiteral("DO"), order, QStringLiteral(" 1 "), QStringLiteral("5")}, lines({beyond.arg(order, QStringLiteral(" 1 "))}), QString()},
        {{QStringLiteral("do"), order, QStringLiteral("1"), QStringLiteral("1")}, lines({beyond.arg(order, QStringLiteral("1"))}), none},
        {{QStringLiteral("DO"), order, QStringLiteral("2"), QStringLiteral("1")}, lines({beyond.arg(order, QStringLiteral("2"))}), none},
        {{QStringLiteral("DO"), cancelled, QStringLiteral("1"), QStringLiteral("1")}, lines({beyond.arg(cancelled, QStringLiteral("1"))}), none},
        {{QStringLiteral("DO"), order, QStringLiteral("1 OR 1=1"), QStringLiteral("1")}, lines({beyond.arg(order, QStringLiteral("1 OR 1=1"))}), none},
        {{QStringLiteral("PO"), order, QStringLiteral("1"), QStringLiteral("1")}, lines({beyond.arg(order, QStringLiteral("1"))}), none},
        {{QStringLiteral("DO"), order, QStringLiteral("1"), QStringLiteral("four")}, lines({QStringLiteral("Invalid Qty : four"), QStringLiteral("'four' is not a valid number for field Qty")}), QString()},
        {{QStringLiteral("DO"), order, QString(), QStringLiteral("99")}, Ok, QStringLiteral("||")},
    };
    QList<QStringList> rows;
    for (const auto &c : cases)
        rows << c.row;
    linesOf(QStringLiteral("SL_IV"), transferTargets, rows);
    // Taken after the source documents are inserted, so the log read below starts with the
    // verifier run.
    const int mark = host.log.size();
    verify();
    for (int row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(status(row), cases[row].status) << "row " << row;
        // The test has to be isNull, since a null text marks the default expectation while "||" is
        // an expectation of its own.
        EXPECT_EQ(transferColumns(row), cases[row].columns.isNull() ? left : cases[row].columns) << "row " << row;
    }
    // A refused transfer also clears the tick of its row.
    EXPECT_EQ(cell(1, QStringLiteral("Checked")), QStringLiteral("F"));
    const QStringList log = logSince(mark);
    // The source type is logged as the row spells it, so the lower-case type is traced too,
    // although it finds no line.
    EXPECT_TRUE(log.contains(QStringLiteral("lXFType = DO=>IV")));
    EXPECT_TRUE(log.contains(QStringLiteral("lXFType = do=>IV")));
}

TEST_F(TransferTest, ACashPurchaseTakesAPurchaseOrderAndAnUnmappedQuantityIsItsDefault)
{
    const QString order = source(QStringLiteral("PH_PO"), {{3, true}});
    const QStringList targets {QStringLiteral("FROMDOCTYPE"), QStringLiteral("FROMDOCNO"), QStringLiteral("FromSeqNo")};
    // Quantity has no column here, only a default of 1, which fits within the three on the order.
    linesOf(QStringLiteral("PH_CP"), targets, {{QStringLiteral("PO"), order, QStringLiteral("1")}}, {{QStringLiteral("Qty"), QStringLiteral("1")}});
    const int mark = host.log.size();
    verify();
    EXPECT_EQ(status(0), Ok);
    // The last column holds the outstanding quantity of the order line, 3, not the quantity asked
    // for.
    EXPECT_EQ(transferColumns(0), QStringLiteral("%1|%2|3").arg(sourceKey).arg(lineKeys.value(0)));
    const QStringList log = logSince(mark);
    EXPECT_TRUE(log.contains(QStringLiteral("lXFType = PO=>CP")));
    // The type PO must lead to the purchase tables; the join is searched for as part of a longer
    // statement.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &line) {
        return line.contains(QStringLiteral("FROM PH_PO A INNER JOIN PH_PODTL B"));
    }));

    // The same order with a default of 5 goes beyond the three left, which shows that the default
    // really is compared.
    linesOf(QStringLiteral("PH_CP"), targets, {{QStringLiteral("PO"), order, QStringLiteral("1")}}, {{QStringLiteral("Qty"), QStringLiteral("5")}});
    verify();
    EXPECT_EQ(status(0), lines({QStringLiteral("Outstanding Qty > Transfer Qty...FromDocNo %1 Seq : 1").arg(order)}));
}

TEST_F(DocumentLineChecksTest, AKnockOffLineMustNameADocumentOfItsType)
{
    const QString c = customer();
    const QString invoice = code(QStringLiteral("IV"));
    const QString debitNote = code(QStringLiteral("DN"));
    // Each number exists in one table only, so a debit note number given under type IV must be
    // refused.
    exec(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(invoice, c));
    exec(QStringLiteral("INSERT INTO AR_DN (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(debitNote, c));
    const QString invalid = QStringLiteral("Invalid Knock Off Doc. No.");
    const auto invalidType = [](const QString &type) { return lines({QStringLiteral("Invalid Knock Off Doc. Type : ") + type}); };
    // An empty type falls back to the default DN given in the mapping, and an empty number means
    // there is nothing to look up. Types are matched exactly, so "iv" and "I V" are refused as
    // types even though the invoice exists.
    const struct
    {
        QStringList row; // DOCTYPE, DOCNO
        QString status;
    } cases[] = {
        {{QStringLiteral("IV"), invoice}, Ok},
        {{QStringLiteral("IV"), debitNote}, lines({invalid})},
        {{QString(), debitNote}, Ok}, // the mapping's default type
        {{QStringLiteral("IV"), QString()}, Ok},
        // Only the types a payment knocks off name a table; no other cell reaches a statement.
        {{QStringLiteral("I V"), invoice}, invalidType(QStringLiteral("I V"))},
        {{QStringLiteral("OR"), invoice}, invalidType(QStringLiteral("OR"))},
        {{QStringLiteral("PM"), invoice}, invalidType(QStringLiteral("PM"))},
        {{QStringLiteral("iv"), invoice}, invalidType(QStringLiteral("iv"))},
    };
    QList<QStringList> rows;
    for (const auto &k : cases)
        rows << k.row;
    linesOf(QStringLiteral("AR_PM"), {QStringLiteral("DOCTYPE"), QStringLiteral("DOCNO")}, rows, {{QStringLiteral("DOCTYPE"), QStringLiteral("DN")}});
    verify();
    for (int row = 0; row < rows.size(); ++row)
        EXPECT_EQ(status(row), cases[row].status) << "row " << row;

    // With automatic knock-off the type and number in the rows are not checked, so the same rows,
    // verified again, must all end with Ok, including those refused before.
    switches.autoKnockOff = true;
    verify();
    for (int row = 0; row < rows.size(); ++row)
        EXPECT_EQ(status(row), Ok) << "row " << row;
}

} // namespace
