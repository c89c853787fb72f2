#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QString>

// The memory-table XML storage document (root "FDBS", UTF-8): the last-posted-status files.
namespace FdStorage {

QByteArray write(const MemTable &table);
// Replaces the table's definitions and rows; on bad input throws AppError and leaves it as it was.
void read(MemTable &table, const QByteArray &xml);

void saveToFile(const MemTable &table, const QString &path); // atomic
void loadFromFile(MemTable &table, const QString &path);

} // namespace FdStorage
