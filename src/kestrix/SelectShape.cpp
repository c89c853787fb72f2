#include "SelectShape.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Kind { Blank, Literal, Word, Open, Close, Marker, Other };

struct Token
{
    Kind kind;
    qsizetype begin;
    qsizetype end;
    bool quoted = false; // a literal with its own quote characters: q'{...}'
};

// From the opening quote at i to just past its closing one; a doubled quote is one character of
// the text. False when the quote never closes.
bool skipQuoted(const QString &sql, qsizetype &i, QChar quote)
{
    for (qsizetype at = i + 1;;) {
        const qsizetype close = sql.indexOf(quote, at);
        if (close < 0)
            return false;
        if (close + 1 < sql.size() && sql.at(close + 1) == quote) {
            at = close + 2;
            continue;
        }
        i = close + 1;
        return true;
    }
}

// q'<x...x>': from the quote at i to just past the closing quote after the closing delimiter.
bool skipAlternativeQuoted(const QString &sql, qsizetype &i)
{
    if (i + 1 >= sql.size())
        return false;
    static const QString opening = QStringLiteral("([{<");
    static const QString closing = QStringLiteral(")]}>");
    const QChar start = sql.at(i + 1);
    const qsizetype pair = opening.indexOf(start);
    const QChar end = pair >= 0 ? closing.at(pair) : start;
    for (qsizetype at = i + 2; at + 1 < sql.size(); ++at) {
        if (sql.at(at) == end && sql.at(at + 1) == QLatin1Char('\'')) {
            i = at + 2;
            return true;
        }
    }
    return false;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The text's tokens; false when a literal, a quoted name or a comment never ends (such a text is
// left to the database to refuse).
bool tokenize(const QString &sql, QList<Token> &tokens)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        Kind kind = Kind::Other;
        bool quoted = false;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            kind = Kind::Blank;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                i = n;
            kind = Kind::Blank;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return false;
            i = close + 2;
            kind = Kind::Blank;
        } else if (c == QLatin1Char('\'')) {
            if (!skipQuoted(sql, i, c))
                return false;
            kind = Kind::Literal;
        } else if (c == QLatin1Char('"')) {
            if (!skipQuoted(sql, i, c))
                return false;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && isWordCharacter(sql.at(i)))
                ++i;
            kind = Kind::Word;
            if (i - start == 1 && (c == QLatin1Char('q') || c == QLatin1Char('Q')) && i < n && sql.at(i) == QLatin1Char('\'')) {
                if (!skipAlternativeQuoted(sql, i))
                    return false;
                kind = Kind::Literal;
                quoted = true;
            }
        } else if (c.isDigit()) {
            while (i < n && (isWordCharacter(sql.at(i)) || sql.at(i) == QLatin1Char('.')))
                ++i;
        } else {
            ++i;
            if (c == QLatin1Char('('))
                kind = Kind::Open;
            else if (c == QLatin1Char(')'))
                kind = Kind::Close;
            else if (c == QLatin1Char('?'))
                kind = Kind::Marker;
        }
        tokens.append({kind, start, i, quoted});
    }
    return true;
}

// A parameter holds a text of at most this many characters (32765 bytes in UTF-8).
constexpr qsizetype longestParameter = 8191;

// The cast a lifted literal becomes. A literal is a CHAR of its own length in the connection's
// character set (UTF-8: CompanyDatabase opens every connection so); a VARCHAR at least as long
// holds the same characters, and Firebird compares texts without regard to trailing blanks. The
// lengths are rounded up so that texts whose literals differ a little in length share a shape.
QString parameterFor(qsizetype characters)
{
    const qsizetype room = std::min<qsizetype>(longestParameter, std::max<qsizetype>(32, std::bit_ceil(size_t(characters))));
    return "CAST(? AS VARCHAR("_L1 + QString::number(room) + ") CHARACTER SET UTF8)"_L1;
}

