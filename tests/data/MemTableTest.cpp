#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

void makeItems(MemTable &t)
{
    t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    t.addField(QStringLiteral("Code"), FieldType::String, 20, true);
    t.addField(QStringLiteral("Qty"), FieldType::Float);
    t.createDataSet();
}

} // namespace

TEST(MemTableCursor, WalksRowsAndReportsEnds)
{
    MemTable t;
    makeItems(t);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 0);
    for (const char *code : {"A", "B", "C"})
        t.appendRecord({QVariant(), QString::fromLatin1(code), 1.5});
    EXPECT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    QStringList seen;
    while (!t.eof()) {
        seen << t.asString(QStringLiteral("code"));
        t.next();
    }
    EXPECT_EQ(seen, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(t.recNo(), 3);
    t.prior();
    EXPECT_EQ(t.asString(1), QStringLiteral("B"));
    t.last();
    EXPECT_EQ(t.value(0).toLongLong(), 3); // auto-increment numbered on post
}
