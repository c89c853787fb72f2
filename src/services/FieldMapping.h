#pragma once

#include <QString>

class MemTable;

// Pairing of loaded columns (source list, field SourceField) with the fields of a Kestrix record
// (mapping list, fields TargetField, MappedField, DefaultValue).

// Proposes a column for every row of the mapping list by name: the column of the same name first,
// then columns that hold the target name with the suffix after or before it (without and with its
// underscores), then any column that holds the target name. The first column of the source list
// that a rule finds wins; a row no rule finds keeps the column it had. Both lists end unfiltered
// and on their first rows, also after an error.
void AutoMapField(MemTable &cdsSource, MemTable &cdsTarget, const QString &suffix = QString());

// The trimmed MappedField of the first row whose TargetField equals the name, letter case aside;
// the empty text when there is none. The list ends unfiltered and on its first row: callers that
// go on reading it rely on that position.
QString GetMapField(MemTable &cdsTarget, const QString &targetField);

// The same for DefaultValue.
QString GetMapDefaultValue(MemTable &cdsTarget, const QString &targetField);
