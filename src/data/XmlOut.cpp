/*
 * Builds an XML document as one growing UTF-8 byte buffer and maps field names to and from valid
 * XML names. A start tag stays unfinished after start() so that attributes can still be appended;
 * the next start() closes it with ">", while end() turns it into "/>". The stack of open names
 * supplies both the end tags and the indentation depth. Calls must therefore nest properly, with
 * attributes written straight after their start(), and take() comes last.
 */
#include "XmlOut.h"


// The text goes out unescaped. It belongs before the first start(), which then finds the buffer
// filled and, when indenting, puts the root on its own line.
void XmlOut::declaration(const char *text)
{
    m_out += text;
}

void XmlOut::newline(int depth)
{
    if (!m_indent)
        return;
    m_out += "\r\n";
    m_out.append(depth * 2, ' ');
}

void XmlOut::closeStartTag()
{
    if (m_startTagOpen) {
        m_out += '>';
        m_startTagOpen = false;
    }
}

// The parent's tag must be closed before anything else is appended, or the child would land among
// its attributes. The depth is taken before the name is pushed: the root is indented by 0 blanks,
// its children by 2.
void XmlOut::start(const QByteArray &name)
{
    closeStartTag();
    if (m_indent && (!m_out.isEmpty()))
        newline(int(m_open.size()));
    m_out += '<';
    m_out += name;
    m_open.push_back(name);
    m_startTagOpen = true;
    m_hadChildren = false;
}

void XmlOut::attribute(const char *name, QStringView value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    escape(m_out, value);
    m_out += '"';
}

void XmlOut::attribute(const QByteArray &name, QStringView value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    escape(m_out, value);
    m_out += '"';
}

// The value is copied byte for byte, so a quote, "&" or "<" in it would break the markup; the
// caller vouches for its content.
void XmlOut::attributeRaw(const char *name, const QByteArray &value)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    m_out += value;
    m_out += '"';
}

// Needs an open element, since the stack is read without a check. The name is popped before
// newline() measures the depth, which lines the end tag up with its start tag.
void XmlOut::end()
{
    const QByteArray name = std::move(m_open.back());
    m_open.pop_back();
    if (m_startTagOpen) {
        m_out += "/>";
        m_startTagOpen = false;
    } else {
        newline(int(m_open.size()));
        m_out += "</";
        m_out += name;
        m_out += '>';
    }
}

// Moves the buffer out instead of copying it, so the writer is finished after this call.
QByteArray XmlOut::take()
{
    if (m_indent)
        m_out += "\r\n";
    return std::move(m_out);
}

// Copies text in runs: plainFrom marks the first character not yet written, and a run is flushed
// when a character needs replacing. For "a<b" the flush at index 1 writes "a", "&lt;" follows,
// plainFrom becomes 2 and the last flush writes "b".
void XmlOut::escape(QByteArray &out, QStringView text)
{
    // Characters XML 1.0 cannot carry even as references (other C0 controls) are left out, so
    // that the document stays readable.
    qsizetype plainFrom = 0;
    bool plainAscii = true; // an ASCII run is its own UTF-8: copied without a conversion
    auto flush = [&](qsizetype upTo) {
        if (upTo <= plainFrom)
            return;
        const QStringView run = text.mid(plainFrom, upTo - plainFrom);
        if (plainAscii) {
            const qsizetype at = out.size();
            out.resize(at + run.size());
            char *p = out.data() + at;
            for (const QChar c : run)
                *p++ = char(c.unicode());
        } else {
            out += run.toUtf8();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            plainAscii = false;
        // The four markup characters and the controls lie below 0x3f, so one comparison lets
        // letters and everything above them through.
        if (c >= 0x3f || (c != '&' && c != '<' && c != '>' && c != '"' && c >= 0x20))
            continue;
        flush(i);
        plainFrom = i + 1;
        plainAscii = true;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#013;"; break;
        case '\n': out += "&#010;"; break;
        case '\t': out += "&#009;"; break;
        default: break;
        }
    }
    flush(text.size());
}

namespace XmlName {

namespace {

bool isNameChar(QChar c, bool first)
{
    if (c.isLetter() || c == QLatin1Char('_'))
        return true;
    return !first && (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'));
}

// Tells whether a whole seven-character escape such as "_x0020_" starts at i. encode() and
// decode() share this test, which is what makes them agree on the underscores that need care.
bool looksEscaped(const QString &s, qsizetype i)
{
    if (i + 6 >= s.size() || s[i + 1] != QLatin1Char('x') || s[i + 6] != QLatin1Char('_'))
        return false;
    bool ok = false;
    s.mid(i + 2, 4).toUShort(&ok, 16);
    return ok;
}

// Plain ASCII letters, digits (not first), '.', '-' and underscores that start no "_x" are
// written as they stand; that is nearly every column, and it needs no escaping pass.
bool isPlainAsciiName(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool inner = (c >= '0' && c <= '9') || c == '.' || c == '-';
        const bool underscore = c == '_' && (i + 1 >= name.size() || name[i + 1] != QLatin1Char('x'));
        if (!letter && !underscore && (i == 0 || !inner))
            return false;
    }
    return true;
}

} // namespace

// "Item Code" becomes "Item_x0020_Code", and a leading digit is escaped too: "1st" gives
// "_x0031_st". An underscore that already looks like an escape is itself escaped, so "_x0020_"
// becomes "_x005F_x0020_" and decodes to the original text rather than to a blank.
QByteArray encode(const QString &name)
{
    if (isPlainAsciiName(name))
        return name.toLatin1();
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool escapeUnderscore = c == QLatin1Char('_') && looksEscaped(name, i);
        if (isNameChar(c, i == 0) && !escapeUnderscore)
            out += c;
        else
            out += QStringLiteral("_x%1_").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return out.toUtf8();
}

QString decode(QStringView name)
{
    const QString s = name.toString();
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && looksEscaped(s, i)) {
            out += QChar(s.mid(i + 2, 4).toUShort(nullptr, 16));
            // Six here and one from the loop skip the seven characters of the escape, so what
            // follows is not read as part of another one.
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace XmlName
