#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

// Small helpers the tests use to change a packet the way a window would before posting it.
namespace PacketEdit {

// Loads the packet, lets change() alter the table (master on its first row) and writes it back.
QByteArray change(const QByteArray &xml, const std::function<void(MemTable &master)> &change);
void set(MemTable &table, const QString &field, const QVariant &value); // edit, set, post the current row
void appendRow(MemTable &table, const QVariantMap &values);
void removeLast(MemTable &table);

} // namespace PacketEdit
