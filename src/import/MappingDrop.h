#pragma once

#include <QString>

class MemTable;

// Mapping by hand: the rules of dragging between the source list and the mapping list, kept
// apart from the widgets so that they can be called directly.
namespace MappingDrop {

enum class Grid { None, Source, Target, Data };

// Whether a grid takes a drag that comes from origin: the mapping list only from the source list,
// the source list only from the mapping list.
bool accepts(Grid dropSite, Grid origin);

// A source column dropped onto the mapping list. takenName is the focused source row's
// SourceField (empty when the source grid's first column was not focused); targetRow is the
// mapping list's view row under the drop point (0-based), -1 when the point is on no cell, and
// then the current mapping row takes the name. Nothing happens when the list has no rows.
void dropOnTarget(MemTable &target, const QString &takenName, int targetRow);

// A mapping row dropped back onto the source list: the current mapping row loses its column,
// when it has a TargetField.
void dropOnSource(MemTable &target);

} // namespace MappingDrop
