/*
 * Checks AutoMapField, which writes into a mapping row the source column that its target name
 * picks, and GetMapField and GetMapDefaultValue, which find a row by target name and return its
 * text. The tests build small in-memory tables, usually with fillSource and fillTarget, make the
 * call, and read the rows back by index through mappedOf or physicalText. Several also check what
 * the call leaves behind: no filter, controls enabled, the first row current and no row in edit,
 * including after an error.
 */
#include "FieldMapping.h"

#include "AppError.h"

#include "MemTable.h"
#include "RowStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Stores the column names as rows, in the order given. That order is part of the input: when
// several columns contain the target name, the expected pick is the first of them.
void fillSource(MemTable &source, const QStringList &columns)
{
    source.clear();
    source.addField(QStringLiteral("SourceField"), FieldType::String, 100);
    source.createDataSet();
    for (const QString &column : columns)
        source.appendRecord({column});
}

// One mapping row per target: TargetField, MappedField, DefaultValue.
void fillTarget(MemTable &target, const std::vector<std::pair<QString, QString>> &rows)
{
    target.clear();
    target.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    target.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    target.createDataSet();
    // A null mapping is stored as Null, while "" stays an empty text. The default value is padded
    // with blanks on purpose: the row for Agent holds " dflt-Agent ", so a lookup answering
    // "dflt-Agent" shows that it trims. mappedOf relies on the field order here, TargetField at
    // index 1 and MappedField at 2.
    for (const auto &[field, mapped] : rows)
        target.appendRecord({QVariant(), field, mapped.isNull() ? QVariant() : QVariant(mapped), QStringLiteral(" dflt-") + field + QLatin1Char(' ')});
}

