#pragma once

class StandInBizObject;
class StandInDataSet;

// The amounts Kestrix works out on a document's lines at Save: the amount of a line priced by
// quantity and unit price, the tax of every line whose tax amount is empty, and the amounts in the
// local currency.
namespace LineAmounts {

// The document's currency rate; 1 when it has none.
double currencyRate(StandInBizObject &object);
// A line's tax, taxable amount and tax rate from its amount and tax code; a line without an amount
// is left alone.
void workOutTax(StandInBizObject &object, StandInDataSet &lines);
// Every line of the document, worked out before anything changes: a discount that cannot be read
// refuses the Save with the record as it was.
void workOut(StandInBizObject &object, StandInDataSet &lines);

} // namespace LineAmounts
