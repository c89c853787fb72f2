#pragma once

#include <QString>

class MemTable;

// The data-grid tools the direct database window adds to the skeleton's: they correct the loaded
// rows in place before verification and never touch the database.
namespace DbGridTools {

// "Remove Comma...": every cell of the column, of the rows the table presents, trimmed and
// without commas. A column that is not a field raises the table's missing-field error.
void removeComma(MemTable &table, const QString &column);

// "Find Text...": shows only the rows whose cell holds the text, without regard to case; the text
// is taken as it is, not as a pattern. A blank text changes nothing.
void findText(MemTable &table, const QString &column, const QString &text);
// Unchecking "Find Text...": every row shown again (this also ends the marking filters).
void endFind(MemTable &table);

} // namespace DbGridTools
