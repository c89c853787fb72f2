#pragma once

#include "FieldDef.h"

#include <QByteArrayView>
#include <QString>

#include <cstring>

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

// Whether a word of bytes holds one below 0x0E (where the line breaks are) or from 0x80 on. A
// byte below 0x0E sets its high bit when 0x0E is taken away; the borrow it passes on can only
// add to a word already found.
template<typename Word>
inline bool anySpecial(const char *bytes)
{
    constexpr Word ones = Word(~Word(0)) / 0xFF;
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return ((word - ones * 0x0E) | word) & (ones * 0x80);
}

// The same over a text: short ones, most cells, in two overlapping words.
inline bool anySpecial(QByteArrayView utf8)
{
    const char *p = utf8.data();
    const qsizetype n = utf8.size();
    if (n >= 8) {
        for (qsizetype i = 0; i + 8 < n; i += 8) {
            if (anySpecial<quint64>(p + i))
                return true;
        }
        return anySpecial<quint64>(p + n - 8);
    }
    if (n >= 4)
        return anySpecial<quint32>(p) || anySpecial<quint32>(p + n - 4);
    if (n >= 2)
        return anySpecial<quint16>(p) || anySpecial<quint16>(p + n - 2);
    return n == 1 && anySpecial<quint8>(p);
}
} // namespace detail

// The same for a text in valid UTF-8. Inline, as it runs for every cell of a sheet: most cells are
// one line of ASCII, measured by their length alone.
inline int textWidth(QByteArrayView utf8)
{
    if (detail::anySpecial(utf8))
        return detail::scannedTextWidth(utf8);
    return utf8.isEmpty() ? 0 : int(utf8.size()) * detail::kCharWidth + detail::kMargin;
}

// A wide memo for the names of long-text columns and for columns wider than 2000 pixels,
// otherwise a wide text of as many characters as the column has pixels.
FieldDef fieldFor(const QString &name, int width);

} // namespace HeaderRules
