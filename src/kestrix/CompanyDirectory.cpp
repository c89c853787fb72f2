/*
 * Turns a database name into the location to connect to, by searching the decrypted database-list
 * file. The entry's own login values come before those of its group, and an unlisted name raises
 * AppError.
 */
#include "CompanyDirectory.h"

#include "AppError.h"
#include "InstallConfig.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QDir>

namespace CompanyDirectory {

QString passPhrase()
{
    return InstallConfig(QString()).DcfPassPhrase();
}

DatabaseLocation locate(const QString &dcfPath, const QString &dbName)
{
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(dcfPath, passPhrase());
    for (int i = 0; i < group->Count(); ++i) {
        const IXMLDatabaseTypePtr entry = group->Items(i);
        // Case is ignored and the first match wins; the path keeps the list's spelling.
        if (entry->Database().compare(dbName, Qt::CaseInsensitive) != 0)
            continue;
        DatabaseLocation location;
        location.server = group->Server().trimmed();
        location.path = QDir(group->Folder()).filePath(entry->Database());
        // Blank in both entry and group leaves DatabaseLocation's default user in place.
        const QString user = entry->DBUsername().trimmed().isEmpty() ? group->DBUsername().trimmed() : entry->DBUsername().trimmed();
        if (!user.isEmpty())
            location.user = user;
        if (!location.server.isEmpty()) {
            // Only a served database checks the password; embedded access needs none.
            location.password = entry->DBPassword().isEmpty() ? group->DBPassword() : entry->DBPassword();
        }
        return location;
    }
    throw AppError(QStringLiteral("Database '%1' is not listed in %2").arg(dbName, dcfPath));
}

} // namespace CompanyDirectory
