/*
 * Checks the decisions of DbPosting that need no database: which required field is reported as
 * unmapped, which tables have a posting routine, and how the answer to the delete question is
 * read. The mapping cases fill a MemTable through the mapping helper and pass it to mustMapMissing
 * with a table name and a build number. The question test replaces the presenter of MessageLayer
 * with a lambda that records the request and returns a chosen button. That presenter is shared
 * state, so the test clears it when it ends.
 */
#include "DbPosting.h"

#include "MemTable.h"
#include "MessageLayer.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives, and not move into the unnamed one below.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The mapping list with one row per (target, mapped column); "" leaves the target unmapped.
void mapping(MemTable &target, const QList<QPair<QString, QString>> &rows)
{
    target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    target.createDataSet();
    for (const auto &[field, mapped] : rows)
        target.appendRecord({field, mapped.isEmpty() ? QVariant() : QVariant(mapped)});
}

TEST(DbPostingMustMap, FirstUnmappedFieldOfTheTableAsTheListHoldsIt)
{
    // An empty missing means that no field is reported for the case.
    struct Case {
        const char *name;
        QString bizType;
        int buildNo;
        QList<QPair<QString, QString>> mapping;
        QString missing;
    };
    // The table's own order of required fields decides, not the order of the mapping: with ACCNO
    // listed first and both ACCNO and Bank unmapped, the answer is Bank. Two blanks as the mapped
    // column count as unmapped. The name comes back as the mapping spells it ("code", "BMonth"),
    // and a required field with no row in the mapping is not reported. For ST_ITEM_BOM, an
    // unmapped Seq is accepted at build 822 and reported at 823.
    const QList<Case> cases = {
        {"AllMapped", QStringLiteral("AP_SUPPLIERBANKACC"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("Supplier")}, {QStringLiteral("BANK"), QStringLiteral("Bank")}, {QStringLiteral("ACCNO"), QStringLiteral("No")},
          {QStringLiteral("ACCNAME"), QStringLiteral("Name")}, {QStringLiteral("IDTYPE"), QStringLiteral("Type")}, {QStringLiteral("ID"), QStringLiteral("Id")}},
         {}},
        {"OnlyTheFirstInListOrder", QStringLiteral("AP_SUPPLIERBANKACC"), 823,
         {{QStringLiteral("ACCNO"), {}}, {QStringLiteral("CODE"), QStringLiteral("Supplier")}, {QStringLiteral("Bank"), QStringLiteral("  ")}},
         QStringLiteral("Bank")},
        {"CodeComesFirst", QStringLiteral("ST_ITEM_ALT"), 823, {{QStringLiteral("ALTCODE"), {}}, {QStringLiteral("code"), {}}}, QStringLiteral("code")},
        {"NameNotInTheListIsPassedOver", QStringLiteral("ST_ITEM_ALT"), 823, {{QStringLiteral("CODE"), QStringLiteral("Item")}}, {}},
        {"BudgetProjectNeedNotBeMapped", QStringLiteral("GL_BUDGET"), 823,
         {{QStringLiteral("PROJECT"), {}}, {QStringLiteral("BYEAR"), QStringLiteral("Y")}, {QStringLiteral("BMonth"), {}}, {QStringLiteral("ACCOUNT"), {}}},
         QStringLiteral("BMonth")},
        {"ServiceTaxDocumentNumber", QStringLiteral("SST_TR"), 823,
         {{QStringLiteral("DOCNO"), {}}, {QStringLiteral("SEQ"), {}}, {QStringLiteral("FROMDOCTYPE"), {}}}, QStringLiteral("DOCNO")},
        {"ItemPricesNeedOnlyCode", QStringLiteral("ST_ITEM_PRICE"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("Item")}, {QStringLiteral("UOM"), {}}, {QStringLiteral("QTY"), {}}}, {}},
        {"BranchType", QStringLiteral("AR_CUSTOMERBRANCH"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("BRANCHNAME"), {}}, {QStringLiteral("BRANCHTYPE"), {}}}, QStringLiteral("BRANCHTYPE")},
        {"CategoryOfItem", QStringLiteral("ST_ITEM_CATEGORY"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("CATEGORY"), {}}}, QStringLiteral("CATEGORY")},
        {"UnitRate", QStringLiteral("ST_ITEM_UOM"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("ISBASE"), {}}, {QStringLiteral("RATE"), {}}}, QStringLiteral("RATE")},
        {"BillOfMaterialSeqAtBuild822", QStringLiteral("ST_ITEM_BOM"), 822,
         {{QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("SUBCODE"), QStringLiteral("S")}, {QStringLiteral("UOM"), QStringLiteral("U")}, {QStringLiteral("Seq"), {}}},
         {}},
        {"BillOfMaterialSeqAtBuild823", QStringLiteral("ST_ITEM_BOM"), 823,
         {{QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("SUBCODE"), QStringLiteral("S")}, {QStringLiteral("UOM"), QStringLiteral("U")}, {QStringLiteral("Seq"), {}}},
         QStringLiteral("Seq")},
        {"BillOfMaterialUomBeforeSeq", QStringLiteral("ST_ITEM_BOM"), 823,
         {{QStringLiteral("Seq"), {}}, {QStringLiteral("CODE"), QStringLiteral("C")}, {QStringLiteral("SUBCODE"), QStringLiteral("S")}, {QStringLiteral("UOM"), {}}},
         QStringLiteral("UOM")},
        {"TableWithoutRoutine", QStringLiteral("ST_ITEM"), 823, {{QStringLiteral("CODE"), {}}}, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        MemTable target;
        mapping(target, test.mapping);
        EXPECT_EQ(DbPosting::mustMapMissing(test.bizType, test.buildNo, target), test.missing);
    }
}

