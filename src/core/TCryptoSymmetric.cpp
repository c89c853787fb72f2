/*
 * Runs Triple DES in 64-bit cipher feedback through OpenSSL's EVP interface. Both public
 * directions end in run, which expands the stored key bytes to 24, sets up a fresh context with a
 * zero initial vector and transforms the whole array in one pass. No cipher state outlives a call,
 * and a failing OpenSSL step surfaces as an AppError.
 */
#include "TCryptoSymmetric.h"

#include "AppError.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// The three DES keys as one 24-byte EDE3 key: a two-key or one-key pass phrase repeats its first
// key, which makes EDE3 the two-key variant or plain DES.
QByteArray tripleKey(const QByteArray &key)
{
    if (key.isEmpty())
        throw AppError(QStringLiteral("Invalid key size"));
    // A key of 20 bytes gains four zero bytes here, and one of 30 bytes loses its last six.
    if (key.size() >= 17)
        return key.left(24).leftJustified(24, '\0');
    if (key.size() >= 9) {
        const QByteArray k12 = key.leftJustified(16, '\0');
        return k12 + k12.left(8);
    }
    const QByteArray k1 = key.leftJustified(8, '\0');
    return k1 + k1 + k1;
}

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

TCryptoSymmetric::TCryptoSymmetric(const QString &key, int algId)
    : TCryptoSymmetric(key.toUtf8(), algId)
{
}

TCryptoSymmetric::TCryptoSymmetric(const QByteArray &key, int algId)
    : FALG_ID(algId)
    , FKey(key)
{
}

ICryptoSymmetricPtr TCryptoSymmetric::NewAsCFB(const QString &aKey)
{
    return std::make_shared<TCryptoSymmetric>(aKey, ALG_CFB);
}

QByteArray TCryptoSymmetric::Encrypt(const QByteArray &data) const
{
    return run(data, true);
}

QByteArray TCryptoSymmetric::Decrypt(const QByteArray &data) const
{
    return run(data, false);
}

QByteArray TCryptoSymmetric::run(const QByteArray &data, bool encrypt) const
{
    // The key is expanded before the test for empty data, so an empty key throws even when there
    // is nothing to encipher.
    const QByteArray key = tripleKey(FKey);
    if (FALG_ID != ALG_CFB)
        throw AppError(QStringLiteral("Unsupported cipher mode"));
    if (data.isEmpty())
        return {};

    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
    const unsigned char iv[8] = {};
    QByteArray out(data.size(), '\0');
    int written = 0;
    int tail = 0;
    // The chain stops at the first step that fails, so a null context never reaches the cipher
    // calls. Feedback mode works as a stream without padding, which is why out needs no spare
    // block.
    const bool ok = ctx
        && EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cfb64(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.constData()), iv, encrypt ? 1 : 0) == 1
        && EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                            reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) == 1
        && EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &tail) == 1;
    if (!ok || written + tail != data.size())
        throw AppError(QStringLiteral("The Triple DES cipher failed."));
    return out;
}
