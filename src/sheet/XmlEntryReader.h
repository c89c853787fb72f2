#pragma once

#include "ZipArchive.h"

#include <QIODevice>
#include <QXmlStreamReader>

#include <memory>

// Streams one XML member of a zip archive through QXmlStreamReader: the inflated text is pulled in
// small pieces, never held whole. Documents with a DTD are refused, so no entity is ever expanded
// or fetched; every parse error becomes an AppError naming the member.
class XmlEntryReader
{
public:
    XmlEntryReader(const ZipArchive &archive, const QString &entryName);
    ~XmlEntryReader();

    // The next start element, or false at the end of the document. Throws AppError.
    bool nextStart();
    // Next token of any kind; false at the end of the document. Throws AppError.
    bool next();
    QXmlStreamReader &xml() { return m_xml; }
    // The text of the current element (its children's texts joined). Throws AppError.
    QString elementText();
    void skipElement();
    [[noreturn]] void fail(const QString &why) const;

private:
    class Device;
    void check();
    std::unique_ptr<Device> m_device;
    QXmlStreamReader m_xml;
    QString m_name;
};
