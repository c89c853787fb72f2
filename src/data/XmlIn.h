#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

// Opens a table document for QXmlStreamReader: UTF-8 (the default) or, when the declaration says
// ISO-8859-1 / Windows-1252, decoded here first, since the reader's own converters do not all
// know the Windows code page. Refuses a document type declaration, so no entity is ever defined.
class XmlIn
{
public:
    XmlIn(const QByteArray &xml, const QString &what);

    QXmlStreamReader &reader() { return *m_reader; }
    // Moves to the next token, refusing DTDs; false at the end of the document.
    bool next();
    // Reads to the next start element inside the current one; false at its end.
    bool nextChild();
    // Moves to the root element and refuses a document whose root has another name.
    void openRoot(QLatin1StringView name);
    [[noreturn]] void fail(const QString &message) const;
    void checkError() const;

private:
    QString m_text;
    QString m_what;
    std::unique_ptr<QXmlStreamReader> m_reader;
};
