#pragma once

#include "PatchScript.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// What the publisher of patches does, for tests: a key pair made in the test (never one the
// program trusts), signatures, patch script files and archives.
namespace PatchTestKit {

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// "ED25519", or "RSA" (2048 bits).
inline Key makeKey(const char *type = "ED25519")
{
    Key key(QByteArray(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)) : EVP_PKEY_Q_keygen(nullptr, nullptr, type));
    EXPECT_TRUE(key);
    return key;
}

// The setting's form: the Base64 of the public key's DER.
inline QString publicKeyText(EVP_PKEY *key)
{
    unsigned char *der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    return QString::fromLatin1(bytes.toBase64());
}

inline QByteArray sign(EVP_PKEY *key, const QByteArray &data)
{
    const int type = EVP_PKEY_get_base_id(key);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestSignInit(context, nullptr, type == EVP_PKEY_ED25519 ? nullptr : EVP_sha256(), nullptr, key), 1);
    size_t size = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    EXPECT_EQ(EVP_DigestSign(context, nullptr, &size, bytes, size_t(data.size())), 1);
    QByteArray signature(qsizetype(size), '\0');
    EXPECT_EQ(EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size, bytes, size_t(data.size())), 1);
    EVP_MD_CTX_free(context);
    signature.resize(qsizetype(size));
    return signature;
}

// The producer's side of the running-key scrambler.
inline QString scramble(const QString &script, const PatchCipher &cipher)
{
    quint16 key = cipher.startKey;
    QByteArray out;
    for (const char plain : script.toUtf8()) {
        const quint8 enciphered = quint8(plain) ^ quint8(key >> 8);
        out.append(char(enciphered));
        key = quint16((uint(enciphered) + key) * cipher.multiplier + cipher.addend);
    }
    return QString::fromLatin1(out.toHex().toUpper());
}

// A patch script file: a data packet whose field Data holds the scrambled script.
inline QByteArray scriptFile(const QString &script, const PatchCipher &cipher = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"Data\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS/></METADATA>"
           "<ROWDATA><ROW Data=\""
        + scramble(script, cipher).toLatin1() + "\"/></ROWDATA></DATAPACKET>";
}

using Entries = QList<QPair<QString, QByteArray>>;

// A deflated zip archive of the entries, names as given (escaping ones too).
inline QByteArray zipOf(const QString &path, const Entries &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    std::vector<QByteArray> keep;
    keep.reserve(size_t(entries.size()));
    for (const auto &[name, data] : entries) {
        keep.push_back(data);
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        EXPECT_GE(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0) << name.toStdString();
    }
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace PatchTestKit
