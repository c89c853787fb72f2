#pragma once

#include "TXMLDatabaseGroupType.h"

// Kestrix's database-list file (".DCF") as the program opens it: DBPassword of the root and of
// every entry reads and writes the plain password while the file keeps it enciphered, and
// DCFPassword is written as a new password hash (THash_Password). The pass phrase is the
// installation's (InstallConfig::DcfPassPhrase); an empty one makes only the password accessors
// refuse, so the list of databases can still be shown.
class TXMLDatabaseGroupType_Encrypt : public TXMLDatabaseGroupType
{
public:
    TXMLDatabaseGroupType_Encrypt(const QDomElement &node, const QString &passPhrase);

    // The root of the file. An empty file name gives a new, empty group. A missing file, a file
    // that is not well-formed XML, one with a DOCTYPE and one whose root is not `DatabaseGroup`
    // throw AppError. Nothing is saved unless the caller calls SaveDatabaseGroup.
    static IXMLDatabaseGroupTypePtr LoadDatabaseGroup(const QString &FileName, const QString &passPhrase);
    // A new document (declaration version "1.0") with an empty root `DatabaseGroup`.
    static IXMLDatabaseGroupTypePtr NewDatabaseGroup(const QString &passPhrase);
    // The root of a document in memory; an empty document gets the root `DatabaseGroup`.
    static IXMLDatabaseGroupTypePtr GetDatabaseGroup(QDomDocument &Doc, const QString &passPhrase);
    // Writes the group's document to the file, replacing it whole or not at all.
    static void SaveDatabaseGroup(const IXMLDatabaseGroupType &group, const QString &FileName);

    QString DBPassword() const override;
    void SetDBPassword(const QString &value) override;
    // The empty text is stored as it is; any other value as a new hash with a new salt.
    void SetDCFPassword(const QString &value) override;

protected:
    IXMLDatabaseTypePtr makeItem(const QDomElement &node) const override;

private:
    QString m_passPhrase;
};
