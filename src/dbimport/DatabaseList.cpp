#include "DatabaseList.h"

#include "AppError.h"
#include "MemTable.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

DatabaseList DatabaseList::load(const QString &dcfPath, const QString &passPhrase)
{
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(dcfPath, passPhrase);
    DatabaseList list;
    list.server = group->Server();
    list.folder = group->Folder();
    // By the list's own entry count: the root may hold nodes that are not database entries.
    for (int i = 0; i < group->Count(); ++i) {
        const IXMLDatabaseTypePtr item = group->Items(i);
        QString password;
        try {
            password = item->DBPassword();
        } catch (const AppError &) {
            // Without the installation's pass phrase the list still names its companies; the
            // connection then falls back on the default database password.
        }
        list.entries.append({item->Database(), item->CompanyName(), item->Remark(), item->DBUsername(), password});
    }
    return list;
}

void DatabaseList::defineTable(MemTable &cdsDCF)
{
    cdsDCF.clear();
    cdsDCF.addField(QStringLiteral("Database"), FieldType::String, 100);
    cdsDCF.addField(QStringLiteral("CompanyName"), FieldType::WideString, 200);
    cdsDCF.addField(QStringLiteral("Remark"), FieldType::WideString, 100);
    cdsDCF.addField(QStringLiteral("DBUN"), FieldType::String, 100);
    cdsDCF.addField(QStringLiteral("DBPW"), FieldType::WideString, 200);
    cdsDCF.createDataSet();
}

void DatabaseList::fill(MemTable &cdsDCF) const
{
    cdsDCF.disableControls();
    cdsDCF.emptyDataSet();
    for (const Entry &entry : entries)
        cdsDCF.appendRecord({entry.database, entry.companyName, entry.remark, entry.dbUser, entry.dbPassword});
    cdsDCF.enableControls();
    cdsDCF.first();
}
