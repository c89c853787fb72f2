#include "DataPacket.h"

#include <gtest/gtest.h>

TEST(DataPacketRoundTrip, Basic)
{
    MemTable t;
    t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    t.addField(QStringLiteral("Text"), FieldType::WideString, 50);
    t.createDataSet();
    t.appendRecord({QVariant(), QStringLiteral("a\r\nb\t\"<&>\"")});
    t.appendRecord({QVariant(), QVariant()});
    const QByteArray xml = DataPacket::write(t, DataPacket::Layout::Indented);
    MemTable u;
    DataPacket::read(u, xml);
    ASSERT_EQ(u.recordCount(), 2);
    u.first();
    EXPECT_EQ(u.asString(QStringLiteral("Text")), QStringLiteral("a\r\nb\t\"<&>\""));
    u.next();
    EXPECT_TRUE(u.isNull(1));
    EXPECT_EQ(DataPacket::write(u, DataPacket::Layout::Indented), xml) << xml.constData();
}
