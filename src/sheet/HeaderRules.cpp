#include "HeaderRules.h"

#include <algorithm>
#include <optional>

namespace HeaderRules {

namespace {

// The cell of a wide (East Asian) character, and the width past which a column holds a memo.
using detail::kCharWidth;
using detail::kMargin;
constexpr int kWideCharWidth = 14;
constexpr int kMemoWidth = 2000;

bool isWide(char32_t u)
{
    return u >= 0x1100
        && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF)
            || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xD800 && u <= 0xDBFF));
}

bool isSpecialChar(char16_t c)
{
    switch (c) {
    case u'\r':
    case u'\n':
    case u'"':
    case u'(':
    case u')':
    case u'*':
    case u'-':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
        return true;
    default:
        return false;
    }
}

// columnName() in one pass for a header of ASCII only, as nearly all are; nothing for any other.
std::optional<QString> asciiColumnName(const QString &headerText, int column)
{
    QString name(headerText.size(), Qt::Uninitialized);
    QChar *out = name.data();
    bool blank = true;
    for (const QChar c : headerText) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return std::nullopt;
        blank = blank && (u == u' ' || (u >= u'\t' && u <= u'\r'));
        if (u != u' ' && !isSpecialChar(u))
            *out++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
    }
    if (blank)
        return QStringLiteral("C%1").arg(column + 1);
    name.truncate(out - name.constData());
    return name;
}

// Whether the name holds one of the parts that mark long texts: one pass over the name, where
// searching it for each part in turn would cost a pass per part on every header cell.
bool hasMemoName(QStringView name)
{
    static constexpr QStringView memoNames[] = {u"ATTACH", u"NOTE", u"DESCRIPTION3", u"DESC3", u"D1SUBCODE", u"D2SUBCODE", u"MATRIX"};
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        for (const QStringView part : memoNames) {
            if (part.front() == c && name.sliced(i).startsWith(part))
                return true;
        }
    }
    return false;
}

} // namespace

QString removeBlanks(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

QString stripSpecialChars(const QString &text)
{
    QString out = text;
    out.removeIf([](QChar c) { return isSpecialChar(c.unicode()); });
    return out;
}

QString columnName(const QString &headerText, int column)
{
    if (std::optional<QString> name = asciiColumnName(headerText, column))
        return *name;
    QString name = headerText.toUpper();
    if (name.trimmed().isEmpty())
        name = QStringLiteral("C%1").arg(column + 1);
    return stripSpecialChars(removeBlanks(name));
}

int textWidth(const QString &text)
{
    int widest = 0;
    int width = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            widest = std::max(widest, width);
            width = 0;
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        width += isWide(c.unicode()) ? kWideCharWidth : kCharWidth;
    }
    widest = std::max(widest, width);
    return widest == 0 ? 0 : widest + kMargin;
}

int detail::scannedTextWidth(QByteArrayView utf8)
{
    int widest = 0;
    int width = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            if (c == '\n' || c == '\r') {
                widest = std::max(widest, width);
                width = 0;
            } else {
                width += kCharWidth;
            }
            continue;
        }
        // A character beyond the 16-bit range is two UTF-16 units, of which the first counts wide.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t u = c & (0x7F >> length);
        for (int i = 1; i < length && p + i < end; ++i)
            u = (u << 6) | (p[i] & 0x3F);
        p += length;
        width += u > 0xFFFF || isWide(u) ? kWideCharWidth : kCharWidth;
    }
    widest = std::max(widest, width);
    return widest == 0 ? 0 : widest + kMargin;
}

FieldDef fieldFor(const QString &name, int width)
{
    FieldDef def;
    def.name = name;
    if (hasMemoName(name) || width > kMemoWidth) {
        def.type = FieldType::WideMemo;
    } else {
        def.type = FieldType::WideString;
        def.size = std::max(1, width);
    }
    return def;
}

} // namespace HeaderRules
