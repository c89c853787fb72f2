#pragma once

#include "IXMLDatabaseGroupType.h"
#include "TXMLNode.h"

#include <QList>

// The `DatabaseGroup` root with its attributes exactly as the file holds them (passwords
// enciphered, the file's own password hashed). Entries are made by makeItem, so a subclass decides
// what kind of binding its entries get.
class TXMLDatabaseGroupType : public TXMLNode, public IXMLDatabaseGroupType
{
public:
    explicit TXMLDatabaseGroupType(const QDomElement &node) : TXMLNode(node) {}

    QString Description() const override;
    QString Server() const override;
    int PortNo() const override;
    QString ServerMacAddress() const override;
    QString Folder() const override;
    QString DBEngine() const override;
    QString DBUsername() const override;
    QString DBPassword() const override;
    QString DCFPassword() const override;

    IXMLDatabaseTypePtr Items(int index) const override;

    void SetDescription(const QString &value) override;
    void SetServer(const QString &value) override;
    void SetPortNo(int value) override;
    void SetServerMacAddress(const QString &value) override;
    void SetFolder(const QString &value) override;
    void SetDBEngine(const QString &value) override;
    void SetDBUsername(const QString &value) override;
    void SetDBPassword(const QString &value) override;
    void SetDCFPassword(const QString &value) override;

    IXMLDatabaseTypePtr Add() override;
    IXMLDatabaseTypePtr Insert(int index) override;

    int Count() const override;
    void Delete(int index) override;
    int Remove(const IXMLDatabaseTypePtr &item) override;
    void Clear() override;

    QDomElement Node() const override { return element(); }
    QDomDocument OwnerDocument() const override { return document(); }

protected:
    virtual IXMLDatabaseTypePtr makeItem(const QDomElement &node) const;

private:
    QList<QDomElement> entries() const;
    QDomElement entryAt(int index) const; // throws AppError outside the list
};
