#include "SheetXmlScanner.h"

#include "AppError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kChunk = 256 * 1024;
// A part of a few rows fits in the first refill: a block of kChunk would be mapped and unmapped
// afresh for every part of every small workbook.
constexpr qsizetype kFirstChunk = 16 * 1024;
constexpr qsizetype kMaxTag = 4 * 1024 * 1024;
// nextCell() looks at most this far ahead; longer cells go token by token.
constexpr qsizetype kCellLookahead = 4096;

QByteArrayView localName(QByteArrayView name)
{
    // Names are short: a plain loop beats a library search call.
    const char *data = name.data();
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (data[i] == ':')
            return name.sliced(i + 1);
    }
    return name;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first c in [p, end), or nullptr: memchr without its call, which costs more than the search
// itself on the few bytes of a cell's attribute or value.
const char *findByte(const char *p, const char *end, char c)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), wanted));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p) {
        if (*p == c)
            return p;
    }
    return nullptr;
}

// The '<' that ends a text starting at p, or nullptr; special tells whether the text has entities
// or bytes beyond ASCII.
const char *findTextEnd(const char *p, const char *end, bool &special)
{
    unsigned seen = 0;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned stop = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lt)));
        // movemask of the bytes themselves: their high bits, set from 0x80 on
        const unsigned odd = unsigned(_mm_movemask_epi8(bytes) | _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, amp)));
        if (stop) {
            special = (seen | (odd & ((stop & -stop) - 1))) != 0;
            return p + __builtin_ctz(stop);
        }
        seen |= odd;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '<') {
            special = seen != 0;
            return p;
        }
        seen |= static_cast<unsigned char>(*p) >= 0x80 || *p == '&';
    }
    return nullptr;
}

// Moves p past the literal when the bytes there are the literal.
template<size_t N>
bool startsWith(const char *&p, const char *end, const char (&literal)[N])
{
    constexpr size_t size = N - 1;
    if (end - p < qsizetype(size))
        return false;
    // Eight bytes at a time; the literal's words fold into constants.
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::uint64_t expected = 0;
        std::memcpy(&word, p + i, 8);
        std::memcpy(&expected, literal + i, 8);
        if (word != expected)
            return false;
    }
    for (; i < size; ++i) {
        if (p[i] != literal[i])
            return false;
    }
    p += size;
    return true;
}

} // namespace

SheetXmlScanner::SheetXmlScanner(ZipArchive::Entry &entry, const QString &partName)
    : SheetXmlScanner([&entry](char *data, qint64 maxSize) { return entry.read(data, maxSize); }, partName)
{
}

SheetXmlScanner::SheetXmlScanner(std::function<qint64(char *, qint64)> read, const QString &partName)
    : m_read(std::move(read)), m_part(partName)
{
    // A read may bring fewer bytes than a byte order mark has.
    while (m_buf.size() < 3 && refill()) {
    }
    if (m_buf.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    else if (m_buf.startsWith("\xFF\xFE") || m_buf.startsWith("\xFE\xFF"))
        fail(QStringLiteral("it is not written in UTF-8"));
}

void SheetXmlScanner::fail(const QString &why) const
{
    throw AppError(QStringLiteral("The workbook part %1 is damaged: %2.").arg(m_part, why));
}

bool SheetXmlScanner::refill()
{
    if (m_eof)
        return false;
    // The bytes not yet read move to the front of the same block. QByteArray::remove() would
    // rather advance its start, and the resize() after it then moves to a fresh block of fresh
    // pages: for a large sheet, more time in the kernel than in the scanner.
    if (m_pos > 0) {
        const qsizetype rest = m_buf.size() - m_pos;
        std::memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(rest));
        m_buf.truncate(rest);
        m_pos = 0;
    }
    const qsizetype old = m_buf.size();
    // After a short read the part has most likely ended: the read that shows it is tried in the
    // room the buffer has, not in a larger block taken for nothing (small workbooks, one each).
    const qsizetype room = m_buf.capacity() - old;
    const qsizetype chunk = m_short && room > 0 ? room : (m_chunk = m_chunk == 0 ? kFirstChunk : std::min(m_chunk * 4, kChunk));
    m_buf.reserve(old + chunk);
    m_buf.resize(old + chunk);
    const qint64 got = m_read(m_buf.data() + old, chunk);
    m_buf.resize(old + got);
    m_short = got < chunk;
    if (got == 0)
        m_eof = true;
    return got > 0;
}

