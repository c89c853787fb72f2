#include "TextSource.h"

#include "AppError.h"
#include "TextHeaderCost.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromCp1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

bool hasUtf16Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The line (from 1) of the first half of a surrogate pair that stands alone in UTF-16 text; 0
// when none does.
qsizetype loneSurrogateLine(QByteArrayView bytes, bool little)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&](qsizetype i) {
        return QChar(little ? char16_t(p[2 * i] | p[2 * i + 1] << 8) : char16_t(p[2 * i] << 8 | p[2 * i + 1]));
    };
    qsizetype line = 1;
    for (qsizetype i = 0; i < units; ++i) {
        const QChar c = unit(i);
        if (c == QLatin1Char('\n'))
            ++line;
        else if (c.isHighSurrogate() && i + 1 < units && unit(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return line;
    }
    return 0;
}

// The length of the UTF-8 character that starts at p, 0 when none does (RFC 3629: no overlong
// forms, no surrogates, nothing beyond U+10FFFF).
int utf8Length(const unsigned char *p, qsizetype left)
{
    const unsigned char lead = p[0];
    const auto follows = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < left && p[i] >= low && p[i] <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const bool second = lead == 0xE0 ? follows(1, 0xA0) : lead == 0xED ? follows(1, 0x80, 0x9F) : follows(1);
        return second && follows(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const bool second = lead == 0xF0 ? follows(1, 0x90) : lead == 0xF4 ? follows(1, 0x80, 0x8F) : follows(1);
        return second && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// Where bytes that are not valid UTF-8 first stop being UTF-8, and whether they hold a character
// of UTF-8 beyond ASCII: if they do, they were written as UTF-8 and the rest is damage, not
// another code page.
struct Utf8Scan
{
    qsizetype invalidAt = -1;
    bool multiByte = false;
};

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    Utf8Scan scan;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size && (scan.invalidAt < 0 || !scan.multiByte);) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8Length(p + i, size - i);
        if (length == 0 && scan.invalidAt < 0)
            scan.invalidAt = i;
        scan.multiByte = scan.multiByte || length > 0;
        i += std::max(length, 1);
    }
    return scan;
}

// Finds the separators and line breaks of a text, and its quotes if asked to, as a mask per 64
// bytes, made 16 bytes at a time where the processor compares them so. A wide file holds a short
// value every few bytes: testing byte by byte would mispredict a branch at the end of nearly every
// value.
template<bool withQuotes>
class StopFinder
{
public:
    StopFinder(const char *begin, const char *end, char separator)
        : m_begin(begin), m_end(end), m_separator(separator)
    {
    }

    // The first byte at or after from that is the separator byte, '\r', '\n' (or '"'); end if none is.
    const char *next(const char *from)
    {
        if (from >= m_end)
            return m_end;
        const char *block = blockOf(from);
        if (block != m_block) {
            m_block = block;
            m_stops = stopsIn(block);
        }
        std::uint64_t stops = m_stops & (~std::uint64_t(0) << (from - block));
        while (stops == 0) {
            block += kBlock;
            if (block >= m_end)
                return m_end;
            m_block = block;
            stops = m_stops = stopsIn(block);
        }
        return block + std::countr_zero(stops);
    }

    // Calls onStop with each stop in [from, to), in order.
    template<typename OnStop>
    void forEach(const char *from, const char *to, OnStop &&onStop) const
    {
        const char *block = blockOf(from);
        std::uint64_t stops = stopsIn(block) & (~std::uint64_t(0) << (from - block));
        while (true) {
            if (to - block < kBlock)
                stops &= (std::uint64_t(1) << (to - block)) - 1;
            for (; stops != 0; stops &= stops - 1)
                onStop(block + std::countr_zero(stops));
            block += kBlock;
            if (block >= to)
                return;
            stops = stopsIn(block);
        }
    }

private:
    static constexpr qsizetype kBlock = 64;

    const char *blockOf(const char *at) const { return at - (at - m_begin) % kBlock; }

