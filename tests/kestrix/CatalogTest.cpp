/*
 * Holds the built-in catalog against the business objects a server hands out, and what those
 * objects save against the rows in the company's tables. The tests with a server log into the
 * shared test company, find an object by its type name, start a record with New, fill its data
 * sets and Save; the result is read back through the object or by SQL. Nothing saved here is
 * deleted again, so each record takes its code from uniqueCode. The folding of column names
 * outside ASCII is tried without a server, on a TableDef filled by hand.
 */
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "Catalog.h"

#include "AppError.h"

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// Every business object of the catalog: it is found, starts a record and lists its data sets.
TEST(CatalogObjects, EveryObjectStartsARecordWithItsDataSets)
{
    auto server = TestCompany::shared().server();
    const Catalog &catalog = Catalog::builtIn();
    const QStringList names = catalog.bizObjectNames();
    // The count is fixed on purpose: an object added to or dropped from the catalog has to change
    // this number too.
    EXPECT_EQ(names.size(), 68);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The object is asked for in lower case and its data sets in upper case, so the loop also
        // shows that neither lookup depends on letter case. The name a data set gives back must
        // still be spelled as in the catalog.
        auto biz = server->BizObjects().Find(name.toLower());
        biz->New();
        for (const DataSetDef &dataSet : catalog.bizObject(name)->dataSets) {
            KxDataSet &found = biz->DataSets().Find(dataSet.name.toUpper());
            EXPECT_EQ(found.Name(), dataSet.name);
            EXPECT_GT(found.Fields().Count(), 0);
        }
        biz->Close();
        // Close without a Save has to drop the new record and bring the object back to state 0.
        EXPECT_EQ(biz->State(), 0);
    }
}

// One row of the table below, giving what differs between the objects: the main data set is
// "MainDataSet" for some and "Main" for others, and the parameter is written "Code" or "CODE".
struct CodeObject
{
    const char *bizType;
    const char *mainSet;
    const char *param;
};

class CodeObjects : public ::testing::TestWithParam<CodeObject>
{
};

// Master files and option objects keyed by code: saved, found again by their parameter, refused twice.
TEST_P(CodeObjects, SaveOpenByParameterAndRefuseADuplicate)
{
    const CodeObject o = GetParam();
    auto server = TestCompany::shared().server();
    auto biz = server->BizObjects().Find(QLatin1String(o.bizType));
    const QString code = TestCompany::uniqueCode(QStringLiteral("K"));
    biz->New();
    // This reference is used again after Close, Open and the second New, so the data set must stay
    // the same object for as long as biz lives.
    KxDataSet &main = biz->DataSets().Find(QLatin1String(o.mainSet));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("Description"), QStringLiteral("Made by the test"));
    biz->Save();
    biz->Close();
    // The parameter is set while the object is closed, since Open picks the record by it. The
    // description read afterwards therefore comes from the stored row, not from what was typed in.
    biz->Params().Find(QLatin1String(o.param)).SetAsString(code);
    biz->Open();
    EXPECT_EQ(get(main, QStringLiteral("Description")), QStringLiteral("Made by the test"));
    biz->Close();
    biz->New();
    set(main, QStringLiteral("Code"), code);
    // Any AppError passes here; the wording of the refusal is checked with the concurrent saves.
    EXPECT_THROW(biz->Save(), AppError);
}

