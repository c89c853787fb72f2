/*
 * Turns RTF bytes into plain text or HTML in one forward pass. The parser keeps a stack of formats
 * that mirrors the open groups and hands visible text and breaks to a Sink of callbacks; the two
 * public functions differ in the callbacks they supply. Bytes from \'hh are gathered and decoded
 * together, so code that emits text, a break or a change of bold, italic or underline flushes them
 * first, or the output would come out of order.
 */
#include "RtfReader.h"

#include "AppError.h"

#include <QSet>
#include <QStringDecoder>

#include <functional>
#include <vector>

namespace {

// Copied onto the stack at '{' and restored at '}', so each field is scoped to its group. In "{\b
// one {\i two} three}" the word two is bold and italic, three is bold again.
struct Format
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;  // inside a destination that is not shown
    int unicodeSkip = 1;  // \ucN: fallback characters after each \uN
    bool operator==(const Format &o) const = default;
};

// What the parser hands on: text in a format, or a break.
struct Sink
{
    // Text and breaks from hidden groups are filtered out before these callbacks, so a sink need
    // not test the hidden flag.
    std::function<void(const QString &, const Format &)> text;
    std::function<void()> paragraph;
    std::function<void()> lineBreak;
};

// Matched with letter case, and just for the first word of a group. A field's instruction
// (fldinst) is listed but its result (fldrslt) is not, so a hyperlink shows its visible text.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
        "headerl", "headerr", "headerf", "footerl", "footerr", "footerf", "listtable",
        "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "filetbl", "revtbl", "fldinst",
        "pntext", "pntxta", "pntxtb", "footnote", "nonshppict", "mmathPr", "listtext"};
    return names;
}

class Parser
{
public:
    Parser(const QByteArray &data, const Sink &sink) : m_data(data), m_sink(sink) {}

