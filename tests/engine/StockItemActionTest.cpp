/*
 * Checks that a stock item replaced or inserted through an import action ends up in Kestrix as its
 * packet asks. Apart from the insert test, which starts from a new item's packet, each test saves
 * an item directly, fetches it back as a packet, alters or rebuilds that in memory and hands it to
 * Edit. Results are read afresh from the company, so the tests judge what was stored and not what
 * the action holds. Saving has to come before fetching, because the packet is made from the stored
 * record.
 */
#include "EngineCompany.h"
#include "PacketEdit.h"

#include "TCustomImportAction.h"
#include "TImportActionManager.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// gtest builds a new fixture for each test, so owner and action start fresh, while the company is
// one shared instance and keeps the items earlier tests saved. Members are initialised in
// declaration order and action's initialiser uses both company and owner, so action has to stay
// below them.
class StockItemAction : public ::testing::Test
{
protected:
    EngineCompany &company = EngineCompany::instance();
    QObject owner;
    TCustomImportAction *action = ImportActionManager().CreateImportAction(&owner, &company.server(), QStringLiteral("st_item"));

    // For Kestrix's own datasets, which take their values here as text. Rows of a decoded packet
    // are MemTable rows and go through PacketEdit::set instead.
    static void set(KxDataSet &dataSet, const char *field, const QString &text)
    {
        dataSet.FindField(QLatin1String(field)).SetAsString(text);
    }

    // An item saved straight through Kestrix: base unit UNIT and the given other units.
    QString saveItem(const QStringList &otherUnits)
    {
        // Nothing in this fixture deletes the items, so a fixed code would collide with the one
        // left by an earlier test.
        const QString code = company.uniqueCode(QStringLiteral("SI"));
        auto item = company.bizObject(QStringLiteral("ST_ITEM"));
        item->New();
        KxDataSet &main = item->DataSets().Find(QStringLiteral("MainDataSet"));
        set(main, "CODE", code);
        set(main, "DESCRIPTION", QStringLiteral("as saved"));
        KxDataSet &units = item->DataSets().Find(QStringLiteral("cdsUOM"));
        // The base unit is not in the list because New() already supplies it: saveItem({"BOX",
        // "CTN"}) stores three units, UNIT, BOX and CTN.
        for (const QString &unit : otherUnits) {
            units.Append();
            set(units, "UOM", unit);
            set(units, "RATE", QStringLiteral("6"));
            set(units, "ISBASE", QStringLiteral("0"));
            units.Post();
        }
        // The "-OLD" barcode gives the replace tests a detail row that must be gone afterwards. It
        // refers to UNIT, the one unit each saved item has.
        KxDataSet &barcodes = item->DataSets().Find(QStringLiteral("cdsBarcode"));
        barcodes.Append();
        set(barcodes, "UOM", QStringLiteral("UNIT"));
        set(barcodes, "BARCODE", code + QStringLiteral("-OLD"));
        barcodes.Post();
        item->Save();
        return code;
    }

    QByteArray savedPacket(const QString &code)
    {
        return company.savedPacket(QStringLiteral("ST_ITEM"), QStringLiteral("Code"), code);
    }

    // Detail tables are reached by reference through the returned record, so a test that reads
    // them keeps the record in a local for as long as it uses them.
    std::unique_ptr<MemTable> saved(const QString &code) { return readPacket(savedPacket(code)); }

    // The values of a field over the rows, sorted: Kestrix keeps detail rows in an order of its own.
    static QStringList column(MemTable &rows, const QString &field)
    {
        QStringList values;
        for (rows.first(); !rows.eof(); rows.next())
            values << rows.asString(field);
        // Sorting lets a test compare against a fixed list. The loop leaves the cursor past the
        // last row, so a caller that then wants a particular row must position again with locate()
        // or first().
        values.sort();
        return values;
    }
};

// The window's replace path: the item as Kestrix holds it, rewritten, handed to Edit.
TEST_F(StockItemAction, ReplacingKeepsTheBaseUnitAndRebuildsTheOtherUnits)
{
    ASSERT_NE(action, nullptr);
    const QString code = saveItem({QStringLiteral("BOX"), QStringLiteral("CTN")});
    // The lambda edits the decoded master row in place, and change() returns the result as a new
    // packet. The stored item stays as it was until Edit.
    const QByteArray packet = PacketEdit::change(savedPacket(code), [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DESCRIPTION"), QStringLiteral("replaced"));
        MemTable &units = master.detail(QStringLiteral("sdsUOM"));
        units.first();
        // next() is called just for the rows that are kept. After remove() the loop tests the
        // current row again, counting on the following row having moved up; a next() there would
        // skip a unit. From UNIT, BOX and CTN, UNIT remains.
        while (!units.eof()) {
            if (units.value(QStringLiteral("ISBASE")).toInt() == 1)
                units.next();
            else
                units.remove();
        }
        // A failed ASSERT returns from the lambda alone, so the test body would still go on to
        // Edit with the half-changed packet.
        ASSERT_EQ(units.recordCount(), 1);
        units.first();
        PacketEdit::set(units, QStringLiteral("REFPRICE"), 9.5);
        PacketEdit::appendRow(units, {{"UOM", "PACK"}, {"RATE", 4.0}, {"ISBASE", 0}});
    });
    action->Edit(packet);

    auto record = saved(code);
    EXPECT_EQ(record->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("replaced"));
    MemTable &units = record->detail(QStringLiteral("sdsUOM"));
    // BOX and CTN are in the stored item but not in the packet, so they must be dropped, while
    // PACK is new. A replace that merely merged the rows would give four units.
    EXPECT_EQ(column(units, QStringLiteral("UOM")), QStringList({"PACK", "UNIT"}));
    ASSERT_TRUE(units.locate(QStringLiteral("UOM"), QStringLiteral("UNIT")));
    EXPECT_EQ(units.value(QStringLiteral("ISBASE")).toInt(), 1);
    EXPECT_DOUBLE_EQ(units.value(QStringLiteral("REFPRICE")).toDouble(), 9.5);
    // Edit has to leave the business object closed, since the same action may be used for another
    // record.
    EXPECT_EQ(action->BizObject().State(), KxBizObject::Closed);
}

