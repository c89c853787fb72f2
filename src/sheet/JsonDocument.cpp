/*
 * Reads a JSON text in one pass by recursive descent and writes values back out as text. One
 * cursor runs over the text: each parsing method starts where the one before it stopped and leaves
 * the cursor just past what it consumed. Objects and arrays call parseValue() again for their
 * contents, one level deeper. The first fault throws AppError with the position of the cursor, so
 * no partial result comes back. Numbers and booleans are stored as their source text, which lets
 * toText() and toJson() return them without rounding or reformatting.
 */
#include "JsonDocument.h"

#include "AppError.h"

namespace {

// Deep nesting is never data; a limit keeps a hostile file from exhausting the stack.
constexpr int kMaxDepth = 512;

// Holds bare pointers into the text it is given, so that text must outlive the parser. The cursor
// is not set back, so a parser serves for one call of document().
class Parser
{
public:
    explicit Parser(const QString &text) : m_p(text.constData()), m_begin(m_p), m_end(m_p + text.size()) {}

    // An empty or blank text fails in parseValue(), as a document must hold one value. Space after
    // the value is allowed, anything else is refused: "{} x" fails at character 4.
    JsonValue document()
    {
        JsonValue value = parseValue(0);
        skipSpace();
        if (m_p != m_end)
            fail(QStringLiteral("text after the end of the document"));
        return value;
    }

private:
    // The position counts UTF-16 units from 1 and is taken from the cursor, so a caller leaves the
    // cursor on the offending character before it fails.
    [[noreturn]] void fail(const QString &why) const
    {
        throw AppError(QStringLiteral("The JSON file is invalid at character %1: %2.").arg(m_p - m_begin + 1).arg(why));
    }

    // Takes the four space characters JSON allows and no other, so a no-break space between values
    // is reported as a fault.
    void skipSpace()
    {
        while (m_p < m_end && (m_p->unicode() == u' ' || m_p->unicode() == u'\t' || m_p->unicode() == u'\n'
                               || m_p->unicode() == u'\r'))
            ++m_p;
    }

    // Moves the cursor only when the whole word matches. A failed try for "true" therefore leaves
    // the place intact for "false" and "null".
    bool literal(const char *word)
    {
        const QChar *p = m_p;
        for (; *word; ++word, ++p) {
            if (p >= m_end || p->unicode() != char16_t(*word))
                return false;
        }
        m_p = p;
        return true;
    }

