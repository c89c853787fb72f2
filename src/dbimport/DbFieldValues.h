#pragma once

#include <QString>

class MemTable;

// The value a target column of the direct database window takes for the current row of the loaded
// rows: the mapped cell, trimmed, when it holds anything; else the mapping row's default, trimmed;
// else the empty text. Never null, so a statement binds "" rather than NULL for an unmapped field.
// The target is matched without regard to case; the mapped column is looked up by name in rows.
QString GetFieldValues(const MemTable &cdsTarget, const MemTable &rows, const QString &target);

// The current row's cell in the column mapped to target, untrimmed; empty when unmapped.
QString MappedCell(const MemTable &cdsTarget, const MemTable &rows, const QString &target);
