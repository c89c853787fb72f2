/*
 * Exercises the lists that hold column mappings for the detail sets of a stock item, from the
 * rules that build a blank template up to the panel that edits it. The helpers take field names
 * from a test host, turn them into a blank template numbered 0, and define a small source table of
 * column names. A test then starts a New or an Edit, changes the working table through setWorking,
 * and ends with save or cancel; only a save reaches the numbered templates. The fixtures build on
 * one another: the base one owns the source and a temporary folder, and the others add a list for
 * each set or a panel bound to two lists.
 */
#include "DataPacket.h"
#include "DetailTemplatePanel.h"
#include "ImportGridView.h"
#include "ImportTestHost.h"
#include "KxBizObject.h"
#include "KxBizObjects.h"
#include "KxDataSet.h"
#include "KxDataSets.h"
#include "KxFields.h"
#include "MappingTemplate.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "MessageLayer.h"
#include "StockItemSets.h"
#include "TemplateSetList.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The field names of a data set of the stand-in's stock item, in the server's order.
QStringList kestrixFields(const QString &dataSet)
{
    // The host is started once per process: the lambda copies the names out before host goes out
    // of scope, and later calls only look them up. A data set that no stock detail set refers to
    // gives an empty list.
    static const QHash<QString, QStringList> names = [] {
        ImportTestHost host;
        auto item = host.BizApp()->BizObjects().Find(QStringLiteral("ST_ITEM"));
        QHash<QString, QStringList> all;
        for (const StockDetailSet &set : StockDetailSets()) {
            KxFields &fields = item->DataSets().Find(set.kestrixDataSet).Fields();
            for (int i = 0; i < fields.Count(); ++i)
                all[set.kestrixDataSet].append(fields.Items(i).FieldName());
        }
        return all;
    }();
    return names.value(dataSet);
}

// Builds the template from the fields the host reports for the set's data set, so the tests
// compare against real field names and not against a list typed in here.
QList<TemplateRow> blankOf(const StockDetailSet &set)
{
    return StockBlankTemplate(set, kestrixFields(set.kestrixDataSet));
}

// name must be one that FindStockDetailSet knows. The reference leads to the registered set
// itself, not to a copy.
const StockDetailSet &setNamed(const QString &name)
{
    const StockDetailSet *set = FindStockDetailSet(name);
    EXPECT_NE(set, nullptr) << name.toStdString();
    return *set;
}

// A source list (the loaded file's columns) as the skeleton builds it.
void defineSource(MemTable &source, const QStringList &columns)
{
    source.clear();
    source.addField(QStringLiteral("SourceField"), FieldType::String, 100);
    source.createDataSet();
    // One record for each column, in the order given. The drag tests pick source rows by position
    // and depend on this: with ITEM, Barcode, UOM2 the model row 2 is UOM2.
    for (const QString &column : columns) {
        source.append();
        source.setAsString(QStringLiteral("SourceField"), column);
        source.post();
    }
    // Posting leaves the cursor on the last column added; users of the source start at the first
    // one.
    source.first();
}

// Compares the target exactly and returns nullptr when no row has it. The pointer leads into rows,
// so when the argument is a temporary list the result must be used up within the same expression.
const TemplateRow *rowFor(const QList<TemplateRow> &rows, const QString &target)
{
    for (const TemplateRow &row : rows) {
        if (row.target == target)
            return &row;
    }
    return nullptr;
}

// Keeps the order of the rows, so comparing two results also compares the order in which fields
// are offered.
QStringList targetsOf(const QList<TemplateRow> &rows)
{
    QStringList targets;
    for (const TemplateRow &row : rows)
        targets.append(row.target);
    return targets;
}

// Sets a working-list cell of the row whose TargetField is target.
void setWorking(TemplateSetList &list, const QString &target, const QString &field, const QVariant &value)
{
    // Changes the working table only. The numbered template stays as it was until the caller saves
    // the list, and the cursor is left on the changed row.
    MemTable &working = list.working();
    // A failed ASSERT returns from this helper only. The calling test runs on with the cell
    // unchanged, so later expectations may fail as a consequence.
    ASSERT_TRUE(working.locate(QStringLiteral("TargetField"), target)) << target.toStdString();
    working.edit();
    working.setValue(field, value);
    working.post();
}

// A saved template mapping target to column (the other rows as the blank template has them).
int saveTemplate(TemplateSetList &list, MemTable &source, const QString &target, const QString &column)
{
    // Runs a whole New: begin, map one row, save. No other edit may be under way on the list,
    // since beginNew throws in that case.
    list.beginNew(source);
    // Read before save(), because saving ends the edit and the number belongs to the edit.
    const int seq = list.editingSeq();
    // Overrides whatever beginNew has already paired by name for this row; for BARCODE, for
    // example, that would be the column Barcode.
    setWorking(list, target, QStringLiteral("MappedField"), column);
    list.save();
    return seq;
}

// A missing row gives the marker text and not an empty string, so a test expecting an unmapped
// cell cannot pass merely because the field is not in the template. Moves the cursor of the
// working table.
QString workingCell(TemplateSetList &list, const QString &target, const QString &field)
{
    MemTable &working = list.working();
    if (!working.locate(QStringLiteral("TargetField"), target))
        return QStringLiteral("<absent>");
    return working.asString(field);
}

// Gives each test a fresh temporary folder, removed with the fixture, and a source of three
// columns. A derived fixture has to call this SetUp first, since it fills the source.
class TemplateSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test writes files without a
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        defineSource(source, {QStringLiteral("ITEM"), QStringLiteral("Barcode"), QStringLiteral("UOM2")});
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
    MemTable source {QStringLiteral("cdsSource")};
};

