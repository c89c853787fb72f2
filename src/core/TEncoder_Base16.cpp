/*
 * Turns bytes into hexadecimal text and back, with hexDigit reporting a character that is no digit
 * as -1 so that the decoder can refuse it.
 */
#include "TEncoder_Base16.h"

#include "AppError.h"

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

IEncoderPtr TEncoder_Base16::New()
{
    return std::make_shared<TEncoder_Base16>();
}

QByteArray TEncoder_Base16::DecodeToBytes(const QString &text) const
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // Testing i + 1 keeps both reads inside the text: "4A7" yields the one byte 4 * 16 + 10 = 74.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexDigit(text.at(i));
        const int low = hexDigit(text.at(i + 1));
        if (high < 0 || low < 0)
            throw AppError(QStringLiteral("Invalid Hex string"));
        bytes.append(char(high * 16 + low));
    }
    return bytes;
}

QString TEncoder_Base16::EncodeBuffer(const char *data, qsizetype length) const
{
    return QString::fromLatin1(QByteArray::fromRawData(data, length).toHex().toUpper());
}
