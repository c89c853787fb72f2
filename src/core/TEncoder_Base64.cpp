/*
 * Converts between bytes and Base64 text, leaving the encoding to Qt and decoding by hand for the
 * sake of its lenient rules. The decoder turns each group of four characters into up to three
 * bytes, and sextet tells it which characters belong to the alphabet.
 */
#include "TEncoder_Base64.h"

namespace {

// A character outside the alphabet counts as 0: such text has no defined meaning, and stored
// texts of foreign origin must still decode without an error.
int sextet(QChar c, bool *inAlphabet)
{
    const char16_t u = c.unicode();
    *inAlphabet = true;
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    *inAlphabet = false;
    return 0;
}

} // namespace

IEncoderPtr TEncoder_Base64::New()
{
    return std::make_shared<TEncoder_Base64>();
}

QByteArray TEncoder_Base64::DecodeToBytes(const QString &text) const
{
    const qsizetype groups = text.size() / 4;
    const bool lastMayBePadded = text.size() % 4 == 0;
    QByteArray bytes;
    bytes.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        bool in[4];
        int v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = sextet(text.at(g * 4 + k), &in[k]);
        // Four 6-bit values make 24 bits: "TWFu" is 19, 22, 5, 46, which gives the bytes of "Man".
        const quint32 triple = quint32(v[0]) << 18 | quint32(v[1]) << 12 | quint32(v[2]) << 6 | quint32(v[3]);
        bytes.append(char(triple >> 16));
        const bool finalGroup = lastMayBePadded && g == groups - 1;
        // "=" is outside the alphabet, so "TQ==" stops here after one byte. Earlier groups keep
        // all three bytes whatever they hold.
        if (finalGroup && !in[2])
            break;
        bytes.append(char(triple >> 8));
        if (finalGroup && !in[3])
            break;
        bytes.append(char(triple));
    }
    return bytes;
}

QString TEncoder_Base64::EncodeBuffer(const char *data, qsizetype length) const
{
    return QString::fromLatin1(QByteArray::fromRawData(data, length).toBase64());
}