// Numbers of saved templates begin at 1. The blank template has number 0, counts as a record of
// the table, and is left out of savedSeqs().
TEST_F(TemplateSetsTest, SavedTemplatesTakeTheSmallestFreeNumber)
{
    TemplateSetList barcodes(QStringLiteral("cdsBarcode"));
    barcodes.resetBlank(blankOf(setNamed(QStringLiteral("cdsBarcode"))));
    EXPECT_EQ(barcodes.savedSeqs(), QList<int>());

    EXPECT_EQ(saveTemplate(barcodes, source, QStringLiteral("BARCODE"), QStringLiteral("Barcode")), 1);
    EXPECT_EQ(saveTemplate(barcodes, source, QStringLiteral("UOM"), QStringLiteral("UOM2")), 2);
    EXPECT_EQ(barcodes.savedSeqs(), (QList<int> {1, 2}));
    EXPECT_EQ(barcodes.table().recordCount(), 3); // the blank template stays

    // Leaves a gap below 2. The next New fills it with 1, and the one after that takes 3 because 2
    // is still in use.
    barcodes.remove(1);
    EXPECT_EQ(barcodes.savedSeqs(), QList<int> {2});
    EXPECT_EQ(saveTemplate(barcodes, source, QStringLiteral("BARCODE"), QStringLiteral("ITEM")), 1);
    EXPECT_EQ(saveTemplate(barcodes, source, QStringLiteral("BARCODE"), QStringLiteral("ITEM")), 3);
    EXPECT_EQ(barcodes.savedSeqs(), (QList<int> {1, 2, 3}));

    // Each template keeps its own mapping; the one of Seq 2 is untouched by the others.
    EXPECT_EQ(rowFor(barcodes.templateRows(2), QStringLiteral("UOM"))->mapped, QStringLiteral("UOM2"));
    EXPECT_EQ(rowFor(barcodes.templateRows(1), QStringLiteral("BARCODE"))->mapped, QStringLiteral("ITEM"));
    // An unknown number is an error, not an empty template, so a caller can't mistake it for one
    // without rows.
    EXPECT_THROW(barcodes.templateRows(9), AppError);
}

