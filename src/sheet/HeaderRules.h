#pragma once

#include "FieldDef.h"

#include <QByteArrayView>
#include <QString>

// How a header row becomes field definitions of the loaded rows.
namespace HeaderRules {

// The text without any space character (tabs stay).
QString removeBlanks(const QString &text);
// The text without line breaks and the characters " ( ) * - / : < > ? \ |.
QString stripSpecialChars(const QString &text);
// The field name of a header cell: upper-cased, "C" + column number (from 1) when blank, then
// without blanks and special characters. May come out empty.
QString columnName(const QString &headerText, int column);
// The best-fit width in pixels of a cell text (its longest line).
int textWidth(const QString &text);
// The same for a text in valid UTF-8.
int textWidth(QByteArrayView utf8);
// A wide memo for the names of long-text columns and for columns wider than 2000 pixels,
// otherwise a wide text of as many characters as the column has pixels.
FieldDef fieldFor(const QString &name, int width);

} // namespace HeaderRules
