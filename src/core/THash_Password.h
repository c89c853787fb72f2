#pragma once

#include <QString>

// The salted password hash that is written (version 2), 108 characters: a salt of 64 Base64
// characters, then the Base64 SHA-256 of the UTF-8 of salt + password. A stored text of exactly
// 64 characters is an older version-1 hash (THash_Password_V1) and is checked by its rules.
// Kestrix keeps the database-list file's own password in this form, so the layout is fixed.
struct THash_Password
{
    QString FHashPassword;
    int FVersion = 2;

    // A salt of other than 64 characters is replaced by a new one; the password is used exactly.
    static THash_Password Create(const QString &aPassword, const QString &aSalt);
    static bool IsValid(const QString &aHashPassword, const QString &aPassword);
    static QString NewSalt();

    static THash_Password fromString(const QString &stored);
    operator QString() const { return FHashPassword; }
    QString GetSalt() const;
};