// Position just past the terminator of the markup that starts at m_pos; -1 at the end of the data.
// Plain tags end at the first '>' outside quotes.
qsizetype SheetXmlScanner::findTagEnd(qsizetype from, QByteArrayView terminator)
{
    const qsizetype termLen = terminator.size();
    while (true) {
        const qsizetype start = m_pos;
        if (termLen == 1) {
            const char *data = m_buf.constData();
            char quote = 0;
            for (qsizetype i = start + from; i < m_buf.size(); ++i) {
                const char c = data[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    return i + 1;
                }
            }
        } else {
            const qsizetype at = QByteArrayView(m_buf).indexOf(terminator, start + from);
            if (at >= 0)
                return at + termLen;
        }
        if (m_buf.size() - m_pos > kMaxTag)
            fail(QStringLiteral("a tag is implausibly long"));
        if (!refill())
            return -1;
    }
}

void SheetXmlScanner::parseStart(qsizetype begin, qsizetype end)
{
    // begin points after '<', end at '>' (or "/>")
    const char *data = m_buf.constData();
    qsizetype i = begin;
    while (i < end && !isSpace(data[i]))
        ++i;
    const QByteArrayView qualified(data + begin, i - begin);
    if (qualified.isEmpty())
        fail(QStringLiteral("a tag has no name"));
    m_name = localName(qualified);
    m_attributes.clear();
    while (true) {
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end)
            break;
        const qsizetype nameStart = i;
        while (i < end && data[i] != '=' && !isSpace(data[i]))
            ++i;
        const QByteArrayView attrName(data + nameStart, i - nameStart);
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end || data[i] != '=')
            fail(QStringLiteral("an attribute has no value"));
        ++i;
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end || (data[i] != '"' && data[i] != '\''))
            fail(QStringLiteral("an attribute value is not quoted"));
        const char quote = data[i++];
        const qsizetype valueStart = i;
        while (i < end && data[i] != quote)
            ++i;
        if (i >= end)
            fail(QStringLiteral("an attribute value is not closed"));
        m_attributes.emplace_back(localName(attrName), QByteArrayView(data + valueStart, i - valueStart));
        ++i;
    }
    m_stack.emplace_back(qualified.data(), size_t(qualified.size()));
}

SheetXmlScanner::Token SheetXmlScanner::next()
{
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_endName.swap(m_stack.back());
        m_stack.pop_back();
        m_name = localName(QByteArrayView(m_endName.data(), qsizetype(m_endName.size())));
        return Token::End;
    }
    while (true) {
        if (m_pos >= m_buf.size() && !refill()) {
            if (!m_stack.empty())
                fail(QStringLiteral("it ends before its elements are closed"));
            if (!m_sawRoot)
                fail(QStringLiteral("it is empty"));
            return Token::EndOfDocument;
        }
        if (m_buf.at(m_pos) != '<') {
            // Text up to the next tag: a view into the buffer when it is all there (the common
            // case), a copy only when it runs across chunks.
            m_cdata = false;
            m_textPlain = false;
            const qsizetype lt = m_buf.indexOf('<', m_pos);
            if (lt >= 0) {
                m_textView = QByteArrayView(m_buf.constData() + m_pos, lt - m_pos);
                m_pos = lt;
            } else {
                m_text.truncate(0);
                while (true) {
                    const qsizetype next = m_buf.indexOf('<', m_pos);
                    if (next >= 0) {
                        m_text.append(m_buf.constData() + m_pos, next - m_pos);
                        m_pos = next;
                        break;
                    }
                    m_text.append(m_buf.constData() + m_pos, m_buf.size() - m_pos);
                    m_pos = m_buf.size();
                    if (!refill())
                        break;
                }
                m_textView = m_text;
            }
            if (m_stack.empty()) {
                for (const char c : m_textView) {
                    if (!isSpace(c))
                        fail(QStringLiteral("it has text outside its root element"));
                }
                continue;
            }
            return Token::Text;
        }
        // Markup: make sure enough bytes are there to tell what kind.
        while (m_buf.size() - m_pos < 9 && refill()) {
        }
        const char kind = m_pos + 1 < m_buf.size() ? m_buf.at(m_pos + 1) : '\0';
        if (kind == '?') {
            const qsizetype end = findTagEnd(2, "?>");
            if (end < 0)
                fail(QStringLiteral("a processing instruction is not closed"));
            m_pos = end;
            continue;
        }
        if (kind == '!') {
            const QByteArrayView head = QByteArrayView(m_buf).sliced(m_pos);
            if (head.startsWith("<!--")) {
                const qsizetype end = findTagEnd(4, "-->");
                if (end < 0)
                    fail(QStringLiteral("a comment is not closed"));
                m_pos = end;
                continue;
            }
            if (!head.startsWith("<![CDATA["))
                fail(QStringLiteral("it declares a document type, which workbooks never do"));
            const qsizetype end = findTagEnd(9, "]]>");
            if (end < 0)
                fail(QStringLiteral("a CDATA section is not closed"));
            if (m_stack.empty())
                fail(QStringLiteral("it has text outside its root element"));
            m_textView = QByteArrayView(m_buf.constData() + m_pos + 9, end - m_pos - 12);
            m_cdata = true;
            m_textPlain = false;
            m_pos = end;
            return Token::Text;
        }
        const qsizetype end = findTagEnd(1, ">");
        if (end < 0)
            fail(QStringLiteral("a tag is not closed"));
        if (m_buf.at(m_pos + 1) == '/') {
            qsizetype nameEnd = end - 1;
            while (nameEnd > m_pos + 2 && isSpace(m_buf.at(nameEnd - 1)))
                --nameEnd;
            const QByteArrayView closing(m_buf.constData() + m_pos + 2, nameEnd - m_pos - 2);
            if (m_stack.empty() || m_stack.back().size() != size_t(closing.size())
                || std::memcmp(m_stack.back().data(), closing.data(), size_t(closing.size())) != 0)
                fail(QStringLiteral("its tags are not closed in order"));
            m_endName.swap(m_stack.back());
            m_stack.pop_back();
            m_name = localName(QByteArrayView(m_endName.data(), qsizetype(m_endName.size())));
            m_pos = end;
            return Token::End;
        }
        if (m_sawRoot && m_stack.empty())
            fail(QStringLiteral("it has a second root element"));
        m_sawRoot = true;
        const bool selfClosing = m_buf.at(end - 2) == '/';
        parseStart(m_pos + 1, selfClosing ? end - 2 : end - 1);
        m_pendingEnd = selfClosing;
        m_pos = end;
        return Token::Start;
    }
}

