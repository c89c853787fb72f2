/*
 * Compiles a filter text into a condition tree once, then tests stored rows against it. The
 * constructor runs a recursive descent parser that reads one token at a time and builds nodes
 * owned by their parents. matches() walks that tree, using test() for conditions and value() for
 * operands. Field names become column indexes during parsing, so the tree fits only rows laid out
 * like the definitions it was built from. Syntax errors and unknown fields throw AppError from the
 * constructor.
 */
#include "FilterExpression.h"

#include "AppError.h"
#include "RowStore.h"

#include <QLocale>

namespace {

// kind tells which member counts: text for Text, number for Number. A default Value is Null with
// an empty text, and LIKE relies on that emptiness.
struct Value
{
    enum Kind { Null, Text, Number } kind = Null;
    QString text;
    double number = 0;
};

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// text holds the content without its quotes or brackets. pos is the zero-based start of the token
// in the filter.
struct Token
{
    enum Type { End, Ident, String, Number, Symbol } type = End;
    QString text;
    qsizetype pos = 0;
};

// The whole text must fit the pattern, and letter case counts. '_' takes exactly one QChar, '%'
// any number including none.
bool likeMatch(QStringView s, QStringView p)
{
    // Greedy wildcard match with one backtrack point for the last '%'.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('_') || (p[pi] != QLatin1Char('%') && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            // Let the last '%' take one more character and retry what follows it. With "abcbc" and
            // "a%bc", the first "bc" fits but leaves text over; '%' then grows to "b" and to "bc",
            // after which the final "bc" ends both strings together.
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Remaining '%' signs may stand for nothing, so "abc" fits "abc%".
    while (pi < p.size() && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

} // namespace

// The type decides which members count. Or, And, Compare and Like use both children; Not, IsNull,
// Upper and Lower use a alone. Field uses field and kind, Literal uses literal, and negate serves
// IsNull and Like.
struct FilterExpression::Node
{
    enum Type { Or, And, Not, Compare, Like, IsNull, Field, Upper, Lower, Literal } type;
    Op op = Op::Eq;
    bool negate = false;
    std::unique_ptr<Node> a, b;
    int field = -1;
    ValueKind kind = ValueKind::Text;
    Value literal;

    explicit Node(Type t) : type(t) {}

    Value value(const RowStore &rows, int row) const
    {
        switch (type) {
        case Field: {
            Value v;
            if (rows.isNull(row, field))
                return v;
            // Only Integer and Float columns yield numbers. Other kinds, dates and booleans among
            // them, take part as the text RowStore gives for them.
            if (kind == ValueKind::Integer || kind == ValueKind::Float) {
                v.kind = Value::Number;
                const QVariant x = rows.value(row, field);
                v.number = x.toDouble();
            } else {
                v.kind = Value::Text;
                v.text = rows.text(row, field);
            }
            return v;
        }
        case Upper:
        case Lower: {
            Value v = a->value(rows, row);
            // A number turns into text, so UPPER(12.50) yields the text "12.5". A Null stays Null,
            // so IS NULL still works on the result.
            if (v.kind == Value::Number) {
                v.kind = Value::Text;
                v.text = QString::number(v.number, 'g', 15);
            }
            v.text = type == Upper ? v.text.toUpper() : v.text.toLower();
            return v;
        }
        case Literal:
            return literal;
        default:
            return {};
        }
    }

    // Returns -1, 0 or 1. comparable turns false when a Null meets a number or another Null; the
    // result 0 then does not mean equal.
    static int compareValues(const Value &x, const Value &y, bool *comparable)
    {
        *comparable = true;
        Value l = x, r = y;
        // A Null field against a text reads as the empty text.
        if (l.kind == Value::Null && r.kind == Value::Text)
            l.kind = Value::Text;
        if (r.kind == Value::Null && l.kind == Value::Text)
            r.kind = Value::Text;
        if (l.kind == Value::Null || r.kind == Value::Null) {
            *comparable = false;
            return 0;
        }
        // For an integer 10 against '9' the text parses, and 10 > 9 holds, whereas as texts "10"
        // would sort before "9". Against 'abc' the 10 becomes "10" and both compare as texts.
        if (l.kind != r.kind) {
            // A number against a text: numerically when the text is a number, else as texts.
            Value &t = l.kind == Value::Text ? l : r;
            bool ok = false;
            const double n = QLocale::c().toDouble(t.text.trimmed(), &ok);
            if (ok) {
                t.kind = Value::Number;
                t.number = n;
            } else {
                Value &num = l.kind == Value::Number ? l : r;
                num.kind = Value::Text;
                num.text = QString::number(num.number, 'g', 15);
            }
        }
        if (l.kind == Value::Number)
            return l.number < r.number ? -1 : (r.number < l.number ? 1 : 0);
        // Letter case counts here, so 'Ab' = 'ab' is false unless both sides go through UPPER or
        // LOWER.
        const int c = l.text.compare(r.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    // Logic has two values only. Amount <> 5 is false when the numeric Amount is Null, and NOT
    // over that comparison is therefore true.
    bool test(const RowStore &rows, int row) const
    {
        switch (type) {
        case Or:
            return a->test(rows, row) || b->test(rows, row);
        case And:
            return a->test(rows, row) && b->test(rows, row);
        case Not:
            return !a->test(rows, row);
        case IsNull:
            // Comparing with negate flips the answer when it is set, which serves IS NOT NULL;
            // LIKE does the same.
            return (a->value(rows, row).kind == Value::Null) != negate;
        case Like: {
            Value v = a->value(rows, row);
            const Value p = b->value(rows, row);
            // A Null operand keeps its empty text, so it fits '%' and also passes NOT LIKE 'A%'.
            if (v.kind == Value::Number)
                v.text = QString::number(v.number, 'g', 15);
            return likeMatch(v.text, p.text) != negate;
        }
        case Compare: {
            bool comparable = false;
            const int c = compareValues(a->value(rows, row), b->value(rows, row), &comparable);
            if (!comparable)
                return false;
            switch (op) {
            case Op::Eq: return c == 0;
            case Op::Ne: return c != 0;
            case Op::Lt: return c < 0;
            case Op::Le: return c <= 0;
            case Op::Gt: return c > 0;
            case Op::Ge: return c >= 0;
            }
            return false;
        }
        default:
            return false;
        }
    }
};

namespace {

using Node = FilterExpression::Node;
using NodePtr = std::unique_ptr<Node>;

// Precedence lies in the call chain from parseOr() through parseAnd() and parseNot() down to
// parseComparison() and parseOperand(). A=1 OR B=2 AND C=3 thus groups as A=1 OR (B=2 AND C=3).
// Each routine starts with its first token in m_tok and leaves there the first token it did not
// use.
class Parser
{
public:
    // Loads the first token so that parse() can look at m_tok at once; a bad first token already
    // throws here. Text and definitions are held by reference and must outlive the parser.
    Parser(const QString &text, const std::vector<FieldDef> &defs) : m_text(text), m_defs(defs) { advance(); }

    NodePtr parse()
    {
        NodePtr n = parseOr();
        // Leftover tokens are an error; otherwise A = 1 B would pass as A = 1.
        if (m_tok.type != Token::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_tok.text));
        return n;
    }

private:
    // Reports the current token's start, counted from 1. Because it never returns, the callers'
    // final else branches need not set op or t.
    [[noreturn]] void fail(const QString &what) const
    {
        throw AppError(QStringLiteral("Filter \"%1\" cannot be used: %2 at position %3")
                           .arg(m_text.trimmed(), what)
                           .arg(m_tok.pos + 1));
    }

    bool isKeyword(const char *word) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *sym) const { return m_tok.type == Token::Symbol && m_tok.text == QLatin1String(sym); }

    void advance()
    {
        const QString &s = m_text;
        while (m_pos < s.size() && s[m_pos].isSpace())
            ++m_pos;
        // Reset and positioned before any scanning, so that fail() points at the start of the
        // token being read. At the end of the text the default type End remains, however often
        // this is called.
        m_tok = Token();
        m_tok.pos = m_pos;
        if (m_pos >= s.size())
            return;
        const QChar c = s[m_pos];
        if (c == QLatin1Char('\'')) {
            QString out;
            ++m_pos;
            for (;;) {
                if (m_pos >= s.size())
                    fail(QStringLiteral("unterminated text"));
                if (s[m_pos] == QLatin1Char('\'')) {
                    // A doubled quote is one quote inside the text: 'O''Brien' gives O'Brien.
                    if (m_pos + 1 < s.size() && s[m_pos + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                out += s[m_pos++];
            }
            m_tok.type = Token::String;
            m_tok.text = out;
        } else if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < s.size() && s[m_pos + 1].isDigit())) {
            const qsizetype start = m_pos;
            // Gathers digits and dots without judging them; 1.2.3 becomes one token, which
            // parseOperand() rejects as a bad number.
            while (m_pos < s.size() && (s[m_pos].isDigit() || s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_tok.type = Token::Number;
            m_tok.text = s.mid(start, m_pos - start);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = m_pos;
            while (m_pos < s.size() && (s[m_pos].isLetterOrNumber() || s[m_pos] == QLatin1Char('_')))
                ++m_pos;
            m_tok.type = Token::Ident;
            m_tok.text = s.mid(start, m_pos - start);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype end = s.indexOf(close, m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated field name"));
            m_tok.type = Token::Ident;
            m_tok.text = s.mid(m_pos + 1, end - m_pos - 1);
            // Lets parseOperand() take [Null] or "Upper" as a field name rather than as NULL or a
            // function. The return below skips the reset at the end of this method.
            m_quotedIdent = true;
            m_pos = end + 1;
            return;
        } else {
            // Two-character symbols come before their one-character beginnings; otherwise <= would
            // be read as < followed by =.
            static const char *const symbols[] = {"<>", "<=", ">=", "!=", "=", "<", ">", "(", ")", "-"};
            for (const char *sym : symbols) {
                const QLatin1String l(sym);
                if (QStringView(s).mid(m_pos).startsWith(l)) {
                    m_tok.type = Token::Symbol;
                    m_tok.text = l;
                    m_pos += l.size();
                    return;
                }
            }
            fail(QStringLiteral("unexpected '%1'").arg(c));
        }
        m_quotedIdent = false;
    }

    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        while (isKeyword("OR")) {
            advance();
            auto n = std::make_unique<Node>(Node::Or);
            n->a = std::move(left);
            n->b = parseAnd();
            // The finished node becomes the left side of the next one, so A OR B OR C groups as (A
            // OR B) OR C.
            left = std::move(n);
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (isKeyword("AND")) {
            advance();
            auto n = std::make_unique<Node>(Node::And);
            n->a = std::move(left);
            n->b = parseNot();
            left = std::move(n);
        }
        return left;
    }

    // NOT takes one whole comparison or group: NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
    // Calling itself allows repeated NOTs.
    NodePtr parseNot()
    {
        if (isKeyword("NOT")) {
            advance();
            auto n = std::make_unique<Node>(Node::Not);
            n->a = parseNot();
            return n;
        }
        // Parentheses hold conditions, not operands: (A) = 1 fails at the closing parenthesis,
        // where a comparison is expected.
        if (isSymbol("(")) {
            advance();
            NodePtr inner = parseOr();
            if (!isSymbol(")"))
                fail(QStringLiteral("')' expected"));
            advance();
            return inner;
        }
        return parseComparison();
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseOperand();
        if (isKeyword("IS")) {
            advance();
            auto n = std::make_unique<Node>(Node::IsNull);
            if (isKeyword("NOT")) {
                n->negate = true;
                advance();
            }
            if (!isKeyword("NULL"))
                fail(QStringLiteral("NULL expected"));
            advance();
            n->a = std::move(left);
            return n;
        }
        bool negate = false;
        // After an operand NOT can only introduce LIKE; a NOT before the operand was already taken
        // by parseNot().
        if (isKeyword("NOT")) {
            negate = true;
            advance();
            if (!isKeyword("LIKE"))
                fail(QStringLiteral("LIKE expected"));
        }
        if (isKeyword("LIKE")) {
            advance();
            auto n = std::make_unique<Node>(Node::Like);
            n->negate = negate;
            n->a = std::move(left);
            n->b = parseOperand();
            return n;
        }
        if (m_tok.type != Token::Symbol)
            fail(QStringLiteral("comparison expected"));
        Op op;
        if (m_tok.text == QLatin1String("="))
            op = Op::Eq;
        else if (m_tok.text == QLatin1String("<>") || m_tok.text == QLatin1String("!="))
            op = Op::Ne;
        else if (m_tok.text == QLatin1String("<"))
            op = Op::Lt;
        else if (m_tok.text == QLatin1String("<="))
            op = Op::Le;
        else if (m_tok.text == QLatin1String(">"))
            op = Op::Gt;
        else if (m_tok.text == QLatin1String(">="))
            op = Op::Ge;
        else
            fail(QStringLiteral("comparison expected"));
        advance();
        auto n = std::make_unique<Node>(Node::Compare);
        n->op = op;
        n->a = std::move(left);
        n->b = parseOperand();
        return n;
    }

    NodePtr parseOperand()
    {
        if (m_tok.type == Token::String) {
            auto n = std::make_unique<Node>(Node::Literal);
            n->literal.kind = Value::Text;
            n->literal.text = m_tok.text;
            advance();
            return n;
        }
        bool minus = false;
        // The sign is a token of its own and is accepted only before a number, so -Amount is
        // rejected.
        if (isSymbol("-")) {
            minus = true;
            advance();
            if (m_tok.type != Token::Number)
                fail(QStringLiteral("number expected"));
        }
        if (m_tok.type == Token::Number) {
            bool ok = false;
            // The C locale keeps the dot as decimal separator whatever the user's settings.
            const double v = QLocale::c().toDouble(m_tok.text, &ok);
            if (!ok)
                fail(QStringLiteral("bad number '%1'").arg(m_tok.text));
            auto n = std::make_unique<Node>(Node::Literal);
            n->literal.kind = Value::Number;
            n->literal.number = minus ? -v : v;
            advance();
            return n;
        }
        if (m_tok.type != Token::Ident)
            fail(QStringLiteral("field, text or number expected"));
        const QString name = m_tok.text;
        // Copied before advance(), which sets the flag anew for the following token.
        const bool quoted = m_quotedIdent;
        advance();
        if (!quoted && isSymbol("(")) {
            Node::Type t;
            if (name.compare(QLatin1String("UPPER"), Qt::CaseInsensitive) == 0)
                t = Node::Upper;
            else if (name.compare(QLatin1String("LOWER"), Qt::CaseInsensitive) == 0)
                t = Node::Lower;
            else
                fail(QStringLiteral("unknown function '%1'").arg(name));
            advance();
            auto n = std::make_unique<Node>(t);
            // The argument is itself an operand, so calls may nest, as in UPPER(LOWER(Name)).
            n->a = parseOperand();
            if (!isSymbol(")"))
                fail(QStringLiteral("')' expected"));
            advance();
            return n;
        }
        // The literal of a new node is already Null, so nothing needs setting.
        if (!quoted && name.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
            return std::make_unique<Node>(Node::Literal);
        // Names match without regard to case and the first match wins. Its position in the
        // definitions is the column index later passed to RowStore.
        for (size_t i = 0; i < m_defs.size(); ++i) {
            if (m_defs[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                auto n = std::make_unique<Node>(Node::Field);
                n->field = int(i);
                n->kind = valueKindOf(m_defs[i].type);
                return n;
            }
        }
        throw AppError(QStringLiteral("Field '%1' not found").arg(name));
    }

    const QString &m_text;
    const std::vector<FieldDef> &m_defs;
    qsizetype m_pos = 0;
    Token m_tok;
    bool m_quotedIdent = false;
};

} // namespace

// Nodes keep copies of literals and column indexes, so neither text nor defs is needed after
// construction.
FilterExpression::FilterExpression(const QString &text, const std::vector<FieldDef> &defs)
    : m_root(Parser(text, defs).parse())
{
}

// Defaulted here because deleting through std::unique_ptr<Node> needs the complete Node type.
FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const RowStore &rows, int physicalRow) const
{
    return m_root->test(rows, physicalRow);
}
