#pragma once

#include "IXMLDatabaseType.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

// The root `DatabaseGroup` of Kestrix's database-list file and its `Database` entries. Count and
// the other collection operations see only the `Database` child elements: comments and other
// children are no entries, so count entries with Count, never with the root's child nodes.
class IXMLDatabaseGroupType
{
public:
    virtual ~IXMLDatabaseGroupType() = default;

    virtual QString Description() const = 0;
    virtual QString Server() const = 0; // empty or blank for a stand-alone installation
    virtual int PortNo() const = 0;     // throws AppError when absent or not an integer
    virtual QString ServerMacAddress() const = 0;
    virtual QString Folder() const = 0;
    virtual QString DBEngine() const = 0;
    virtual QString DBUsername() const = 0;
    virtual QString DBPassword() const = 0;
    virtual QString DCFPassword() const = 0;

    // Throws AppError "List index out of bounds (i)" outside 0 .. Count() - 1.
    virtual IXMLDatabaseTypePtr Items(int index) const = 0;

    virtual void SetDescription(const QString &value) = 0;
    virtual void SetServer(const QString &value) = 0;
    virtual void SetPortNo(int value) = 0;
    virtual void SetServerMacAddress(const QString &value) = 0;
    virtual void SetFolder(const QString &value) = 0;
    virtual void SetDBEngine(const QString &value) = 0;
    virtual void SetDBUsername(const QString &value) = 0;
    virtual void SetDBPassword(const QString &value) = 0;
    virtual void SetDCFPassword(const QString &value) = 0;

    virtual IXMLDatabaseTypePtr Add() = 0;              // a new, empty last entry
    virtual IXMLDatabaseTypePtr Insert(int index) = 0;  // a new, empty entry at that position

    virtual int Count() const = 0;
    virtual void Delete(int index) = 0;
    virtual int Remove(const IXMLDatabaseTypePtr &item) = 0; // its former index, or -1
    virtual void Clear() = 0;

    virtual QDomElement Node() const = 0;
    virtual QDomDocument OwnerDocument() const = 0;
};

using IXMLDatabaseGroupTypePtr = std::shared_ptr<IXMLDatabaseGroupType>;
