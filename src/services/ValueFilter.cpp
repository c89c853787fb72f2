/*
 * Turns plain text bound for a memo or blob field into a rich-text document, by normalising its
 * line ends, escaping each line and closing it with a paragraph mark.
 */
#include "ValueFilter.h"

#include "FieldDef.h"

#include <QList>
#include <QStringView>

namespace {

QString escapeRtf(QStringView line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == u'\t') {
            out += QLatin1String("\\tab ");
        } else if (u < 0x80) {
            out += c;
        } else {
            // \uN takes a signed 16-bit number; "?" is what a reader without Unicode shows.
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

} // namespace

QString CheckRTF(int dataType, const QString &value, const QString &targetField)
{
    if (dataType != int(FieldType::Blob) && dataType != int(FieldType::Memo))
        return value;
    if (targetField.contains(QLatin1String("ATTACH"), Qt::CaseInsensitive))
        return value;
    // Blanks before the opening brace are overlooked for this test, but the value is returned with
    // them.
    if (value.trimmed().startsWith(QLatin1String("{\\rtf")))
        return value;
    return PlainTxtToRTF(value);
}

QString PlainTxtToRTF(const QString &text)
{
    QString normalised = text;
    // The pairs must go first, or each "\r\n" would turn into two line breaks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n"
                                 "\\viewkind4\\uc1\\pard\\f0\\fs16 ");
    const QList<QStringView> lines = QStringView(normalised).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        rtf += escapeRtf(lines[i]);
        // The last line gets its mark from the closing text below, so "a\nb" makes two paragraphs
        // and an empty text makes one.
        if (i + 1 < lines.size())
            rtf += QLatin1String("\\par\r\n");
    }
    rtf += QLatin1String("\\par\r\n}\r\n");
    return rtf;
}