INSTANTIATE_TEST_SUITE_P(Masters, CodeObjects,
                         ::testing::Values(CodeObject{"AGENT", "MainDataSet", "Code"}, CodeObject{"AREA", "MainDataSet", "CODE"},
                                           CodeObject{"TERMS", "MainDataSet", "Code"}, CodeObject{"PROJECT", "MainDataSet", "Code"},
                                           CodeObject{"ST_GROUP", "MainDataSet", "Code"}, CodeObject{"ST_CATEGORY", "MainDataSet", "Code"},
                                           CodeObject{"ST_PRICETAG", "MainDataSet", "Code"}, CodeObject{"ST_LOCATION", "MainDataSet", "Code"},
                                           CodeObject{"ST_ITEM_MATRIX", "MainDataSet", "Code"}, CodeObject{"COMPANYCATEGORY", "MainDataSet", "Code"},
                                           CodeObject{"CURRENCY", "MainDataSet", "Code"}, CodeObject{"MISC.TARIFF.OPF", "Main", "Code"},
                                           CodeObject{"MISC.SHIPPER.OPF", "Main", "Code"}, CodeObject{"ST.BATCH.OPF", "Main", "CODE"},
                                           CodeObject{"ST_ITEM_TPL", "MainDataSet", "Code"}),
                         [](const auto &info) {
                             // GoogleTest takes no dots in a test name, so "MISC.TARIFF.OPF"
                             // becomes "MISC_TARIFF_OPF".
                             std::string name = info.param.bizType;
                             for (char &c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

TEST(OptionObjects, BatchItemsFollowTheirBatch)
{
    auto server = TestCompany::shared().server();
    auto batch = server->BizObjects().Find(QStringLiteral("ST.BATCH.OPF"));
    batch->New();
    KxDataSet &main = batch->DataSets().Find(QStringLiteral("Main"));
    const QString code = TestCompany::uniqueCode(QStringLiteral("B"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("ExpDate"), QStringLiteral("31/12/2026"));
    KxFields &fields = main.Fields();
    // The nested data set shows up as a field of its master, after all the plain ones.
    EXPECT_EQ(fields.Items(fields.Count() - 1).FieldName(), QStringLiteral("BatchItem"));
    KxDataSet &items = batch->DataSets().Find(QStringLiteral("BatchItem"));
    items.Append();
    set(items, QStringLiteral("ItemCode"), Postings::item(*server));
    // The line is posted to its data set first; the batch's Save then stores master and line
    // together.
    items.Post();
    batch->Save();
    // Lines point to their batch by its AUTOKEY, not by its code, so the key is looked up before
    // they are counted.
    const QString key = scalar(*server, QStringLiteral("SELECT AUTOKEY FROM ST_BATCH WHERE CODE='%1'").arg(code));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM ST_BATCHITEM WHERE PARENTKEY=%1").arg(key)), QStringLiteral("1"));
    MemTable packet;
    // The packet is taken from the batch while it is still open, and must carry the line nested
    // inside the master's record.
    DataPacket::read(packet, batch->XMLData());
    EXPECT_EQ(packet.detail(QStringLiteral("BatchItem")).recordCount(), 1);
}

// Columns and fields are found by their names in any letter case, the same one whichever
// spelling asked first; a name that is none is found by no spelling.
TEST(CatalogObjects, ColumnsAndFieldsAreFoundInAnyLetterCase)
{
    auto server = TestCompany::shared().server();
    const TableDef *table = Catalog::builtIn().table(QStringLiteral("SL_IVDTL"));
    // The table is dereferenced all through the loops, so a missing one ends the test here.
    ASSERT_NE(table, nullptr);
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    iv->New();
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    for (const char *asked : {"ItemCode", "ITEMCODE", "itemcode", "iTeMcOdE"}) {
        SCOPED_TRACE(asked);
        const int index = table->columnIndex(QLatin1String(asked));
        ASSERT_GE(index, 0);
        EXPECT_EQ(table->columns[size_t(index)].name, QStringLiteral("ITEMCODE"));
        // Addresses are compared: column() must point into the table's own list and not at a copy.
        // The fields of the data set are held to the same rule below.
        EXPECT_EQ(table->column(QLatin1String(asked)), &table->columns[size_t(index)]);
        EXPECT_EQ(lines.FindField(QLatin1String(asked)).FieldName(), QStringLiteral("ITEMCODE"));
        EXPECT_EQ(&lines.FindField(QLatin1String(asked)), &lines.FindField(QStringLiteral("ITEMCODE")));
    }
    for (const char *asked : {"ITEMCOD", "ITEMCODE ", "", "İTEMCODE"}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(table->columnIndex(QString::fromUtf8(asked)), -1);
        EXPECT_EQ(table->column(QString::fromUtf8(asked)), nullptr);
        EXPECT_THROW(lines.FindField(QString::fromUtf8(asked)).FieldName(), AppError);
    }
    iv->Close();
}

// OISACTIVE is the batch's tick box over the stored ISACTIVE; left alone, ISACTIVE stays unset.
// A name outside ASCII is folded as a whole (the Kelvin sign is a "k"), a long one as well.
TEST(CatalogObjects, ColumnNamesOutsideAsciiFoldAsAWhole)
{
    TableDef table;
    const QString longName = QStringLiteral("A_COLUMN_NAME_LONGER_THAN_THE_SHORT_NAMES_THE_RULES_ASK_AFTER_AT_EVERY_SAVE");
    for (const QString &name : {QStringLiteral("KELVIN"), QStringLiteral("ÉTAGE"), longName})
        table.columns.push_back(Catalog::parseColumn(name, QStringLiteral("VARCHAR(20)")));
    // Indexing comes after the last column is added, so that the lookups cover all three.
    table.indexColumns();
    // The expected positions follow the order of adding: KELVIN 0, ÉTAGE 1, the long name 2. Case
    // is folded but accents are kept, so "etage" gives -1. The long name without its last letter
    // gives -1 as well, which shows that long names are compared to their end.
    const std::pair<QString, int> cases[] = {{QStringLiteral("\u212Aelvin"), 0}, {QStringLiteral("kelvin"), 0}, {QStringLiteral("étage"), 1},
                                             {QStringLiteral("Étage"), 1}, {QStringLiteral("etage"), -1}, {longName.toLower(), 2},
                                             {longName.toLower().chopped(1), -1}};
    for (const auto &[asked, index] : cases) {
        SCOPED_TRACE(asked.toStdString());
        EXPECT_EQ(table.columnIndex(asked), index);
    }
}

TEST(OptionObjects, ABatchsOisActiveIsStoredAsIsActive)
{
    auto server = TestCompany::shared().server();
    auto batch = server->BizObjects().Find(QStringLiteral("ST.BATCH.OPF"));
    // Two spellings of yes end up as "T" and two of no as "F". The empty text stands for a field
    // that is not written at all.
    for (const auto &[written, stored] : {std::pair {"1", "T"}, std::pair {"True", "T"}, std::pair {"0", "F"}, std::pair {"F", "F"}, std::pair {"", "<null>"}}) {
        SCOPED_TRACE(written);
        batch->New();
        KxDataSet &main = batch->DataSets().Find(QStringLiteral("Main"));
        const QString code = TestCompany::uniqueCode(QStringLiteral("B"));
        set(main, QStringLiteral("Code"), code);
        // The first character of "" is the terminating zero, so OISACTIVE is left untouched in
        // that case.
        if (*written)
            set(main, QStringLiteral("OISACTIVE"), QLatin1String(written));
        batch->Save();
        // COALESCE turns an unset ISACTIVE into the text "<null>", which keeps it apart from an
        // empty value; TRIM takes off padding before the comparison.
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COALESCE(TRIM(ISACTIVE), '<null>') FROM ST_BATCH WHERE CODE='%1'").arg(code)), QLatin1String(stored));
        batch->Close();
    }
}

} // namespace