TEST_F(StockItemAction, ReplacingRebuildsEveryOtherDetailSet)
{
    const QString code = saveItem({});
    const QByteArray packet = PacketEdit::change(savedPacket(code), [&](MemTable &master) {
        MemTable &barcodes = master.detail(QStringLiteral("sdsBarcode"));
        // Emptying the set first takes out the "-OLD" barcode, so the check for exactly one "-NEW"
        // row shows that old rows are removed as well as new ones written.
        barcodes.emptyDataSet();
        PacketEdit::appendRow(barcodes, {{"UOM", "UNIT"}, {"BARCODE", code + QStringLiteral("-NEW")}});
        MemTable &prices = master.detail(QStringLiteral("sdsCustomerPrice"));
        // Integer and date fields go in as text.
        PacketEdit::appendRow(prices, {{"SEQ", 1}, {"UOM", "UNIT"}, {"QTY", 1.0}, {"STOCKVALUE", 12.5},
                                       {"DATEFROM", QDate(2024, 2, 29)}});
    });
    action->Edit(packet);

    auto record = saved(code);
    EXPECT_EQ(column(record->detail(QStringLiteral("sdsBarcode")), QStringLiteral("BARCODE")),
              QStringList{code + QStringLiteral("-NEW")});
    MemTable &prices = record->detail(QStringLiteral("sdsCustomerPrice"));
    ASSERT_EQ(prices.recordCount(), 1);
    prices.first();
    EXPECT_EQ(prices.value(QStringLiteral("SEQ")).toInt(), 1);
    // A leap day that has to survive the trip through text: a wrong day and month order or a
    // shifted day would not give 29 February back.
    EXPECT_EQ(prices.value(QStringLiteral("DATEFROM")).toDate(), QDate(2024, 2, 29));
    // The appended price row carries no CODE, so the item's code found here was filled in on the
    // Kestrix side.
    EXPECT_EQ(prices.asString(QStringLiteral("CODE")), code);
}

// What the exclude list names keeps Kestrix's value: the item's own code in the detail sets,
// the balance and the first barcode in the master.
TEST_F(StockItemAction, ExcludedFieldsAreNeverWritten)
{
    const QString code = saveItem({QStringLiteral("BOX")});
    const QByteArray packet = PacketEdit::change(savedPacket(code), [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("BALSQTY"), 999.0);
        PacketEdit::set(master, QStringLiteral("BARCODE"), QStringLiteral("MASTER-BC"));
        MemTable &units = master.detail(QStringLiteral("sdsUOM"));
        // Each unit row claims to belong to another item. If CODE were copied, the rows would come
        // back as SOMEONE instead of the item's own code.
        for (units.first(); !units.eof(); units.next())
            PacketEdit::set(units, QStringLiteral("CODE"), QStringLiteral("SOMEONE"));
        MemTable &categories = master.detail(QStringLiteral("sdsCategory"));
        PacketEdit::appendRow(categories, {{"CODE", "SOMEONE"}, {"CATEGORY", "CAT-A"}});
    });
    action->Edit(packet);

    auto record = saved(code);
    EXPECT_DOUBLE_EQ(record->value(QStringLiteral("BALSQTY")).toDouble(), 0.0);
    EXPECT_NE(record->asString(QStringLiteral("BARCODE")), QStringLiteral("MASTER-BC"));
    // Two entries, one for UNIT and one for BOX: the rows themselves are written, just without the
    // packet's CODE.
    EXPECT_EQ(column(record->detail(QStringLiteral("sdsUOM")), QStringLiteral("CODE")), QStringList({code, code}));
    EXPECT_EQ(column(record->detail(QStringLiteral("sdsCategory")), QStringLiteral("CODE")), QStringList{code});
}

