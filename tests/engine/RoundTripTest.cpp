/*
 * Drives one parameterized test over a table that pairs each business object name with a Kind.
 * Small helpers turn the Kind into the key field, the detail set and the fields that carry
 * recognizable text, and fillNew() uses them to fill a record. The test inserts that record, reads
 * it back, edits the saved packet, sends it to Edit and reads again. A last test ties the table to
 * the manager's registrations, so a new registration cannot be left untested.
 */
#include "EngineCompany.h"
#include "PacketEdit.h"

#include "TCustomImportAction.h"
#include "TImportActionManager.h"

#include "MemTable.h"

#include <QObject>

#include <gtest/gtest.h>

// Every registration posts a packet of its business object as a new record, reads it back through
// XMLData, and replaces it with Edit: the master changes, the detail set is rebuilt, not doubled.

namespace {

// The helpers below branch on this and fall back to defaults: a kind they don't mention counts as
// a document keyed by DocNo, with cdsDocDetail lines described by DESCRIPTION. A new kind that
// differs needs its own branch there and in fillNew().
enum class Kind {
    MasterFile,  // a master row only
    Party,       // customers and suppliers with branches
    Journal,     // GL_JE: lines with debit and credit
    CashBook,    // lines with an account and an amount
    AccountDoc,  // customer and supplier documents: the party and account lines
    Payment,     // the party and an amount, no lines
    TradeDoc,    // sales and purchase documents: the party and item lines
    StockDoc,    // item lines
    AssemblyDoc, // the assembled item and its lines
    StockItem,   // barcodes
};

struct Case
{
    const char *bizObject;
    Kind kind;
};

// Keep the rows in registration order, as CoversEveryRegistration compares them position by
// position. AR_CN and AP_SC are filled as AccountDoc with lines, unlike the payments around them.
const Case kCases[] = {
    {"AR_CUSTOMER", Kind::Party},       {"AP_SUPPLIER", Kind::Party},        {"AGENT", Kind::MasterFile},
    {"AREA", Kind::MasterFile},         {"TERMS", Kind::MasterFile},         {"CURRENCY", Kind::MasterFile},
    {"PROJECT", Kind::MasterFile},      {"ST_LOCATION", Kind::MasterFile},   {"ST_GROUP", Kind::MasterFile},
    {"ST_PRICETAG", Kind::MasterFile},  {"ST_CATEGORY", Kind::MasterFile},   {"ST_ITEM_MATRIX", Kind::MasterFile},
    {"CompanyCategory", Kind::MasterFile}, {"GL_JE", Kind::Journal},         {"GL_BA", Kind::CashBook},
    {"GL_OR", Kind::CashBook},          {"GL_PV", Kind::CashBook},           {"AR_IV", Kind::AccountDoc},
    {"AR_DN", Kind::AccountDoc},        {"AR_PM", Kind::Payment},            {"AR_CN", Kind::AccountDoc},
    {"AR_CF", Kind::Payment},           {"AR_CT", Kind::Payment},            {"AP_PI", Kind::AccountDoc},
    {"AP_SD", Kind::AccountDoc},        {"AP_SP", Kind::Payment},            {"AP_SC", Kind::AccountDoc},
    {"AP_SF", Kind::Payment},           {"AP_ST", Kind::Payment},            {"SL_QT", Kind::TradeDoc},
    {"SL_SO", Kind::TradeDoc},          {"SL_DO", Kind::TradeDoc},           {"SL_ED", Kind::TradeDoc},
    {"SL_IV", Kind::TradeDoc},          {"SL_CS", Kind::TradeDoc},           {"SL_CN", Kind::TradeDoc},
    {"SL_DN", Kind::TradeDoc},          {"SL_CC", Kind::TradeDoc},           {"PH_PQ", Kind::TradeDoc},
    {"PH_PO", Kind::TradeDoc},          {"PH_GR", Kind::TradeDoc},           {"PH_EG", Kind::TradeDoc},
    {"PH_PI", Kind::TradeDoc},          {"PH_CP", Kind::TradeDoc},           {"PH_SC", Kind::TradeDoc},
    {"PH_SD", Kind::TradeDoc},          {"PH_PC", Kind::TradeDoc},           {"ST_RC", Kind::StockDoc},
    {"ST_IS", Kind::StockDoc},          {"ST_XF", Kind::StockDoc},           {"ST_AJ", Kind::StockDoc},
    {"ST_AS", Kind::AssemblyDoc},       {"ST_DS", Kind::AssemblyDoc},        {"ST_ITEM", Kind::StockItem},
};

// Defined by exclusion: whatever isn't one of the three master kinds is a document.
bool isDocument(Kind kind)
{
    return kind != Kind::MasterFile && kind != Kind::Party && kind != Kind::StockItem;
}

// The result goes to savedPacket(), which picks its lookup by comparing it with DocNo.
QString keyField(Kind kind)
{
    return isDocument(kind) ? QStringLiteral("DocNo") : QStringLiteral("Code");
}

// The main field that receives "first " and later "second " plus the object name, which shows
// whether the replacement reached the master row.
QString describedBy(Kind kind)
{
    return kind == Kind::Party ? QStringLiteral("COMPANYNAME") : QStringLiteral("DESCRIPTION");
}

// An empty result means that no detail rows are filled or checked; callers test for it before
// looking up a data set.
QString detailSet(Kind kind)
{
    switch (kind) {
    case Kind::MasterFile:
    case Kind::Payment:
        return {};
    case Kind::Party:
        return QStringLiteral("cdsBranch");
    case Kind::StockItem:
        return QStringLiteral("cdsBarcode");
    default:
        return QStringLiteral("cdsDocDetail");
    }
}

// The field that identifies a detail row in the checks. For stock items it is the barcode itself.
// Kinds without details get DESCRIPTION, but that value goes unused.
QString lineDescribedBy(Kind kind)
{
    switch (kind) {
    case Kind::Party:
        return QStringLiteral("BRANCHNAME");
    case Kind::StockItem:
        return QStringLiteral("BARCODE");
    default:
        return QStringLiteral("DESCRIPTION");
    }
}

// Asked only for account documents, payments and trade documents, so a name outside AP_ and PH_
// means the customer side there.
bool isSupplierSide(const QString &bizObject)
{
    return bizObject.startsWith(QLatin1String("AP_")) || bizObject.startsWith(QLatin1String("PH_"));
}

QString lineText(const QString &key, int line)
{
    return QStringLiteral("%1-L%2").arg(key).arg(line);
}

void setText(KxDataSet &dataSet, const char *field, const QString &text)
{
    dataSet.FindField(QLatin1String(field)).SetAsString(text);
}

// A new record of the case, as Kestrix shapes it, with two detail rows where the object has them.
void fillNew(KxBizObject &object, const Case &c, const QString &key)
{
    EngineCompany &company = EngineCompany::instance();
    KxDataSet &main = object.DataSets().Find(QStringLiteral("MainDataSet"));
    const QString name = QLatin1String(c.bizObject);
    // For a document CODE is not the key but the party, which is set further down; for a master
    // record CODE is the key, and none of the later steps overwrites it.
    setText(main, isDocument(c.kind) ? "DOCNO" : "CODE", key);
    main.FindField(describedBy(c.kind)).SetAsString(QStringLiteral("first ") + name);
    if (isDocument(c.kind))
        setText(main, "DOCDATE", QStringLiteral("2024-03-01"));
    if (c.kind == Kind::AccountDoc || c.kind == Kind::Payment || c.kind == Kind::TradeDoc)
        setText(main, "CODE", isSupplierSide(name) ? company.supplier() : company.customer());
    if (c.kind == Kind::Payment)
        setText(main, "DOCAMT", QStringLiteral("100"));
    if (c.kind == Kind::AssemblyDoc) {
        setText(main, "ITEMCODE", company.item());
        setText(main, "QTY", QStringLiteral("1"));
    }
    // Leaves before the lookup, as there is no data set with an empty name to find.
    if (detailSet(c.kind).isEmpty())
        return;
    KxDataSet &lines = object.DataSets().Find(detailSet(c.kind));
    for (int i = 1; i <= 2; ++i) {
        if (c.kind == Kind::Party && i == 1)
            continue; // Kestrix starts every customer and supplier with its billing branch
        lines.Append();
        const QString text = lineText(key, i);
        switch (c.kind) {
        case Kind::Party:
            setText(lines, "BRANCHTYPE", QStringLiteral("D"));
            setText(lines, "BRANCHNAME", text);
            break;
        case Kind::StockItem:
            setText(lines, "UOM", QStringLiteral("UNIT"));
            setText(lines, "BARCODE", text);
            break;
        case Kind::Journal:
            setText(lines, "CODE", company.account());
            setText(lines, "DESCRIPTION", text);
            // Each line balances itself, so the journal still balances when the replace drops one.
            setText(lines, "DR", QStringLiteral("10"));
            setText(lines, "CR", QStringLiteral("10"));
            break;
        case Kind::CashBook:
            setText(lines, "CODE", company.account());
            setText(lines, "DESCRIPTION", text);
            setText(lines, "AMOUNT", QStringLiteral("10"));
            break;
        case Kind::AccountDoc:
            setText(lines, "ACCOUNT", company.account());
            setText(lines, "DESCRIPTION", text);
            setText(lines, "AMOUNT", QStringLiteral("10"));
            break;
        // Sets the money fields and then falls through to the item fields shared with stock and
        // assembly documents.
        case Kind::TradeDoc:
            setText(lines, "UNITPRICE", QStringLiteral("10"));
            setText(lines, "AMOUNT", QStringLiteral("10"));
            [[fallthrough]];
        case Kind::StockDoc:
        case Kind::AssemblyDoc:
            setText(lines, "ITEMCODE", company.item());
            setText(lines, "DESCRIPTION", text);
            setText(lines, "QTY", QStringLiteral("1"));
            setText(lines, "UOM", QStringLiteral("UNIT"));
            break;
        default:
            break;
        }
        lines.Post();
    }
}

// Swaps the first letter for an s: the object's data set cdsDocDetail appears in a packet table as
// sdsDocDetail. Only call it with a name that isn't empty.
QString nestedName(const QString &detailSet)
{
    return QLatin1Char('s') + detailSet.mid(1);
}

class RoundTrip : public ::testing::TestWithParam<Case>
{
};

TEST_P(RoundTrip, InsertsReadsBackAndReplaces)
{
    const Case c = GetParam();
    const QString name = QLatin1String(c.bizObject);
    EngineCompany &company = EngineCompany::instance();
    const QString key = company.uniqueCode(QStringLiteral("RT"));
    QObject owner;
    TCustomImportAction *action = ImportActionManager().CreateImportAction(&owner, &company.server(), name);
    ASSERT_NE(action, nullptr);

    action->Insert(company.newPacket(name, [&](KxBizObject &object) { fillNew(object, c, key); }));

    const QByteArray saved = company.savedPacket(name, keyField(c.kind), key);
    // savedPacket() returns an empty array when the key isn't found, so a failed insert stops here
    // with a clear message before the packet is parsed.
    ASSERT_FALSE(saved.isEmpty()) << "not saved";
    auto record = readPacket(saved);
    EXPECT_EQ(record->asString(describedBy(c.kind)), QStringLiteral("first ") + name);
    const QString details = detailSet(c.kind);
    const QString line = lineDescribedBy(c.kind);
    if (!details.isEmpty()) {
        MemTable &rows = record->detail(nestedName(details));
        // Two rows for each kind with details: two appended ones, or for a party the existing
        // branch plus one.
        EXPECT_EQ(rows.recordCount(), 2);
        EXPECT_TRUE(rows.locate(line, lineText(key, 2)));
    }
    if (c.kind == Kind::Payment) {
        EXPECT_DOUBLE_EQ(record->value(QStringLiteral("DOCAMT")).toDouble(), 100.0);
    }

    // What a window does before replacing: the record as Kestrix holds it, changed.
    const QByteArray changed = PacketEdit::change(saved, [&](MemTable &master) {
        PacketEdit::set(master, describedBy(c.kind), QStringLiteral("second ") + name);
        if (c.kind == Kind::Payment)
            PacketEdit::set(master, QStringLiteral("DOCAMT"), 120.0);
        if (details.isEmpty())
            return;
        MemTable &rows = master.detail(nestedName(details));
        if (rows.locate(line, lineText(key, 2)))
            rows.remove();
        rows.first();
        PacketEdit::set(rows, line, lineText(key, 1) + QLatin1Char('X'));
    });
    action->Edit(changed);

    // Assigning to record frees the table read after the insert, along with its detail tables.
    // References to its rows must not be used past this point, so each rows variable lives in a
    // block of its own.
    record = readPacket(company.savedPacket(name, keyField(c.kind), key));
    ASSERT_FALSE(record->isEmpty());
    EXPECT_EQ(record->asString(describedBy(c.kind)), QStringLiteral("second ") + name);
    if (!details.isEmpty()) {
        MemTable &rows = record->detail(nestedName(details));
        // One row was sent. A count of 3 would mean it was added to the two old ones, and 2 that
        // the removed line survived or that only one old row was cleared.
        ASSERT_EQ(rows.recordCount(), 1) << "the detail rows were not replaced";
        rows.first();
        // The count alone could be met by an old row; the trailing X proves that the remaining one
        // came from the edited packet.
        EXPECT_EQ(rows.asString(line), lineText(key, 1) + QLatin1Char('X'));
    }
    if (c.kind == Kind::Payment) {
        EXPECT_DOUBLE_EQ(record->value(QStringLiteral("DOCAMT")).toDouble(), 120.0);
    }
}

// GoogleTest needs unique parameter names of plain letters and digits and advises against
// underscores, so AR_CUSTOMER runs as ARCUSTOMER.
INSTANTIATE_TEST_SUITE_P(EveryRegistration, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return QString::fromLatin1(info.param.bizObject).replace(QLatin1Char('_'), QString()).toStdString();
                         });

// Takes the part before the equals sign, so "AGENT=Code" gives "AGENT". Comparing whole lists
// makes a missing, extra, repeated or misplaced case fail.
TEST(RoundTripTable, CoversEveryRegistration)
{
    QStringList cases;
    for (const Case &c : kCases)
        cases << QLatin1String(c.bizObject);
    QStringList registered;
    for (const auto &entry : ImportActionManager().ImportActionList())
        registered << entry.text.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(cases, registered);
}

} // namespace
