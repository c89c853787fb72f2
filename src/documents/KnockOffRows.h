#pragma once

#include "DocumentPostRun.h"

// The knock-off rows of a payment or credit note, set from the loaded rows: each row names one
// open document Kestrix lists for it (DocType, DocNo) and the amount to set against it.
namespace KnockOffRows {

// Moves the knock-off data set to the open document the row names, through the line mapping
// list: DocType from its cell, or from its default when unmapped or blank. False when the row
// names none (DocNo unmapped, no type) or Kestrix lists no such document.
bool locate(KxServer &server, KxDataSet &knockOffs, const PostMapping &lines, int physicalRow);

// The row's KOAmt as an amount: the cell, or the default when unmapped or blank; no default is 0.
// Raises AppError for a value that is no amount (the must-map marker included).
double amount(const PostMapping &lines, int physicalRow);

// Which knock-off rows are marked KnockOff "T": a payment marks only those with an amount above 0;
// a credit note marks every row it sets, whatever the amount.
enum class Mark { AboveZero, Always };

// Writes the amount on the current knock-off row, marks it as asked ("F" otherwise) and posts it.
void set(KxDataSet &knockOffs, double amount, Mark mark = Mark::AboveZero);

// Reads a currency amount as the user's locale writes it, or with a plain decimal point.
bool parseAmount(const QString &text, double *value);
// An amount in its shortest decimal form ("500", "100.5").
QString shortest(double amount);

} // namespace KnockOffRows