TEST_F(StockItemAction, PacketWithoutADetailSetStopsBeforeSaving)
{
    const QString code = saveItem({QStringLiteral("BOX")});
    // The same item as a packet that lacks the bill of materials.
    MemTable withoutBom;
    {
        // A field definition cannot be taken out of the finished packet here, so a second table is
        // built from the filtered definitions and the values are copied over.
        auto full = readPacket(savedPacket(code));
        std::vector<FieldDef> defs;
        for (const FieldDef &def : full->fieldDefs()) {
            if (def.name.compare(QLatin1String("sdsBOM"), Qt::CaseInsensitive) != 0)
                defs.push_back(def);
        }
        withoutBom.setFieldDefs(defs);
        withoutBom.createDataSet();
        withoutBom.append();
        // Nested tables are not plain values, so they are skipped and stay without rows. The
        // packet thus still declares units, barcodes and the rest, and lacks sdsBOM altogether.
        for (const FieldDef &def : defs) {
            if (def.type != FieldType::DataSet)
                withoutBom.setValue(def.name, full->value(def.name));
        }
        withoutBom.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("never saved"));
        withoutBom.post();
    }
    EXPECT_THROW(action->Edit(DataPacket::write(withoutBom)), AppError);
    // The exception alone would not show that the save was held back; the old description does.
    EXPECT_EQ(saved(code)->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("as saved"));
}

TEST_F(StockItemAction, ReplacingAnUnknownItemFails)
{
    const QString code = saveItem({});
    const QByteArray packet = PacketEdit::change(savedPacket(code), [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("CODE"), QStringLiteral("NO-SUCH-ITEM"));
    });
    // try and catch instead of EXPECT_THROW, because the message must also name the code that was
    // not found. FAIL() records the failure and leaves the test if Edit returns normally.
    try {
        action->Edit(packet);
        FAIL() << "an unknown item was replaced";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("NO-SUCH-ITEM"))) << error.message().toStdString();
    }
    // Edit must not fall back to creating the item: an empty packet means that no record has this
    // code.
    EXPECT_TRUE(savedPacket(QStringLiteral("NO-SUCH-ITEM")).isEmpty());
}

// A new item: the packet's units replace the base unit Kestrix starts every item with.
TEST_F(StockItemAction, InsertWritesTheItemWithItsUnits)
{
    const QString code = company.uniqueCode(QStringLiteral("NI"));
    QByteArray packet = company.newPacket(QStringLiteral("ST_ITEM"), [&](KxBizObject &item) {
        set(item.DataSets().Find(QStringLiteral("MainDataSet")), "CODE", code);
        set(item.DataSets().Find(QStringLiteral("MainDataSet")), "DESCRIPTION", QStringLiteral("inserted"));
    });
    packet = PacketEdit::change(packet, [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("LEADTIME"), 7);
        MemTable &units = master.detail(QStringLiteral("sdsUOM"));
        // Clears the unit the new item came with. PCS is then the base, so a UNIT row in the
        // result would mean that Kestrix's starting row was left in place.
        units.emptyDataSet();
        PacketEdit::appendRow(units, {{"UOM", "PCS"}, {"RATE", 1.0}, {"ISBASE", 1}});
        PacketEdit::appendRow(units, {{"UOM", "BOX"}, {"RATE", 10.0}, {"ISBASE", 0}});
        PacketEdit::appendRow(master.detail(QStringLiteral("sdsCategory")), {{"CATEGORY", "CAT-B"}});
    });
    action->Insert(packet);

    auto record = saved(code);
    // Fatal on purpose: without a master row the reads below would have nothing to stand on.
    ASSERT_FALSE(record->isEmpty());
    EXPECT_EQ(record->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("inserted"));
    EXPECT_EQ(record->value(QStringLiteral("LEADTIME")).toInt(), 7);
    EXPECT_EQ(column(record->detail(QStringLiteral("sdsUOM")), QStringLiteral("UOM")), QStringList({"BOX", "PCS"}));
    EXPECT_EQ(column(record->detail(QStringLiteral("sdsCategory")), QStringLiteral("CATEGORY")), QStringList{"CAT-B"});
}

TEST_F(StockItemAction, EditReplacesEveryItemOfAPacket)
{
    const QString first = saveItem({});
    const QString second = saveItem({});
    QByteArray packet = PacketEdit::change(savedPacket(first), [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DESCRIPTION"), QStringLiteral("first replaced"));
    });
    auto other = readPacket(savedPacket(second));
    packet = PacketEdit::change(packet, [&](MemTable &master) {
        // Adds the second item as another master row, giving one packet with two items. The loop
        // copies its plain fields, CODE among them, by which Edit finds the item to replace.
        master.append();
        for (const FieldDef &def : master.fieldDefs()) {
            if (def.type != FieldType::DataSet)
                master.setValue(def.name, other->value(def.name));
        }
        master.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("second replaced"));
        master.post();
        // The copy loop brought no detail rows, so the second item needs its base unit put back by
        // hand. The row belongs to the master row just posted, as that is the current one.
        PacketEdit::appendRow(master.detail(QStringLiteral("sdsUOM")), {{"UOM", "UNIT"}, {"RATE", 1.0}, {"ISBASE", 1}});
    });
    action->Edit(packet);
    EXPECT_EQ(saved(first)->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("first replaced"));
    EXPECT_EQ(saved(second)->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("second replaced"));
}

} // namespace