    void run()
    {
        if (!RtfReader::looksLikeRtf(m_data))
            throw AppError(QStringLiteral("The file is not rich text (RTF)."));
        if (m_data.size() > RtfReader::kMaxInputBytes)
            throw AppError(QStringLiteral("The rich text is too large to show."));
        std::vector<Format> stack;
        Format current;
        // The check above has found "{\rtf" behind optional white space, so a brace exists and
        // this cannot be -1.
        m_pos = m_data.indexOf('{');
        while (m_pos < m_data.size()) {
            const char c = m_data.at(m_pos);
            if (c == '{') {
                ++m_pos;
                flushBytes();
                // The limit counts open groups: 200 may be open at once and the next '{' raises.
                if (static_cast<int>(stack.size()) >= RtfReader::kMaxDepth)
                    throw AppError(QStringLiteral("The rich text is nested too deeply."));
                // The format is saved but not reset, so a nested group starts with its parent's
                // format. A group inside a hidden one is therefore hidden too.
                stack.push_back(current);
                m_groupStart = true;
            } else if (c == '}') {
                ++m_pos;
                flushBytes();
                if (stack.empty())
                    break;
                current = stack.back();
                stack.pop_back();
                m_groupStart = false;
                if (stack.empty())
                    break; // the closing brace of the document; anything after it is ignored
            } else if (c == '\\') {
                ++m_pos;
                controlWord(current);
                // Cleared after the call, because controlWord has to see whether this is the
                // group's first word.
                m_groupStart = false;
            } else if (c == '\r' || c == '\n') {
                // A raw line break merely wraps the source and is not text. m_groupStart is left
                // alone, so a destination name on the line after its brace is still recognised.
                ++m_pos;
            } else {
                ++m_pos;
                m_groupStart = false;
                if (consumeSkip())
                    continue;
                flushBytes();
                emitText(QString(QLatin1Char(c)), current);
            }
        }
        flushBytes();
    }

private:
    void controlWord(Format &fmt)
    {
        if (m_pos >= m_data.size())
            return;
        const char c = m_data.at(m_pos);
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c, fmt);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && isLetter(m_data.at(m_pos)) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_data.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        if (m_pos < m_data.size() && (m_data.at(m_pos) == '-' || isDigit(m_data.at(m_pos)))) {
            const qsizetype numStart = m_pos;
            ++m_pos;
            while (m_pos < m_data.size() && isDigit(m_data.at(m_pos)) && m_pos - numStart < 11)
                ++m_pos;
            // A lone '-' or a number beyond int fails the conversion and counts as no parameter.
            // The limit of 11 characters just fits "-2147483648".
            param = m_data.mid(numStart, m_pos - numStart).toInt(&hasParam);
        }
        // In "\b0 text" this blank ends the word; left in place, it would show up as a leading
        // space.
        if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
            ++m_pos; // the delimiter blank belongs to the word
        applyWord(word, hasParam, param, fmt);
    }

    void controlSymbol(char c, Format &fmt)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (!consumeSkip()) {
                flushBytes();
                emitText(QString(QLatin1Char(c)), fmt);
            }
            break;
        case '~':
            flushBytes();
            emitText(QString(QChar(0x00A0)), fmt);
            break;
        case '_':
            flushBytes();
            emitText(QString(QChar(0x2011)), fmt);
            break;
        case '*':
            if (m_groupStart)
                fmt.hidden = true; // an optional destination this reader does not know
            break;
        case '\'':
            hexByte(fmt);
            break;
        // A backslash before a line break means the same as \par. With CR LF the CR gives the
        // paragraph and run() then drops the LF, so there is one break, not two.
        case '\r':
        case '\n':
            flushBytes();
            if (!fmt.hidden)
                m_sink.paragraph();
            break;
        default:
            break; // \- optional hyphen, \| and \: formula marks
        }
    }

    void hexByte(Format &fmt)
    {
        // Input that ends inside \'hh moves to the end, which stops run() without an error.
        if (m_pos + 2 > m_data.size()) {
            m_pos = m_data.size();
            return;
        }
        bool ok = false;
        const int value = m_data.mid(m_pos, 2).toInt(&ok, 16);
        m_pos += 2;
        if (!ok || consumeSkip())
            return;
        m_pendingBytes.append(static_cast<char>(value));
        // flushBytes gets no format of its own, so the bytes carry theirs. One format is enough
        // for the whole run, as changes of style flush before they take effect.
        m_pendingFormat = fmt;
    }

    void applyWord(const QByteArray &word, bool hasParam, int param, Format &fmt)
    {
        if (m_groupStart && skippedDestinations().contains(word)) {
            fmt.hidden = true;
            return;
        }
        if (word == "u") {
            flushBytes();
            int code = param;
            if (code < 0)
                code += 65536;
            if (code < 0 || code > 0xFFFF)
                code = QChar::ReplacementCharacter;
            emitText(QString(QChar(static_cast<char16_t>(code))), fmt);
            m_skip = fmt.unicodeSkip;
            return;
        }
        // A whole control word counts as one fallback character and is dropped without effect.
        if (consumeSkip())
            return;
        if (word == "par" || word == "sect" || word == "page") {
            flushBytes();
            if (!fmt.hidden)
                m_sink.paragraph();
        } else if (word == "line") {
            flushBytes();
            if (!fmt.hidden)
                m_sink.lineBreak();
        } else if (word == "tab") {
            emitSymbol(QStringLiteral("\t"), fmt);
        } else if (word == "emdash") {
            emitSymbol(QString(QChar(0x2014)), fmt);
        } else if (word == "endash") {
            emitSymbol(QString(QChar(0x2013)), fmt);
        } else if (word == "bullet") {
            emitSymbol(QString(QChar(0x2022)), fmt);
        } else if (word == "lquote") {
            emitSymbol(QString(QChar(0x2018)), fmt);
        } else if (word == "rquote") {
            emitSymbol(QString(QChar(0x2019)), fmt);
        } else if (word == "ldblquote") {
            emitSymbol(QString(QChar(0x201C)), fmt);
        } else if (word == "rdblquote") {
            emitSymbol(QString(QChar(0x201D)), fmt);
        } else if (word == "b") {
            flushBytes();
            // Bare \b and \b1 switch bold on, \b0 switches it off; italic and underline below work
            // alike.
            fmt.bold = !hasParam || param != 0;
        } else if (word == "i") {
            flushBytes();
            fmt.italic = !hasParam || param != 0;
        } else if (word == "ul") {
            flushBytes();
            fmt.underline = !hasParam || param != 0;
        } else if (word == "ulnone") {
            flushBytes();
            fmt.underline = false;
        } else if (word == "plain") {
            flushBytes();
            fmt.bold = fmt.italic = fmt.underline = false;
        } else if (word == "uc" && hasParam) {
            // The bound keeps a negative or huge count from swallowing the text that follows.
            fmt.unicodeSkip = qBound(0, param, 8);
        } else if (word == "ansicpg" && hasParam) {
            setCodePage(param);
        } else if (word == "bin" && hasParam && param > 0) {
            // Braces and backslashes in the data would upset the group stack if they were parsed.
            // A length past the end stops at the end.
            m_pos = qMin(m_data.size(), m_pos + param); // binary data is never text
        }
    }

    void emitSymbol(const QString &text, const Format &fmt)
    {
        flushBytes();
        emitText(text, fmt);
    }

    void emitText(const QString &text, const Format &fmt)
    {
        if (!fmt.hidden)
            m_sink.text(text, fmt);
    }

    // Bytes written as \'hh belong together (a character of a multi-byte code page can take two).
    void flushBytes()
    {
        if (m_pendingBytes.isEmpty())
            return;
        QString text;
        if (m_decoderName.isEmpty()) {
            text = QString::fromLatin1(m_pendingBytes);
        } else {
            // Tested again here because the initial windows-1252 does not pass through
            // setCodePage. A new decoder for each run keeps a broken sequence from affecting the
            // next one.
            QStringDecoder decoder(m_decoderName.constData());
            text = decoder.isValid() ? decoder.decode(m_pendingBytes) : QString::fromLatin1(m_pendingBytes);
        }
        m_pendingBytes.clear();
        emitText(text, m_pendingFormat);
    }

    void setCodePage(int codePage)
    {
        // 1251 gives "windows-1251". A name the decoder does not know is cleared, and an empty
        // name makes flushBytes read the bytes as Latin-1.
        m_decoderName = codePage == 65001 ? QByteArray("UTF-8") : "windows-" + QByteArray::number(codePage);
        if (!QStringDecoder(m_decoderName.constData()).isValid())
            m_decoderName.clear();
    }

    bool consumeSkip()
    {
        if (m_skip <= 0)
            return false;
        --m_skip;
        return true;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Both are references, so the caller's data and sink must outlive run().
    const QByteArray &m_data;
    const Sink &m_sink;
    qsizetype m_pos = 0;
    int m_skip = 0;
    bool m_groupStart = false;
    QByteArray m_pendingBytes;
    Format m_pendingFormat;
    QByteArray m_decoderName = "windows-1252";
};

} // namespace

