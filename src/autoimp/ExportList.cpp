/*
 * Defines, loads, stores and extends the table of CSV exports, which is kept as one packet of text
 * in a single option.
 */
#include "ExportList.h"

#include "DataPacket.h"
#include "MemTable.h"
#include "OptionStore.h"

namespace ExportList {

namespace {
const QString kKey = QStringLiteral("AutoExpList");
}

void define(MemTable &table)
{
    // Clearing first lets define run again on a table that already has its fields, as load does
    // for a blank option.
    table.clear();
    table.addField(QStringLiteral("CHECKED"), FieldType::String, 1);
    table.addField(QStringLiteral("SEQ"), FieldType::Integer);
    table.addField(QStringLiteral("DESCRIPTION"), FieldType::WideString, 100);
    table.addField(QStringLiteral("ASQL"), FieldType::Memo);
    table.addField(QStringLiteral("FNPath"), FieldType::WideString, 500);
    table.createDataSet();
}

void load(const QString &optionPath, MemTable &table)
{
    const QString text = ReadOption(optionPath, kKey);
    if (text.trimmed().isEmpty())
        define(table);
    else
        DataPacket::read(table, text.toUtf8());
    // Set after both branches, so a new list and a stored one are ordered alike.
    table.setIndexFieldNames(QStringLiteral("SEQ"));
    table.first();
}

void save(const QString &optionPath, const MemTable &table)
{
    WriteOption(optionPath, kKey, QString::fromUtf8(DataPacket::write(table)), QStringLiteral("Memo"));
}

void appendRow(MemTable &table)
{
    table.disableControls();
    // The number is sought before append, while the new row does not exist yet.
    const int seq = NextFreeSeq(table, QStringLiteral("SEQ"));
    table.enableControls();
    table.append();
    table.setValue(QStringLiteral("CHECKED"), QStringLiteral("T"));
    table.setValue(QStringLiteral("SEQ"), seq);
}

} // namespace ExportList
