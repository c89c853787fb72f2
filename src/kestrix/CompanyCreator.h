#pragma once

#include "CompanyDatabase.h"

#include <QString>

// Makes a company database from the catalog with the rows a fresh company starts with (profile,
// build number, user, account roots and default accounts, payment methods, tax codes, the
// "----" rows that defaults refer to, the stock group "DEFAULT" and the stock-value record; the
// stand-in's README lists them) and lists it in a database-list file.
struct NewCompany
{
    QString companyName;
    QString remark;
    QString user = QStringLiteral("ADMIN");
    QString password;
    int buildNo = 823;
    // A company of an older kind: no SY_PROFILE table, only a PROFILE view (the fallback the
    // program's profile lookup has for it).
    bool legacyProfile = false;
};

namespace CompanyCreator {

// Creates the database file at location (owned by location.user, the direct window's user).
void create(const DatabaseLocation &location, const NewCompany &newCompany);

// Adds (or updates) the entry for dbName in the database-list file, creating the file if needed.
void listInDcf(const QString &dcfPath, const QString &folder, const QString &server, const QString &dbName,
               const NewCompany &newCompany, const DatabaseLocation &location);

} // namespace CompanyCreator
