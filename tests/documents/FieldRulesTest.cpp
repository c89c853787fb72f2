/*
 * Pins down the rules that decide which fields a mapping list leaves out and what default each
 * remaining field starts with. Two table-driven tests call the rule functions with plain strings
 * for a document kind and a field, so they need no host or database. The last test applies the
 * same defaults to real mapping lists through SetDefaultValue and checks the cell values, the
 * cursor and the control state it leaves behind. The must-map marker links these parts: it is
 * returned as a default, recognised by isMustMapMarker and written into the lists.
 */
#include "DocumentFieldRules.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// Spelled out here instead of being taken from the rules, so a change to the wording fails these
// tests. It takes the place of a default value for a field that has to be mapped.
const char *const kMarker = "Mapping Field can't be empty";

// One expectation: whether the field is left out of the kind's header list ('M') or detail list
// ('D').
struct ExclusionCase
{
    const char *bizType;
    char list;
    const char *field;
    bool excluded;
};

// Each row needs three strings in the order target, mapped column, default, since at() does not
// tolerate a missing one. Seq is left to the auto-increment field.
void defineMappingList(MemTable &list, const QList<QStringList> &rows)
{
    list.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    list.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    list.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    list.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    list.createDataSet();
    for (const QStringList &row : rows) {
        list.append();
        list.setAsString(QStringLiteral("TargetField"), row.at(0));
        list.setAsString(QStringLiteral("MappedField"), row.at(1));
        list.setAsString(QStringLiteral("DefaultValue"), row.at(2));
        list.post();
    }
}

} // namespace

// Many cases come in pairs on either side of a rule, so widening a rule fails as surely as
// dropping it. AR_CN and AR_CN_KO, for example, expect opposite answers for TAXDATE and
// DESCRIPTION, which rules out treating a knock-off as its parent kind by prefix. Add both sides
// when a rule changes.
TEST(DocumentFieldRulesTest, ExclusionListsByKind)
{
    const ExclusionCase cases[] = {
        // TAXDATE is offered only to purchase-side kinds, the credit notes and two journals.
        {"SL_IV", 'M', "TAXDATE", true},
        {"AR_IV", 'M', "TAXDATE", true},
        {"GL_OR", 'M', "TAXDATE", true},
        {"PH_PI", 'M', "TAXDATE", false},
        {"AP_PI", 'M', "TAXDATE", false},
        {"AR_CN", 'M', "TAXDATE", false},
        {"SL_CN", 'M', "TAXDATE", false},
        {"GL_JE", 'M', "TAXDATE", false},
        {"GL_PV", 'M', "TAXDATE", false},
        {"AR_CN_KO", 'M', "TAXDATE", true},
        // DOCTYPE only for the cash books and the knock-offs.
        {"GL_PV", 'M', "DOCTYPE", true},
        {"GL_OR", 'M', "DOCTYPE", true},
        {"AP_SC_KO", 'M', "DOCTYPE", true},
        {"AR_CN", 'M', "DOCTYPE", false},
        {"GL_JE", 'M', "DOCTYPE", false},
        // Assembly and disassembly compute their amounts.
        {"ST_AS", 'M', "SUOMQTY", true},
        {"ST_DS", 'M', "DOCAMT", true},
        {"ST_AS", 'M', "SQTY", true},
        {"ST_AS", 'M', "RATE", true},
        {"ST_AJ", 'M', "DOCAMT", false},
        // A knock-off has no header of its own to speak of.
        {"AR_CN_KO", 'M', "DOCDATE", true},
        {"AR_CN_KO", 'M', "DESCRIPTION", true},
        {"AR_CN_KO", 'M', "NOTE", true},
        {"AR_CN", 'M', "DESCRIPTION", false},
        {"AR_CN", 'M', "DOCDATE", false},
        // Fields every kind leaves to Kestrix, whatever the case of their spelling.
        {"SL_IV", 'M', "DOCKEY", true},
        {"SL_IV", 'M', "NEXTDOCNO", true},
        {"SL_IV", 'M', "nextdocno", true},
        {"SL_IV", 'M', "docnosetkey", true},
        {"SL_IV", 'M', "DOCNO", false},
        {"SL_IV", 'M', "CODE", false},
        // Detail: tax amounts are typed only in journal entries.
        {"GL_JE", 'D', "LOCALTAXAMT", false},
        {"GL_JE", 'D', "TAXABLEAMT", false},
        {"SL_IV", 'D', "LOCALTAXAMT", true},
        {"GL_PV", 'D', "TAXABLEAMT", true},
        // The knock-off list keeps only what the import fills.
        {"AR_PM", 'D', "UNIQUEKEY", true},
        {"AR_PM", 'D', "KNOCKOFF", true},
        {"AP_SF", 'D', "DOCAMT", true},
        {"AR_CN_KO", 'D', "LOCALOUTSTANDING", true},
        {"AR_PM", 'D', "KOAMT", false},
        {"AR_PM", 'D', "DOCTYPE", false},
        {"SL_IV", 'D', "DOCAMT", false},
        {"SL_IV", 'D', "DESCRIPTION", false},
        // Branches are keyed by their customer or supplier.
        {"AR_CUSTOMER", 'D', "CODE", true},
        {"AP_SUPPLIER", 'D', "CODE", true},
        {"ST_XF", 'D', "CODE", false},
        // Assembly lines take their quantities from the bill of materials.
        {"ST_AS", 'D', "QTY", true},
        {"ST_DS", 'D', "QTY", true},
        {"ST_XF", 'D', "QTY", false},
        {"SL_IV", 'D', "DTLKEY", true},
        {"SL_IV", 'D', "LOCALDRWITHTAX", true},
        {"SL_IV", 'D', "ITEMCODE", false},
        // Master and detail lists are not the same list.
        {"SL_IV", 'D', "DUEDATE", false},
        {"SL_IV", 'M', "DTLKEY", false},
    };
    for (const ExclusionCase &c : cases) {
        // All cases share one EXPECT line, so the trace is what names the failing kind, list and
        // field. The std::string wrapper is needed because two C strings cannot be joined with a
        // plus sign.
        SCOPED_TRACE(std::string(c.bizType) + " " + c.list + " " + c.field);
        // The list depends on both kind and letter: DTLKEY for SL_IV is excluded under 'D' but not
        // under 'M'. IsExclude has to ignore case, as the lower-case "nextdocno" case shows.
        const QStringList list = DocumentFieldRules::PrepareExclList(QString::fromLatin1(c.bizType), QLatin1Char(c.list));
        EXPECT_EQ(DocumentFieldRules::IsExclude(list, QString::fromLatin1(c.field)), c.excluded);
    }
}

