#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class MemTable;

// The option file: one row per setting (SEQ, TYPE, DESCRIPTION, CONTENT), saved as an indented
// XML data packet. Every call names the file, loads it whole and, for a change, rewrites it whole
// and atomically (a crash or a full disk leaves the old file). Keys are matched without regard to
// case and the first matching row in file order is the one read, changed or deleted. What was read
// or written is kept parsed only while the file is shown unchanged (OptionFileCache), so every
// change by another writer is seen. A missing, unreadable or corrupt file throws AppError and is
// never written over.

// The TYPE values a row may carry; TYPE only chooses the editor of the options window.
const QStringList &OptionTypeNames();

// Gives an empty table the option file's fields (SEQ, TYPE of 10, DESCRIPTION of 200, CONTENT)
// and opens it, for a new option file.
void DefineOptionTable(MemTable &table);

// The setting's value; the empty text when the key is absent.
QString ReadOption(const QString &fileName, const QString &key);
// The settings' values in the order of the keys, from one reading of the file.
QStringList ReadOptions(const QString &fileName, const QStringList &keys);

// A new key gets a new row (SEQ = NextFreeSeq, TYPE = typeName, DESCRIPTION = the key as
// spelled here); an existing key changes only its CONTENT. The value is stored as its text:
// callers pass booleans as "T" or "F" themselves.
void WriteOption(const QString &fileName, const QString &key, const QVariant &value,
                 const QString &typeName = QStringLiteral("String"));

// Removes the key's first row; the file is rewritten even when the key is absent.
void DeleteOption(const QString &fileName, const QString &key);

// Any table as an indented XML data packet (mapping templates, lists). An empty or blank file name
// means DefaultOptionFileName(). A file that does not exist yet is made readable by its owner only.
void SaveOptionFile(const MemTable &table, const QString &fileName);

// Writes the XML text indented, one element per line, replacing the file atomically. The file is
// UTF-8 whatever the text's declaration named. Text that is not well-formed throws AppError.
void SaveFormattedXml(const QString &xml, const QString &fileName);

// The smallest whole number from 1 to 99999 that no row holds in the field (compared as text);
// 0 when all are taken. Leaves the table's cursor after its last row.
int NextFreeSeq(MemTable &table, const QString &fieldName);

// The running program's path without its extension; where that would be the program file itself
// (a program without extension) ".xml" is added, so the program is never written over.
QString DefaultOptionFileName();
