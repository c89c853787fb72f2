#pragma once

#include <QString>

// The older salted password hash (MD5), 64 characters: a salt of 32 upper-case hexadecimal digits,
// then the upper-case hexadecimal MD5 of the UTF-8 of salt + password. Only verified, never written.
struct THash_Password_V1
{
    QString FHashPassword;

    // A salt of other than 32 characters is replaced by a new one. Without case sensitivity the
    // password is upper-cased in the user's locale first.
    static THash_Password_V1 Create(const QString &aPassword, const QString &aSalt, bool aCaseSensitive);
    static bool IsValid(const QString &aHashPassword, const QString &aPassword);
    static QString NewSalt();

    static THash_Password_V1 fromString(const QString &stored) { return {stored}; }
    operator QString() const { return FHashPassword; }
    QString GetSalt() const;
};
