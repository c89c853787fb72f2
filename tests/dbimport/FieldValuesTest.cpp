#include "DbFieldValues.h"

#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// One mapping row per target: (target, mapped column, default); a null column or default is "".
void mapping(MemTable &target, const QList<QStringList> &rows)
{
    target.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    target.addField(QStringLiteral("TargetField"), FieldType::String, 100);
    target.addField(QStringLiteral("MappedField"), FieldType::String, 100);
    target.addField(QStringLiteral("DefaultValue"), FieldType::String, 100);
    target.createDataSet();
    for (const QStringList &row : rows) {
        target.append();
        target.setAsString(QStringLiteral("TargetField"), row.value(0));
        if (!row.value(1).isNull())
            target.setAsString(QStringLiteral("MappedField"), row.value(1));
        if (!row.value(2).isNull())
            target.setAsString(QStringLiteral("DefaultValue"), row.value(2));
        target.post();
    }
}

TEST(GetFieldValues, MappedCellThenDefaultThenEmpty)
{
    MemTable target;
    mapping(target, {{QStringLiteral("CODE"), QStringLiteral("Item"), QStringLiteral("Mapping Field can't be empty")},
                     {QStringLiteral("UOM"), QStringLiteral("Unit"), QStringLiteral(" UNIT ")},
                     {QStringLiteral("REMARK"), QString(), QString()},
                     {QStringLiteral("QTY"), QString(), QStringLiteral("1")},
                     {QStringLiteral("PRICE"), QStringLiteral("Gone"), QStringLiteral("0")}});
    MemTable rows;
    rows.addField(QStringLiteral("Item"), FieldType::WideString, 50);
    rows.addField(QStringLiteral("Unit"), FieldType::WideString, 50);
    rows.createDataSet();
    rows.appendRecord({QStringLiteral("  A-1 \t"), QStringLiteral("   ")});
    rows.appendRecord({QString(), QStringLiteral("BOX")});
    rows.first();

    struct Case { int row; const char *target; const char *expected; };
    const Case cases[] = {
        {1, "CODE", "A-1"},                          // mapped cell, trimmed
        {1, "code", "A-1"},                          // target without regard to case
        {1, "UOM", "UNIT"},                          // blank cell: the default, trimmed
        {2, "UOM", "BOX"},
        {2, "CODE", "Mapping Field can't be empty"}, // empty cell: the marker default
        {1, "REMARK", ""},                           // neither mapping nor default
        {1, "QTY", "1"},                             // unmapped: the default
        {1, "PRICE", "0"},                           // mapped to a column the rows lack
        {1, "NOSUCH", ""},                           // not in the mapping list
    };
    for (const Case &c : cases) {
        rows.setRecNo(c.row);
        const QString value = GetFieldValues(target, rows, QString::fromLatin1(c.target));
        EXPECT_EQ(value, QString::fromLatin1(c.expected)) << c.target << " row " << c.row;
        EXPECT_FALSE(value.isNull()) << c.target;
    }
}

} // namespace