    // One bit per byte of the block, in the order of the bytes: set where a stop is.
    std::uint64_t stopsIn(const char *block) const
    {
        const qsizetype size = std::min<qsizetype>(kBlock, m_end - block);
        char tail[kBlock] = {};
        if (size < kBlock)
            block = static_cast<const char *>(std::memcpy(tail, block, size_t(size)));
        std::uint64_t stops = 0;
#if defined(__SSE2__)
        const __m128i separator = _mm_set1_epi8(m_separator), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                      quote = _mm_set1_epi8('"');
        for (int i = 0; i < kBlock / 16; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
            __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, separator),
                                        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
            if constexpr (withQuotes)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, quote));
            stops |= std::uint64_t(std::uint16_t(_mm_movemask_epi8(hits))) << (16 * i);
        }
#else
        for (int i = 0; i < kBlock; ++i)
            stops |= std::uint64_t(block[i] == m_separator || block[i] == '\r' || block[i] == '\n'
                                   || (withQuotes && block[i] == '"'))
                << i;
#endif
        return size < kBlock ? stops & ((std::uint64_t(1) << size) - 1) : stops;
    }

    const char *const m_begin;
    const char *const m_end;
    const char m_separator;
    const char *m_block = nullptr;
    std::uint64_t m_stops = 0;
};

// The next place of one byte from a position that only moves forward, searched again only once
// passed: each byte of the text is searched about once, however the lines end.
class NextByte
{
public:
    NextByte(char byte, const char *end) : m_byte(byte), m_end(end) {}

    const char *from(const char *p)
    {
        if (!m_at || m_at < p) {
            m_at = static_cast<const char *>(std::memchr(p, m_byte, size_t(m_end - p)));
            if (!m_at)
                m_at = m_end;
        }
        return m_at;
    }

private:
    const char m_byte;
    const char *const m_end;
    const char *m_at = nullptr;
};

} // namespace

QString TextSource::decode(const QByteArray &bytes, const QString &name)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (hasUtf16Bom(bytes)) {
        const bool little = bytes.startsWith("\xFF\xFE");
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(2));
        // Qt's decoder reads a lone half without complaint.
        const qsizetype line = loneSurrogateLine(QByteArrayView(bytes).sliced(2), little);
        if (line > 0)
            throw AppError(QStringLiteral("The file %1 cannot be read: line %2 holds half of a UTF-16 surrogate pair, which is "
                                          "no character. Correct the line and load it again.")
                               .arg(name)
                               .arg(line));
        return text;
    }
    if (QByteArrayView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.multiByte) {
        const qsizetype line = QByteArrayView(bytes).first(scan.invalidAt).count('\n') + 1;
        throw AppError(QStringLiteral("The file %1 cannot be read: line %2 holds bytes that are not UTF-8, in a file "
                                      "written in UTF-8. Correct the line, or save the file as UTF-8 again, and load it again.")
                           .arg(name)
                           .arg(line));
    }
    return fromCp1252(bytes);
}

QByteArray TextSource::toUtf8(const QByteArray &bytes, const QString &name)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    if (!hasUtf16Bom(bytes) && QByteArrayView(bytes).isValidUtf8())
        return bytes;
    return decode(bytes, name).toUtf8();
}

TextSource::TextSource(const QString &fileName, QChar separator)
    : m_name(QFileInfo(fileName).completeBaseName()), m_separator(QString(separator).toUtf8())
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    m_text = toUtf8(file.readAll(), QFileInfo(fileName).fileName());
    TextHeaderCost::refuseBeyondBound(m_text, m_separator, QFileInfo(fileName).fileName());
}

TextSource::TextSource(const QByteArray &bytes, const QString &name, QChar separator)
    : m_text(toUtf8(bytes, name)), m_name(name), m_separator(QString(separator).toUtf8())
{
    TextHeaderCost::refuseBeyondBound(m_text, m_separator, name);
}

QStringList TextSource::sheetNames()
{
    return {m_name};
}

void TextSource::readRows(int sheet, const RowHandler &onRow)
{
    QStringList values;
    readRowsUtf8(sheet, [&](int row, std::span<const QByteArrayView> texts) {
        values.clear();
        for (const QByteArrayView text : texts)
            values.append(QString::fromUtf8(text));
        return onRow(row, values);
    });
}

