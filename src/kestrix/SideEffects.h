#pragma once

#include <QVariant>

class StandInBizObject;

// What saving a record does beyond its own rows: the summary row in the customer/supplier
// document or cash-book table, knock-offs, deposit balances and transfer links. All run inside
// the Save's transaction, so a refusal raised here leaves nothing behind.
namespace SideEffects {

// Takes back what the stored version of the record did; with deleting also its summary row.
// Deleting refuses a document that others knock off, and a summary row of another document.
void undo(StandInBizObject &object, const QVariant &key, bool deleting);
// Refuses a knock-off above the target's outstanding amount, a refund or forfeit above what is
// left of its deposit, a transfer above what is left on its source line, a knock-off row of a type
// the record does not knock off, and a stored document whose amount no longer covers what was
// paid, knocked off or refunded on it.
void apply(StandInBizObject &object, const QVariant &key);

} // namespace SideEffects