    // The root has depth 0 and each object or array adds one: a value at depth 512 is still read,
    // one at 513 is refused before it can recurse further.
    JsonValue parseValue(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("nested too deeply"));
        skipSpace();
        if (m_p >= m_end)
            fail(QStringLiteral("unexpected end of the file"));
        JsonValue value;
        const char16_t c = m_p->unicode();
        if (c == u'{') {
            value.type = JsonValue::Type::Object;
            ++m_p;
            skipSpace();
            // The empty object ends here because the loop below demands a name first. For the same
            // reason a comma before the closing brace, as in {"a":1,}, is refused.
            if (m_p < m_end && m_p->unicode() == u'}') {
                ++m_p;
                return value;
            }
            while (true) {
                skipSpace();
                if (m_p >= m_end || m_p->unicode() != u'"')
                    fail(QStringLiteral("a member name was expected"));
                QString name = parseString();
                skipSpace();
                if (m_p >= m_end || m_p->unicode() != u':')
                    fail(QStringLiteral("\":\" was expected"));
                ++m_p;
                // A name that occurs twice is kept twice, in file order; whoever reads the members
                // decides what a repetition means.
                value.members.push_back(JsonMember{std::move(name), parseValue(depth + 1)});
                skipSpace();
                if (m_p < m_end && m_p->unicode() == u',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_end && m_p->unicode() == u'}') {
                    ++m_p;
                    return value;
                }
                fail(QStringLiteral("\",\" or \"}\" was expected"));
            }
        }
        if (c == u'[') {
            value.type = JsonValue::Type::Array;
            ++m_p;
            skipSpace();
            // As with objects, only an array without items may close here; after a comma the loop
            // insists on another value.
            if (m_p < m_end && m_p->unicode() == u']') {
                ++m_p;
                return value;
            }
            while (true) {
                value.items.push_back(parseValue(depth + 1));
                skipSpace();
                if (m_p < m_end && m_p->unicode() == u',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_end && m_p->unicode() == u']') {
                    ++m_p;
                    return value;
                }
                fail(QStringLiteral("\",\" or \"]\" was expected"));
            }
        }
        if (c == u'"') {
            value.type = JsonValue::Type::String;
            value.text = parseString();
            return value;
        }
        for (const char *word : {"true", "false"}) {
            if (literal(word)) {
                value.type = JsonValue::Type::Boolean;
                value.text = QString::fromLatin1(word);
                return value;
            }
        }
        // A fresh JsonValue already has the type Null, so there is nothing to set.
        if (literal("null"))
            return value;
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return parseNumber();
        fail(QStringLiteral("a value was expected"));
    }

    // Checks the form of the number but never converts it: -1.50e3 passes as sign, digits,
    // fraction and exponent and is stored as "-1.50e3", keeping its trailing zero and any digits a
    // double would lose.
    JsonValue parseNumber()
    {
        const QChar *start = m_p;
        // Consumes a run of digits and tells whether there was at least one, which the whole part,
        // the fraction and the exponent each require: "5." and "1e" fail.
        auto digits = [&] {
            const QChar *from = m_p;
            while (m_p < m_end && m_p->unicode() >= u'0' && m_p->unicode() <= u'9')
                ++m_p;
            return m_p > from;
        };
        if (m_p->unicode() == u'-')
            ++m_p;
        if (!digits())
            fail(QStringLiteral("a digit was expected"));
        if (m_p < m_end && m_p->unicode() == u'.') {
            ++m_p;
            if (!digits())
                fail(QStringLiteral("a digit was expected"));
        }
        if (m_p < m_end && (m_p->unicode() == u'e' || m_p->unicode() == u'E')) {
            ++m_p;
            if (m_p < m_end && (m_p->unicode() == u'+' || m_p->unicode() == u'-'))
                ++m_p;
            if (!digits())
                fail(QStringLiteral("a digit was expected"));
        }
        JsonValue value;
        value.type = JsonValue::Type::Number;
        value.text = QString(start, m_p - start);
        return value;
    }

    // A high surrogate directly followed by a low one is a pair and is stepped over whole. Any
    // other surrogate is alone: D83D DE00 passes, DE00 D83D is caught at its first unit.
    static bool hasLoneSurrogate(const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (text.at(i).isSurrogate())
                return true;
        }
        return false;
    }

    int hex4()
    {
        if (m_end - m_p < 4)
            fail(QStringLiteral("an escape is cut short"));
        bool ok = false;
        const int code = QString(m_p, 4).toInt(&ok, 16);
        if (!ok)
            fail(QStringLiteral("an escape is invalid"));
        m_p += 4;
        return code;
    }

    // Expects the cursor on the opening quote and leaves it past the closing one. Each turn of the
    // loop copies the run of plain characters up to the next quote, backslash or control character
    // in one go, then deals with the character that ended the run.
    QString parseString()
    {
        ++m_p; // opening quote
        QString out;
        bool surrogates = false; // escaped: written whole they are never alone
        while (true) {
            const QChar *start = m_p;
            while (m_p < m_end && m_p->unicode() != u'"' && m_p->unicode() != u'\\' && m_p->unicode() >= 0x20)
                ++m_p;
            out.append(start, m_p - start);
            if (m_p >= m_end)
                fail(QStringLiteral("a text is not closed"));
            const char16_t c = m_p->unicode();
            if (c == u'"') {
                if (surrogates && hasLoneSurrogate(out))
                    fail(QStringLiteral("a text holds half of a surrogate pair, which is no character"));
                ++m_p;
                return out;
            }
            if (c < 0x20)
                fail(QStringLiteral("a control character inside a text"));
            ++m_p; // backslash
            if (m_p >= m_end)
                fail(QStringLiteral("a text is not closed"));
            const char16_t e = m_p->unicode();
            ++m_p;
            switch (e) {
            case u'"': out += QLatin1Char('"'); break;
            case u'\\': out += QLatin1Char('\\'); break;
            case u'/': out += QLatin1Char('/'); break;
            case u'b': out += QLatin1Char('\b'); break;
            case u'f': out += QLatin1Char('\f'); break;
            case u'n': out += QLatin1Char('\n'); break;
            case u'r': out += QLatin1Char('\r'); break;
            case u't': out += QLatin1Char('\t'); break;
            case u'u':
                out += QChar(char16_t(hex4()));
                surrogates = surrogates || out.back().isSurrogate();
                break;
            // The cursor is already past the escape letter; stepping back makes the message point
            // at it, at character 3 for "\x".
            default: --m_p; fail(QStringLiteral("an escape is invalid"));
            }
        }
    }

    const QChar *m_p;
    const QChar *m_begin;
    const QChar *m_end;
};

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace

// Only the outermost string loses its quotes. Strings inside an array or object go through
// toJson() and keep them, so the cell stays valid JSON.
QString JsonValue::toText() const
{
    switch (type) {
    case Type::Null:
        return QString();
    case Type::Array:
    case Type::Object:
        return toJson();
    default:
        return text;
    }
}

// Writes no spaces and keeps the member order: { "b": 1.50, "a": null } becomes
// {"b":1.50,"a":null}. Unlike in toText(), null is spelled out here, as an empty place would not
// be JSON.
QString JsonValue::toJson() const
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::String:
        return quoted(text);
    case Type::Array: {
        QStringList parts;
        for (const JsonValue &item : items)
            parts << item.toJson();
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case Type::Object: {
        QStringList parts;
        for (const auto &[name, value] : members)
            parts << quoted(name) + QLatin1Char(':') + value.toJson();
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    default:
        return text;
    }
}

namespace JsonDocument {

// The result holds its own copies of all names and texts, so it stays valid after the source text
// is gone.
JsonValue parse(const QString &text)
{
    return Parser(text).document();
}

} // namespace JsonDocument
