#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The part every binding of an XML element shares: the element itself and attribute access.
// A binding holds its document as well as its element, so the document lives as long as any
// binding of one of its nodes does.
class TXMLNode
{
public:
    explicit TXMLNode(const QDomElement &node) : m_document(node.ownerDocument()), m_node(node) {}
    virtual ~TXMLNode() = default;

protected:
    QDomElement element() const { return m_node; }
    QDomDocument document() const { return m_document; }

    // An absent attribute reads as the empty text and is then held, empty, by the element.
    QString readText(const QString &name) const;
    void writeText(const QString &name, const QString &value) const;
    // Throws AppError "'x' is not a valid integer value" for absent, empty or non-integer text.
    int readInteger(const QString &name) const;
    void writeInteger(const QString &name, int value) const;

private:
    QDomDocument m_document;
    QDomElement m_node;
};
