/*
 * Checks the two rules that decide, from a table and a column name alone, which columns are left
 * out of the mapping and which default the others start with. Neither needs a database. Names are
 * matched without case.
 */
#include "DbTargetRules.h"

#include <gtest/gtest.h>

namespace {

const char *const kMarker = "Mapping Field can't be empty";

TEST(DbTargetRules, DefaultsByColumnAndTable)
{
    struct Case
    {
        const char *table;
        const char *column;
        const char *value; // nullptr: no default
    };
    // The same column can differ by table: UOM starts as UNIT for prices but must be mapped for a
    // BOM.
    const Case cases[] = {
        {"ST_ITEM_PRICE", "SEQ", nullptr},   {"SST_TR", "seq", kMarker},          {"ST_ITEM_BOM", "SubCode", kMarker},
        {"ST_ITEM_BOM", "UOM", kMarker},     {"ST_ITEM_ALT", "uom", kMarker},     {"ST_ITEM_UOM", "UOM", "UNIT"},
        {"ST_ITEM_PRICE", "UOM", "UNIT"},    {"GL_BUDGET", "ACCOUNT", kMarker},   {"ST_ITEM_BOM", "ACCOUNT", nullptr},
        {"ST_ITEM_BOM", "QTY", "1"},         {"ST_ITEM_BOM", "OVERHEADCOST", "0"}, {"GL_BUDGET", "DR", "0"},
        {"GL_BUDGET", "PROJECT", "----"},    {"ST_ITEM_BOM", "LOCATION", "----"}, {"ST_ITEM_BOM", "ISWASTAGE", "F"},
        {"ST_ITEM_PRICE", "TAGTYPE", "C"},   {"AR_CUSTOMERBRANCH", "BRANCHNAME", kMarker}, {"AR_CUSTOMERBRANCH", "EMAIL", nullptr},
        {"SST_TR", "LOCALTAXAMT", "0"},      {"AP_SUPPLIERBANKACC", "ID", kMarker},
    };
    for (const Case &c : cases) {
        const QVariant value = DbTargetRules::defaultValue(QString::fromLatin1(c.table), QString::fromLatin1(c.column));
        // No default is an invalid QVariant, which is not the same as an empty text.
        if (c.value)
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.value)) << c.table << "." << c.column;
        else
            EXPECT_FALSE(value.isValid()) << c.table << "." << c.column;
    }
}

TEST(DbTargetRules, ExcludedColumns)
{
    struct Case
    {
        const char *table;
        const char *column;
        bool excluded;
    };
    // Names are compared whole: AMOUNT is excluded for SST_TR while LOCALAMOUNT stays. TAGTYPE is
    // excluded for prices although it has a default above, so having a default does not make a
    // column a target.
    const Case cases[] = {
        {"GL_BUDGET", "autokey", true},   {"ST_ITEM_ALT", "ROWVER", true},   {"AP_SUPPLIERBANKACC", "Giro", true},
        {"AP_SUPPLIERBANKACC", "ISACTIVE", true}, {"ST_ITEM_PRICE", "DTLKEY", true}, {"SST_TR", "CODE", true},
        {"SST_TR", "amount", true},       {"SST_TR", "DOCNO", false},        {"SST_TR", "LOCALAMOUNT", false},
        {"ST_ITEM_PRICE", "TAGTYPE", true}, {"ST_ITEM_UOM", "TAGTYPE", false}, {"ST_ITEM_UOM", "CODE", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DbTargetRules::isExcluded(QString::fromLatin1(c.table), QString::fromLatin1(c.column)), c.excluded) << c.table << "." << c.column;
}

} // namespace
