#pragma once

#include <QString>

// A short text (a database password) in the form Kestrix stores it: 32 random bytes and the
// UTF-8 text, enciphered as one stream by TCryptoSymmetric (CFB), in Base64.
namespace TCryptoSymmetricPassword {

// 4 * ceil((32 + n) / 3) characters for a text of n UTF-8 bytes (44 for the empty text).
QString Encrypt(const QString &aKey, const QString &aPlainText);

// Never refuses a stored text: a wrong pass phrase or damaged text gives unreadable text, and a
// text that decodes to 32 bytes or fewer gives the empty text. Only an empty pass phrase throws.
QString Decrypt(const QString &aKey, const QString &aCipherText);

} // namespace TCryptoSymmetricPassword
