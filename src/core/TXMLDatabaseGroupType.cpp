/*
 * Presents the root element of a database list as typed properties and an indexed list of its
 * `Database` children. The DOM tree is the only store: properties are read and written there, and
 * entries() gathers the children anew whenever a list operation needs them, so an index is valid
 * only until the list changes. Elements that are handed out pass through makeItem, which wraps
 * them in a binding.
 */
#include "TXMLDatabaseGroupType.h"

#include "AppError.h"
#include "TXMLDatabaseType.h"

namespace {

const QString kItemTag = QStringLiteral("Database");

} // namespace

QString TXMLDatabaseGroupType::Description() const { return readText(QStringLiteral("Description")); }
QString TXMLDatabaseGroupType::Server() const { return readText(QStringLiteral("Server")); }
int TXMLDatabaseGroupType::PortNo() const { return readInteger(QStringLiteral("PortNo")); }
QString TXMLDatabaseGroupType::ServerMacAddress() const { return readText(QStringLiteral("ServerMacAddress")); }
QString TXMLDatabaseGroupType::Folder() const { return readText(QStringLiteral("Folder")); }
QString TXMLDatabaseGroupType::DBEngine() const { return readText(QStringLiteral("DBEngine")); }
QString TXMLDatabaseGroupType::DBUsername() const { return readText(QStringLiteral("DBUsername")); }
QString TXMLDatabaseGroupType::DBPassword() const { return readText(QStringLiteral("DBPassword")); }
QString TXMLDatabaseGroupType::DCFPassword() const { return readText(QStringLiteral("DCFPassword")); }

void TXMLDatabaseGroupType::SetDescription(const QString &value) { writeText(QStringLiteral("Description"), value); }
void TXMLDatabaseGroupType::SetServer(const QString &value) { writeText(QStringLiteral("Server"), value); }
void TXMLDatabaseGroupType::SetPortNo(int value) { writeInteger(QStringLiteral("PortNo"), value); }
void TXMLDatabaseGroupType::SetServerMacAddress(const QString &value) { writeText(QStringLiteral("ServerMacAddress"), value); }
void TXMLDatabaseGroupType::SetFolder(const QString &value) { writeText(QStringLiteral("Folder"), value); }
void TXMLDatabaseGroupType::SetDBEngine(const QString &value) { writeText(QStringLiteral("DBEngine"), value); }
void TXMLDatabaseGroupType::SetDBUsername(const QString &value) { writeText(QStringLiteral("DBUsername"), value); }
void TXMLDatabaseGroupType::SetDBPassword(const QString &value) { writeText(QStringLiteral("DBPassword"), value); }
void TXMLDatabaseGroupType::SetDCFPassword(const QString &value) { writeText(QStringLiteral("DCFPassword"), value); }

IXMLDatabaseTypePtr TXMLDatabaseGroupType::Items(int index) const
{
    return makeItem(entryAt(index));
}

IXMLDatabaseTypePtr TXMLDatabaseGroupType::Add()
{
    // QDomElement is a handle to a shared node, so changing this local copy changes the document
    // itself.
    QDomElement root = element();
    const QDomElement entry = document().createElement(kItemTag);
    const QList<QDomElement> list = entries();
    // The new entry goes directly behind the last `Database`, ahead of any other nodes that follow
    // it under the root.
    if (list.isEmpty())
        root.appendChild(entry);
    else
        root.insertAfter(entry, list.last());
    return makeItem(entry);
}

IXMLDatabaseTypePtr TXMLDatabaseGroupType::Insert(int index)
{
    const QList<QDomElement> list = entries();
    // The index may equal the count, unlike in entryAt: with three entries 0 to 3 are accepted,
    // and 3 appends.
    if (index < 0 || index > list.size())
        throw AppError(QStringLiteral("List index out of bounds (%1)").arg(index));
    if (index == list.size())
        return Add();
    QDomElement root = element();
    const QDomElement entry = document().createElement(kItemTag);
    root.insertBefore(entry, list.at(index));
    return makeItem(entry);
}

int TXMLDatabaseGroupType::Count() const
{
    return int(entries().size());
}

void TXMLDatabaseGroupType::Delete(int index)
{
    // entryAt throws for a bad index before anything is removed.
    element().removeChild(entryAt(index));
}

int TXMLDatabaseGroupType::Remove(const IXMLDatabaseTypePtr &item)
{
    if (!item)
        return -1;
    // QDom compares nodes by identity, not by content, so an entry with the same attributes as
    // another is not mistaken for it. An item that is no longer in this list gives -1 and leaves
    // the tree alone.
    const int index = int(entries().indexOf(item->Node()));
    if (index >= 0)
        element().removeChild(item->Node());
    return index;
}

void TXMLDatabaseGroupType::Clear()
{
    // The list is complete before the first removal, because a removed element no longer leads to
    // its next sibling. Children with other tags stay.
    const QList<QDomElement> list = entries();
    for (const QDomElement &entry : list)
        element().removeChild(entry);
}

IXMLDatabaseTypePtr TXMLDatabaseGroupType::makeItem(const QDomElement &node) const
{
    return std::make_shared<TXMLDatabaseType>(node);
}

QList<QDomElement> TXMLDatabaseGroupType::entries() const
{
    QList<QDomElement> list;
    // Only direct children with this tag are taken, in document order; other nodes do not count
    // towards an index.
    for (QDomElement e = element().firstChildElement(kItemTag); !e.isNull(); e = e.nextSiblingElement(kItemTag))
        list.append(e);
    return list;
}

QDomElement TXMLDatabaseGroupType::entryAt(int index) const
{
    const QList<QDomElement> list = entries();
    if (index < 0 || index >= list.size())
        throw AppError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return list.at(index);
}
