#pragma once

#include <QList>
#include <QString>

class MemTable;

// Marking loaded rows: the control column CHECKED (matched without regard to case) gets "T" or "F".
// The rows are those shown (or selected) when the marking starts, also when a mark takes a row out
// of the table's filter. The table's current row is the same afterwards while it is still shown,
// also when an error ends the walk.

// Every row the table presents (a filter on the table limits it); nothing when it is not open.
void SetCheckedAll(const QString &value, MemTable &table);

// The rows at the given record numbers (1-based, in the table's view), in that order. A grid that
// shows the rows in table order has the table's current row focused, and that row is marked too
// (also when nothing is selected); pass markCurrentRow false for a grid sorted otherwise.
void SetCheckedSelected(const QString &value, MemTable &table, const QList<int> &selectedRecNos,
                        bool markCurrentRow = true);
