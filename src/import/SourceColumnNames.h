#pragma once

#include "FieldDef.h"

#include <QList>
#include <QPair>

#include <vector>

// A file may carry a column named like one of the window's control columns (a workbook the
// program exported has Checked and Status): such a column keeps its cells under the name with a
// suffix ("STATUS_1") instead of failing the load.
namespace SourceColumnNames {

// Renames, in place, every source field whose name equals a control column's (letter case
// ignored), taking the first free suffix; returns the (old, new) names. Two source fields of the
// same name are left to the table's own duplicate-name error.
QList<QPair<QString, QString>> renameClashes(std::vector<FieldDef> &sourceFields, const std::vector<FieldDef> &controls);

} // namespace SourceColumnNames
