#pragma once

#include <QVariant>

class StandInBizObject;

// The quantities a stock catalog keeps: a line's unit rate and base-unit quantity (SQTY = QTY x
// the rate of its unit), the quantities of assembly lines from their bill of materials, and each
// stock item's balance (BALSQTY) as documents move it.
namespace StockQuantities {

// At Save, before anything is written: the lines' and the assembled item's base-unit quantities.
void workOut(StandInBizObject &object);
// What a stored document moves of each item, taken back (before its rows go) or put on (after
// they were written); direction -1 or +1.
void move(StandInBizObject &object, const QVariant &key, int direction);
// A stock item's balance: its movements as they stand, and its opening balance as it is saved.
void itemBalance(StandInBizObject &object);

} // namespace StockQuantities