qsizetype characterCount(const QString &text)
{
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// A word of the text in upper case, to compare with the keywords. An ASCII word as long as a
// keyword at most is upper-cased on the stack; any other goes through QString::toUpper, which may
// also turn a letter of another script into an ASCII one.
class UpperWord
{
public:
    explicit UpperWord(QStringView word)
    {
        if (word.size() <= qsizetype(sizeof m_ascii)) {
            qsizetype n = 0;
            for (; n < word.size() && word[n].unicode() < 0x80; ++n) {
                const char c = char(word[n].unicode());
                m_ascii[n] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            }
            if (n == word.size()) {
                m_view = QLatin1StringView(m_ascii, n);
                return;
            }
        } else if (std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            return; // longer than any keyword: equal to none
        }
        m_other = word.toString().toUpper();
        m_isOther = true;
    }

    bool operator==(QLatin1StringView keyword) const { return m_isOther ? m_other == keyword : m_view == keyword; }

    template <size_t N>
    bool isOneOf(const QLatin1StringView (&keywords)[N]) const
    {
        return std::any_of(std::begin(keywords), std::end(keywords), [this](QLatin1StringView k) { return *this == k; });
    }

private:
    char m_ascii[10]; // "CONTAINING"
    QLatin1StringView m_view;
    QString m_other;
    bool m_isOther = false;
};

bool isWord(const QString &sql, const Token *token, QLatin1StringView word)
{
    return token && token->kind == Kind::Word && QStringView(sql).sliced(token->begin, token->end - token->begin).compare(word, Qt::CaseInsensitive) == 0;
}

// A literal whose type its neighbour gives: DATE '...', _UTF8'...', X'...'.
bool isTyped(const QString &sql, const Token &literal, const Token *previous)
{
    if (literal.quoted)
        return true;
    if (!previous || previous->kind != Kind::Word)
        return false;
    if (previous->end == literal.begin || sql.at(previous->begin) == QLatin1Char('_'))
        return true;
    return isWord(sql, previous, QLatin1StringView("DATE")) || isWord(sql, previous, QLatin1StringView("TIME"))
        || isWord(sql, previous, QLatin1StringView("TIMESTAMP"));
}

} // namespace

SelectShape SelectShape::of(const QString &sql)
{
    QList<Token> tokens;
    tokens.reserve(sql.size() / 2 + 1);
    if (!tokenize(sql, tokens))
        return {};
    // A caller's own parameter marker is refused as it always was, by running the text as written.
    if (std::any_of(tokens.cbegin(), tokens.cend(), [](const Token &token) { return token.kind == Kind::Marker; }))
        return {};
    const auto first = std::find_if(tokens.cbegin(), tokens.cend(), [](const Token &token) { return token.kind != Kind::Blank; });
    if (first == tokens.cend() || !isWord(sql, &*first, QLatin1StringView("SELECT")))
        return {};

    static constexpr QLatin1StringView ends[] = {"GROUP"_L1, "HAVING"_L1, "ORDER"_L1, "UNION"_L1, "PLAN"_L1,
                                                 "ROWS"_L1,  "FOR"_L1,    "WITH"_L1,  "OFFSET"_L1, "FETCH"_L1};
    static constexpr QLatin1StringView patterns[] = {"LIKE"_L1, "SIMILAR"_L1, "CONTAINING"_L1, "ESCAPE"_L1};
    SelectShape shape;
    qsizetype copied = 0;
    int depth = 0;
    bool filtering = false;
    int patternDepth = -1; // the depth of the pattern being read, whose literals stay
    const Token *previous = nullptr; // the last token that is not a blank
    for (const Token &token : tokens) {
        if (token.kind == Kind::Open) {
            ++depth;
        } else if (token.kind == Kind::Close) {
            --depth;
            if (patternDepth > depth)
                patternDepth = -1;
        } else if (token.kind == Kind::Word) {
            const UpperWord word(QStringView(sql).sliced(token.begin, token.end - token.begin));
            if (depth == 0 && word.isOneOf(ends) && !(word == "WITH"_L1 && isWord(sql, previous, QLatin1StringView("STARTING"))))
                break;
            if (depth == 0 && word == "WHERE"_L1)
                filtering = true;
            else if (word.isOneOf(patterns))
                patternDepth = depth;
            else if (depth == patternDepth && (word == "AND"_L1 || word == "OR"_L1))
                patternDepth = -1;
        } else if (token.kind == Kind::Literal && filtering && patternDepth < 0 && !isTyped(sql, token, previous)) {
            QString value = sql.sliced(token.begin + 1, token.end - token.begin - 2);
            value.replace(QLatin1String("''"), QLatin1String("'"));
            const qsizetype characters = characterCount(value);
            if (characters <= longestParameter) {
                shape.text += QStringView(sql).sliced(copied, token.begin - copied);
                shape.text += parameterFor(characters);
                shape.values << value;
                copied = token.end;
            }
        }
        if (token.kind != Kind::Blank)
            previous = &token;
    }
    if (shape.values.isEmpty())
        return {};
    shape.text += QStringView(sql).sliced(copied);
    return shape;
}
