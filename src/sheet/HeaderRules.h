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
namespace detail {
// Character cell of the default workbook font and the margin a fitted column keeps.
inline constexpr int kCharWidth = 7;
inline constexpr int kMargin = 5;
int scannedTextWidth(QByteArrayView utf8);
} // namespace detail

// The same for a text in valid UTF-8. Inline, as it runs for every cell of a sheet: most cells are
// one line of ASCII (no byte below 0x0E, where the line breaks are, nor from 0x80 on), measured
// by their length alone.
inline int textWidth(QByteArrayView utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    unsigned char special = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i)
        special |= static_cast<unsigned char>(bytes[i] - 0x0E) >= 0x72;
    if (special)
        return detail::scannedTextWidth(utf8);
    return utf8.isEmpty() ? 0 : int(utf8.size()) * detail::kCharWidth + detail::kMargin;
}
// A wide memo for the names of long-text columns and for columns wider than 2000 pixels,
// otherwise a wide text of as many characters as the column has pixels.
FieldDef fieldFor(const QString &name, int width);

} // namespace HeaderRules