// Follows one New through its states: begun and mapped, cancelled without a trace, begun without a
// source, and begun twice.
TEST_F(TemplateSetsTest, NewStartsFromTheBlankTemplateMappedByName)
{
    TemplateSetList barcodes(QStringLiteral("cdsBarcode"));
    barcodes.resetBlank(blankOf(setNamed(QStringLiteral("cdsBarcode"))));
    barcodes.beginNew(source);
    EXPECT_TRUE(barcodes.editing());
    EXPECT_TRUE(barcodes.editingNew());
    // Mapped by name without regard to case; a field without a column of its name stays unmapped.
    EXPECT_EQ(workingCell(barcodes, QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QStringLiteral("Barcode"));
    // The source has no column called exactly UOM, yet New is expected to pair the field with
    // UOM2. The mapping text checked in the panel test rests on the same pairing.
    EXPECT_EQ(workingCell(barcodes, QStringLiteral("UOM"), QStringLiteral("MappedField")), QStringLiteral("UOM2"));
    // Mapping a field doesn't clear its default; the row carries both.
    EXPECT_EQ(workingCell(barcodes, QStringLiteral("UOM"), QStringLiteral("DefaultValue")), QStringLiteral("UNIT"));
    barcodes.cancel();
    EXPECT_FALSE(barcodes.editing());
    EXPECT_EQ(barcodes.savedSeqs(), QList<int>());
    // The blank template itself was not mapped by the cancelled New.
    EXPECT_TRUE(rowFor(barcodes.templateRows(0), QStringLiteral("BARCODE"))->mapped.isEmpty());
    // Before any file is read there is nothing to map against: the blank template as it is.
    MemTable noFile;
    // noFile has neither fields nor records, and beginNew must accept it.
    barcodes.beginNew(noFile);
    EXPECT_EQ(workingCell(barcodes, QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QString());
    barcodes.cancel();
    // A second New while one is under way is refused rather than losing the first.
    barcodes.beginNew(source);
    EXPECT_THROW(barcodes.beginNew(source), AppError);
    // An Edit is refused in the same way, even for the blank template the New started from.
    EXPECT_THROW(barcodes.beginEdit(0), AppError);
}

TEST_F(TemplateSetsTest, BlankTemplateIsUndeletable)
{
    TemplateSetList units(QStringLiteral("cdsUOM"));
    units.resetBlank(blankOf(setNamed(QStringLiteral("cdsUOM"))));
    // A saved template next to the blank one lets the record count of 2 below show that the
    // refused removal took neither.
    saveTemplate(units, source, QStringLiteral("UOM"), QStringLiteral("UOM2"));
    // A try block instead of EXPECT_THROW, because the text matters too: the panel shows this same
    // sentence in its message box.
    try {
        units.remove(0);
        FAIL() << "the blank template was deleted";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This record is Undeleteable."));
    }
    EXPECT_TRUE(units.contains(0));
    EXPECT_EQ(units.table().recordCount(), 2);
}

// Number 0 can be edited although it can't be deleted. Saving it changes it in place, without
// creating a numbered template.
TEST_F(TemplateSetsTest, EditedBlankTemplateIsWhereLaterNewTemplatesStart)
{
    TemplateSetList units(QStringLiteral("cdsUOM"));
    units.resetBlank(blankOf(setNamed(QStringLiteral("cdsUOM"))));
    units.beginEdit(0);
    EXPECT_FALSE(units.editingNew());
    setWorking(units, QStringLiteral("UOM"), QStringLiteral("DefaultValue"), QStringLiteral("PCS"));
    setWorking(units, QStringLiteral("MINPRICE"), QStringLiteral("MappedField"), QStringLiteral("ITEM"));
    units.save();
    EXPECT_EQ(units.savedSeqs(), QList<int>()); // still only the blank template

    units.beginNew(source);
    // The number is settled when the New begins, not when it is saved. The edited blank template
    // used none up, so this is 1.
    EXPECT_EQ(units.editingSeq(), 1);
    EXPECT_EQ(workingCell(units, QStringLiteral("UOM"), QStringLiteral("DefaultValue")), QStringLiteral("PCS"));
    // No source column is called MINPRICE, so this mapping can only have come from the edited
    // blank template.
    EXPECT_EQ(workingCell(units, QStringLiteral("MINPRICE"), QStringLiteral("MappedField")), QStringLiteral("ITEM"));
    units.cancel();

    // The change is in the set's file, and a list loaded from it starts there too.
    units.saveFile(path(QStringLiteral("cdsUOM.xml")));
    TemplateSetList loaded(QStringLiteral("cdsUOM"));
    // The fresh blank template has UNIT as the default of UOM, so the PCS expected further down
    // can only have come from the file.
    loaded.resetBlank(blankOf(setNamed(QStringLiteral("cdsUOM"))));
    loaded.loadFile(path(QStringLiteral("cdsUOM.xml")));
    loaded.beginNew(source);
    EXPECT_EQ(workingCell(loaded, QStringLiteral("UOM"), QStringLiteral("DefaultValue")), QStringLiteral("PCS"));
}

TEST_F(TemplateSetsTest, CancelledEditKeepsTheTemplate)
{
    TemplateSetList categories(QStringLiteral("cdsCategory"));
    categories.resetBlank(blankOf(setNamed(QStringLiteral("cdsCategory"))));
    saveTemplate(categories, source, QStringLiteral("CATEGORY"), QStringLiteral("ITEM"));
    categories.beginEdit(1);
    // The working table now says UOM2 while template 1 still says ITEM; cancel() has to drop the
    // first and leave the second.
    setWorking(categories, QStringLiteral("CATEGORY"), QStringLiteral("MappedField"), QStringLiteral("UOM2"));
    categories.cancel();
    EXPECT_EQ(rowFor(categories.templateRows(1), QStringLiteral("CATEGORY"))->mapped, QStringLiteral("ITEM"));

    // A template deleted while it is edited ends the edit; its number is free again.
    categories.beginEdit(1);
    categories.remove(1);
    EXPECT_FALSE(categories.editing());
    EXPECT_EQ(categories.savedSeqs(), QList<int>());
    EXPECT_EQ(categories.working().recordCount(), 0); // nothing left showing a deleted template

    // A template only shown keeps showing when another one is deleted.
    saveTemplate(categories, source, QStringLiteral("CATEGORY"), QStringLiteral("ITEM"));
    saveTemplate(categories, source, QStringLiteral("CATEGORY"), QStringLiteral("UOM2"));
    categories.show(2);
    categories.remove(1);
    // Deleting 1 doesn't renumber what follows: the shown template is still number 2.
    EXPECT_EQ(categories.shownSeq(), 2);
    EXPECT_EQ(workingCell(categories, QStringLiteral("CATEGORY"), QStringLiteral("MappedField")), QStringLiteral("UOM2"));
    categories.remove(2);
    // -1 stands for no template shown. It can't be 0, which is the number of the blank template.
    EXPECT_EQ(categories.shownSeq(), -1);
    EXPECT_EQ(categories.working().recordCount(), 0);
}

// Both sets have a field CTYPE, and its default depends on which set is being built: C for
// customers, S for suppliers.
TEST(StockItemSets, DefaultsOfTheItemCodeSetsComeFromTheSetBuilt)
{
    const QList<TemplateRow> customer = blankOf(setNamed(QStringLiteral("cdsCustItem")));
    const QList<TemplateRow> supplier = blankOf(setNamed(QStringLiteral("cdsSuppItem")));
    ASSERT_NE(rowFor(customer, QStringLiteral("CTYPE")), nullptr);
    ASSERT_NE(rowFor(supplier, QStringLiteral("CTYPE")), nullptr);
    EXPECT_EQ(rowFor(customer, QStringLiteral("CTYPE"))->defaultValue, QVariant(QStringLiteral("C")));
    EXPECT_EQ(rowFor(supplier, QStringLiteral("CTYPE"))->defaultValue, QVariant(QStringLiteral("S")));
    // The same field names give different defaults only through the set's argument.
    EXPECT_FALSE(StockItemDefault(QStringLiteral("CTYPE")).isValid());
    // The field name is matched without regard to case, and the second argument itself comes back
    // as the default.
    EXPECT_EQ(StockItemDefault(QStringLiteral("ctype"), QStringLiteral("S")), QVariant(QStringLiteral("S")));
}

// The field name may be written in any case, as uom and StockGroup show. Defaults are strings even
// where they look like numbers, and an invalid QVariant means that the field has no default.
TEST(StockItemSets, DefaultsByUpperCasedName)
{
    const struct
    {
        const char *field;
        QVariant expected;
    } cases[] = {
        {"CODE", QStringLiteral("Mapping Field can't be empty")},
        {"uom", QStringLiteral("UNIT")},
        {"StockGroup", QStringLiteral("DEFAULT")},
        {"ITEMTYPE", QStringLiteral("-")},
        {"BOM_ASMCOST", QStringLiteral("0")},
        {"BALSUOMQTY", QStringLiteral("0")},
        {"RATE", QStringLiteral("1")},
        {"ISBASE", QStringLiteral("1")},
        {"REORDERQTY", QStringLiteral("1")},
        {"STOCKCONTROL", QStringLiteral("T")},
        {"SERIALNUMBER", QStringLiteral("F")},
        {"LOCATION", QStringLiteral("----")},
        {"PROJECT", QStringLiteral("----")},
        {"DESCRIPTION", QVariant()},
        {"BARCODE", QVariant()},
    };
    // The field name is added to the message because a failure inside the loop would not tell
    // which case it was.
    for (const auto &c : cases)
        EXPECT_EQ(StockItemDefault(QString::fromLatin1(c.field)), c.expected) << c.field;
}

// Checks each set against the fields the host reports, in both directions: a field is offered
// exactly when it isn't excluded.
TEST(StockItemSets, TemplatesLeaveOutTheExcludedNamesOfTheirSet)
{
    // A set added to or taken from the registry must change this number, and with it the ten files
    // counted in the round trip test.
    ASSERT_EQ(StockDetailSets().size(), 9);
    for (const StockDetailSet &set : StockDetailSets()) {
        const QStringList all = kestrixFields(set.kestrixDataSet);
        const QStringList offered = targetsOf(blankOf(set));
        for (const QString &field : all)
            EXPECT_EQ(offered.contains(field), !set.excluded.contains(field)) << set.name.toStdString() << " " << field.toStdString();
        // Every excluded name is one the data set really has, so the exclusion does something.
        for (const QString &excluded : set.excluded)
            EXPECT_TRUE(all.contains(excluded)) << set.name.toStdString() << " " << excluded.toStdString();
        // A key field is always offered, so that a template can map it.
        for (const QString &key : set.newKeys + set.replaceKeys)
            EXPECT_TRUE(offered.contains(key)) << set.name.toStdString() << " " << key.toStdString();
    }
    // Two fixed results besides the general rule, so that a mistake made alike in the exclusions
    // and in the builder still shows.
    EXPECT_FALSE(targetsOf(blankOf(setNamed(QStringLiteral("cdsUOM")))).contains(QStringLiteral("CODE")));
    EXPECT_EQ(targetsOf(blankOf(setNamed(QStringLiteral("cdsCategory")))), QStringList {QStringLiteral("CATEGORY")});

    // The master list has its own exclusions, separate from those of the sets, and they too ignore
    // case: uom and RefCost are caught.
    for (const char *field : {"DOCKEY", "uom", "RefCost", "REFPRICE", "BARCODE", "BALSQTY", "PICTURECLASS", "LASTMODIFIED", "DIRTY"})
        EXPECT_TRUE(StockItemMasterExcluded(QString::fromLatin1(field))) << field;
    // BALSUOMQTY stays although BALSQTY is excluded: names are compared whole, not by a common
    // beginning.
    for (const char *field : {"CODE", "DESCRIPTION", "STOCKGROUP", "BALSUOMQTY", "ISACTIVE"})
        EXPECT_FALSE(StockItemMasterExcluded(QString::fromLatin1(field))) << field;
}

// Nine set files and the master list's file saved, loaded into fresh lists, and damaged files
// refused with every list keeping what it had.
class TemplateFilesTest : public TemplateSetsTest
{
protected:
    void SetUp() override
    {
        TemplateSetsTest::SetUp();
        for (const StockDetailSet &set : StockDetailSets()) {
            // Held by pointer, so a TemplateSetList keeps its address while the vector grows.
            auto list = std::make_unique<TemplateSetList>(set.name);
            list->resetBlank(blankOf(set));
            lists.push_back(std::move(list));
        }
    }

    // Finds a list by its set name. Inside the loop the variable hides the method of the same
    // name.
    TemplateSetList &list(const QString &name)
    {
        for (auto &list : lists) {
            if (list->name() == name)
                return *list;
        }
        // An unknown name ends the test with an exception, since there is no list a reference
        // could lead to.
        throw AppError(name);
    }

    std::vector<std::unique_ptr<TemplateSetList>> lists;
};

TEST_F(TemplateFilesTest, TenFilesRoundTrip)
{
    // These two become templates 1 and 2 of cdsUOM; the last check on the lists reads number 2
    // back for its RATE row.
    saveTemplate(list(QStringLiteral("cdsUOM")), source, QStringLiteral("UOM"), QStringLiteral("UOM2"));
    saveTemplate(list(QStringLiteral("cdsUOM")), source, QStringLiteral("RATE"), QStringLiteral("ITEM"));
    saveTemplate(list(QStringLiteral("cdsBarcode")), source, QStringLiteral("BARCODE"), QStringLiteral("Barcode"));
    // A typed empty default is not the same as no default: the posting writes the one, not the other.
    list(QStringLiteral("cdsSuppItem")).beginNew(source);
    setWorking(list(QStringLiteral("cdsSuppItem")), QStringLiteral("DESCRIPTION"), QStringLiteral("DefaultValue"), QStringLiteral(""));
    list(QStringLiteral("cdsSuppItem")).save();

    MemTable master(QStringLiteral("cdsTarget"));
    master.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    master.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    master.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    master.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    master.createDataSet();
    // The values follow the order of the addField calls. The first is left null because Seq is an
    // AutoInc field.
    master.appendRecord({QVariant(), QStringLiteral("CODE"), QStringLiteral("ITEM"), StockItemDefault(QStringLiteral("CODE"))});

    list(QStringLiteral("cdsUOM")).setTemplateFilter(true); // the file holds every row all the same
    for (auto &l : lists)
        l->saveFile(path(l->name() + QStringLiteral(".xml")));
    MappingTemplate::save(master, m_dir.path(), QStringLiteral("cdsTarget.xml"));
    // Nine set files and one master file. The folder belongs to this test alone, so nothing else
    // is counted.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 10);
    QFile written(path(QStringLiteral("cdsBarcode.xml")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_GT(written.readAll().count('\n'), 3); // indented, one element a line

    for (const StockDetailSet &set : StockDetailSets()) {
        TemplateSetList fresh(set.name);
        // Starts with a blank template without rows, so the rows compared for number 0 must have
        // come from the file.
        fresh.resetBlank({});
        fresh.loadFile(path(set.name + QStringLiteral(".xml")));
        TemplateSetList &saved = list(set.name);
        EXPECT_EQ(fresh.savedSeqs(), saved.savedSeqs()) << set.name.toStdString();
        // Number 0 is put in front because savedSeqs() leaves it out. For cdsUOM this also shows
        // that the filter switched on before saving kept nothing from the file.
        for (int seq : QList<int> {0} + saved.savedSeqs()) {
            const QList<TemplateRow> before = saved.templateRows(seq);
            const QList<TemplateRow> after = fresh.templateRows(seq);
            ASSERT_EQ(after.size(), before.size()) << set.name.toStdString();
            // Rows are compared by position, so their order has to survive the file as well.
            for (int i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].target, before[i].target);
                EXPECT_EQ(after[i].mapped, before[i].mapped);
                // Null and empty strings compare equal in Qt, so the text comparison alone would
                // miss a default that changed from one to the other.
                EXPECT_EQ(after[i].defaultValue.isNull(), before[i].defaultValue.isNull()) << before[i].target.toStdString();
                EXPECT_EQ(after[i].defaultValue.toString(), before[i].defaultValue.toString());
            }
        }
    }
    // No resetBlank() here: a list can be loaded straight from its file.
    TemplateSetList suppliers(QStringLiteral("cdsSuppItem"));
    suppliers.loadFile(path(QStringLiteral("cdsSuppItem.xml")));
    const QList<TemplateRow> supplierRows = suppliers.templateRows(1);
    EXPECT_FALSE(rowFor(supplierRows, QStringLiteral("DESCRIPTION"))->defaultValue.isNull());
    EXPECT_TRUE(rowFor(supplierRows, QStringLiteral("COMPANY"))->defaultValue.isNull());
    EXPECT_EQ(rowFor(supplierRows, QStringLiteral("CTYPE"))->defaultValue, QVariant(QStringLiteral("S")));
    EXPECT_EQ(rowFor(list(QStringLiteral("cdsUOM")).templateRows(2), QStringLiteral("RATE"))->mapped, QStringLiteral("ITEM"));

    // Has no fields defined; the load has to supply the structure together with the record.
    MemTable masterBack;
    MappingTemplate::load(masterBack, m_dir.path(), QStringLiteral("cdsTarget.xml"));
    EXPECT_EQ(masterBack.recordCount(), 1);
}

// A refused load must leave the list as it was, so the contents of the file have to be checked
// completely before anything in the list is replaced.
TEST_F(TemplateFilesTest, DamagedFileIsRefusedAndTheListKeepsItsContent)
{
    TemplateSetList &units = list(QStringLiteral("cdsUOM"));
    saveTemplate(units, source, QStringLiteral("UOM"), QStringLiteral("UOM2"));
    // Taken while the list holds the numbers 0 and 1 only. The template saved later is therefore
    // missing from this file, which the last check makes use of.
    units.saveFile(path(QStringLiteral("good.xml")));
    QFile good(path(QStringLiteral("good.xml")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();

    // A readable packet with a number but without the field TemplateFields, so only a check of the
    // structure can refuse it.
    MemTable noTemplates;
    noTemplates.addField(QStringLiteral("Seq"), FieldType::Integer);
    noTemplates.addField(QStringLiteral("Other"), FieldType::Memo);
    noTemplates.createDataSet();
    noTemplates.appendRecord({0, QStringLiteral("x")});
    // The outer packet is sound and so is record 0. The fault lies in the template text of record
    // 1, so each template has to be parsed before the load is accepted.
    MemTable damagedTemplate;
    damagedTemplate.addField(QStringLiteral("Seq"), FieldType::Integer);
    damagedTemplate.addField(QStringLiteral("TemplateFields"), FieldType::Memo);
    damagedTemplate.createDataSet();
    damagedTemplate.appendRecord({0, units.table().cellText(0, 1)});
    damagedTemplate.appendRecord({1, QStringLiteral("<DATAPACKET Version=\"2.0\"><METADATA>")});

    // Records 0 and 1 are genuine and the last repeats number 1, which would leave two templates
    // answering to the same number.
    MemTable twice;
    twice.copyStructureFrom(units.table());
    twice.createDataSet();
    twice.appendRecord({0, units.table().cellText(0, 1)});
    twice.appendRecord({1, units.table().cellText(1, 1)});
    twice.appendRecord({1, units.table().cellText(1, 1)});
    // Both template texts are genuine; only the number of the second record is null.
    MemTable unnumbered;
    unnumbered.copyStructureFrom(units.table());
    unnumbered.createDataSet();
    unnumbered.appendRecord({0, units.table().cellText(0, 1)});
    unnumbered.appendRecord({QVariant(), units.table().cellText(1, 1)});

    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a number given twice", DataPacket::write(twice)},
        {"a template without a number", DataPacket::write(unnumbered)},
        {"cut short", goodBytes.left(goodBytes.size() / 2)},
        {"not XML", QByteArrayLiteral("this is no template list")},
        {"empty", QByteArray()},
        {"no TemplateFields", DataPacket::write(noTemplates)},
        {"a damaged template inside", DataPacket::write(damagedTemplate)},
    };

    // Puts the list ahead of the file: it now holds 1 and 2. A load that had replaced even part of
    // it would show in the checks of the loop.
    saveTemplate(units, source, QStringLiteral("RATE"), QStringLiteral("ITEM"));
    for (const auto &c : cases) {
        const QString file = path(QStringLiteral("damaged.xml"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closing writes out what is still buffered, so loadFile reads the complete case.
        out.close();
        EXPECT_THROW(units.loadFile(file), AppError) << c.name;
        EXPECT_EQ(units.savedSeqs(), (QList<int> {1, 2})) << c.name;
        EXPECT_EQ(rowFor(units.templateRows(2), QStringLiteral("RATE"))->mapped, QStringLiteral("ITEM")) << c.name;
    }
    // A file that doesn't exist is reported by the same exception type as a damaged one.
    EXPECT_THROW(units.loadFile(path(QStringLiteral("missing.xml"))), AppError);
    EXPECT_EQ(units.savedSeqs(), (QList<int> {1, 2}));

    // A successful load replaces the content and doesn't merge: number 2, which isn't in this
    // file, is gone afterwards.
    units.loadFile(path(QStringLiteral("good.xml")));
    EXPECT_EQ(units.savedSeqs(), QList<int> {1});
}

TEST_F(TemplateFilesTest, FileWithoutBlankTemplateKeepsTheListsBlankTemplate)
{
    TemplateSetList &alternatives = list(QStringLiteral("cdsAltItem"));
    saveTemplate(alternatives, source, QStringLiteral("ALTCODE"), QStringLiteral("ITEM"));
    // With the filter on, row 0 of the table is template 1 and no longer the blank one. The
    // cellText(0, 1) below relies on it.
    alternatives.setTemplateFilter(true);
    MemTable withoutBlank;
    withoutBlank.copyStructureFrom(alternatives.table());
    withoutBlank.createDataSet();
    withoutBlank.appendRecord({1, alternatives.table().cellText(0, 1)});
    DataPacket::saveToFile(withoutBlank, path(QStringLiteral("noblank.xml")));

    TemplateSetList fresh(QStringLiteral("cdsAltItem"));
    // This is the blank template expected to survive, as the file brings only number 1.
    fresh.resetBlank(blankOf(setNamed(QStringLiteral("cdsAltItem"))));
    fresh.loadFile(path(QStringLiteral("noblank.xml")));
    EXPECT_TRUE(fresh.contains(0));
    EXPECT_EQ(fresh.savedSeqs(), QList<int> {1});
    fresh.beginNew(source);
    // The loaded number 1 counts as taken, so the New gets 2.
    EXPECT_EQ(fresh.editingSeq(), 2);
    // The loaded template maps ALTCODE to ITEM, but a New starts from the blank template, where it
    // is unmapped, and no source column has that name.
    EXPECT_EQ(workingCell(fresh, QStringLiteral("ALTCODE"), QStringLiteral("MappedField")), QString());
}

// The filter changes what table() shows. Numbering, lookup by number and editing go on as if it
// were off.
TEST_F(TemplateSetsTest, FilterShowsOnlySavedTemplatesWhileOn)
{
    TemplateSetList prices(QStringLiteral("cdsCustPrice"));
    prices.resetBlank(blankOf(setNamed(QStringLiteral("cdsCustPrice"))));
    saveTemplate(prices, source, QStringLiteral("QTY"), QStringLiteral("ITEM"));
    saveTemplate(prices, source, QStringLiteral("UOM"), QStringLiteral("UOM2"));

    prices.setTemplateFilter(true);
    EXPECT_TRUE(prices.templateFilter());
    EXPECT_EQ(prices.table().recordCount(), 2);
    // Column 0 holds the number: the first visible row is template 1, since 0 is hidden.
    EXPECT_EQ(prices.table().cell(0, 0).toInt(), 1);
    // The filter hides the blank template from a walk, not from the list.
    EXPECT_TRUE(prices.contains(0));
    // Saving a New with the filter on still gives the next free number, and the new template is
    // visible at once.
    EXPECT_EQ(saveTemplate(prices, source, QStringLiteral("QTY"), QStringLiteral("ITEM")), 3);
    EXPECT_EQ(prices.table().recordCount(), 3);

    // Every saved template parsed once, in Seq order, whatever the filter shows.
    const QList<TemplateSetList::SavedTemplate> saved = prices.savedTemplates();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[0].seq, 1);
    EXPECT_EQ(saved[2].seq, 3);
    EXPECT_EQ(rowFor(saved[1].rows, QStringLiteral("UOM"))->mapped, QStringLiteral("UOM2"));

    // The blank template, hidden by the filter, can still be edited; the filter stays on.
    prices.beginEdit(0);
    setWorking(prices, QStringLiteral("PRICETAG"), QStringLiteral("DefaultValue"), QStringLiteral("RETAIL"));
    prices.save();
    EXPECT_TRUE(prices.templateFilter());
    // Still 3: saving the blank template must not bring it back into view.
    EXPECT_EQ(prices.table().recordCount(), 3);
    EXPECT_EQ(rowFor(prices.templateRows(0), QStringLiteral("PRICETAG"))->defaultValue, QVariant(QStringLiteral("RETAIL")));

    prices.setTemplateFilter(false);
    EXPECT_FALSE(prices.templateFilter());
    // The three saved templates and the blank one, which returns to the first row.
    EXPECT_EQ(prices.table().recordCount(), 4);
    EXPECT_EQ(prices.table().cell(0, 0).toInt(), 0);
}

TEST_F(TemplateSetsTest, ClearSavedLeavesTheBlankTemplate)
{
    TemplateSetList suppliers(QStringLiteral("cdsSuppPrice"));
    suppliers.resetBlank(blankOf(setNamed(QStringLiteral("cdsSuppPrice"))));
    saveTemplate(suppliers, source, QStringLiteral("QTY"), QStringLiteral("ITEM"));
    saveTemplate(suppliers, source, QStringLiteral("UOM"), QStringLiteral("UOM2"));
    // The clearing below happens in the middle of an edit, so it has to end the edit as well as
    // remove the template.
    suppliers.beginEdit(2);

    suppliers.clearSaved();
    EXPECT_FALSE(suppliers.editing());
    EXPECT_EQ(suppliers.savedSeqs(), QList<int>());
    EXPECT_EQ(suppliers.table().recordCount(), 1);
    EXPECT_FALSE(suppliers.templateFilter());
    EXPECT_EQ(targetsOf(suppliers.templateRows(0)), targetsOf(blankOf(setNamed(QStringLiteral("cdsSuppPrice")))));

    // With the filter on, it stays on.
    saveTemplate(suppliers, source, QStringLiteral("QTY"), QStringLiteral("ITEM"));
    suppliers.setTemplateFilter(true);
    suppliers.clearSaved();
    EXPECT_TRUE(suppliers.templateFilter());
    // Zero visible records doesn't mean an empty list: the one template left is the blank one,
    // which the filter hides.
    EXPECT_EQ(suppliers.table().recordCount(), 0);
    EXPECT_TRUE(suppliers.contains(0));
}

// Decides whether an item has a value for a key field. It depends only on the rows and on the cell
// function passed in, so no table or host is needed.
TEST(KeyFieldPasses, Cases)
{
    const QList<TemplateRow> rows {
        {QStringLiteral("QTY"), QStringLiteral("Q1"), QVariant()},
        {QStringLiteral("UOM"), QString(), QStringLiteral("UNIT")},
        {QStringLiteral("PRICETAG"), QStringLiteral("  TAG  "), QVariant()},
        {QStringLiteral("COMPANY"), QStringLiteral("CO"), QVariant()},
    };
    const QHash<QString, QString> item {
        {QStringLiteral("Q1"), QStringLiteral(" 5 ")},
        {QStringLiteral("TAG"), QStringLiteral("   ")},
        {QStringLiteral("CO"), QString()},
    };
    // Stands in place of reading the loaded file. A column it doesn't know gives an empty string,
    // the same as an empty cell.
    const auto cell = [&](const QString &column) { return item.value(column); };
    const struct
    {
        const char *field;
        bool passes;
    } cases[] = {
        {"QTY", true},       // mapped, the cell has a value
        {"UOM", true},       // not mapped: only the default counts, and that is not asked here
        {"PRICETAG", false}, // mapped (the column name trimmed), the cell only blanks
        {"COMPANY", false},  // mapped, the cell empty
        {"RATE", true},      // not in the template
        {"qty", true},       // field names compare exactly: "qty" is not in the template
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyFieldPasses(rows, QString::fromLatin1(c.field), cell), c.passes) << c.field;
    // A template without rows holds no field back.
    EXPECT_TRUE(KeyFieldPasses({}, QStringLiteral("QTY"), cell));
}

// The panel binds the lists to the controls; a message box is answered by the test.
class TemplatePanelTest : public TemplateSetsTest
{
protected:
    void SetUp() override
    {
        TemplateSetsTest::SetUp();
        // Keeps real dialogs from opening and blocking the test. answer is read at each call, so a
        // test can change it between two clicks.
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &request) {
            boxes.append(request.text);
            return answer;
        });
        // The order fixes the tab numbers used throughout: 0 is cdsUOM and 1 is cdsBarcode, with
        // the same indexes in lists.
        for (const QString &name : {QStringLiteral("cdsUOM"), QStringLiteral("cdsBarcode")}) {
            const StockDetailSet &set = setNamed(name);
            auto list = std::make_unique<TemplateSetList>(set.name);
            list->resetBlank(blankOf(set));
            // The tab keeps a bare pointer. Moving the unique_ptr into lists on the next line
            // doesn't move the list itself, so the pointer stays good.
            tabs.append({list.get(), set.caption, set.level});
            lists.push_back(std::move(list));
        }
        sourceGrid = std::make_unique<ImportGridView>(MappingDrop::Grid::Source);
        sourceModel = std::make_unique<MemTableModel>(&source);
        sourceGrid->setModel(sourceModel.get());
        panel = std::make_unique<DetailTemplatePanel>(tabs, source, sourceGrid.get());
    }
    // The presenter is shared by the whole program and captures this fixture, so it must be taken
    // out before the fixture is destroyed.
    void TearDown() override { MessageLayer::setPresenter({}); }

    // Members are destroyed in reverse order, so the panel goes before the model, the grid and the
    // lists it was built on. Keep it declared after them.
    std::vector<std::unique_ptr<TemplateSetList>> lists;
    QList<DetailTemplatePanel::Tab> tabs;
    std::unique_ptr<ImportGridView> sourceGrid;
    std::unique_ptr<MemTableModel> sourceModel;
    std::unique_ptr<DetailTemplatePanel> panel;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// Follows the buttons and the label through New and Save, and through an edit that ends without
// the panel being asked.
TEST_F(TemplatePanelTest, ButtonsFollowTheEditingState)
{
    EXPECT_FALSE(panel->cxBtnNew->isEnabled()); // until rows are loaded
    EXPECT_FALSE(panel->cxbtnEdit->isEnabled());
    EXPECT_FALSE(panel->cxbtnSave->isEnabled());
    EXPECT_EQ(panel->cxlblType->text(), QString());
    panel->setTemplatesEnabled(true);
    EXPECT_TRUE(panel->cxBtnNew->isEnabled());
    EXPECT_TRUE(panel->cxbtnEdit->isEnabled());
    EXPECT_FALSE(panel->cxbtnSave->isEnabled());
    EXPECT_FALSE(panel->cxBtnCancel->isEnabled());
    EXPECT_EQ(panel->cxlblType->text(), QStringLiteral("UOM"));

    panel->setActiveTab(1);
    EXPECT_EQ(panel->cxlblType->text(), QStringLiteral("Barcode"));
    panel->cxBtnNew->click();
    EXPECT_FALSE(panel->cxBtnNew->isEnabled());
    EXPECT_FALSE(panel->cxbtnEdit->isEnabled());
    EXPECT_TRUE(panel->cxbtnSave->isEnabled());
    EXPECT_TRUE(panel->cxBtnCancel->isEnabled());
    // The label keeps the tab where the edit began while another tab is looked at.
    panel->setActiveTab(0);
    EXPECT_EQ(panel->cxlblType->text(), QStringLiteral("Barcode"));
    // Tab 0 is the visible one, but the save goes to the list where the edit began: cdsBarcode
    // gains template 1 and cdsUOM stays empty.
    panel->cxbtnSave->click();
    EXPECT_EQ(lists[1]->savedSeqs(), QList<int> {1});
    EXPECT_EQ(lists[0]->savedSeqs(), QList<int>());
    EXPECT_TRUE(panel->cxBtnNew->isEnabled());
    // With the edit over, the label names the visible tab again.
    EXPECT_EQ(panel->cxlblType->text(), QStringLiteral("UOM"));

    // A list cleared from outside (a new file) ends the edit on the panel too.
    panel->setActiveTab(1);
    panel->cxBtnNew->click();
    // Called on the list and not on the panel, so the panel has to hear of the change from the
    // list to set its buttons.
    lists[1]->clearSaved();
    EXPECT_TRUE(panel->cxBtnNew->isEnabled());
    EXPECT_FALSE(panel->cxbtnSave->isEnabled());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(TemplatePanelTest, EditShowsTheCurrentRowAndDoubleClickShowsATemplate)
{
    panel->setTemplatesEnabled(true);
    panel->setActiveTab(1);
    panel->cxBtnNewClick();
    panel->cxbtnSaveClick();
    // Goes past the panel and straight to the list: this makes template 2, next to template 1
    // saved with the buttons.
    lists[1]->beginNew(source);
    setWorking(*lists[1], QStringLiteral("BARCODE"), QStringLiteral("MappedField"), QStringLiteral("ITEM"));
    lists[1]->save();

    // The tab's grid reads each template as its mapping.
    auto *shown = qobject_cast<QStyledItemDelegate *>(panel->tabGrid(1)->itemDelegateForColumn(1));
    ASSERT_NE(shown, nullptr);
    // Without a filter the rows are in order of number, so row 0 is the blank template and row 2
    // is template 2.
    const MemTable &barcodes = lists[1]->table();
    EXPECT_EQ(shown->displayText(barcodes.cell(0, 1), QLocale()), QStringLiteral("(no column mapped)"));
    // Only mapped fields are listed, in template order. BARCODE was set by hand above; UOM = UOM2
    // comes from what New paired by itself.
    EXPECT_EQ(shown->displayText(barcodes.cell(2, 1), QLocale()), QStringLiteral("UOM = UOM2, BARCODE = ITEM"));

    panel->showTemplate(1, 2); // Seq 2
    EXPECT_EQ(lists[1]->shownSeq(), 2);
    EXPECT_EQ(panel->cxGridWorking->model()->rowCount(), lists[1]->working().recordCount());
    EXPECT_EQ(workingCell(*lists[1], QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QStringLiteral("ITEM"));

    // Outside an edit the working grid follows the tabs; each list keeps what it showed.
    const QAbstractItemModel *barcodeWorking = panel->cxGridWorking->model();
    panel->setActiveTab(0);
    // Each list has its own working table, and the grid is given another model when the tab
    // changes.
    EXPECT_NE(panel->cxGridWorking->model(), barcodeWorking);
    EXPECT_EQ(panel->cxGridWorking->model()->rowCount(), 0); // nothing shown on that tab yet
    panel->setActiveTab(1);
    EXPECT_EQ(panel->cxGridWorking->model(), barcodeWorking);
    EXPECT_EQ(panel->cxGridWorking->model()->rowCount(), lists[1]->working().recordCount());
    EXPECT_TRUE(panel->cxGridWorking->isColumnHidden(lists[1]->working().fieldIndex(QStringLiteral("Seq"))));

    // Edit takes the current row of the tab's grid, not the template shown: template 2 is on
    // display, yet row 0 opens the blank one.
    panel->tabGrid(1)->setCurrentIndex(panel->tabGrid(1)->model()->index(0, 0));
    panel->cxbtnEditClick();
    EXPECT_EQ(lists[1]->editingSeq(), 0);
    // During an edit it stays on the template being edited.
    panel->setActiveTab(0);
    EXPECT_EQ(panel->cxGridWorking->model(), barcodeWorking);
    panel->setActiveTab(1);
    // While editing, a double click does not replace the template being edited.
    panel->showTemplate(1, 2);
    EXPECT_EQ(lists[1]->shownSeq(), 0);
    panel->cxBtnCancelClick();
    EXPECT_FALSE(lists[1]->editing());
}

TEST_F(TemplatePanelTest, DraggingMapsAndUnmapsWorkingRowsOnlyWhileEditing)
{
    panel->setTemplatesEnabled(true);
    panel->setActiveTab(1);
    MemTable &working = lists[1]->working();
    // show(0) fills the working table first, as there is nothing to locate before that. recNo()
    // counts from 1 and grid rows from 0, hence the subtraction; -1 means that the field wasn't
    // found.
    const int uomRow = [&] {
        lists[1]->show(0);
        return working.locate(QStringLiteral("TargetField"), QStringLiteral("UOM")) ? working.recNo() - 1 : -1;
    }();
    ASSERT_GE(uomRow, 0);
    sourceGrid->setCurrentIndex(sourceModel->index(2, 0));
    // No edit is under way, so the drop must change nothing; the row keeps its empty mapping.
    panel->dropOnWorking(uomRow);
    EXPECT_EQ(workingCell(*lists[1], QStringLiteral("UOM"), QStringLiteral("MappedField")), QString()); // only shown

    panel->cxBtnNewClick();
    sourceGrid->setCurrentIndex(sourceModel->index(2, 0)); // "UOM2", pressed to start the drag
    const int barcodeRow = working.locate(QStringLiteral("TargetField"), QStringLiteral("BARCODE")) ? working.recNo() - 1 : -1;
    panel->dropOnWorking(barcodeRow);
    // New had paired this row with the column Barcode; the drop replaces that mapping.
    EXPECT_EQ(workingCell(*lists[1], QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QStringLiteral("UOM2"));

    // Back onto the source grid: only from the target or mapped column.
    const int defaultColumn = working.fieldIndex(QStringLiteral("DefaultValue"));
    const int mappedColumn = working.fieldIndex(QStringLiteral("MappedField"));
    panel->cxGridWorking->setCurrentIndex(panel->cxGridWorking->model()->index(barcodeRow, defaultColumn));
    panel->dropOnSource();
    EXPECT_EQ(workingCell(*lists[1], QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QStringLiteral("UOM2"));
    panel->cxGridWorking->setCurrentIndex(panel->cxGridWorking->model()->index(barcodeRow, mappedColumn));
    // The same call as before, with only the current column changed from DefaultValue to
    // MappedField, and now the mapping is cleared.
    panel->dropOnSource();
    EXPECT_EQ(workingCell(*lists[1], QStringLiteral("BARCODE"), QStringLiteral("MappedField")), QString());

    // The source grid still has UOM2 as its current row, so dropping again restores the mapping
    // that is then saved.
    panel->dropOnWorking(barcodeRow);
    panel->cxbtnSaveClick();
    EXPECT_EQ(rowFor(lists[1]->templateRows(1), QStringLiteral("BARCODE"))->mapped, QStringLiteral("UOM2"));
}

// Number 0 is refused with a message, while a saved template is deleted only after the question is
// answered with Yes.
TEST_F(TemplatePanelTest, DeletingAskedOnTheNavigator)
{
    panel->setTemplatesEnabled(true);
    panel->cxBtnNewClick();
    panel->cxbtnSaveClick();
    // The list would throw here; the panel shows the text instead. It is the only box, so no
    // question comes before the refusal.
    panel->deleteTemplate(0, 0);
    EXPECT_EQ(boxes, QStringList {QStringLiteral("This record is Undeleteable.")});
    EXPECT_TRUE(lists[0]->contains(0));

    boxes.clear();
    answer = QMessageBox::No;
    panel->deleteTemplate(0, 1);
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Delete record?")});
    EXPECT_EQ(lists[0]->savedSeqs(), QList<int> {1});
    answer = QMessageBox::Yes;
    panel->deleteTemplate(0, 1);
    EXPECT_EQ(lists[0]->savedSeqs(), QList<int>());
}

} // namespace
