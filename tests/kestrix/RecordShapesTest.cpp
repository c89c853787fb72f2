/*
 * Builds records through the business objects in the more involved ways: serial numbers nested
 * below document lines, documents and stock items edited in place, journal rows found by several
 * fields, and a payment deleted and entered again. The tests save a record, reopen it by its key
 * and change it, or read it back through data sets, XMLData packets or SQL. Customers, items and
 * the document to be replaced come from the Postings builders. The order of New, Open, Edit, Post
 * and Save is part of what is tested, since detail rows depend on the current row of their parent.
 */
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// The shapes of record the posting engine builds: nested detail sets, replaced documents and
// replaced stock items.
class RecordShapes : public ::testing::Test
{
protected:
    // Each test gets a server object of its own, while the company behind it is shared, so records
    // still need unique codes.
    void SetUp() override { server = TestCompany::shared().server(); }
    std::unique_ptr<StandInServer> server;
};

TEST_F(RecordShapes, SerialNumbersNestBelowTheirLine)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("IVS-"));
    auto iv = Postings::newRecord(*server, QStringLiteral("SL_IV"), docNo, QStringLiteral("01/04/2025"), customer);
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // The serial set hangs below the line set: its rows and its RecordCount are those of the
    // current line, not of the whole document.
    KxDataSet &serials = iv->DataSets().Find(QStringLiteral("cdsSerialNumber"));
    for (int line = 1; line <= 2; ++line) {
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), item);
        set(lines, QStringLiteral("Qty"), QString::number(line));
        // The engine posts the line and puts it back into edit at its nested field.
        lines.Post();
        // The line has to be back in edit before serial rows are added, because its Amount is
        // written after them and posted together with the line at the end of the pass.
        lines.Edit();
        for (int s = 1; s <= line; ++s) {
            serials.Append();
            set(serials, QStringLiteral("SerialNumber"), QStringLiteral("SN-%1-%2").arg(line).arg(s));
            serials.Post();
        }
        EXPECT_EQ(serials.RecordCount(), line);
        set(lines, QStringLiteral("Amount"), QStringLiteral("10"));
        lines.Post();
    }
    iv->Save();
    iv->Close();

    // The key is looked up by document number after the save, and Open then loads the stored
    // record. The data set references taken earlier are used again from here on.
    iv->Params().Find(QStringLiteral("Dockey")).SetAsString(iv->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
    iv->Open();
    // Moving in the lines must move the serials with them: 2 on the last line, 1 on the first.
    lines.Last();
    EXPECT_EQ(serials.RecordCount(), 2);
    lines.First();
    EXPECT_EQ(serials.RecordCount(), 1);
    EXPECT_EQ(get(serials, QStringLiteral("SerialNumber")), QStringLiteral("SN-1-1"));

    MemTable packet;
    DataPacket::read(packet, iv->XMLData());
    // Inside the packet the nested sets carry the prefix sds, while the open record's data sets
    // are looked up with cds.
    MemTable &docDetail = packet.detail(QStringLiteral("sdsDocDetail"));
    ASSERT_EQ(docDetail.recordCount(), 2);
    // As with the live data sets, the nested table follows the current row, so the packet has to
    // stand on its last line before two serials can be counted.
    docDetail.last();
    EXPECT_EQ(docDetail.detail(QStringLiteral("sdsSerialNumber")).recordCount(), 2);
}

// The document edit walk: key by number, Open, Edit, empty the lines, append the new ones, Save.
TEST_F(RecordShapes, ReplacedDocumentKeepsItsKeyAndRebuildsItsLines)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    // The document starts with three lines worth 10, 20 and 30, so a total left from them would be
    // 60 and not the 99 expected at the end.
    const QString docNo = Postings::document(*server, QStringLiteral("SL_SO"), customer, {{item, 1, 10}, {item, 2, 20}, {item, 3, 30}});
    auto so = server->BizObjects().Find(QStringLiteral("SL_SO"));
    const QVariant key = so->FindKeyByRef(QStringLiteral("DocNo"), docNo);
    so->Params().Find(QStringLiteral("DocKey")).SetValue(key.toString());
    so->Open();
    so->Edit();
    KxDataSet &main = so->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Description"), QStringLiteral("Replaced"));
    KxDataSet &lines = so->DataSets().Find(QStringLiteral("cdsDocDetail"));
    lines.First();
    // The loop has no Next: each Delete leaves the set on a remaining row, so the count goes from
    // 3 to 0. Stepping forward as well would skip rows.
    while (lines.RecordCount() > 0)
        lines.Delete();
    lines.Append();
    set(lines, QStringLiteral("ItemCode"), item);
    set(lines, QStringLiteral("Amount"), QStringLiteral("99"));
    lines.Post();
    so->Save();
    so->Close();
    // An unchanged key shows that the record was updated and not stored again under a new one. The
    // two queries then check that a single line is left in the table and that the total was
    // recalculated from it.
    EXPECT_EQ(so->FindKeyByRef(QStringLiteral("DocNo"), docNo), key);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM SL_SODTL WHERE DOCKEY=%1").arg(key.toString())), QStringLiteral("1"));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DOCAMT FROM SL_SO WHERE DOCKEY=%1").arg(key.toString())).toDouble(), 99);
}

