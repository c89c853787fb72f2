/*
 * Seals a text by enciphering 32 random bytes and its UTF-8 form together; reading undoes the
 * steps in reverse and drops those 32 bytes.
 */
#include "TCryptoSymmetricPassword.h"

#include "TCryptoSymmetric.h"
#include "TEncoder_Base64.h"

#include <QRandomGenerator>

namespace {

constexpr int kPrefixLength = 32;

} // namespace

namespace TCryptoSymmetricPassword {

QString Encrypt(const QString &aKey, const QString &aPlainText)
{
    QByteArray plain(kPrefixLength, '\0');
    // The initial vector is fixed, so this random start is what makes equal texts encipher
    // differently. fillRange counts 32-bit words, here 8.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(plain.data()), kPrefixLength / 4);
    plain += aPlainText.toUtf8();
    return TEncoder_Base64::New()->EncodeBytes(TCryptoSymmetric::NewAsCFB(aKey)->Encrypt(plain));
}

QString Decrypt(const QString &aKey, const QString &aCipherText)
{
    const QByteArray cipher = TEncoder_Base64::New()->DecodeToBytes(aCipherText);
    const QByteArray plain = TCryptoSymmetric::NewAsCFB(aKey)->Decrypt(cipher);
    if (plain.size() <= kPrefixLength)
        return {};
    return QString::fromUtf8(plain.mid(kPrefixLength));
}

} // namespace TCryptoSymmetricPassword
