/*
 * Wraps a QXmlStreamReader so that malformed XML, document type declarations and entity references
 * end in an AppError with the position. The constructor picks the decoding, openRoot() moves to
 * the root element and checks its name, and nextChild() then steps through the children. Both
 * advance through next(), which turns reader errors into exceptions.
 */
#include "XmlIn.h"

#include "AppError.h"

#include <QRegularExpression>

namespace {

// Windows-1252 in 0x80..0x9F; elsewhere it is ISO-8859-1.
const char16_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The encoding named in the XML declaration, in lower case, or an empty string when none is found,
// which leaves the choice to the reader.
QString declaredEncoding(const QByteArray &xml)
{
    if (!xml.startsWith("<?xml"))
        return {};
    // The search stops at the end of the declaration, so an "encoding" attribute further down does
    // not count.
    const qsizetype end = xml.indexOf("?>");
    if (end < 0 || !QByteArrayView(xml).first(end).contains("encoding"))
        return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(xml.left(end)));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *p = out.data();
    for (const char ch : bytes) {
        // A plain char may be signed, and a negative value would miss the range test. Byte 0x80
        // takes entry 0 and becomes U+20AC, while 0xE9 stays U+00E9.
        const auto b = static_cast<unsigned char>(ch);
        *p++ = QChar(b >= 0x80 && b < 0xA0 ? cp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

} // namespace

XmlIn::XmlIn(const QByteArray &xml, const QString &what)
    : m_what(what)
{
    const QString enc = declaredEncoding(xml);
    static const QStringList singleByte = {QStringLiteral("iso-8859-1"), QStringLiteral("iso8859-1"),
                                           QStringLiteral("latin1"),     QStringLiteral("latin-1"),
                                           QStringLiteral("windows-1252"), QStringLiteral("cp1252"),
                                           QStringLiteral("us-ascii"),   QStringLiteral("ascii")};
    if (!enc.isEmpty() && singleByte.contains(enc)) {
        m_text = fromWindows1252(xml);
        m_reader = std::make_unique<QXmlStreamReader>(m_text);
    } else {
        m_reader = std::make_unique<QXmlStreamReader>(xml);
    }
    // With namespaces off, a prefix that is never declared is no error.
    m_reader->setNamespaceProcessing(false);
}

bool XmlIn::next()
{
    const QXmlStreamReader::TokenType t = m_reader->readNext();
    if (t == QXmlStreamReader::DTD)
        fail(QStringLiteral("it holds a document type declaration, which is not accepted"));
    if (t == QXmlStreamReader::Invalid)
        checkError();
    return t != QXmlStreamReader::EndDocument && t != QXmlStreamReader::Invalid;
}

// Moves to the next child's start and returns true, or returns false at the parent's end; text and
// comments in between are skipped. The caller must read each child through its end element before
// calling again: in <a><b/><c/></a>, a second call made while still at the start of b would stop
// at the end of b and return false, missing c.
bool XmlIn::nextChild()
{
    for (;;) {
        if (!next())
            fail(QStringLiteral("the document ends too early"));
        switch (m_reader->tokenType()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
            return false;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("it refers to an entity, which is not accepted"));
        default:
            break;
        }
    }
}

void XmlIn::checkError() const
{
    if (m_reader->hasError()) {
        const QString why = m_reader->error() == QXmlStreamReader::PrematureEndOfDocumentError
                                ? QStringLiteral("the document ends too early")
                                : m_reader->errorString();
        fail(why);
    }
}

void XmlIn::fail(const QString &message) const
{
    throw AppError(QStringLiteral("The %1 cannot be read: %2 (line %3, column %4).")
                       .arg(m_what, message)
                       .arg(m_reader->lineNumber())
                       .arg(m_reader->columnNumber()));
}

// Passes over whatever precedes the root, such as comments, and leaves the reader on its start
// element, where nextChild() can begin. The name must match exactly, case included.
void XmlIn::openRoot(QLatin1StringView name)
{
    do {
        if (!next())
            fail(QStringLiteral("the document is empty"));
    } while (m_reader->tokenType() != QXmlStreamReader::StartElement);
    if (m_reader->name() != name)
        fail(QStringLiteral("the root element is '%1', not %2").arg(m_reader->name().toString(), name));
}
