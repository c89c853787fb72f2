/*
 * Each edit of a packet is a round trip: the bytes are read into a table, altered there and
 * written out as a new packet.
 */
#include "PacketEdit.h"

#include "DataPacket.h"

namespace PacketEdit {

QByteArray change(const QByteArray &xml, const std::function<void(MemTable &master)> &change)
{
    MemTable table;
    DataPacket::read(table, xml);
    table.first();
    change(table);
    return DataPacket::write(table);
}

void set(MemTable &table, const QString &field, const QVariant &value)
{
    table.edit();
    table.setValue(field, value);
    table.post();
}

void appendRow(MemTable &table, const QVariantMap &values)
{
    table.append();
    for (auto it = values.begin(); it != values.end(); ++it)
        table.setValue(it.key(), it.value());
    table.post();
}

// Returns to the first row, where change() also starts its callback.
void removeLast(MemTable &table)
{
    table.last();
    table.remove();
    table.first();
}

} // namespace PacketEdit