TEST(DbPostingRoutines, NineTablesMatchedWithoutRegardToCase)
{
    // Ten names for nine tables: gl_Budget is GL_BUDGET once more in mixed case.
    for (const char *table : {"AP_SUPPLIERBANKACC", "SST_TR", "ST_ITEM_BOM", "ST_ITEM_UOM", "ST_ITEM_PRICE", "GL_BUDGET", "AR_CUSTOMERBRANCH", "ST_ITEM_ALT",
                              "ST_ITEM_CATEGORY", "gl_Budget"})
        EXPECT_TRUE(DbPosting::hasRoutine(QString::fromLatin1(table))) << table;
    // Names are matched whole and untrimmed: a trailing blank is enough to miss, and AR_CUSTOMER
    // does not match as the start of AR_CUSTOMERBRANCH.
    for (const char *table : {"", "ST_ITEM", "GL_BUDGET ", "AR_CUSTOMER"})
        EXPECT_FALSE(DbPosting::hasRoutine(QString::fromLatin1(table))) << table;
}

// The question asks whether to cancel: "No to All" goes on and deletes, anything else keeps the rows.
TEST(DbPostingQuestion, NoToAllDeletes)
{
    struct Answer {
        QMessageBox::StandardButton button;
        bool deletes;
    };
    for (const Answer answer : {Answer{QMessageBox::NoToAll, true}, Answer{QMessageBox::YesToAll, false}, Answer{QMessageBox::Cancel, false},
                                Answer{QMessageBox::NoButton, false}}) {
        MessageRequest asked;
        MessageLayer::setPresenter([&](QWidget *, const MessageRequest &request) {
            asked = request;
            return answer.button;
        });
        EXPECT_EQ(DbPosting::askDeleteExisting(nullptr), answer.deletes) << answer.button;
        // The expected text holds a backslash followed by the letter r, two characters and not a
        // carriage return, and it is compared exactly.
        EXPECT_EQ(asked.text, QStringLiteral("You are about to Delete the Existing Data. \\rDo you want to cancel the operation now?"));
        EXPECT_EQ(asked.kind, MessageRequest::Kind::Confirmation);
        EXPECT_EQ(asked.buttons, QMessageBox::NoToAll | QMessageBox::YesToAll);
    }
    // The lambda holds references to asked and answer, which ended with the loop; a message shown
    // by a later test must not reach it.
    MessageLayer::setPresenter({});
}

} // namespace
