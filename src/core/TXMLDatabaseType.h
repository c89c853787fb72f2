/*
 * Declares the XML-backed form of the database entry interface: TXMLNode supplies the element and
 * the attribute access, and IXMLDatabaseType the virtual calls overridden here.
 */
#pragma once

#include "IXMLDatabaseType.h"
#include "TXMLNode.h"

// A `Database` entry with its attributes exactly as the file holds them (passwords enciphered).
class TXMLDatabaseType : public TXMLNode, public IXMLDatabaseType
{
public:
    explicit TXMLDatabaseType(const QDomElement &node) : TXMLNode(node) {}

    QString CompanyName() const override;
    QString Remark() const override;
    QString DBUsername() const override;
    QString DBPassword() const override;
    QString Database() const override;
    int Version() const override;
    QString Logo() const override;

    void SetCompanyName(const QString &value) override;
    void SetRemark(const QString &value) override;
    void SetDBUsername(const QString &value) override;
    void SetDBPassword(const QString &value) override;
    void SetDatabase(const QString &value) override;
    void SetVersion(int value) override;
    void SetLogo(const QString &value) override;

    // The returned QDomElement shares its data with this entry, so attributes changed through it
    // show up in the getters.
    QDomElement Node() const override { return element(); }
};
