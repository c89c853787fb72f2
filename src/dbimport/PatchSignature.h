#pragma once

#include <QByteArray>
#include <QString>

// The publisher's detached signature over a patch archive. The publisher's public key is the
// installation setting PatchPublicKey: the Base64 of its DER form (what a PEM public key file holds
// between its armour lines, which may stay). RSA and EC keys sign a SHA-256 digest (as
// "openssl dgst -sha256 -sign" does); Ed25519 and Ed448 keys sign the archive itself (as
// "openssl pkeyutl -sign -rawin" does).
namespace PatchSignature {

inline const QString PublicKeyKey = QStringLiteral("PatchPublicKey");

// Throws AppError when there is no key or it cannot be read as a public key.
void checkKey(const QString &publicKey);

// True when the signature verifies over the data. Throws AppError when there is no key or it
// cannot be read as a public key.
bool verify(const QByteArray &data, const QByteArray &signature, const QString &publicKey);

} // namespace PatchSignature