// The same field can get different answers from closely related kinds. PAYMENTMETHOD is empty for
// AR_CN but a must for SL_CN, while DOCTYPE is "0" for AR_CN and empty for SL_CN. AR_DN and PH_SD
// share the description "Debit Note" yet take the accounts 500-000 and 610-000. Reordering or
// merging rules can therefore change one kind while the others still pass.
TEST(DocumentFieldRulesTest, DefaultValuesByKindTheFirstMatchingRuleWins)
{
    struct Case
    {
        // An empty value means no default is offered, kMarker means the field has to be mapped,
        // and other text is the default itself.
        const char *bizType, *field, *value;
    };
    const Case cases[] = {
        {"SL_IV", "ACCOUNT", "500-000"},
        {"SL_IV", "DESCRIPTION", "Sales"},
        {"SL_IV", "JOURNAL", "SALES"},
        {"AR_IV", "DESCRIPTION", "Sales"},
        {"PH_PI", "ACCOUNT", "610-000"},
        {"PH_PI", "DESCRIPTION", "Purchase"},
        {"PH_PI", "JOURNAL", "PURCHASE"},
        {"AR_CN", "ACCOUNT", "510-000"},
        {"AR_CN", "DESCRIPTION", "Sales Returned"},
        {"AR_CN", "DOCTYPE", "0"},
        {"AR_CN", "PAYMENTMETHOD", ""},
        {"AP_SC", "DOCTYPE", "0"},
        {"SL_CN", "DOCTYPE", ""},
        {"SL_CN", "PAYMENTMETHOD", kMarker},
        {"AR_DN", "ACCOUNT", "500-000"},
        {"AR_DN", "DESCRIPTION", "Debit Note"},
        {"PH_SD", "ACCOUNT", "610-000"},
        {"PH_SD", "DESCRIPTION", "Debit Note"},
        {"PH_SC", "ACCOUNT", "612-000"},
        {"PH_SC", "DESCRIPTION", "Purchase Return"},
        {"AR_PM", "PAYMENTMETHOD", kMarker},
        {"AR_PM", "DESCRIPTION", "Payment For Account"},
        {"AP_SP", "DESCRIPTION", "Payment For Account"},
        {"AR_CF", "DESCRIPTION", "Refund"},
        {"AP_SF", "DESCRIPTION", "Refund"},
        {"AR_PM", "ACCOUNT", ""},
        {"AR_PM", "JOURNAL", "SALES"},
        {"GL_JE", "JOURNAL", ""},
        // A knock-off ends "KO": none of the endings' rules, and its date is never a must.
        {"AR_CN_KO", "DOCDATE", ""},
        {"AR_CN_KO", "DOCNO", kMarker},
        {"AR_CN_KO", "DESCRIPTION", ""},
        {"AR_CN_KO", "ACCOUNT", ""},
        {"SL_IV", "DOCDATE", kMarker},
        {"ST_XF", "CODE", ""},
        {"ST_XF", "DESCRIPTION", "Stock Transfer"},
        {"ST_RC", "CODE", kMarker},
        {"ST_RC", "DESCRIPTION", "Stock Received"},
        {"ST_IS", "DESCRIPTION", "Stock Issue"},
        {"ST_AJ", "DESCRIPTION", "Stock Adjustment"},
        {"ST_AS", "DESCRIPTION", ""},
        {"GL_STOCK", "OPENINGSTOCK", kMarker},
        {"GL_STOCK", "CLOSINGSTOCK", kMarker},
        {"GL_STOCK", "BALANCESTOCK", kMarker},
        {"GL_STOCK", "SYEAR", kMarker},
        {"GL_STOCK", "SMONTH", kMarker},
        {"SL_IV", "OPENINGSTOCK", ""},
        {"AR_CUSTOMER", "COMPANYNAME", kMarker},
        {"AP_SUPPLIER", "BRANCHNAME", kMarker},
        {"SL_IV", "COMPANYNAME", ""},
        {"AR_CUSTOMER", "CONTROLACCOUNT", "300-000"},
        {"AP_SUPPLIER", "CONTROLACCOUNT", "400-000"},
        {"SL_IV", "CONTROLACCOUNT", ""},
        {"AR_CUSTOMER", "CREDITLIMIT", "30000"},
        {"AR_CUSTOMER", "CREDITTERM", "30 Days"},
        {"SL_IV", "TERMS", "30 Days"},
        {"SL_IV", "CURRENCYRATE", "1"},
        {"ST_AS", "BOMQTY", "1"},
        {"SL_IV", "CANCELLED", "F"},
        {"AR_CUSTOMER", "STATEMENTTYPE", "O"},
        {"AR_CUSTOMER", "AGINGON", "I"},
        {"AR_CUSTOMER", "STATUS", "A"},
        {"AR_CUSTOMER", "ALLOWEXCEEDCREDITLIMIT", "T"},
        {"SL_IV", "AGENT", "----"},
        {"SL_IV", "LOCATION", "----"},
        {"SL_IV", "UNITPRICE", "0"},
        {"AR_PM", "KOAMT", "0"},
        {"GL_JE", "LOCALDR", "0"},
        {"SL_IV", "ITEMCODE", ""},
        // Field names compare without regard to case.
        {"SL_IV", "docno", kMarker},
        {"SL_IV", "Qty", "1"},
        {"PH_PI", "Description", "Purchase"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.bizType) + " " + c.field);
        // QString treats null and empty as equal, so a case with "" accepts either from
        // GetDefaultValue.
        EXPECT_EQ(DocumentFieldRules::GetDefaultValue(QString::fromLatin1(c.bizType), QString::fromLatin1(c.field)), QString::fromUtf8(c.value));
    }
}

