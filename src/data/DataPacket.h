#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QString>

// The client-dataset XML data packet ("DATAPACKET Version=2.0"): option files, mapping templates,
// lists kept in settings and every record Kestrix hands over are in this form.
namespace DataPacket {

enum class Layout { Compact, Indented }; // Indented is what SaveFormattedXml wrote

// The table's definitions and rows (nested detail tables included) as a packet, UTF-8.
QByteArray write(const MemTable &table, Layout layout = Layout::Compact);

// Replaces the table's definitions and rows with the packet's. Takes UTF-8 or ISO-8859-1 /
// Windows-1252 packets, both layouts, change logs (current rows only). Never processes a DTD or
// an external entity. On bad input throws AppError and leaves the table as it was.
void read(MemTable &table, const QByteArray &xml);

void saveToFile(const MemTable &table, const QString &path, Layout layout = Layout::Compact); // atomic
void loadFromFile(MemTable &table, const QString &path);

} // namespace DataPacket
