/*
 * Checks a detached signature over a block of bytes with OpenSSL. The key text is stripped to bare
 * Base64, decoded and parsed anew on each call; checkKey stops there, while verify goes on to
 * check the data. The key and the context have owners that free them when an error is thrown.
 */
#include "PatchSignature.h"

#include "AppError.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyFree> readKey(const QString &text)
{
    QString body = text;
    body.remove(QRegularExpression(QStringLiteral("-----(BEGIN|END)[^-]*-----")));
    // Besides white space this removes a backslash followed by "n", the way a line end looks when
    // a key is written on one line.
    body.remove(QRegularExpression(QStringLiteral("\\s|\\\\n")));
    if (body.isEmpty())
        throw AppError(QStringLiteral("No key for checking patch signatures is set up for this installation (%1).")
                           .arg(PatchSignature::PublicKeyKey));
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // d2i_PUBKEY moves the pointer it is given, so it gets this separate one.
    const auto *der = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    std::unique_ptr<EVP_PKEY, KeyFree> key(decoded ? d2i_PUBKEY(nullptr, &der, long(decoded.decoded.size())) : nullptr);
    if (!key)
        throw AppError(QStringLiteral("The installation setting %1 is not a public key.").arg(PatchSignature::PublicKeyKey));
    return key;
}

} // namespace

void PatchSignature::checkKey(const QString &publicKey)
{
    readKey(publicKey);
}

bool PatchSignature::verify(const QByteArray &data, const QByteArray &signature, const QString &publicKey)
{
    const auto key = readKey(publicKey);
    const int type = EVP_PKEY_get_base_id(key.get());
    // OpenSSL takes no separate digest for the two Edwards key types.
    const EVP_MD *digest = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448 ? nullptr : EVP_sha256();
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, digest, nullptr, key.get()) != 1)
        throw AppError(QStringLiteral("The key of %1 cannot check signatures.").arg(PublicKeyKey));
    // 0 means a mismatch and other values an error, so only 1 counts as verified.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
        == 1;
}