void TextSource::readRowsUtf8(int sheet, const Utf8RowHandler &onRow)
{
    if (sheet != 0)
        throw AppError(QStringLiteral("A text file has one sheet only."));
    const char *p = m_text.constData();
    const char *const end = p + m_text.size();
    const char sep = m_separator.at(0);
    const qsizetype sepSize = m_separator.size();
    const auto atSeparator = [&](const char *at) {
        return *at == sep
            && (sepSize == 1 || (end - at >= sepSize && std::memcmp(at, m_separator.constData(), size_t(sepSize)) == 0));
    };
    StopFinder<false> separators(p, end, sep); // for lines without quotes
    StopFinder<true> stops(p, end, sep);
    NextByte lineFeed('\n', end), carriageReturn('\r', end), quote('"', end);
    const bool plainSeparator = sepSize == 1 && sep != '"' && sep != '\r' && sep != '\n';
    // A line's values lie in the text, but for quoted ones that hold doubled quotes or are followed
    // by more text: those are unquoted into the scratch text, and pointed at once the line is
    // complete and the scratch text stays put.
    struct Quoted
    {
        size_t value;
        size_t start, size;
    };
    std::vector<QByteArrayView> values;
    std::vector<Quoted> quoted;
    std::string scratch;
    const auto quoteFrom = [&](const char *at) {
        at = stops.next(at);
        while (at < end && *at != '"')
            at = stops.next(at + 1);
        return at;
    };
    // One record from p on: values until a line break outside quotes.
    const auto readRecord = [&] {
        quoted.clear();
        scratch.clear();
        bool lineHasValues = false;
        while (true) {
            bool isQuoted = false;
            bool unquoted = false; // the value is being unquoted into the scratch text
            size_t quotedStart = 0;
            QByteArrayView inText; // the value while it lies whole in the text
            if (p < end && *p == '"') {
                isQuoted = true;
                const char *run = ++p; // the part not yet unquoted
                while (true) {
                    const char *q = quoteFrom(p);
                    if (end - q > 1 && q[1] == '"') {
                        if (!unquoted) {
                            unquoted = true;
                            quotedStart = scratch.size();
                        }
                        scratch.append(run, size_t(q + 1 - run));
                        p = run = q + 2;
                        continue;
                    }
                    if (unquoted)
                        scratch.append(run, size_t(q - run));
                    else
                        inText = QByteArrayView(run, q - run);
                    p = q < end ? q + 1 : end;
                    break;
                }
                lineHasValues = true;
            }
            const char *start = p;
            p = stops.next(p);
            // Quotes within a value are its own; the first byte of a separator of more than one
            // byte may start another character.
            while (p < end && *p != '\r' && *p != '\n' && !atSeparator(p))
                p = stops.next(p + 1);
            if (p > start)
                lineHasValues = true;
            const bool separator = p < end && atSeparator(p);
            if (separator || lineHasValues) {
                if (isQuoted && !unquoted && p == start) {
                    values.push_back(inText);
                } else if (isQuoted) {
                    if (!unquoted) {
                        quotedStart = scratch.size();
                        scratch.append(inText.data(), size_t(inText.size()));
                    }
                    scratch.append(start, size_t(p - start));
                    quoted.push_back({values.size(), quotedStart, scratch.size() - quotedStart});
                    values.emplace_back();
                } else {
                    values.emplace_back(start, p - start);
                }
            }
            if (separator) {
                lineHasValues = true;
                p += sepSize;
                continue;
            }
            break;
        }
        if (p < end && *p == '\r')
            ++p;
        if (p < end && *p == '\n')
            ++p;
        for (const Quoted &q : quoted)
            values[q.value] = QByteArrayView(scratch.data() + q.start, qsizetype(q.size));
    };
    int line = 0;
    while (p < end) {
        values.clear();
        const char *const lineEnd = lineFeed.from(p);
        const char *const contentEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        if (plainSeparator && quote.from(p) >= contentEnd && carriageReturn.from(p) >= contentEnd) {
            // Most lines: no quotes, no line break of their own inside, values between separators.
            if (contentEnd > p) {
                const char *start = p;
                separators.forEach(p, contentEnd, [&](const char *separator) {
                    values.emplace_back(start, separator - start);
                    start = separator + 1;
                });
                values.emplace_back(start, contentEnd - start);
            }
            p = lineEnd < end ? lineEnd + 1 : end;
        } else {
            readRecord();
        }
        if (!values.empty() && !onRow(line, values))
            return;
        ++line;
    }
}
