#pragma once

#include <QString>

class CompanyDatabase;

// The company's users (table SY_USER): a salted SHA-256 of each password, never the password.
namespace UserCheck {

void addUser(CompanyDatabase &db, const QString &user, const QString &password);
void verify(CompanyDatabase &db, const QString &user, const QString &password); // raises on a mismatch

} // namespace UserCheck
