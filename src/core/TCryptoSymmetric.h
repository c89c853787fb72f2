#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Enciphers and deciphers byte arrays under one key. The result has the argument's length; every
// call starts again from the key and the zero initial vector, so calls are independent.
class ICryptoSymmetric
{
public:
    virtual ~ICryptoSymmetric() = default;
    virtual QByteArray Encrypt(const QByteArray &data) const = 0;
    virtual QByteArray Decrypt(const QByteArray &data) const = 0;
};

using ICryptoSymmetricPtr = std::shared_ptr<ICryptoSymmetric>;

// Triple DES (EDE) in 64-bit cipher feedback. Kestrix stores its database passwords in this form,
// so the key rules and the mode are those of Kestrix and not open to choice: the key bytes are the
// UTF-8 pass phrase as it is (first 24 bytes; shorter keys padded with zeros to 8, 16 or 24 bytes
// and used as one, two or three DES keys).
class TCryptoSymmetric : public ICryptoSymmetric
{
public:
    enum { ALG_CFB = 1 };

    TCryptoSymmetric(const QString &key, int algId);
    TCryptoSymmetric(const QByteArray &key, int algId);

    static ICryptoSymmetricPtr NewAsCFB(const QString &aKey);

    // Both throw AppError "Invalid key size" for an empty key.
    QByteArray Encrypt(const QByteArray &data) const override;
    QByteArray Decrypt(const QByteArray &data) const override;

private:
    QByteArray run(const QByteArray &data, bool encrypt) const;

    int FALG_ID;
    QByteArray FKey;
};
