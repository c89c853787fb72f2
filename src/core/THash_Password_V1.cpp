/*
 * Creates and checks the MD5 form of the password hash, whose salt is the first half of the stored
 * text.
 */
#include "THash_Password_V1.h"

#include "TEncoder_Base16.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRandomGenerator>

namespace {

constexpr int kSaltLength = 32;

} // namespace

THash_Password_V1 THash_Password_V1::Create(const QString &aPassword, const QString &aSalt, bool aCaseSensitive)
{
    const QString salt = aSalt.size() == kSaltLength ? aSalt : NewSalt();
    const QString password = aCaseSensitive ? aPassword : QLocale().toUpper(aPassword);
    const QByteArray digest = QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Md5);
    return {salt + QString::fromLatin1(digest.toHex().toUpper())};
}

bool THash_Password_V1::IsValid(const QString &aHashPassword, const QString &aPassword)
{
    const QString salt = aHashPassword.left(kSaltLength);
    // The stored text does not tell whether the password was upper-cased before hashing, so both
    // readings are tried and either match is enough.
    return Create(aPassword, salt, false).FHashPassword == aHashPassword
        || Create(aPassword, salt, true).FHashPassword == aHashPassword;
}

QString THash_Password_V1::NewSalt()
{
    QByteArray bytes(16, '\0');
    // Four 32-bit words fill the 16 bytes, which become exactly the 32 digits that Create expects
    // of a salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return TEncoder_Base16::New()->EncodeBytes(bytes);
}

QString THash_Password_V1::GetSalt() const
{
    return FHashPassword.left(kSaltLength);
}
