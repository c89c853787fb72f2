#include "TextSource.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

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

TextSource::TextSource(const QString &fileName, QChar separator)
    : m_name(QFileInfo(fileName).completeBaseName()), m_separator(separator)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    m_text = decode(file.readAll());
}

TextSource::TextSource(const QByteArray &bytes, const QString &name, QChar separator)
    : m_text(decode(bytes)), m_name(name), m_separator(separator)
{
}

QStringList TextSource::sheetNames()
{
    return {m_name};
}

void TextSource::readRows(int sheet, const RowHandler &onRow)
{
    if (sheet != 0)
        throw AppError(QStringLiteral("A text file has one sheet only."));
    const QChar *p = m_text.constData();
    const QChar *end = p + m_text.size();
    const char16_t sep = m_separator.unicode();
    QStringList values;
    QString value;
    int line = 0;
    while (p < end) {
        values.clear();
        bool lineHasValues = false;
        // One record: values until a line break outside quotes.
        while (true) {
            bool quoted = false;
            if (p < end && p->unicode() == u'"') {
                quoted = true;
                value.clear();
                ++p;
                while (p < end) {
                    if (p->unicode() == u'"') {
                        if (p + 1 < end && p[1].unicode() == u'"') {
                            value += QLatin1Char('"');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    const QChar *run = p;
                    while (p < end && p->unicode() != u'"')
                        ++p;
                    value.append(run, p - run);
                }
                lineHasValues = true;
            }
            const QChar *start = p;
            while (p < end && p->unicode() != sep && p->unicode() != u'\r' && p->unicode() != u'\n')
                ++p;
            if (p > start)
                lineHasValues = true;
            const bool separator = p < end && p->unicode() == sep;
            if (separator || lineHasValues) {
                if (quoted)
                    values.append(value + QString(start, p - start));
                else
                    values.append(QString(start, p - start));
            }
            if (separator) {
                lineHasValues = true;
                ++p;
                continue;
            }
            break;
        }
        if (p < end && p->unicode() == u'\r')
            ++p;
        if (p < end && p->unicode() == u'\n')
            ++p;
        if (!values.isEmpty() && !onRow(line, values))
            return;
        ++line;
    }
}
