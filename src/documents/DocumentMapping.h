#pragma once

#include <QString>
#include <QStringList>

class KxDataSet;
class MemTable;

// The document window's two mapping lists (header and lines) as plain functions over the tables,
// so that tests build them from the stand-in's business objects without a window.
namespace DocumentMapping {

// Defines an empty mapping list: Seq (auto-increment), TargetField, MappedField, DefaultValue,
// ordered by Seq.
void defineList(MemTable &list);

// Appends one row per field of the host data set, in the host's order, leaving out the nested
// data-set fields (names beginning "sds", letter case regarded) and those the exclusion list names.
void appendHostFields(MemTable &list, KxDataSet &dataSet, const QStringList &exclList);

// Appends the two rows of a transfer kind that are no host fields: "FromDocNo", "FromSeqNo".
void appendTransferRows(MemTable &list);

// The first target of the list that must be mapped and is not: a name of mustMap (compared
// without regard to case) or a target whose default is the must-map marker. Empty when none.
QString firstUnmapped(const MemTable &list, const QStringList &mustMap);

} // namespace DocumentMapping
