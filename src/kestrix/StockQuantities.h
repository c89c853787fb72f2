#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>

class SaveLookups;
class StandInBizObject;

// The quantities a stock catalog keeps: a line's unit rate and base-unit quantity (SQTY = QTY x
// the rate of its unit), the quantities of assembly lines from their bill of materials, and each
// stock item's balance (BALSQTY) as documents move it.
namespace StockQuantities {

// At Save, before anything is written: assembly and disassembly lines without a quantity.
void bomQuantities(StandInBizObject &object);
// What a stored document moves of each item, taken back (before its rows go) or put on (after
// they were written); direction -1 or +1.
void move(StandInBizObject &object, const QVariant &key, int direction);
// A stock item's balance: its movements as they stand, and its opening balance as it is saved.
void itemBalance(StandInBizObject &object);

} // namespace StockQuantities

// The rates of the units a document's lines (and an assembly's header) name, asked with Save's
// checks; then each row's RATE and SQTY.
class UnitRates
{
public:
    UnitRates(StandInBizObject &object, SaveLookups &lookups);
    void fill(const SaveLookups &lookups) const;

private:
    StandInBizObject &m_object;
    QHash<QPair<QString, QString>, int> m_questions; // item and unit (none: the base unit) -> question
};
