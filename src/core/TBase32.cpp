#include "TBase32.h"

#include <array>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five the code page leaves free map to the C1 control
// of the same number, as the Windows conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code page byte of a character, or -1 when the code page has none.
int ansiByte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < int(kHighControls.size()); ++i) {
        if (kHighControls[i] == u)
            return 0x80 + i;
    }
    return -1;
}

// Only called for texts that the code page represents whole.
QByteArray toAnsiBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(ansiByte(c.unicode())));
    return bytes;
}

} // namespace

bool HasNonAnsiChars(const QString &text)
{
    for (QChar c : text) {
        if (ansiByte(c.unicode()) < 0)
            return true;
    }
    return false;
}

TBase32 TBase32::Create(const QByteArray &Src)
{
    TBase32 result;
    result.Data.reserve((Src.size() * 8 + 4) / 5);
    quint32 buffer = 0;
    int bits = 0;
    for (char c : Src) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            result.Data.push_back(quint8((buffer >> bits) & 0x1F));
        }
    }
    if (bits > 0)
        result.Data.push_back(quint8((buffer << (5 - bits)) & 0x1F));
    return result;
}

TBase32 TBase32::Create(const QString &Src)
{
    if (!HasNonAnsiChars(Src))
        return Create(toAnsiBytes(Src));
    QByteArray utf16;
    utf16.reserve(Src.size() * 2);
    for (QChar c : Src) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    return Create(utf16);
}

QByteArray TBase32::DecodeAsBytes() const
{
    QByteArray bytes;
    bytes.reserve(Data.size() * 5 / 8);
    quint32 buffer = 0;
    int bits = 0;
    for (quint8 value : Data) {
        buffer = (buffer << 5) | (value & 0x1F);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}
