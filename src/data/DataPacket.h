#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

// The client-dataset XML data packet ("DATAPACKET Version=2.0"): option files, mapping templates,
// lists kept in settings and every record Kestrix hands over are in this form.
namespace DataPacket {

enum class Layout { Compact, Indented }; // Indented is what SaveFormattedXml wrote

// The table's definitions and rows (nested detail tables included) as a packet, UTF-8.
QByteArray write(const MemTable &table, Layout layout = Layout::Compact);

// What comes before the rows of compact packets of the same fields (no nested or auto-increment
// ones), worked out once for all of them.
class PacketHead
{
public:
    explicit PacketHead(std::vector<FieldDef> fields);
    ~PacketHead();
    PacketHead(const PacketHead &) = delete;
    PacketHead &operator=(const PacketHead &) = delete;

private:
    friend class RowWriter;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A packet written as its rows come, with no table to hold them: what write() gives for a table
// of the head's fields and these rows. A row's values are taken as a table's fields take them;
// one that is not valid is Null. The head must outlive the writer.
class RowWriter
{
public:
    explicit RowWriter(const PacketHead &head);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    void row(const QVariantList &values);
    QByteArray take(); // the packet; the writer is done with

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};


// Replaces the table's definitions and rows with the packet's. Takes UTF-8 or ISO-8859-1 /
// Windows-1252 packets, both layouts, change logs (current rows only). Never processes a DTD or
// an external entity. On bad input throws AppError and leaves the table as it was.
void read(MemTable &table, const QByteArray &xml);

void saveToFile(const MemTable &table, const QString &path, Layout layout = Layout::Compact); // atomic
void loadFromFile(MemTable &table, const QString &path);

} // namespace DataPacket
