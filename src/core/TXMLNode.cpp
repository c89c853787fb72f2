/*
 * Reads and writes the attributes of one DOM element, the integer methods building on the text
 * ones.
 */
#include "TXMLNode.h"

#include "AppError.h"
#include "TextUtils.h"

QString TXMLNode::readText(const QString &name) const
{
    if (!m_node.hasAttribute(name)) {
        // Copies of a QDomElement share one node, so this local copy changes the document even
        // from a const method.
        QDomElement node = m_node;
        node.setAttribute(name, QString());
    }
    return m_node.attribute(name);
}

void TXMLNode::writeText(const QString &name, const QString &value) const
{
    QDomElement node = m_node;
    node.setAttribute(name, value);
}

int TXMLNode::readInteger(const QString &name) const
{
    return StrToInt(readText(name));
}

void TXMLNode::writeInteger(const QString &name, int value) const
{
    writeText(name, QString::number(value));
}