bool SheetXmlScanner::nextCell(Cell &cell)
{
    if (m_pendingEnd)
        return false;
    if (m_buf.size() - m_pos < kCellLookahead)
        refill();
    const char *p = m_buf.constData() + m_pos;
    const char *const end = m_buf.constData() + m_buf.size();
    if (end - p < 3 || p[0] != '<' || p[1] != 'c' || !(isSpace(p[2]) || p[2] == '>' || p[2] == '/'))
        return false;
    p += 2;
    cell = Cell();
    // The attributes, as parseStart() reads them; prefixed or repeated ones go token by token.
    while (true) {
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return false;
        if (*p == '>' || *p == '/')
            break;
        const char *name = p;
        qsizetype nameSize = 1;
        if (end - p > 2 && p[1] == '=' && (p[2] == '"' || p[2] == '\'')) {
            p += 2; // the usual x="...": a one-letter name, no blanks around the '='
        } else {
            while (p < end && *p != '=' && *p != ':' && *p != '>' && *p != '/' && !isSpace(*p))
                ++p;
            nameSize = p - name;
            while (p < end && isSpace(*p))
                ++p;
            if (p == end || *p != '=')
                return false;
            ++p;
            while (p < end && isSpace(*p))
                ++p;
            if (p == end || (*p != '"' && *p != '\''))
                return false;
        }
        QByteArrayView *slot = nullptr;
        if (nameSize == 1)
            slot = *name == 'r' ? &cell.ref : *name == 't' ? &cell.type : *name == 's' ? &cell.style : nullptr;
        const char quote = *p++;
        const char *value = p;
        // A search rather than a loop: values differ in length, and a loop's exit is hard to predict.
        p = findByte(p, end, quote);
        if (!p)
            return false;
        if (slot) {
            if (slot->data())
                return false;
            *slot = QByteArrayView(value, p - value);
        }
        ++p;
    }
    QByteArrayView text;
    bool plain = true;
    if (!startsWith(p, end, "/>")) {
        if (!startsWith(p, end, ">"))
            return false;
        if (!startsWith(p, end, "</c>")) {
            cell.inlineText = startsWith(p, end, "<is><t>") || startsWith(p, end, "<is><t xml:space=\"preserve\">");
            if (!cell.inlineText && !startsWith(p, end, "<v>"))
                return false;
            // Up to the next tag, noting whether the text is plain ASCII without entities.
            const char *start = p;
            bool special = false;
            p = findTextEnd(p, end, special);
            if (!p)
                return false;
            text = QByteArrayView(start, p - start);
            plain = !special;
            if (!(cell.inlineText ? startsWith(p, end, "</t></is></c>") : startsWith(p, end, "</v></c>")))
                return false;
        }
    }
    m_textView = text;
    m_textPlain = plain;
    m_cdata = false;
    m_pos = p - m_buf.constData();
    return true;
}

