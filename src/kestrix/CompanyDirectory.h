#pragma once

#include "CompanyDatabase.h"

#include <QString>

// Where the database-list file puts a company database: Folder + Database of the entry named
// dbName, on the list's Server (embedded when blank), with the entry's (or list's) database user.
namespace CompanyDirectory {

DatabaseLocation locate(const QString &dcfPath, const QString &dbName);

// The pass phrase of the list's passwords (installation setting KX_DCF_PASSPHRASE).
QString passPhrase();

} // namespace CompanyDirectory
