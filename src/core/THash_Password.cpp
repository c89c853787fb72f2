/*
 * Creates and checks salted SHA-256 password hashes, with the salt carried in front of the digest.
 * Checking picks the rules by the stored text's length, then hashes the given password again under
 * the stored salt and compares the whole texts.
 */
#include "THash_Password.h"

#include "AppError.h"
#include "THash_Password_V1.h"
#include "TEncoder_Base64.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

constexpr int kSaltLength = 64;
constexpr int kVersion1Length = 64;
constexpr int kSaltSourceBytes = 2048;

} // namespace

THash_Password THash_Password::Create(const QString &aPassword, const QString &aSalt)
{
    const QString salt = aSalt.size() == kSaltLength ? aSalt : NewSalt();
    const QByteArray digest = QCryptographicHash::hash((salt + aPassword).toUtf8(), QCryptographicHash::Sha256);
    return {salt + TEncoder_Base64::New()->EncodeBytes(digest), 2};
}

bool THash_Password::IsValid(const QString &aHashPassword, const QString &aPassword)
{
    if (fromString(aHashPassword).FVersion == 1)
        return THash_Password_V1::IsValid(aHashPassword, aPassword);
    // A stored text shorter than the salt makes Create draw a new one; its 108-character result
    // then cannot equal the stored text.
    return Create(aPassword, aHashPassword.left(kSaltLength)).FHashPassword == aHashPassword;
}

QString THash_Password::NewSalt()
{
    QByteArray random(kSaltSourceBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), kSaltSourceBytes / 4);
    // SHA-512 gives 64 bytes and thus 88 Base64 characters, of which the first 64 are kept.
    const QString text = TEncoder_Base64::New()->EncodeBytes(QCryptographicHash::hash(random, QCryptographicHash::Sha512));
    if (text.size() < kSaltLength)
        throw AppError(QStringLiteral("Insufficient salt length"));
    return text.left(kSaltLength);
}

THash_Password THash_Password::fromString(const QString &stored)
{
    return {stored, stored.size() == kVersion1Length ? 1 : 2};
}

QString THash_Password::GetSalt() const
{
    return FHashPassword.left(kSaltLength);
}
