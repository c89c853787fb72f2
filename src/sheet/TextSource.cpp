#include "TextSource.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <string>
#include <vector>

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

} // namespace

QString TextSource::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1252(bytes);
}

QByteArray TextSource::toUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    if (!bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString checked = utf8.decode(bytes);
        if (!utf8.hasError())
            return bytes;
    }
    // As the table stores a QString: a lone surrogate of UTF-16 becomes U+FFFD (toUtf8() makes it '?').
    QStringEncoder toUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    return toUtf8.encode(decode(bytes));
}

TextSource::TextSource(const QString &fileName, QChar separator)
    : m_name(QFileInfo(fileName).completeBaseName()), m_separator(QString(separator).toUtf8())
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    m_text = toUtf8(file.readAll());
}

TextSource::TextSource(const QByteArray &bytes, const QString &name, QChar separator)
    : m_text(toUtf8(bytes)), m_name(name), m_separator(QString(separator).toUtf8())
{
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
    const char *const base = m_text.constData();
    const char *p = base;
    const char *const end = p + m_text.size();
    const char sep = m_separator.at(0);
    const qsizetype sepSize = m_separator.size();
    const auto atSeparator = [&](const char *at) {
        return *at == sep
            && (sepSize == 1 || (end - at >= sepSize && std::memcmp(at, m_separator.constData(), size_t(sepSize)) == 0));
    };
    // A line's values: plain ones lie in the text; quoted ones, unquoted, in the scratch text.
    struct Piece
    {
        bool scratch;
        qsizetype start, size;
    };
    std::vector<Piece> pieces;
    std::string scratch;
    std::vector<QByteArrayView> values;
    int line = 0;
    while (p < end) {
        pieces.clear();
        scratch.clear();
        bool lineHasValues = false;
        // One record: values until a line break outside quotes.
        while (true) {
            bool quoted = false;
            size_t quotedStart = 0;
            if (p < end && *p == '"') {
                quoted = true;
                quotedStart = scratch.size();
                ++p;
                while (p < end) {
                    if (*p == '"') {
                        if (p + 1 < end && p[1] == '"') {
                            scratch += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    const char *run = p;
                    while (p < end && *p != '"')
                        ++p;
                    scratch.append(run, size_t(p - run));
                }
                lineHasValues = true;
            }
            const char *start = p;
            while (p < end && *p != '\r' && *p != '\n' && !atSeparator(p))
                ++p;
            if (p > start)
                lineHasValues = true;
            const bool separator = p < end && atSeparator(p);
            if (separator || lineHasValues) {
                if (quoted) {
                    scratch.append(start, size_t(p - start));
                    pieces.push_back({true, qsizetype(quotedStart), qsizetype(scratch.size() - quotedStart)});
                } else {
                    pieces.push_back({false, start - base, p - start});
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
        if (!pieces.empty()) {
            values.clear();
            for (const Piece &piece : pieces)
                values.emplace_back((piece.scratch ? scratch.data() : base) + piece.start, piece.size);
            if (!onRow(line, values))
                return;
        }
        ++line;
    }
}
