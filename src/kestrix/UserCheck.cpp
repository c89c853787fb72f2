/*
 * Stores a password as a random salt with a hash of the two, and checks a login by hashing the
 * given password with the stored salt, under a user name upper-cased in both places.
 */
#include "UserCheck.h"

#include "CompanyDatabase.h"

#include "AppError.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QString hashOf(const QString &salt, const QString &password)
{
    // The salt enters as its hex text, before the password; another order or encoding would no
    // longer match the hashes already stored.
    return QString::fromLatin1(QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

namespace UserCheck {

void addUser(CompanyDatabase &db, const QString &user, const QString &password)
{
    QByteArray saltBytes(16, Qt::Uninitialized);
    // Four 32-bit draws fill the 16 bytes, which become 32 hex digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(saltBytes.data()), saltBytes.size() / 4);
    const QString salt = QString::fromLatin1(saltBytes.toHex());
    // A code already present gets the new salt and hash in place of its old ones.
    db.run(QStringLiteral("UPDATE OR INSERT INTO SY_USER (CODE, SALT, PASSWORDHASH) VALUES (?, ?, ?) MATCHING (CODE)"),
           {user.toUpper(), salt, hashOf(salt, password)});
}

void verify(CompanyDatabase &db, const QString &user, const QString &password)
{
    FbStatement &query = db.run(QStringLiteral("SELECT SALT, PASSWORDHASH FROM SY_USER WHERE CODE = ?"), {user.toUpper()});
    const bool found = query.next();
    const QString salt = found ? query.value(0).toString() : QString();
    const QString hash = found ? query.value(1).toString() : QString();
    query.finish();
    if (!found || hashOf(salt, password) != hash)
        throw AppError(QStringLiteral("Invalid user name or password"));
}

} // namespace UserCheck