bool SheetXmlScanner::nextStringItem()
{
    if (m_pendingEnd)
        return false;
    if (m_buf.size() - m_pos < kCellLookahead)
        refill();
    const char *p = m_buf.constData() + m_pos;
    const char *const end = m_buf.constData() + m_buf.size();
    if (!startsWith(p, end, "<si>"))
        return false;
    if (!startsWith(p, end, "<t>") && !startsWith(p, end, "<t xml:space=\"preserve\">"))
        return false;
    const char *start = p;
    bool special = false;
    p = findTextEnd(p, end, special);
    if (!p)
        return false;
    const QByteArrayView text(start, p - start);
    if (!startsWith(p, end, "</t></si>"))
        return false;
    m_textView = text;
    m_textPlain = !special;
    m_cdata = false;
    m_pos = p - m_buf.constData();
    return true;
}

bool SheetXmlScanner::appendUtf8(std::string &out) const
{
    // Plain ASCII, the common case, goes as it is; entities and other bytes need a look.
    bool special = false;
    if (!m_textPlain) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_textView.data());
        const char entity = m_cdata ? 0 : '&';
        for (qsizetype i = 0; i < m_textView.size(); ++i)
            special |= bytes[i] >= 0x80 || bytes[i] == entity;
    }
    if (!special) {
        out.append(m_textView.data(), size_t(m_textView.size()));
        return true;
    }
    const QByteArray resolved = m_cdata ? m_textView.toByteArray() : resolveEntities(m_textView);
    if (!QByteArrayView(resolved).isValidUtf8())
        return false;
    out.append(resolved.constData(), size_t(resolved.size()));
    return true;
}

bool SheetXmlScanner::appendXmlText(std::string &out) const
{
    // A plain text may still hold a CR: only entities and bytes beyond ASCII make a text special.
    const bool lineEnd = m_textView.contains('\r');
    bool special = false;
    if (!m_textPlain) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(m_textView.data());
        const char entity = m_cdata ? 0 : '&';
        for (qsizetype i = 0; i < m_textView.size(); ++i)
            special |= bytes[i] >= 0x80 || bytes[i] == entity;
    }
    if (!special && !lineEnd) {
        out.append(m_textView.data(), size_t(m_textView.size()));
        return true;
    }
    // Line ends are normalised before entities are resolved: a &#13; stays a CR.
    QByteArray text = m_textView.toByteArray();
    if (lineEnd)
        text.replace("\r\n", "\n").replace('\r', '\n');
    if (!m_cdata && text.contains('&'))
        text = resolveEntities(text);
    if (!QByteArrayView(text).isValidUtf8())
        return false;
    out.append(text.constData(), size_t(text.size()));
    return true;
}

QByteArray SheetXmlScanner::resolveEntities(QByteArrayView text) const
{
    QByteArray plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '&') {
            plain.append(c);
            continue;
        }
        const qsizetype semi = text.indexOf(';', i);
        if (semi < 0 || semi - i > 12)
            fail(QStringLiteral("an entity is not closed"));
        const QByteArrayView entity = text.sliced(i + 1, semi - i - 1);
        if (entity == "amp")
            plain.append('&');
        else if (entity == "lt")
            plain.append('<');
        else if (entity == "gt")
            plain.append('>');
        else if (entity == "quot")
            plain.append('"');
        else if (entity == "apos")
            plain.append('\'');
        else if (entity.startsWith('#')) {
            bool ok = false;
            const uint code = entity.startsWith("#x") ? entity.sliced(2).toByteArray().toUInt(&ok, 16)
                                                      : entity.sliced(1).toByteArray().toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail(QStringLiteral("a character reference is invalid"));
            const char32_t ucs = code;
            plain.append(QString::fromUcs4(&ucs, 1).toUtf8());
        } else {
            fail(QStringLiteral("it uses an undeclared entity"));
        }
        i = semi;
    }
    return plain;
}

void SheetXmlScanner::skipElement()
{
    const size_t depth = m_stack.size();
    while (true) {
        const Token token = next();
        if (token == Token::End && m_stack.size() < depth)
            return;
        if (token == Token::EndOfDocument)
            return;
    }
}