TEST(DocumentFieldRulesTest, OnlyTheExactMarkerMarksAMustMapField)
{
    EXPECT_TRUE(DocumentFieldRules::isMustMapMarker(QString::fromLatin1(kMarker)));
    // Feeds a real result back in, so the producer and the recogniser of the marker cannot drift
    // apart.
    EXPECT_TRUE(DocumentFieldRules::isMustMapMarker(DocumentFieldRules::GetDefaultValue(QStringLiteral("SL_IV"), QStringLiteral("CODE"))));
    EXPECT_FALSE(DocumentFieldRules::isMustMapMarker(QString()));
    EXPECT_FALSE(DocumentFieldRules::isMustMapMarker(QStringLiteral("C-001")));
    // Differs from the marker only in its first letter: this comparison respects case, unlike the
    // field name lookups.
    EXPECT_FALSE(DocumentFieldRules::isMustMapMarker(QStringLiteral("mapping field can't be empty")));
}

TEST(DocumentFieldRulesTest, ResettingTheListsUnmapsAllAndKeepsTheLinesOwnDocNoAndDescription)
{
    // The header rows carry typed defaults to show that they are overwritten, even for DOCNO and
    // DESCRIPTION.
    MemTable master(QStringLiteral("cdsTarget"));
    defineMappingList(master, {
                                  {QStringLiteral("DOCNO"), QStringLiteral("INVNO"), QStringLiteral("typed")},
                                  {QStringLiteral("DESCRIPTION"), QStringLiteral("DESC_HDR"), QStringLiteral("typed")},
                                  {QStringLiteral("AGENT"), QString(), QString()},
                              });
    MemTable detail(QStringLiteral("cdsTarget2"));
    // The two spellings of DESCRIPTION separate two comparisons. Keeping a line's default needs
    // the exact upper-case name, while looking up a default ignores case, so the second spelling
    // loses its text and gets "Sales".
    defineMappingList(detail, {
                                  {QStringLiteral("ITEMCODE"), QStringLiteral("ITEM"), QStringLiteral("typed")},
                                  {QStringLiteral("DESCRIPTION"), QStringLiteral("DESC_DTL"), QStringLiteral("kept line text")},
                                  {QStringLiteral("DOCNO"), QStringLiteral("INVNO"), QString()},
                                  {QStringLiteral("Description"), QString(), QStringLiteral("not the exact name")},
                                  {QStringLiteral("QTY"), QStringLiteral("Q"), QString()},
                              });
    // Starting from the last row proves that the reset walks the whole list and not just from the
    // current record onwards.
    master.last();
    detail.last();

    DocumentFieldRules::SetDefaultValue(QStringLiteral("SL_IV"), master, detail);

    // Reads through the cursor and leaves it past the last row, so the position after a reset
    // can't be checked once this has run.
    const auto column = [](MemTable &list, const char *field) {
        QStringList values;
        for (list.first(); !list.eof(); list.next())
            values << list.asString(QString::fromLatin1(field));
        return values;
    };
    EXPECT_EQ(column(master, "MappedField"), QStringList({QString(), QString(), QString()}));
    EXPECT_EQ(column(master, "DefaultValue"), QStringList({QString::fromLatin1(kMarker), QStringLiteral("Sales"), QStringLiteral("----")}));
    EXPECT_EQ(column(detail, "MappedField"), QStringList({QString(), QString(), QString(), QString(), QString()}));
    // Row by row: ITEMCODE has no default, so its typed text is cleared; DESCRIPTION keeps its
    // text; DOCNO stays empty instead of taking the marker the header got; "Description" becomes
    // "Sales"; QTY becomes "1".
    EXPECT_EQ(column(detail, "DefaultValue"),
              QStringList({QString(), QStringLiteral("kept line text"), QString(), QStringLiteral("Sales"), QStringLiteral("1")}));

    // Resets again from the last row, because the column reads above moved both cursors. Record
    // numbers count from 1, so both lists have to end on their first row.
    master.last();
    detail.last();
    DocumentFieldRules::SetDefaultValue(QStringLiteral("SL_IV"), master, detail);
    EXPECT_EQ(master.recNo(), 1);
    EXPECT_EQ(detail.recNo(), 1);
    // Controls have to be enabled again on both lists after the reset, or views bound to them
    // would stop following the data.
    EXPECT_FALSE(master.controlsDisabled());
    EXPECT_FALSE(detail.controlsDisabled());
}