namespace RtfReader {

bool looksLikeRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size() && (data.at(i) == ' ' || data.at(i) == '\r' || data.at(i) == '\n' || data.at(i) == '\t'))
        ++i;
    // Input shorter than five bytes, empty input included, yields a shorter piece and so compares
    // unequal.
    return data.mid(i, 5) == "{\\rtf";
}

QString toPlainText(const QByteArray &rtf)
{
    QString out;
    Sink sink;
    sink.text = [&](const QString &text, const Format &) { out += text; };
    sink.paragraph = [&] { out += QLatin1Char('\n'); };
    sink.lineBreak = [&] { out += QLatin1Char('\n'); };
    Parser(rtf, sink).run();
    return out;
}

QString toHtml(const QByteArray &rtf)
{
    QString out = QStringLiteral("<p>");
    // The tags now open in out. Going from bold to bold italic writes "</b><b><i>": closing all of
    // them in reverse order and opening again keeps the tags properly nested.
    Format open;
    auto closeTags = [&] {
        if (open.underline)
            out += QLatin1String("</u>");
        if (open.italic)
            out += QLatin1String("</i>");
        if (open.bold)
            out += QLatin1String("</b>");
        open = Format();
    };
    Sink sink;
    sink.text = [&](const QString &text, const Format &fmt) {
        if (fmt.bold != open.bold || fmt.italic != open.italic || fmt.underline != open.underline) {
            closeTags();
            if (fmt.bold)
                out += QLatin1String("<b>");
            if (fmt.italic)
                out += QLatin1String("<i>");
            if (fmt.underline)
                out += QLatin1String("<u>");
            open.bold = fmt.bold;
            open.italic = fmt.italic;
            open.underline = fmt.underline;
        }
        // Escaping comes first; the other way round, the '&' of "&emsp;" would itself be escaped.
        out += text.toHtmlEscaped().replace(QLatin1Char('\t'), QLatin1String("&emsp;"));
    };
    sink.paragraph = [&] {
        // Inline tags must not span a paragraph. closeTags also resets open, so the next text
        // opens its tags again inside the new one.
        closeTags();
        out += QLatin1String("</p>\n<p>");
    };
    sink.lineBreak = [&] {
        closeTags();
        out += QLatin1String("<br>");
    };
    Parser(rtf, sink).run();
    closeTags();
    out += QLatin1String("</p>");
    return out;
}

} // namespace RtfReader