// The stock item window's replacement: the opened item's packet is written back field by field
// (calculated fields included), units other than the base are deleted and new ones appended.
TEST_F(RecordShapes, ReplacedStockItemKeepsTheBaseUnitAndTakesNewOnes)
{
    const QString code = Postings::item(*server);
    auto item = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    item->Params().Find(QStringLiteral("DocKey")).SetValue(item->FindKeyByRef(QStringLiteral("Code"), code).toString());
    item->Open();
    KxDataSet &uom = item->DataSets().Find(QStringLiteral("cdsUOM"));
    // A second unit is added and saved first, so that the replacement below has something other
    // than the base unit to remove.
    uom.Append();
    set(uom, QStringLiteral("UOM"), QStringLiteral("OLD"));
    set(uom, QStringLiteral("Rate"), QStringLiteral("6"));
    set(uom, QStringLiteral("IsBase"), QStringLiteral("0"));
    uom.Post();
    item->Save();

    MemTable packet;
    // The packet is taken before Edit and holds the values as saved; the loop writes from this
    // copy while the live record changes.
    DataPacket::read(packet, item->XMLData());
    KxDataSet &main = item->DataSets().Find(QStringLiteral("MainDataSet"));
    item->Edit();
    for (int f = 0; f < packet.fieldCount(); ++f) {
        const QString name = packet.fieldDef(f).name;
        // Nested sets have no single value to write, and the key must stay as it is for the item
        // to remain the same record. Barcode is left out too.
        if (packet.fieldDef(f).type == FieldType::DataSet || name.compare(QLatin1String("DocKey"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Barcode"), Qt::CaseInsensitive) == 0)
            continue;
        // The state is tested before each write, so the loop goes on even if a field written
        // earlier has put the set back into browse.
        if (main.IsStateBrowse())
            main.Edit();
        main.FindField(name).SetAsString(name.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Renamed")
                                                                                                           : packet.asString(f));
    }
    // The loop moves forward only when nothing was deleted, because a Delete already brings the
    // following row to the current position. With UNIT and OLD it steps over UNIT, deletes OLD and
    // ends.
    for (uom.First(); !uom.Eof();) {
        if (uom.FindField(QStringLiteral("IsBase")).Value().toInt() != 1)
            uom.Delete();
        else
            uom.Next();
    }
    // The base row must have survived the loop, and Locate also makes it the current row, which
    // the Edit after it relies on.
    ASSERT_TRUE(uom.Locate(QStringLiteral("IsBase"), 1, false, false));
    uom.Edit();
    set(uom, QStringLiteral("RefPrice"), QStringLiteral("12.5"));
    uom.Post();
    uom.Append();
    set(uom, QStringLiteral("UOM"), QStringLiteral("CTN"));
    set(uom, QStringLiteral("Rate"), QStringLiteral("24"));
    set(uom, QStringLiteral("IsBase"), QStringLiteral("0"));
    uom.Post();
    item->Save();
    item->Close();
    // Sorting by ISBASE downwards puts the base unit first, so the checks can expect UNIT and then
    // CTN. Exactly two rows also means that OLD is gone from the table.
    auto units = query(*server, QStringLiteral("SELECT UOM, REFPRICE FROM ST_ITEM_UOM WHERE CODE='%1' ORDER BY ISBASE DESC").arg(code));
    ASSERT_EQ(units->recordCount(), 2);
    EXPECT_EQ(units->asString(QStringLiteral("UOM")), QStringLiteral("UNIT"));
    EXPECT_DOUBLE_EQ(units->value(QStringLiteral("REFPRICE")).toDouble(), 12.5);
    units->next();
    EXPECT_EQ(units->asString(QStringLiteral("UOM")), QStringLiteral("CTN"));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(code)), QStringLiteral("Renamed"));
}

// The stock-value journal finds its detail rows by project, year and month given as texts.
TEST_F(RecordShapes, StockValueRowsAreFoundByProjectYearAndMonth)
{
    auto stock = server->BizObjects().Find(QStringLiteral("GL_STOCK"));
    stock->New();
    KxDataSet &main = stock->DataSets().Find(QStringLiteral("MainDataSet"));
    const QString opening = TestCompany::uniqueCode(QStringLiteral("OS"));
    set(main, QStringLiteral("OpeningStock"), opening);
    KxDataSet &rows = stock->DataSets().Find(QStringLiteral("cdsDocDetail"));
    rows.Append();
    set(rows, QStringLiteral("Project"), QStringLiteral("----"));
    set(rows, QStringLiteral("SYear"), QStringLiteral("2025"));
    set(rows, QStringLiteral("SMonth"), QStringLiteral("1"));
    set(rows, QStringLiteral("Amount"), QStringLiteral("100"));
    rows.Post();
    stock->Save();
    stock->Close();

    // The journal is identified by its unique OpeningStock text, as no document number is set for
    // it.
    const QString key = scalar(*server, QStringLiteral("SELECT Dockey FROM GL_STOCK  WHERE OPENINGSTOCK='%1'").arg(opening));
    stock->Params().Find(QStringLiteral("DocKey")).SetAsString(key);
    stock->Open();
    stock->Edit();
    // The array holds one value for each field named in Locate, in the same order: project, year,
    // month. A size or order that differs from the field list would compare the wrong values.
    KxVariantArray values = server->CreateOleVariantArray(3);
    values.SetItem(0, QStringLiteral("----"));
    values.SetItem(1, QStringLiteral("2025"));
    values.SetItem(2, QStringLiteral("1"));
    // Year and month are given as "2025" and "1", and the row must still be found. Locate makes it
    // current, so the Edit that follows changes this row.
    ASSERT_TRUE(rows.Locate(QStringLiteral("Project;SYear;SMonth"), values.AsOleVariant(), false, false));
    rows.Edit();
    set(rows, QStringLiteral("Amount"), QStringLiteral("250"));
    rows.Post();
    // Only the month changes to "2", for which no row exists. Locate must then answer false, which
    // shows that all the parts count and not just the project and year.
    values.SetItem(2, QStringLiteral("2"));
    EXPECT_FALSE(rows.Locate(QStringLiteral("Project;SYear;SMonth"), values.AsOleVariant(), false, false));
    stock->Save();
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT AMOUNT FROM GL_STOCKDTL WHERE DOCKEY=%1").arg(key)).toDouble(), 250);
}

// A payment marked for replacement: Open, Delete, then New with the same number.
TEST_F(RecordShapes, PaymentReplacedByDeleteAndNew)
{
    const QString customer = Postings::customer(*server);
    auto pm = server->BizObjects().Find(QStringLiteral("AR_PM"));
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PMR-"));
    // Round 0 enters the payment with 100. Round 1 opens it by its key, deletes it and enters it
    // again under the same number with 200.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            pm->Params().Find(QStringLiteral("Dockey")).SetAsString(pm->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
            pm->Open();
            pm->Delete();
        }
        // New follows the Delete on the same business object without a Close between them, so the
        // object must accept a new record directly after a deletion.
        pm->New();
        KxDataSet &main = pm->DataSets().Find(QStringLiteral("MainDataSet"));
        set(main, QStringLiteral("Code"), customer);
        set(main, QStringLiteral("DocNo"), docNo);
        set(main, QStringLiteral("DocDate"), QStringLiteral("01/05/2025"));
        set(main, QStringLiteral("DocAmt"), QString::number(100 * (round + 1)));
        pm->Save();
        pm->Close();
    }
    // One row in each table shows that the deletion also removed the matching GL_CB entry; a
    // leftover would make that count 2. The unapplied amount of 200 belongs to the second round,
    // so the row that remains is the new one.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO='%1'").arg(docNo)), QStringLiteral("1"));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM GL_CB WHERE DOCNO='%1'").arg(docNo)), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_PM WHERE DOCNO='%1'").arg(docNo)).toDouble(), 200);
}

} // namespace