// The message of the error the call raises; empty when it raises none.
template<typename Call>
QString errorOf(Call call)
{
    // Only AppError is turned into text; another kind of exception passes through and fails the
    // test.
    try {
        call();
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

// Returns the mapping of the first row whose target is spelled exactly so, case included. A
// missing row gives "<absent>" rather than an empty text, so a lost row cannot pass for an
// unmapped one.
QString mappedOf(MemTable &target, const QString &field)
{
    for (int r = 0; r < target.physicalCount(); ++r) {
        if (target.physicalText(r, 1) == field)
            return target.physicalText(r, 2);
    }
    return QStringLiteral("<absent>");
}

// One input and its expected pick. The name becomes part of the test's name, so googletest needs
// it unique and made of letters and digits.
struct MapCase
{
    const char *name;
    QStringList columns;
    QString target;
    QString suffix;
    QString handMapped; // what the row held before
    QString expected;
};

class AutoMapCases : public testing::TestWithParam<MapCase>
{
};

// The hand mapping is in the row before the call, so one check covers both outcomes: a match
// replaces it, no match leaves it as it was.
TEST_P(AutoMapCases, ProposesTheColumnOfTheFirstRuleThatFindsOne)
{
    const MapCase &c = GetParam();
    MemTable source;
    MemTable target;
    fillSource(source, c.columns);
    fillTarget(target, {{c.target, c.handMapped}});
    AutoMapField(source, target, c.suffix);
    EXPECT_EQ(mappedOf(target, c.target), c.expected);
}

// Read together, the cases fix an order. An equal name, ignoring case, beats a containing one.
// With a suffix, DOCNO and _HDR pick DOCNOHDR even when DOCNO_HDR comes first, and AMT with KO
// picks AMTKO over an earlier KOAMT. Containing comes last, by column order: HDR_DOCNO matches no
// suffix form, so the earlier XDOCNO wins. An underscore in the target stands for any one
// character, and a quote only for itself.
INSTANTIATE_TEST_SUITE_P(
    Rules, AutoMapCases,
    testing::Values(
        MapCase{"EqualNameBeatsContainingName", {"DocNo", "CODE", "ItemCode"}, "Code", "", "", "CODE"},
        MapCase{"EqualNameIgnoresCase", {"ItemCode", "code"}, "CODE", "", "", "code"},
        MapCase{"EqualNameWinsOverEarlierContaining", {"ITEMDESCRIPTION2", "DESCRIPTION"}, "DESCRIPTION", "", "", "DESCRIPTION"},
        MapCase{"ContainingNameWhenNoEqual", {"ITEMDESCRIPTION2", "QTY"}, "DESCRIPTION", "", "", "ITEMDESCRIPTION2"},
        MapCase{"FirstContainingColumnInFileOrder", {"COMPANYCODE", "ITEMCODE"}, "Code", "", "", "COMPANYCODE"},
        MapCase{"SuffixAfterWithoutUnderscore", {"DOCNO_HDR", "DOCNOHDR"}, "DOCNO", "_HDR", "", "DOCNOHDR"},
        MapCase{"SuffixBeforeWithoutUnderscore", {"HDRDOCNO"}, "DOCNO", "_HDR", "", "HDRDOCNO"},
        MapCase{"SuffixAfterWithUnderscore", {"DOCNO_HDR"}, "DOCNO", "_HDR", "", "DOCNO_HDR"},
        MapCase{"SuffixBeforeWithUnderscoreOnlyByContaining", {"XDOCNO", "HDR_DOCNO"}, "DOCNO", "_HDR", "", "XDOCNO"},
        MapCase{"HeaderBeatsDetailColumnOfTheSameField", {"DOCNO_DTL", "DOCNO_HDR"}, "DOCNO", "_HDR", "", "DOCNO_HDR"},
        MapCase{"KnockOffSuffix", {"KOAMT", "AMTKO"}, "AMT", "KO", "", "AMTKO"},
        MapCase{"UnderscoreInTargetMatchesAnyCharacter", {"DOC-NO"}, "DOC_NO", "", "", "DOC-NO"},
        MapCase{"UnderscoreInTargetMatchesBlank", {"DOC NO"}, "DOC_NO", "", "", "DOC NO"},
        MapCase{"QuoteInTargetIsLiteral", {"O'NEIL", "ONEIL"}, "O'NEIL", "", "", "O'NEIL"},
        MapCase{"NoMatchKeepsTheHandMapping", {"QTY", "PRICE"}, "AGENT", "", "MYAGENT", "MYAGENT"},
        MapCase{"NoMatchLeavesEmptyRowEmpty", {"QTY"}, "AGENT", "", "", ""},
        MapCase{"MatchReplacesTheHandMapping", {"AGENT"}, "AGENT", "", "OTHER", "AGENT"}),
    [](const testing::TestParamInfo<MapCase> &info) { return std::string(info.param.name); });

TEST(AutoMapField, OneColumnMayServeSeveralTargetsAndBothListsEndOnTheirFirstRows)
{
    MemTable source;
    MemTable target;
    fillSource(source, {"QTY", "ITEMCODE", "CODE"});
    fillTarget(target, {{"Code", ""}, {"ItemCode", ""}, {"Item", ""}});
    // Both lists start on their last row, so the later checks for record 1 show that the call
    // itself moved them.
    target.last();
    source.last();
    // The spy is attached after the set-up, so it counts only the signals of the call under test.
    QSignalSpy sourceRestarts(&source, &MemTable::structureChanged);
    AutoMapField(source, target);
    EXPECT_LE(sourceRestarts.count(), 1); // the views of the filtered source start again once at most, at the end
    EXPECT_EQ(mappedOf(target, "Code"), "CODE");
    EXPECT_EQ(mappedOf(target, "ItemCode"), "ITEMCODE");
    EXPECT_EQ(mappedOf(target, "Item"), "ITEMCODE");
    EXPECT_EQ(source.recNo(), 1);
    EXPECT_EQ(target.recNo(), 1);
    EXPECT_FALSE(source.filtered());
    EXPECT_EQ(source.recordCount(), 3);
    EXPECT_FALSE(target.controlsDisabled());
    EXPECT_FALSE(source.controlsDisabled());
}

// A list kept in the order of its mapped columns moves each row it maps: the walk then meets the
// rows in another order than their names were read in (and may pass a row by), and each row it
// meets gets its own target's pick.
TEST(AutoMapField, RowsThatMoveAsTheyAreMappedGetTheirOwnPicks)
{
    MemTable source;
    MemTable target;
    fillSource(source, {"ZONE", "AREA", "CODE", "NAME"});
    fillTarget(target, {{"Name", "N0"}, {"Code", "C0"}, {"Area", "A0"}, {"Zone", "Z0"}, {"Name", "N1"}});
    // The view starts as A0, C0, N0, N1, Z0. Once N0 becomes NAME, its row sorts behind N1, so the
    // walk goes on from there to Z0 and never meets N1. That is why the second Name row is
    // expected to keep N1. The result is read in physical order, which is the order the rows were
    // appended in.
    target.setIndexFieldNames(QStringLiteral("MappedField"));
    AutoMapField(source, target);
    QStringList mapped;
    for (int r = 0; r < target.physicalCount(); ++r)
        mapped << target.physicalText(r, 1) + QLatin1Char('=') + target.physicalText(r, 2);
    EXPECT_EQ(mapped.join(QLatin1Char(' ')), "Name=NAME Code=CODE Area=AREA Zone=ZONE Name=N1");
}

TEST(AutoMapField, PicksWorkedOutForOneSetOfNamesAreNotGivenToAnother)
{
    // Each step changes one thing the picks depend on; each answer must be the rules' own.
    const struct {
        const char *label;
        QStringList columns;
        const char *suffix;
        QString code, docNo;
    } steps[] = {
        {"first", {"ITEMCODE", "DOCNO_HDR", "CODE"}, "_HDR", "CODE", "DOCNO_HDR"},
        {"the same again", {"ITEMCODE", "DOCNO_HDR", "CODE"}, "_HDR", "CODE", "DOCNO_HDR"},
        {"a column renamed", {"ITEMCODE", "DOCNO_HDR", "CODE2"}, "_HDR", "ITEMCODE", "DOCNO_HDR"},
        {"the columns reordered", {"CODE2", "DOCNO_HDR", "ITEMCODE"}, "_HDR", "CODE2", "DOCNO_HDR"},
        {"another suffix", {"CODE2", "DOCNO_HDR", "ITEMCODE", "DOCNODTL"}, "_DTL", "CODE2", "DOCNODTL"},
        {"a column fewer", {"CODE2", "ITEMCODE"}, "_DTL", "CODE2", "kept"},
    };
    // The tables are new in each step, so a pick carried over from an earlier step could only come
    // from state kept outside them. With CODE gone, Code falls back to the first containing
    // column: ITEMCODE, then CODE2 after the reordering. In the last step no column contains
    // DOCNO, so that row keeps "kept".
    for (const auto &step : steps) {
        SCOPED_TRACE(step.label);
        MemTable source;
        MemTable target;
        fillSource(source, step.columns);
        fillTarget(target, {{"Code", "kept"}, {"DocNo", "kept"}});
        AutoMapField(source, target, QString::fromLatin1(step.suffix));
        EXPECT_EQ(mappedOf(target, "Code"), step.code);
        EXPECT_EQ(mappedOf(target, "DocNo"), step.docNo);
    }
    // Other targets over the same columns.
    MemTable source;
    MemTable target;
    // Same columns and suffix as the last step, but other targets. ItemCode equals ITEMCODE, while
    // Code is only contained and takes the earlier CODE2.
    fillSource(source, {"CODE2", "ITEMCODE"});
    fillTarget(target, {{"ItemCode", ""}, {"Code", ""}});
    AutoMapField(source, target, QStringLiteral("_DTL"));
    EXPECT_EQ(mappedOf(target, "ItemCode"), "ITEMCODE");
    EXPECT_EQ(mappedOf(target, "Code"), "CODE2");
}

TEST(AutoMapField, AMappingListWithoutItsFieldsRaisesAndLeavesTheListsUsable)
{
    MemTable source;
    fillSource(source, {"CODE"});
    MemTable target;
    target.addField(QStringLiteral("Name"), FieldType::String, 10);
    target.createDataSet();
    // The list has no rows, so the error comes from the missing field alone. The checks after it
    // show that the error path also enables the controls of both lists and leaves the source
    // unfiltered.
    EXPECT_EQ(errorOf([&] { AutoMapField(source, target); }), QStringLiteral("Field 'TargetField' not found"));
    EXPECT_FALSE(target.controlsDisabled());
    EXPECT_FALSE(source.controlsDisabled());
    EXPECT_FALSE(source.filtered());
}

TEST(AutoMapField, ARowThatCannotBePostedRaisesAndIsGivenUp)
{
    MemTable source;
    fillSource(source, {"CODE"});
    MemTable target;
    target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    target.addField(QStringLiteral("Remark"), FieldType::String, 100, true);
    target.createDataSet();
    // The row enters through the row store instead of appendRecord, with Remark left Null. CODE
    // has a matching column, so the call tries to map the row, and posting it is what raises.
    target.rowStore().insert(0, {QStringLiteral("CODE"), QVariant(), QVariant()});
    target.finishLoad();
    EXPECT_THROW(AutoMapField(source, target), AppError);
    // After the failed post the edit must be cancelled, not left open: the list is back in Browse
    // and MappedField is still Null.
    EXPECT_EQ(target.state(), MemTable::State::Browse);
    EXPECT_EQ(target.recNo(), 1);
    EXPECT_TRUE(target.physicalIsNull(0, 1));
}

TEST(GetMapField, FindsTheTargetWhateverItsCaseTrimsAndEndsUnfilteredOnTheFirstRow)
{
    MemTable target;
    fillTarget(target, {{"DOCNO", "  INVNO "}, {"CODE", "CUST"}, {"Agent", ""}});
    // Starting on the last row makes the check for record 1 meaningful.
    target.last();
    QSignalSpy restarts(&target, &MemTable::structureChanged);
    EXPECT_EQ(GetMapField(target, QStringLiteral("code")), "CUST");
    EXPECT_EQ(restarts.count(), 0); // nothing in the list changed: its views need not start again
    EXPECT_EQ(target.recNo(), 1);
    EXPECT_EQ(GetMapField(target, QStringLiteral("DocNo")), "INVNO");
    // An unmapped target and a target with no row both answer with an empty text, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(GetMapField(target, QStringLiteral("AGENT")), "");
    EXPECT_EQ(GetMapField(target, QStringLiteral("Project")), "");
    EXPECT_EQ(GetMapField(target, QStringLiteral("O'Neil")), "");
    EXPECT_EQ(GetMapDefaultValue(target, QStringLiteral("agent")), "dflt-Agent");
    EXPECT_EQ(GetMapDefaultValue(target, QStringLiteral("Project")), "");
    EXPECT_FALSE(target.filtered());
    EXPECT_FALSE(target.controlsDisabled());
    EXPECT_EQ(target.recordCount(), 3);
    EXPECT_EQ(target.recNo(), 1);
}

TEST(GetMapField, TheFirstOfTwoRowsOfOneTargetWins)
{
    MemTable target;
    fillTarget(target, {{"CODE", "FIRST"}, {"Code", "SECOND"}});
    EXPECT_EQ(GetMapField(target, QStringLiteral("CODE")), "FIRST");
}

// What "Upper(TargetField) = the name in upper case" finds: whole-Unicode upper case, a Null
// TargetField read as the empty text, the first row in the view's order.
TEST(GetMapField, MatchesAsTheUpperCaseFilterDoes)
{
    MemTable target;
    fillTarget(target, {{"Straße", "STREET"}, {"café", "BAR"}, {"CODE", "Z-LAST"}, {QString(), "NULL-ROW"},
                        {"Code", "A-FIRST"}, {"CÓDIGO", "ACCENT"}, {"CODE ", "BLANK"}});
    // Upper case may change the length: ß becomes SS, so STRASSE and straße find the same row.
    // Accents count, so cafe does not find café. Blanks in the name count too: "code " finds only
    // the row stored with a trailing blank, and " code" finds none. The whole name must match, so
    // COD finds nothing.
    const std::vector<std::pair<const char16_t *, const char *>> cases = {
        {u"STRASSE", "STREET"}, {u"straße", "STREET"},{u"CAFÉ", "BAR"},   {u"Café", "BAR"},
        {u"cafe", ""},         {u"código", "ACCENT"}, {u"CODIGO", ""},    {u"", "NULL-ROW"},
        {u"code", "Z-LAST"},   {u"code ", "BLANK"},   {u" code", ""},     {u"COD", ""},
    };
    for (const auto &[name, mapped] : cases) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(GetMapField(target, QString::fromUtf16(name)), QString::fromUtf8(mapped));
    }
    // the view's order decides between two rows of one target
    target.setIndexFieldNames(QStringLiteral("MappedField"));
    EXPECT_EQ(GetMapField(target, QStringLiteral("CODE")), "A-FIRST");
}

TEST(GetMapField, LooksAtEveryRowOfAFilteredListAndEndsUnfiltered)
{
    MemTable target;
    fillTarget(target, {{"CODE", "CUST"}, {"AGENT", "AG"}});
    // The filter hides the CODE row. The lookup must find it anyway, and it drops the caller's
    // filter for good: the text is cleared as well as switched off.
    target.setFilterText(QStringLiteral("TargetField = 'AGENT'"));
    target.setFiltered(true);
    EXPECT_EQ(GetMapField(target, QStringLiteral("Code")), "CUST");
    EXPECT_FALSE(target.filtered());
    EXPECT_EQ(target.filterText(), QString());
    EXPECT_EQ(target.recordCount(), 2);
}

TEST(GetMapField, AnEditedRowIsPostedBeforeTheLookUp)
{
    MemTable target;
    fillTarget(target, {{"CODE", "CUST"}, {"AGENT", "AG"}});
    target.last();
    target.edit();
    // Index 2 is MappedField. The change is still unposted when the lookup starts, and the answer
    // must already be the new text.
    target.setAsString(2, QStringLiteral("AGENT2"));
    EXPECT_EQ(GetMapField(target, QStringLiteral("agent")), "AGENT2");
    EXPECT_EQ(target.state(), MemTable::State::Browse);
}

TEST(GetMapField, ANumberedTargetFieldAndAMissingFieldAnswerAsBefore)
{
    MemTable numbered;
    numbered.addField(QStringLiteral("TargetField"), FieldType::Integer);
    numbered.addField(QStringLiteral("MappedField"), FieldType::String, 20);
    numbered.createDataSet();
    numbered.appendRecord({12, QStringLiteral("TWELVE")});
    EXPECT_EQ(GetMapField(numbered, QStringLiteral("12")), "TWELVE");
    // No row has target 13, so the missing DefaultValue field is not noticed and the answer is
    // empty. Asking for 12 finds a row, and only then does the missing field raise.
    EXPECT_EQ(GetMapDefaultValue(numbered, QStringLiteral("13")), "");
    EXPECT_EQ(errorOf([&] { GetMapDefaultValue(numbered, QStringLiteral("12")); }), QStringLiteral("Field 'DefaultValue' not found"));

    MemTable bare;
    bare.addField(QStringLiteral("MappedField"), FieldType::String, 20);
    bare.createDataSet();
    // Without TargetField the lookup raises even on an empty list, and the controls must still
    // come back enabled.
    EXPECT_THROW(GetMapField(bare, QStringLiteral("CODE")), AppError);
    EXPECT_FALSE(bare.controlsDisabled());
}

} // namespace
