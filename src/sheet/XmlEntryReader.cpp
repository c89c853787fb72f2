/*
 * Lets a pull parser read an archive entry through a small forward-only device. Every step of the
 * parser is followed by check(), which turns a failed read, a document type or a parse error into
 * an AppError, so callers never see a parser in its error state.
 */
#include "XmlEntryReader.h"

#include "AppError.h"

class XmlEntryReader::Device : public QIODevice
{
public:
    explicit Device(std::unique_ptr<ZipArchive::Entry> entry) : m_entry(std::move(entry))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    QString failure;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Exceptions must not cross the XML parser; the failure is raised again after it stops.
        try {
            const qint64 got = m_entry->read(data, maxSize);
            // For a sequential device 0 means no data yet and -1 means the end.
            return got == 0 ? -1 : got;
        } catch (const AppError &error) {
            failure = error.message();
            return -1;
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::unique_ptr<ZipArchive::Entry> m_entry;
};

XmlEntryReader::XmlEntryReader(const ZipArchive &archive, const QString &entryName)
    : m_device(std::make_unique<Device>(archive.open(entryName))), m_name(entryName)
{
    m_xml.setDevice(m_device.get());
    m_xml.setNamespaceProcessing(false);
}

// Defined here because deleting m_device needs the complete Device type.
XmlEntryReader::~XmlEntryReader() = default;

void XmlEntryReader::fail(const QString &why) const
{
    QString reason = why;
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    throw AppError(QStringLiteral("The workbook part %1 is damaged: %2.").arg(m_name, reason));
}

void XmlEntryReader::check()
{
    // Comes first: a failed read looks to the parser like a document cut short, and that error
    // would hide the real cause.
    if (!m_device->failure.isEmpty())
        throw AppError(m_device->failure);
    if (m_xml.tokenType() == QXmlStreamReader::DTD || m_xml.tokenType() == QXmlStreamReader::EntityReference)
        fail(QStringLiteral("it declares a document type, which workbooks never do"));
    if (m_xml.hasError())
        fail(m_xml.errorString());
}

bool XmlEntryReader::next()
{
    m_xml.readNext();
    check();
    return m_xml.tokenType() != QXmlStreamReader::EndDocument;
}

bool XmlEntryReader::nextStart()
{
    while (next()) {
        if (m_xml.isStartElement())
            return true;
    }
    return false;
}

QString XmlEntryReader::elementText()
{
    // Needs the parser on a start element and leaves it on the matching end element.
    const QString text = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
    check();
    return text;
}

void XmlEntryReader::skipElement()
{
    m_xml.skipCurrentElement();
    check();
}
